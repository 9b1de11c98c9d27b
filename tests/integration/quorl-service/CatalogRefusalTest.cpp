// What quorl-publish refuses to publish: a catalog with mistakes, names the client could not
// use, a manifest the client could not read. A refusal names the catalog line, exits 1 and
// leaves the site untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QuorlServiceSupport.h"
#include "support/TestSandbox.h"

namespace zavro::test {
namespace {

constexpr const char* kGoodEntry =
    "product = 411\npackage = ThreatDef\nversion = 101\nmin-version = 100\nkind = incremental\n";

// Each test gets a fresh sandbox holding a packages folder; the site folder is never created here,
// so its absence after a publish shows that the refusal left it untouched.
class CatalogRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_packages);
        // Writes the package files the cases name, each holding its own name as content, so a
        // refusal comes from the catalog text; no file is written for "[missing.bin]", and its
        // case relies on that.
        for (const char* name : {"a.bin", "b.bin", "my package.bin"})
            WriteFile(m_packages + "/" + name, name);
    }

    // Publishes the catalog; expects a refusal whose message holds expected.
    void ExpectRefused(const std::string& catalog, const std::string& expected,
                       const std::string& baseUrl = "http://127.0.0.1:8080",
                       const std::vector<std::string>& extra = {}) {
        // An ASSERT in this helper returns only from the helper, so a failed write stops this case
        // while the caller's loop goes on; each call overwrites the catalog written by the call
        // before.
        ASSERT_TRUE(WriteFile(m_packages + "/packages.ini", catalog));
        const ProgramResult result = PublishSite(m_packages, m_site, baseUrl, extra);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
        // Every case shares one site path, so a case that wrongly published would also make this
        // check fail for each case after it.
        EXPECT_FALSE(std::filesystem::exists(m_site)) << "a refused catalog changed the site";
    }

    TestSandbox m_sandbox;
    // Members are initialized in declaration order, so m_sandbox must stay declared above the
    // paths built from its scratch folder.
    std::string m_packages = m_sandbox.scratch() + "/packages";
    std::string m_site = m_sandbox.scratch() + "/site";
};

TEST_F(CatalogRefusalTest, MistakesAreReportedWithFileAndLine) {
    const std::string good = kGoodEntry;
    struct Case {
        std::string catalog;
        std::string expected;
    };
    const Case cases[] = {
        {"[a.bin]\nproduct = 411\npackage = ThreatDef\nmin-version = 100\nkind = full\n",
         "packages.ini:1: [a.bin] lacks the required key \"version\""},
        {"[a.bin]\n" + good + "product = 41x\n",
         "packages.ini:7: duplicate key \"product\" (first on line 2)"},
        {"[a.bin]\nproduct = 41x\npackage = ThreatDef\nversion = 101\nmin-version = 100\nkind = full\n",
         "packages.ini:2: product \"41x\" is not a whole number"},
        {"[a.bin]\nproduct = 4294967707\npackage = ThreatDef\nversion = 101\nmin-version = 100\nkind = "
         "full\n",
         "packages.ini:2: product \"4294967707\" is not a whole number"},
        {"[a.bin]\n" + good + "colour = red\n", "packages.ini:7: unknown key \"colour\""},
        {"[a.bin]\n" + good + "\n[a.bin]\n" + good,
         "packages.ini:8: [a.bin] is listed twice (first on line 1)"},
        {"product = 411\n[a.bin]\n" + good, "packages.ini:1: \"product\" comes before the first [file name]"},
        {"# comment\n[a.bin]\n" + good + "just words\n",
         "packages.ini:8: expected \"[file name]\" or \"key = value\""},
        {"[a.bin]\nproduct = 411\npackage = ThreatDef\nversion = 101\nmin-version = 100\nkind = partial\n",
         "packages.ini:6: kind \"partial\" is neither \"full\" nor \"incremental\""},
        {"[a.bin]\nproduct = 411\npackage = Software\nversion = 5.1\nmin-version = 5.1.0\nkind = full\n",
         "packages.ini:5: min-version 5.1.0 is not below version 5.1"},
        {"[a.bin]\nproduct = 411\npackage = Software\nversion = 5.x\nmin-version = 5.0\nkind = full\n",
         "packages.ini:4: version \"5.x\" is not a dotted version"},
        {"[a.bin]\n" + good + "type-data = minOS=5.1;minSO=6\n",
         "packages.ini:7: type-data item \"minSO\" is unknown"},
        {"[a.bin]\n" + good + "type-data = minID=100\n",
         "packages.ini:7: type-data gives only one of minID and maxID"},
        {"[a.bin]\n" + good + "release-date = 2026-02-30\n",
         "packages.ini:7: release-date \"2026-02-30\" is not a date written YYYY-MM-DD"},
        {"[a.bin]\n" + good + "language = e%n\n", "packages.ini:7: language contains \"%\""},
        {"[a.bin]\nproduct = 411\npackage = ../Software\nversion = 2\nmin-version = 1\nkind = full\n",
         "packages.ini:3: package \"../Software\" may hold only letters"},
        {"[missing.bin]\n" + good, "packages.ini:1: there is no file"},
        {"[my package.bin]\n" + good,
         "packages.ini:1: file name \"my package.bin\" holds a blank, which a URL can carry only %-escaped "
         "and a "
         "manifest cannot hold \"%\"; rename the file"},
        {"[..]\n" + good, "packages.ini:1: file name \"..\" is not a file name"},
        {"[]\n" + good, "packages.ini:1: file name is empty"},
        {"[sub/a.bin]\n" + good, "packages.ini:1: file name \"sub/a.bin\" is not a plain file name"},
        {"# nothing listed\n", "packages.ini: lists no package"},
    };
    for (const Case& c : cases) {
        // Adds the catalog text to any failure inside the helper, which is what tells the cases
        // apart, since they share one test.
        SCOPED_TRACE(c.catalog);
        ExpectRefused(c.catalog, c.expected);
    }
}

