#pragma once
// The sanitized build (scripts/test --sanitize): every program instrumented and several times
// slower, with the sanitizer runtime loaded into each of them. Tests that pin a timing or the list of
// what a program loads cannot hold there and skip themselves, saying why.

#include <gtest/gtest.h>

namespace zavro::test {

#ifdef ZAVRO_SANITIZE
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace zavro::test

// Ends the current test as skipped in the sanitized build; why says what the instrumentation breaks.
#define ZAVRO_SKIP_WHEN_SANITIZED(why)                                                  \
    do {                                                                                \
        if (::zavro::test::kSanitizedBuild) GTEST_SKIP() << "sanitized build: " << why; \
    } while (0)
