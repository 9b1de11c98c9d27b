#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "strings/StringTable.h"

namespace zavro::strings {
namespace {

using resources::EmbeddedStringTable;

// Three tables in which id 1 exists everywhere, 2 in German and English, 3 only in the neutral
// table, 4 only in English; 5 nowhere.
const EmbeddedStringTable kLayeredTables[] = {
    {0, "1\tneutral one\n3\tneutral three\n"},
    {1033, "1\tenglish one\n2\tenglish two\n4\tenglish four\n"},
    {1031, "1\tgerman one\n2\tgerman two\n4\tgerman four\n"},
};

std::optional<std::string> Text(const std::string* text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

TEST(StringCatalog, FallsBackFromTheLanguageToNeutralToEnglish) {
    const StringCatalog catalog(kLayeredTables);
    struct Case {
        uint16_t language;
        uint32_t id;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {1031, 1, "german one"},     // the language's own text wins over neutral and English
        {1031, 3, "neutral three"},  // then the neutral table
        {1033, 3, "neutral three"}, {1040, 2, "english two"},  // a language without a table ends in English
        {1040, 1, "neutral one"},  // ... but the neutral table comes before English
        {1031, 5, std::nullopt},    {0, 4, "english four"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " id " << c.id);
        EXPECT_EQ(Text(catalog.FindWithFallback(c.language, c.id)), c.expected);
    }
}

TEST(StringCatalog, FindLooksOnlyInTheGivenLanguage) {
    const StringCatalog catalog(kLayeredTables);
    EXPECT_EQ(Text(catalog.Find(1031, 2)), "german two");
    EXPECT_EQ(Text(catalog.Find(0, 1)), "neutral one");
    EXPECT_EQ(catalog.Find(1031, 3), nullptr);  // neutral only: not found in German
    EXPECT_EQ(catalog.Find(0, 2), nullptr);     // the neutral table does not borrow from languages
    EXPECT_EQ(catalog.Find(1040, 1), nullptr);  // no Italian table at all
    EXPECT_EQ(catalog.Languages(), (std::vector<uint16_t>{0, 1031, 1033}));
}

TEST(StringCatalog, ValidatesParsingAndThatTranslationsMatchEnglish) {
    struct Case {
        const char* name;
        std::vector<EmbeddedStringTable> tables;
        std::string problem;  // empty: valid
    };
    const Case cases[] = {
        {"consistent", {kLayeredTables[0], kLayeredTables[1], kLayeredTables[2]}, ""},
        {"bad line",
         {{0, "1\tok\n"}, {1033, "1\tok\n2\\tbroken\n"}},
         "string table 1033 line 2: expected <id><TAB><text>"},
        {"translation lacks an id",
         {{1033, "1\ta\n2\tb\n"}, {1046, "1\ta\n"}},
         "string table 1046 lacks id 2 of table 1033"},
        {"translation invents an id",
         {{1033, "1\ta\n"}, {1040, "1\ta\n7\tb\n"}},
         "string table 1033 lacks id 7 of table 1040"},
        {"no English table", {{0, "1\ta\n"}}, "there is no string table 1033"},
        {"table twice", {{1033, "1\ta\n"}, {1033, "1\tb\n"}}, "string table 1033 exists twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StringCatalog catalog(c.tables);
        std::string problem = "left over";
        EXPECT_EQ(catalog.Validate(problem), c.problem.empty());
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(StringCatalog, FirstTableOfALanguageIsKeptWhenItAppearsTwice) {
    const EmbeddedStringTable tables[] = {{1033, "1\tfirst\n"}, {1033, "1\tsecond\n"}};
    const StringCatalog catalog(tables);
    EXPECT_EQ(Text(catalog.Find(1033, 1)), "first");
}

}  // namespace
}  // namespace zavro::strings
