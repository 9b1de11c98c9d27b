// The install decision from fixtures: what the installer database holds, what the product service
// answers and what the registry says.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/InstallDecision.h"
#include "lmx/Serialization.h"
#include "platform/Utf.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace {

using namespace zavro::app;

// Keeps every message the decision code logs as "<level> <message>", so a test can compare the
// whole log, in order, with one vector comparison.
struct Logged {
    std::vector<std::string> lines;
    // The returned sink captures this, so the Logged object must outlive every call through it;
    // each test keeps it alive for the whole decision call.
    DecisionLog Sink() {
        return [this](int32_t level, const std::string& message) {
            lines.push_back(std::to_string(level) + " " + message);
        };
    }
};

// An installer database holding the given product codes; each reports version "5.0.<code>".
InstallInfoLookup Database(std::set<int32_t> installed) {
    // Only codes in the set are found, and the lookup fills version and location only then. For
    // example, with {410} a query for 410 yields "5.0.410" and "/opt/product410", and any other
    // code returns false and leaves the program as it was.
    return [installed](CVInstalledProgram& program) {
        if (!installed.count(program.m_nProductCode)) return false;
        program.m_strVersion = "5.0." + std::to_string(program.m_nProductCode);
        program.m_strInstallLocation = "/opt/product" + std::to_string(program.m_nProductCode);
        return true;
    };
}

// The default version "5.0.0" lets a test see whether a lookup overwrote it, and the vendor
// "Caldorn" is the value a service answer replaces.
InstallDecisionState Fresh(int32_t newProductCode) {
    InstallDecisionState state;
    state.newProductCode = newProductCode;
    state.version = "5.0.0";
    state.vendor = "Caldorn";
    return state;
}

// The rows fix the probing order and the flags. With new code 411, 410 is found before 411, and
// 411 before 405. Installed 410 under new 411, or 411 under new 405, is an upgrade. Installed 405
// under new 411 is a downgrade. Equal codes set neither flag. An empty database leaves the
// installed code at 0 and the version at "5.0.0".
TEST(InstallDecisionTest, InstallerDatabaseFirstHitWins) {
    const struct {
        std::set<int32_t> installed;
        int32_t newCode;
        int32_t installedCode;
        bool upgrade;
        bool downgrade;
        std::string version;
    } cases[] = {
        {{}, 411, 0, false, false, "5.0.0"},
        {{410}, 411, 410, true, false, "5.0.410"},
        {{411}, 411, 411, false, false, "5.0.411"},  // same edition: an update of the installed version
        {{405}, 411, 405, false, true, "5.0.405"},
        {{411}, 405, 411, true, false, "5.0.411"},
        {{405}, 405, 405, false, false, "5.0.405"},
        {{405, 410, 411}, 411, 410, true, false, "5.0.410"},
        {{405, 411}, 411, 411, false, false, "5.0.411"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.installed) + " new " + std::to_string(c.newCode));
        // Each row starts from its own state and log, so no flag or line carries over from the
        // previous row.
        InstallDecisionState state = Fresh(c.newCode);
        Logged log;
        DecideFromInstallerDatabase(state, Database(c.installed), log.Sink());
        EXPECT_EQ(state.installedProductCode, c.installedCode);
        EXPECT_EQ(state.upgrade, c.upgrade);
        EXPECT_EQ(state.downgrade, c.downgrade);
        EXPECT_EQ(state.version, c.version);
        // When nothing is found, the location stays empty. Otherwise it is the one the lookup
        // reported for the chosen code.
        EXPECT_EQ(state.installedLocation,
                  c.installedCode ? "/opt/product" + std::to_string(c.installedCode) : "");
        const std::string code = std::to_string(c.installedCode);
        // There are exactly three level-3 lines whatever the outcome: the codes first, then the
        // downgrade flag, then the upgrade flag. The installed code reads 0 when nothing was
        // found.
        EXPECT_EQ(log.lines, (std::vector<std::string>{
                                 "3 Based on MSI: m_nInstalledProductCode: " + code +
                                     ".  m_nNewProductCode: " + std::to_string(c.newCode) + ".",
                                 std::string("3 Based on MSI: m_bDowngrade = ") + (c.downgrade ? "1." : "0."),
                                 std::string("3 Based on MSI: m_bUpgrade = ") + (c.upgrade ? "1." : "0."),
                             }));
    }
}

