/*
 * Converts between ASCII and UTF-16, rejecting or replacing anything else.
 */
#include "ascii_text.h"

int ToUtf16(const char* text, char16_t* out, size_t chars) {
    size_t i;
    for (i = 0; text[i] != '\0'; ++i) {
        /* Keeps room for the terminator, so with chars 4 "abc" fits but "abcd" returns 0. */
        if (i + 1 >= chars || (unsigned char)text[i] > 0x7F) return 0;
        out[i] = (char16_t)(unsigned char)text[i];
    }
    out[i] = 0;
    return 1;
}

void ToAscii(const char16_t* text, char* out, size_t chars) {
    size_t i;
    /* Stops at chars - 1, leaving room for the terminator. */
    for (i = 0; text[i] != 0 && i + 1 < chars; ++i) out[i] = text[i] < 0x80 ? (char)text[i] : '?';
    out[i] = '\0';
}
