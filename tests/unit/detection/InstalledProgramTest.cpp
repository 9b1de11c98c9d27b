// The installer-database lookup of the product family, on a real database in a sandbox.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "detection/InstalledProgram.h"
#include "platform/ErrorCodes.h"
#include "platform/InstallerDatabase.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;

// Each test gets its own sandbox, created in SetUp and destroyed in TearDown before the next test
// starts.
class InstalledProgramTest : public ::testing::Test {
protected:
    void SetUp() override { m_sandbox = std::make_unique<zavro::test::TestSandbox>(); }
    void TearDown() override { m_sandbox.reset(); }
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

TEST_F(InstalledProgramTest, EachProductIsFoundByItsUpgradeCode) {
    const struct {
        int32_t code;
        const char* upgradeCode;
    } family[] = {
        {kProductCodeFull, "{2AA218C6-7766-49C7-8C8D-0263DFA72DD5}"},
        {kProductCodeFennick, "{A64F4E5C-8976-4D4A-856F-D89A78A7119F}"},
        {kProductCodeBasic, "{FA0F7527-B8F1-4541-A077-22F7B7829518}"},
    };
    for (const auto& member : family) {
        SCOPED_TRACE(member.code);
        CVInstalledProgram before;
        before.m_nProductCode = member.code;
        // Before registration, the lookup answers false for every member of the family.
        EXPECT_FALSE(GetZavroInstallInfo(before));

        // For a three-digit code, the last group gets the usual twelve digits.
        const std::string productCode =
            "{00000000-0000-0000-0000-000000000" + std::to_string(member.code) + "}";
        ASSERT_EQ(RegisterProduct({productCode,
                                   member.upgradeCode,
                                   {{"ProductName", "Product " + std::to_string(member.code)},
                                    {"Publisher", "Ostrel Software"},
                                    {"VersionString", "5.1.2.3"},
                                    {"State", "5"},
                                    {"VersionMajor", " 5"},
                                    {"VersionMinor", "1x"},
                                    {"InstalledLanguage", "1031"},
                                    {"InstallLocation", "/opt/Ostrel Software/ZAVRO"}}}),
                  ERROR_SUCCESS);
        CVInstalledProgram program;
        program.m_nProductCode = member.code;
        // The product is found through the upgrade code paired with member.code, and every value
        // is read back from it.
        ASSERT_TRUE(GetZavroInstallInfo(program));
        EXPECT_EQ(program.m_strMsiProductCode, productCode);
        EXPECT_EQ(program.m_strProductName, "Product " + std::to_string(member.code));
        EXPECT_EQ(program.m_strPublisher, "Ostrel Software");
        EXPECT_EQ(program.m_strVersion, "5.1.2.3");
        EXPECT_EQ(program.m_nState, 5);
        EXPECT_EQ(program.m_nMajorVersion, 5);  // read as the C run time reads numbers
        EXPECT_EQ(program.m_nMinorVersion, 1);
        EXPECT_EQ(program.m_nInstalledLanguage, 1031);
        EXPECT_EQ(program.m_strInstallLocation, "/opt/Ostrel Software/ZAVRO");
    }
}

TEST_F(InstalledProgramTest, LastRelatedProductWinsAndLongValuesAreNotRead) {
    const std::string upgrade = "{FA0F7527-B8F1-4541-A077-22F7B7829518}";
    ASSERT_EQ(
        RegisterProduct({"{00000000-0000-0000-0000-00000000000A}", upgrade, {{"VersionString", "5.0.1"}}}),
        ERROR_SUCCESS);
    // Both products share one upgrade code, and the lookup keeps the one registered last.
    ASSERT_EQ(RegisterProduct({"{00000000-0000-0000-0000-00000000000B}",
                               upgrade,
                               {{"VersionString", "5.0.2"},
                                {"ProductName", std::string(1000, 'n')},    // 1000 characters need 1001
                                {"InstallLocation", std::string(99, 'l')},  // fits a 100-character buffer
                                {"State", "12345"},                         // 5 characters need 6
                                {"InstalledLanguage", std::string(100, '1')}}}),  // does not fit
              ERROR_SUCCESS);
    CVInstalledProgram program;
    program.m_nProductCode = kProductCodeBasic;
    ASSERT_TRUE(GetZavroInstallInfo(program));
    EXPECT_EQ(program.m_strMsiProductCode, "{00000000-0000-0000-0000-00000000000B}");
    EXPECT_EQ(program.m_strVersion, "5.0.2");
    // A value that does not fit the lookup's buffer is not read at all. Its field keeps its empty
    // or zero start instead of a truncated part, as ProductName, State and InstalledLanguage show.
    EXPECT_EQ(program.m_strProductName, "");
    EXPECT_EQ(program.m_strInstallLocation, std::string(99, 'l'));
    EXPECT_EQ(program.m_nState, 0);
    EXPECT_EQ(program.m_nInstalledLanguage, 0);
}

TEST_F(InstalledProgramTest, CodesOutsideTheFamily) {
    // These codes make the lookup throw invalid_argument rather than answer.
    for (int32_t code : {300, 999, -1, 0}) {
        CVInstalledProgram program;
        program.m_nProductCode = code;
        EXPECT_THROW(GetZavroInstallInfo(program), std::invalid_argument) << code;
    }
    // These codes are accepted, but no product is registered for them, so the answer is false.
    for (int32_t code : {301, 406, 998}) {
        CVInstalledProgram program;
        program.m_nProductCode = code;
        EXPECT_FALSE(GetZavroInstallInfo(program)) << code;
    }
}

}  // namespace
