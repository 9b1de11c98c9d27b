/*
 * A plain C client of libquorl, built only against <quorl/quorl.h> and libquorl.so, as other
 * product components are: it looks up the next version, downloads that package, and checks
 * the file against a copy of the package that the caller names.
 *
 * usage: quorl-c-client BASE-URL DOWNLOAD-FOLDER EXPECTED-VERSION EXPECTED-FILE
 * Prints "version: V" and "path: P"; exit status 0 when everything matched, 1 otherwise.
 */
#include <quorl/quorl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ascii_text.h"

/* Buffer size, counted in UTF-16 units or in chars. */
#define TEXT_CHARS 1024

/* These are set only by the callbacks and checked at the end of main. */
static int g_clientRecords;
static int g_digestValidated;
/* Stays -1 if no progress call ever arrives. */
static int32_t g_lastState = -1;
static uint32_t g_lastBytes;

/* The text is turned into ASCII first, so the comparisons see '?' in place of anything else. Only
   records from "QuorlDownload" are counted, and the MD5 message sets a flag. */
static int32_t OnLog(int32_t level, const char16_t* system, const char16_t* context,
                     const char16_t* message) {
    char systemText[64];
    char messageText[TEXT_CHARS];
    (void)level;
    (void)context;
    ToAscii(system, systemText, sizeof systemText);
    ToAscii(message, messageText, sizeof messageText);
    if (strcmp(systemText, "QuorlDownload") == 0) ++g_clientRecords;
    if (strcmp(messageText, "Md5 of file validated.") == 0) g_digestValidated = 1;
    return 0;
}

/* Keeps the last state reported. The byte count is updated only in the downloading state, so it
   keeps the final transferred count after success. */
static uint8_t OnProgress(void* userData, const char16_t* text, int32_t state, int32_t total,
                          uint32_t current, int32_t* flag) {
    (void)userData;
    (void)text;
    (void)total;
    (void)flag;
    g_lastState = state;
    if (state == QUORL_STATE_DOWNLOADING) g_lastBytes = current;
    return 1;
}

static int Fail(const char* reason) {
    fprintf(stderr, "quorl-c-client: %s\n", reason);
    return 1;
}

/* 1 when both files hold the same bytes. */
static int SameFile(const char* left, const char* right) {
    FILE* a = fopen(left, "rb");
    FILE* b = fopen(right, "rb");
    int same = a != NULL && b != NULL;
    /* Reads byte by byte and ends at the first difference or the first EOF. Files of different
       lengths differ, because one side reads EOF while the other does not. */
    while (same) {
        const int x = fgetc(a);
        const int y = fgetc(b);
        if (x != y) same = 0;
        if (x == EOF || y == EOF) break;
    }
    if (a) fclose(a);
    if (b) fclose(b);
    return same;
}

int main(int argc, char** argv) {
    char16_t url[TEXT_CHARS];
    char16_t folder[TEXT_CHARS];
    char16_t version[TEXT_CHARS];
    char16_t path[TEXT_CHARS];
    char text[TEXT_CHARS];
    uint32_t status = 0;

    if (argc != 5)
        return Fail("usage: quorl-c-client BASE-URL DOWNLOAD-FOLDER EXPECTED-VERSION EXPECTED-FILE");
    /* Only the URL and the folder are converted; the expected version and the file stay ASCII for
       strcmp and fopen. */
    if (!ToUtf16(argv[1], url, TEXT_CHARS) || !ToUtf16(argv[2], folder, TEXT_CHARS)) {
        return Fail("the URL and the folder must be ASCII and shorter than 1024 characters");
    }
    /* The setter must return the callback it was given. */
    if (SetQuorlLoggingCallback(OnLog) != OnLog)
        return Fail("SetQuorlLoggingCallback did not return its argument");

    if (GetNextVersionNumber(url, 411, u"5.0.0", u"000", u"", 0, u"Caldorn", u"Software", u"EN", u"",
                             u"5.0.0", version, TEXT_CHARS, &status) != 1) {
        fprintf(stderr, "quorl-c-client: GetNextVersionNumber failed, status %u\n", (unsigned)status);
        return 1;
    }
    ToAscii(version, text, sizeof text);
    printf("version: %s\n", text);
    /* The version is printed before this comparison, so the test sees it even on a mismatch. */
    if (strcmp(text, argv[3]) != 0) return Fail("the version differs from the expected one");

    if (QuorlDownload(url, 411, u"5.0.0", u"000", u"", 0, u"Caldorn", u"Software", u"EN", u"", u"5.0.0",
                      folder, path, TEXT_CHARS, &status, OnProgress, NULL) != 1) {
        fprintf(stderr, "quorl-c-client: QuorlDownload failed, status %u\n", (unsigned)status);
        return 1;
    }
    ToAscii(path, text, sizeof text);
    printf("path: %s\n", text);
    /* The last byte count from the downloading state, which the test expects to equal the package
       size. */
    printf("bytes: %u\n", (unsigned)g_lastBytes);
    /* An empty path means the service offered nothing to download. */
    if (text[0] == '\0') return Fail("no package was downloaded");
    if (g_lastState != QUORL_STATE_SUCCEEDED) return Fail("the last progress call did not report success");
    if (!g_digestValidated) return Fail("the log did not report the MD5 check");
    if (g_clientRecords == 0) return Fail("no records of the update client arrived");
    /* Compares the downloaded file with the copy named by the caller, read directly from disk. */
    if (!SameFile(text, argv[4])) return Fail("the downloaded file differs from the expected one");
    return 0;
}
