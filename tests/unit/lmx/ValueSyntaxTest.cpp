// Value syntax and the bounds of the simple types.
#include <gtest/gtest.h>

#include "lmx/ValueSyntax.h"

namespace {

// int_value is 64-bit so that the -2147483648 bound fits without overflow in the table.
struct ValueCase {
    const char* text;
    int code;
    int64_t int_value;  // expected value when code is 0
};

// Only lowercase true and false, or 1 and 0, are accepted, with whitespace allowed around them.
// Uppercase, empty text, an inner space, a leading zero or a sign give 35. value starts opposite
// to the expected result so a parse that fails to store is caught.
TEST(ValueSyntax, Booleans) {
    const struct {
        const char* text;
        int code;
        bool value;
    } cases[] = {{"true", 0, true},   {"1", 0, true},       {"false", 0, false}, {"0", 0, false},
                 {" true ", 0, true}, {"\t0\n", 0, false},  {"TRUE", 35, false}, {"yes", 35, false},
                 {"", 35, false},     {"t rue", 35, false}, {"01", 35, false},   {"+1", 35, false}};
    for (const auto& c : cases) {
        bool value = !c.value;
        EXPECT_EQ(lmx::parse_boolean(c.text, value), c.code) << c.text;
        if (c.code == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// A sign and leading zeros are allowed, and 24 digits that are mostly zeros still give 42, so
// length alone does not overflow. Values above int32 give 36 and values below give 37, even far
// beyond the int64 range. Hex, a decimal point or a doubled sign give 35.
TEST(ValueSyntax, SignedInt) {
    const ValueCase cases[] = {{"0", 0, 0},
                               {"-1", 0, -1},
                               {"+7", 0, 7},
                               {" 12 ", 0, 12},
                               {"-0", 0, 0},
                               {"000000000000000000000042", 0, 42},
                               {"2147483647", 0, 2147483647},
                               {"-2147483648", 0, -2147483648LL},
                               {"2147483648", 36, 0},
                               {"-2147483649", 37, 0},
                               {"99999999999999999999999", 36, 0},
                               {"-99999999999999999999999", 37, 0},
                               {"", 35, 0},
                               {"+", 35, 0},
                               {"1 2", 35, 0},
                               {"0x10", 35, 0},
                               {"1.0", 35, 0},
                               {"--1", 35, 0}};
    for (const auto& c : cases) {
        // The start value 123 appears in no case, so a result equal to the expected value must
        // have been stored by the parse.
        int32_t value = 123;
        EXPECT_EQ(lmx::parse_int(c.text, value), c.code) << c.text;
        if (c.code == 0) {
            EXPECT_EQ(value, c.int_value) << c.text;
        }
    }
}

// For unsigned types "-0" reads as 0, while any other negative gives 37 instead of a syntax error.
// The uint64 bound behaves the same way: 2^64 - 1 passes and one more gives 36.
TEST(ValueSyntax, UnsignedIntAndLong) {
    uint32_t u32 = 0;
    EXPECT_EQ(lmx::parse_unsigned_int("4294967295", u32), 0);
    EXPECT_EQ(u32, 4294967295u);
    EXPECT_EQ(lmx::parse_unsigned_int("+42", u32), 0);
    EXPECT_EQ(u32, 42u);
    EXPECT_EQ(lmx::parse_unsigned_int("-0", u32), 0);
    EXPECT_EQ(u32, 0u);
    EXPECT_EQ(lmx::parse_unsigned_int("4294967296", u32), 36);
    EXPECT_EQ(lmx::parse_unsigned_int("-1", u32), 37);
    EXPECT_EQ(lmx::parse_unsigned_int("abc", u32), 35);

    uint64_t u64 = 0;
    EXPECT_EQ(lmx::parse_unsigned_long("18446744073709551615", u64), 0);
    EXPECT_EQ(u64, 18446744073709551615ull);
    EXPECT_EQ(lmx::parse_unsigned_long("18446744073709551616", u64), 36);
    EXPECT_EQ(lmx::parse_unsigned_long("-5", u64), 37);
}

// A failed parse leaves the output as it was, so callers can preset a default and keep it when
// parsing fails.
TEST(ValueSyntax, FailedParseLeavesTheValueAlone) {
    int32_t value = 5;
    EXPECT_EQ(lmx::parse_int("2147483648", value), 36);
    EXPECT_EQ(value, 5);
}

}  // namespace
