// The incompatibility library's answer turned into names.

#include <gtest/gtest.h>

#include "detection/IncompatibleLibrary.h"

namespace {

TEST(IncompatibleNamesTest, SplitAtSemicolonsTrimmedUntilAnEmptyPiece) {
    const struct {
        const char* answer;
        std::list<std::string> names;
    } cases[] = {
        {"A;B;C", {"A", "B", "C"}},
        {"A;;B;;;C", {"A", "B", "C"}},  // consecutive separators make no piece
        {"  A ; B\t;  C  ", {"A", "B", "C"}},
        {";A;B;C;", {"A", "B", "C"}},
        {"A; ;B", {"A"}},  // a piece empty after trimming ends the list
        {"", {}},
        {"Sophos Anti-Virus", {"Sophos Anti-Virus"}},
    };
    for (const auto& c : cases) {
        std::list<std::string> list{"before"};
        ClientUtils::AppendIncompatibleNames(c.answer, list);
        std::list<std::string> expected = c.names;
        expected.push_front("before");
        EXPECT_EQ(list, expected) << c.answer;
    }
}

}  // namespace
