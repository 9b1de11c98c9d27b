#pragma once
// The sanitized build (scripts/test --sanitize): every program instrumented and several times
// slower, with the sanitizer runtime loaded into each of them. Tests that pin a timing or the list of
// what a program loads cannot hold there and skip themselves, saying why.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zavro::test {

#ifdef ZAVRO_SANITIZE
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// The sanitizer settings of this process as NAME=value entries, for a child a test starts with an
// environment of its own making: its findings then reach the test as those of any other program.
// Empty outside the sanitized run.
inline std::vector<std::string> SanitizerVariables() {
    std::vector<std::string> variables;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) variables.push_back(std::string(name) + "=" + value);
    }
    return variables;
}

}  // namespace zavro::test

// Ends the current test as skipped in the sanitized build; why says what the instrumentation breaks.
#define ZAVRO_SKIP_WHEN_SANITIZED(why)                                                  \
    do {                                                                                \
        if (::zavro::test::kSanitizedBuild) GTEST_SKIP() << "sanitized build: " << why; \
    } while (0)