TEST_F(CatalogRefusalTest, BaseUrlTheClientCannotUseIsRefused) {
    // The catalog is valid, so the base URL alone can cause each refusal; the expected text is
    // matched as part of the message.
    const std::string catalog = "[a.bin]\n" + std::string(kGoodEntry);
    const std::pair<std::string, std::string> cases[] = {
        {"ftp://127.0.0.1", "must begin with http:// or https://"},
        {"http://", "names no host"},
        {"http://127.0.0.1/update%20site", "must not contain \"%\""},
        {"http://127.0.0.1/?x=1", "must not contain a query"},
    };
    for (const auto& [baseUrl, expected] : cases) {
        SCOPED_TRACE(baseUrl);
        ExpectRefused(catalog, expected, baseUrl);
    }
}

// "Nothing newer" is for a product and package the catalog offers nothing for, named plainly.
TEST_F(CatalogRefusalTest, NothingNewerForAnOfferedOrUnusableNameIsRefused) {
    const std::string catalog = "[a.bin]\n" + std::string(kGoodEntry);
    const std::pair<std::string, std::string> cases[] = {
        {"411/ThreatDef", "--nothing-newer 411/ThreatDef: the catalog offers packages for it"},
        {"411", "\"411\" is not <product>/<package>"},
        {"4x1/Software", "\"4x1/Software\" is not <product>/<package>"},
        {"411/../Software", "\"411/../Software\" is not <product>/<package>"},
        {"411/", "\"411/\" is not <product>/<package>"},
    };
    for (const auto& [pair, expected] : cases) {
        SCOPED_TRACE(pair);
        // The extra arguments reach the publisher after the base URL. The first pair is refused
        // because kGoodEntry offers packages for 411/ThreatDef; the others are refused for a
        // missing slash, a letter in the product, a path in the package and an empty package.
        ExpectRefused(catalog, expected, "http://127.0.0.1:8080", {"--nothing-newer", pair});
    }
}

TEST_F(CatalogRefusalTest, ManifestLargerThanTheClientReadsIsRefused) {
    // Each entry adds about 330 bytes to the one manifest they share.
    std::string catalog;
    // All 120 entries share product 411 and package ThreatDef, so they go into one manifest; at
    // about 330 bytes each that is some 39,600 bytes, above the 32767 the client reads.
    for (int i = 0; i < 120; ++i) {
        const std::string name = "defs-" + std::to_string(1000 + i) + ".bin";
        WriteFile(m_packages + "/" + name, name);
        // Versions run from 1000 to 1119, each with a min-version one below it, so every entry
        // passes the catalog checks on its own and only the manifest size is left to refuse.
        catalog += "[" + name +
                   "]\nproduct = 411\npackage = ThreatDef\nversion = " + std::to_string(1000 + i) +
                   "\nmin-version = " + std::to_string(999 + i) + "\nkind = incremental\n";
    }
    // The two parts of the message are matched in separate calls; the second publish must also
    // find no site, which holds only if the first one left none.
    ExpectRefused(catalog, "manifests/411/ThreatDef.xml would be");
    ExpectRefused(catalog, "the client reads at most 32767");
}

}  // namespace
}  // namespace zavro::test
