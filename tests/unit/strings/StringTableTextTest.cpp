/*
 * ParseStringTableText turns "<id><TAB><text>" lines into entries sorted by id. It skips comments
 * and blank or whitespace-only lines and resolves \n, \t and \\. On bad lines it reports the first
 * one's number and reason, drops each bad line whole and keeps parsing.
 */
#include <gtest/gtest.h>

#include <string>

#include "strings/StringTableText.h"

namespace zavro::strings {
namespace {

TEST(StringTableText, ReadsEntriesAndResolvesEscapes) {
    // Ids 0 and 65535 are the range ends. Repeated blanks, "%d" and "#" inside text stay literal.
    // The last line is read although no line break ends it.
    const std::string text =
        "# comment line\n"
        "\n"
        "   \t \n"
        "1\tplain text\n"
        "144\tFirst line\\n/h\\tHelp\\n\n"
        "167\tOstrel Software\\\\ZAVRO\n"
        "393\ttwo  blanks  kept, %d and # are text\n"
        "65535\tlast id\n"
        "0\tid zero\n"
        "20\tUmlaut \xC3\xBC and a tab\\there";  // no final line break
    StringEntries entries;
    StringTableProblem problem;
    ASSERT_TRUE(ParseStringTableText(text, entries, problem)) << problem.line << ": " << problem.reason;
    const StringEntries expected = {
        {0, "id zero"},
        {1, "plain text"},
        {20, "Umlaut \xC3\xBC and a tab\there"},
        {144, "First line\n/h\tHelp\n"},
        {167, "Ostrel Software\\ZAVRO"},
        {393, "two  blanks  kept, %d and # are text"},
        {65535, "last id"},
    };
    EXPECT_EQ(entries, expected);
}

struct BadLineCase {
    const char* name;
    std::string line;
    const char* reasonPart;
};

TEST(StringTableText, ReportsEachKindOfBadLineAndKeepsTheOtherEntries) {
    const BadLineCase cases[] = {
        {"no tab", "12 text with a blank instead of a tab", "expected <id><TAB><text>"},
        {"no id", "\ttext without id", "id is not a number"},
        {"signed id", "+12\ttext", "id is not a number"},
        {"id with blank", "12 \ttext", "id is not a number"},
        {"id too big", "65536\ttext", "id is not a number from 0 to 65535"},
        {"id far too big", "4294967308\ttext", "id is not a number"},
        {"empty text", "12\t", "empty text"},
        {"unknown escape", "12\tC:\\Program Files", "unknown escape \\P"},
        {"lone backslash at end", "12\ttext\\", "backslash at the end"},
        {"raw tab in text", "12\tone\ttwo", "raw control character"},
        {"carriage return", "12\ttext\r", "carriage return"},
        {"invalid UTF-8", "12\tbad \xC3 byte", "not valid UTF-8"},
        {"duplicate id", "1\tsecond definition", "id 1 already defined on line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "# table\n1\tfirst\n" + c.line + "\n3\tthird\n";
        StringEntries entries;
        StringTableProblem problem;
        EXPECT_FALSE(ParseStringTableText(text, entries, problem));
        EXPECT_EQ(problem.line, 3u);
        EXPECT_NE(problem.reason.find(c.reasonPart), std::string::npos) << problem.reason;
        // The bad line is dropped whole; its neighbours and an earlier definition survive.
        const StringEntries expected = {{1, "first"}, {3, "third"}};
        EXPECT_EQ(entries, expected);
    }
}

TEST(StringTableText, ReportsTheFirstOfSeveralBadLines) {
    StringEntries entries;
    StringTableProblem problem;
    EXPECT_FALSE(ParseStringTableText("1\tok\n2\n3\t\n4\tok\n", entries, problem));
    EXPECT_EQ(problem.line, 2u);
    EXPECT_EQ(problem.reason, "expected <id><TAB><text>");
    EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
}  // namespace zavro::strings
