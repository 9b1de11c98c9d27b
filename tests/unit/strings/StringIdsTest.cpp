// The header of string ids against the tables compiled into the program: every id names an
// entry (a user-interface text in English and in every translation, or a neutral constant) but
// the one that is absent by design, no id has two names, and no source file declares ids of
// its own beside the header.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "strings/StringIds.h"
#include "strings/StringTable.h"
#include "support/BuildPaths.h"

namespace zavro::strings {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DeclaredId {
    std::string name;
    uint32_t id = 0;
};

// The header's declarations, each of which must have the one form read here.
std::vector<DeclaredId> HeaderIds(std::string& problem) {
    const std::string text = ReadFile(fs::path(zavro::test::SourceDir()) / "src/strings/StringIds.h");
    static const std::regex kDeclaration(R"(^inline constexpr uint32_t (IDS_\w+) = (\d+);$)");
    std::vector<DeclaredId> ids;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("IDS_") == std::string::npos || line.rfind("//", 0) == 0) continue;
        std::smatch match;
        if (!std::regex_match(line, match, kDeclaration)) {
            problem = "not an id declaration: " + line;
            return {};
        }
        ids.push_back({match[1], static_cast<uint32_t>(std::stoul(match[2]))});
    }
    return ids;
}

TEST(StringIds, EveryIdIsInTheTables) {
    std::string problem;
    const std::vector<DeclaredId> ids = HeaderIds(problem);
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_FALSE(ids.empty());

    const StringCatalog& tables = StringCatalog::Embedded();
    std::vector<uint16_t> translations;
    for (uint16_t language : tables.Languages())
        if (language != kNeutralLanguage) translations.push_back(language);
    ASSERT_GE(translations.size(), 4u);

    std::map<uint32_t, std::string> names;
    for (const DeclaredId& declared : ids) {
        SCOPED_TRACE(declared.name + " = " + std::to_string(declared.id));
        const auto [previous, added] = names.emplace(declared.id, declared.name);
        EXPECT_TRUE(added) << "the id is also named " << previous->second;
        if (declared.id == IDS_PRODUCT_SIBLING) {
            // The one id that is absent by design: the sibling product's name is empty.
            for (uint16_t language : tables.Languages())
                EXPECT_EQ(tables.Find(language, declared.id), nullptr) << "present in " << language;
        } else if (tables.Find(kFallbackLanguage, declared.id)) {
            EXPECT_EQ(tables.Find(kNeutralLanguage, declared.id), nullptr) << "in English and neutral";
            for (uint16_t language : translations)
                EXPECT_NE(tables.Find(language, declared.id), nullptr) << "missing in " << language;
        } else {
            EXPECT_NE(tables.Find(kNeutralLanguage, declared.id), nullptr) << "in no table";
        }
    }
}

TEST(StringIds, ReadingTheHeaderMatchesTheCompiledValues) {
    std::string problem;
    std::map<std::string, uint32_t> read;
    for (const DeclaredId& declared : HeaderIds(problem)) read[declared.name] = declared.id;
    ASSERT_TRUE(problem.empty()) << problem;
    // A few from each end and the middle: the text read is the header the program is built with.
    EXPECT_EQ(read["IDS_COMPANY_FOLDER"], IDS_COMPANY_FOLDER);
    EXPECT_EQ(read["IDS_SITE_ID"], IDS_SITE_ID);
    EXPECT_EQ(read["IDS_DEFINITIONS_NOT_LOADED"], IDS_DEFINITIONS_NOT_LOADED);
    EXPECT_EQ(read["IDS_APP_TITLE"], IDS_APP_TITLE);
}

TEST(StringIds, NoSourceFileDeclaresItsOwnIds) {
    // The product window has a table of its own and is not covered by the header.
    const fs::path source(zavro::test::SourceDir());
    const fs::path header = source / "src/strings/StringIds.h";
    const fs::path ownTable = source / "product/tqamui";
    static const std::regex kOwnId(R"(constexpr\s+u?int\w*\s+IDS_\w+\s*=)");
    for (const char* top : {"src", "tools", "product"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / top)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || path == header) continue;
            if (path.string().rfind(ownTable.string(), 0) == 0) continue;
            const std::string ext = path.extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            EXPECT_FALSE(std::regex_search(ReadFile(path), kOwnId)) << path << " declares its own string id";
        }
    }
}

}  // namespace
}  // namespace zavro::strings
