/*
 * ASCII text to and from the UTF-16 strings of libquorl's C interface, for the plain C clients:
 * the tests hand them ASCII paths and URLs only.
 */
#ifndef ZAVRO_TESTS_ASCII_TEXT_H
#define ZAVRO_TESTS_ASCII_TEXT_H

#include <stddef.h>
#include <uchar.h>

/* 0 when text is not ASCII or does not fit into chars units with its terminator. */
int ToUtf16(const char* text, char16_t* out, size_t chars);

/* Cut to chars - 1 characters, always terminated; anything beyond ASCII becomes '?'. */
void ToAscii(const char16_t* text, char* out, size_t chars);

#endif