TEST(InstallDecisionTest, SecondLookupFailingKeepsTheDefaultVersion) {
    int calls = 0;
    // The lookup answers true only for 411 and only on its first call. The decision therefore
    // finds the code but fails when it asks the same lookup again for that product's details.
    const InstallInfoLookup flaky = [&calls](CVInstalledProgram& program) {
        return program.m_nProductCode == 411 && ++calls == 1;
    };
    InstallDecisionState state = Fresh(411);
    Logged log;
    DecideFromInstallerDatabase(state, flaky, log.Sink());
    // The code found by the first lookup is kept even though the follow-up failed, while the
    // version keeps its default because nothing filled it.
    EXPECT_EQ(state.installedProductCode, 411);
    EXPECT_EQ(state.version, "5.0.0");
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0], "3 GetZavroInstallInfo() failed after getting installed product code.");
}

// The rows give the rules. Without a service answer, only a registry value equal to "fennick" in
// any letter case changes the state: it sets 410 and the upgrade flag and returns true. "fennick
// pro" does not match. A service answer of 411 or 405 replaces the vendor and wins over the
// registry. The flags stay as they were when the answered code equals the new code; otherwise they
// are recomputed. 999 is logged as unrecognised and returns false. A missing QUORLConfig returns
// false without asking the registry.
TEST(InstallDecisionTest, ServiceAnswerOrRegistryValue) {
    using Answer = std::optional<SoftwareUpdateAnswer>;
    const struct {
        const char* name;
        int32_t newCode;
        int32_t msiCode;  // what the installer database decided
        bool msiUpgrade;
        bool msiDowngrade;
        Answer service;
        std::optional<std::string> registry;
        bool result;
        int32_t installedCode;
        bool upgrade;
        bool downgrade;
        std::string vendor;
        std::vector<std::string> lines;  // before the three "Based on Service/Registry" lines
    } cases[] = {
        {"no service, no registry value",
         411,
         405,
         false,
         true,
         std::nullopt,
         std::nullopt,
         false,
         405,
         false,
         true,
         "Caldorn",
         {}},
        {"no service, sibling in capitals",
         411,
         0,
         false,
         true,
         std::nullopt,
         "FENNICK",
         true,
         410,
         true,
         true,
         "Caldorn",
         {}},
        {"no service, another product",
         411,
         411,
         false,
         false,
         std::nullopt,
         "fennick pro",
         false,
         411,
         false,
         false,
         "Caldorn",
         {}},
        {"service says 411 with its vendor",
         411,
         411,
         false,
         false,
         SoftwareUpdateAnswer{true, "Acme", 411},
         "fennick",
         true,
         411,
         false,
         false,
         "Acme",
         {"3 Replacing QUORL Vendor \"Caldorn\" with \"Acme\""}},
        {"service says 411, flags from the database stay",
         411,
         410,
         true,
         false,
         SoftwareUpdateAnswer{true, "Caldorn", 411},
         std::nullopt,
         true,
         411,
         true,
         false,
         "Caldorn",
         {"3 Replacing QUORL Vendor \"Caldorn\" with \"Caldorn\""}},
        {"service says 411, this build is the full edition",
         405,
         0,
         false,
         true,
         SoftwareUpdateAnswer{true, "Caldorn", 411},
         std::nullopt,
         true,
         411,
         true,
         false,
         "Caldorn",
         {"3 Replacing QUORL Vendor \"Caldorn\" with \"Caldorn\""}},
        {"service says 405",
         411,
         0,
         true,
         false,
         SoftwareUpdateAnswer{true, "Caldorn", 405},
         std::nullopt,
         true,
         405,
         false,
         true,
         "Caldorn",
         {"3 Replacing QUORL Vendor \"Caldorn\" with \"Caldorn\""}},
        {"service says 999",
         411,
         411,
         false,
         false,
         SoftwareUpdateAnswer{true, "Other", 999},
         "FENNICK",
         false,
         999,
         false,
         false,
         "Other",
         {"3 Replacing QUORL Vendor \"Caldorn\" with \"Other\"",
          "3 Unrecognized ProductID code from QUORLConfig: 999"}},
        {"service without QUORLConfig: the registry is not asked",
         411,
         0,
         false,
         false,
         SoftwareUpdateAnswer{false, "", 0},
         "FENNICK",
         false,
         0,
         false,
         false,
         "Caldorn",
         {"3 WARNING: IsValidQUORLConfig() returned false.  "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallDecisionState state = Fresh(c.newCode);
        // The state is seeded with the installer database's outcome, because this step only
        // refines a decision that has already been made.
        state.installedProductCode = c.msiCode;
        state.upgrade = c.msiUpgrade;
        state.downgrade = c.msiDowngrade;
        Logged log;
        EXPECT_EQ(DecideFromServiceOrRegistry(state, c.service, c.registry, log.Sink()), c.result);
        EXPECT_EQ(state.installedProductCode, c.installedCode);
        EXPECT_EQ(state.upgrade, c.upgrade);
        EXPECT_EQ(state.downgrade, c.downgrade);
        EXPECT_EQ(state.vendor, c.vendor);
        // The three summary lines are expected after the case's own lines in every row, including
        // the rows that return false.
        std::vector<std::string> expected = c.lines;
        expected.push_back(
            "3 Based on Service/Registry: m_nInstalledProductCode: " + std::to_string(c.installedCode) +
            ".  m_nNewProductCode: " + std::to_string(c.newCode) + ".");
        expected.push_back(std::string("3 Based on Service/Registry: m_bDowngrade = ") +
                           (c.downgrade ? "1." : "0."));
        expected.push_back(std::string("3 Based on Service/Registry: m_bUpgrade = ") +
                           (c.upgrade ? "1." : "0."));
        EXPECT_EQ(log.lines, expected);
    }
}

TEST(InstallDecisionTest, AnswerFromTheServicesDocument) {
    using TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig;
    // The XML is handed to the deserializer as UTF-16, so each document is converted before
    // parsing.
    const auto read = [](const std::string& xml) {
        CSoftwareUpdateConfig config;
        EXPECT_TRUE(lmx::Deserialize(zavro::platform::Utf8ToUtf16(xml).c_str(), config)) << xml;
        return AnswerFromSoftwareUpdateConfig(config);
    };
    std::string fixture =
        zavro::test::ReadFile(zavro::test::SourceDir() + "/tests/fixtures/lmx/SoftwareUpdateConfig.xml");
    // The fixture's declaration names UTF-8, but the text reaches the parser as UTF-16. The first
    // occurrence of the name is rewritten so the declaration matches the bytes.
    fixture.replace(fixture.find("UTF-8"), 5, "UTF-16");
    SoftwareUpdateAnswer answer = read(fixture);
    EXPECT_TRUE(answer.hasQuorlConfig);
    EXPECT_EQ(answer.vendor, "VODUZad");
    EXPECT_EQ(answer.productId, 411);

    // A document without a QUORLConfig element gives no config. An empty element does count as
    // one, and its product id defaults to 0 and its vendor to empty.
    answer = read("<SoftwareUpdateConfig/>");
    EXPECT_FALSE(answer.hasQuorlConfig);
    answer = read("<SoftwareUpdateConfig><QUORLConfig/></SoftwareUpdateConfig>");
    EXPECT_TRUE(answer.hasQuorlConfig);
    EXPECT_EQ(answer.productId, 0);  // reported as an unrecognised product
    EXPECT_EQ(answer.vendor, "");
}

}  // namespace
