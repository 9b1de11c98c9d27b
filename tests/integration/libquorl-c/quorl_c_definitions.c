/*
 * A plain C client of the definition updates, built only against <quorl/quorl.h>,
 * <quorl/tqte.h>, libquorl.so and the definitions engine libtqte.so, as the product's
 * components are: it brings the threat definitions up to date, asks the engine for the version
 * it now has, and fills a firewall folder from the service's archive.
 *
 * usage: quorl-c-definitions BASE-URL DOWNLOAD-FOLDER FIREWALL-FOLDER EXPECTED-VERSION
 * Prints "threat: RESULT STATE", "version: V" and "firewall: RESULT STATE"; exit status 0 when
 * everything matched, 1 otherwise.
 */
#include <quorl/quorl.h>
#include <quorl/tqte.h>
#include <stdio.h>
#include <string.h>

#include "ascii_text.h"

#define TEXT_CHARS 1024

static int32_t g_finalState = -1;
static int g_applyingCalls;

static uint8_t OnProgress(void* userData, const char16_t* text, int32_t state, int32_t total,
                          uint32_t current, int32_t* flag) {
    (void)userData;
    (void)text;
    (void)total;
    (void)current;
    (void)flag;
    if (state == QUORL_STATE_APPLYING) {
        ++g_applyingCalls;
    } else if (state != QUORL_STATE_DOWNLOADING) {
        g_finalState = state;
    }
    return 1;
}

int main(int argc, char** argv) {
    char16_t url[TEXT_CHARS];
    char16_t downloads[TEXT_CHARS];
    char16_t firewall[TEXT_CHARS];
    char16_t version[255];
    char text[255];
    uint32_t status = 0;
    int32_t result;

    if (argc != 5) {
        fprintf(stderr,
                "usage: quorl-c-definitions BASE-URL DOWNLOAD-FOLDER FIREWALL-FOLDER EXPECTED-VERSION\n");
        return 1;
    }
    if (!ToUtf16(argv[1], url, TEXT_CHARS) || !ToUtf16(argv[2], downloads, TEXT_CHARS) ||
        !ToUtf16(argv[3], firewall, TEXT_CHARS)) {
        fprintf(stderr,
                "quorl-c-definitions: the arguments must be ASCII and shorter than 1024 characters\n");
        return 1;
    }

    result = ThreatUpdate(url, 411, u"5.0.0", u"000", u"", 0, u"Caldorn", u"ThreatDef", u"EN", u"", downloads,
                          u"Definitions", &status, 0, OnProgress, NULL);
    printf("threat: %d %d\n", (int)result, (int)g_finalState);
    if (result != 1 || g_finalState != QUORL_STATE_SUCCEEDED || g_applyingCalls == 0) return 1;

    if (!TQCSGetDefVersionW(version, 255)) return 1;
    ToAscii(version, text, sizeof text);
    printf("version: %s\n", text);
    if (strcmp(text, argv[4]) != 0) return 1;

    g_finalState = -1;
    result = FirewallUpdate(NULL, 0, 0, NULL, NULL, NULL, url, 411, u"5.0.0", u"000", u"", 0, u"Caldorn",
                            u"SoftwareInstaller", u"-1", u"EN", u"", downloads, firewall, &status, OnProgress,
                            NULL);
    printf("firewall: %d %d\n", (int)result, (int)g_finalState);
    return result == 1 && g_finalState == QUORL_STATE_SUCCEEDED ? 0 : 1;
}
