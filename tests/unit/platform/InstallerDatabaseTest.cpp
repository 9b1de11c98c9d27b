// The installer database: related products by upgrade code, property reads with fixed buffers,
// registration, and zavro-msi run as a real program on the same store.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ErrorCodes.h"
#include "platform/InstallerDatabase.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;

// These are brace-wrapped GUID strings. Lowercase copies of the two upgrade codes are used below
// to show that upgrade codes match regardless of case.
constexpr const char* kUpgradeA = "{FA0F7527-B8F1-4541-A077-22F7B7829518}";
constexpr const char* kUpgradeB = "{2AA218C6-7766-49C7-8C8D-0263DFA72DD5}";
constexpr const char* kProduct1 = "{00000000-0000-0000-0000-000000000001}";
constexpr const char* kProduct2 = "{00000000-0000-0000-0000-000000000002}";
constexpr const char* kProduct3 = "{00000000-0000-0000-0000-000000000003}";

// Each test builds a new TestSandbox, and the first check of RelatedProductsEndWithNoMoreItems
// relies on that sandbox starting with no database.
class InstallerDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { m_sandbox = std::make_unique<zavro::test::TestSandbox>(); }
    void TearDown() override { m_sandbox.reset(); }

    // Calls EnumRelatedProducts with index 0, 1, 2 and so on until it returns anything other than
    // ERROR_SUCCESS, collecting each code. The stopping code goes to last when given, so a caller
    // can tell a clean ERROR_NO_MORE_ITEMS end from an error.
    std::vector<std::string> Related(const std::string& upgradeCode, uint32_t* last = nullptr) {
        std::vector<std::string> codes;
        std::string code;
        uint32_t rc;
        for (uint32_t i = 0; (rc = EnumRelatedProducts(upgradeCode, 0, i, code)) == ERROR_SUCCESS; ++i) {
            codes.push_back(code);
        }
        if (last) *last = rc;
        return codes;
    }

    zavro::test::ProgramOutput Msi(const std::vector<std::string>& args) {
        std::vector<std::string> argv{zavro::test::BuildProgram("zavro-msi")};
        argv.insert(argv.end(), args.begin(), args.end());
        return zavro::test::RunProgramSeparately(argv);
    }

    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

TEST_F(InstallerDatabaseTest, RelatedProductsEndWithNoMoreItems) {
    uint32_t last = 0;
    EXPECT_TRUE(Related(kUpgradeA, &last).empty());  // no database at all
    EXPECT_EQ(last, ERROR_NO_MORE_ITEMS);

    // kProduct1 is registered after kProduct2 and with the lowercase form of kUpgradeA, yet
    // Related returns it first. So upgrade codes match case-insensitively, and results come in
    // product-code order, not registration order.
    ASSERT_EQ(RegisterProduct({kProduct2, kUpgradeA, {}}), ERROR_SUCCESS);
    ASSERT_EQ(RegisterProduct({kProduct1, "{fa0f7527-b8f1-4541-a077-22f7b7829518}", {}}), ERROR_SUCCESS);
    ASSERT_EQ(RegisterProduct({kProduct3, kUpgradeB, {}}), ERROR_SUCCESS);
    EXPECT_EQ(Related(kUpgradeA, &last), (std::vector<std::string>{kProduct1, kProduct2}));
    EXPECT_EQ(last, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(Related("{2aa218c6-7766-49c7-8c8d-0263dfa72dd5}"), (std::vector<std::string>{kProduct3}));

    std::string code;
    // A malformed upgrade code, or any second argument other than 0, gives
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(EnumRelatedProducts("not-a-guid", 0, 0, code), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(EnumRelatedProducts(kUpgradeA, 1, 0, code), ERROR_INVALID_PARAMETER);

    ASSERT_EQ(UnregisterProduct(kProduct1), ERROR_SUCCESS);
    EXPECT_EQ(Related(kUpgradeA), (std::vector<std::string>{kProduct2}));
    // Once kProduct1 has been removed, a second removal reports ERROR_UNKNOWN_PRODUCT.
    EXPECT_EQ(UnregisterProduct(kProduct1), ERROR_UNKNOWN_PRODUCT);
}

TEST_F(InstallerDatabaseTest, PropertyThatDoesNotFitIsNotRead) {
    ASSERT_EQ(RegisterProduct(
                  {kProduct1, kUpgradeA, {{"State", "5"}, {"VersionString", "5.0.3"}, {"Long", "12345"}}}),
              ERROR_SUCCESS);
    // bufferChars is the caller's buffer size in characters, including the terminator. charsAfter
    // is the value's length without the terminator, reported on success and on ERROR_MORE_DATA;
    // for an unknown property the count is left as given. For example, "12345" needs 6: with 5 it
    // fails with ERROR_MORE_DATA and 5, and with 6 it succeeds.
    struct Case {
        const char* property;
        uint32_t bufferChars;
        uint32_t rc;
        std::string value;  // starts as "old"
        uint32_t charsAfter;
    };
    const Case cases[] = {
        {"State", 5, ERROR_SUCCESS, "5", 1},
        {"state", 2, ERROR_SUCCESS, "5", 1},      // names ignore case; "5" and its terminator fit
        {"State", 1, ERROR_MORE_DATA, "old", 1},  // no room for the terminator
        {"Long", 5, ERROR_MORE_DATA, "old", 5},   // 5 characters need 6
        {"Long", 6, ERROR_SUCCESS, "12345", 5},
        {"Missing", 100, ERROR_UNKNOWN_PROPERTY, "old", 100},
    };
    for (const Case& c : cases) {
        // value starts as "old" so each case can show that a failed read leaves it untouched.
        std::string value = "old";
        uint32_t chars = c.bufferChars;
        EXPECT_EQ(GetProductInfo(kProduct1, c.property, value, chars), c.rc)
            << c.property << " " << c.bufferChars;
        EXPECT_EQ(value, c.value) << c.property << " " << c.bufferChars;
        EXPECT_EQ(chars, c.charsAfter) << c.property << " " << c.bufferChars;
    }
    std::string value;
    uint32_t chars = 10;
    // An unregistered product reports ERROR_UNKNOWN_PRODUCT before any property lookup.
    EXPECT_EQ(GetProductInfo(kProduct2, "State", value, chars), ERROR_UNKNOWN_PRODUCT);
}

TEST_F(InstallerDatabaseTest, RegisteringAgainReplacesTheRecord) {
    ASSERT_EQ(RegisterProduct({kProduct1, kUpgradeA, {{"ProductName", "Old"}, {"Publisher", "Ostrel"}}}),
              ERROR_SUCCESS);
    // Registering kProduct1 a second time replaces its upgrade code and its whole property map:
    // Publisher from the first record is gone rather than merged.
    ASSERT_EQ(RegisterProduct({kProduct1, kUpgradeB, {{"ProductName", "New"}}}), ERROR_SUCCESS);
    std::vector<InstalledProduct> products;
    ASSERT_EQ(ListProducts(products), ERROR_SUCCESS);
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].upgradeCode, kUpgradeB);
    EXPECT_EQ(products[0].properties, (std::map<std::string, std::string>{{"ProductName", "New"}}));
    // UpgradeCode cannot be supplied as a property, since the record carries it separately, and a
    // product code that is not a full GUID is rejected as well.
    EXPECT_EQ(RegisterProduct({kProduct2, kUpgradeA, {{"UpgradeCode", "x"}}}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegisterProduct({"{bad}", kUpgradeA, {}}), ERROR_INVALID_PARAMETER);
}

TEST_F(InstallerDatabaseTest, ZavroMsiRegistersListsAndRemoves) {
    // "InstallLocation=/opt/a=b" is read back as "/opt/a=b", so a --property value is split only
    // at its first '='.
    auto run = Msi({"register", "--product-code", kProduct1, "--upgrade-code", kUpgradeA, "--property",
                    "ProductName=ZAVRO Halvex 2012", "--property", "InstallLocation=/opt/a=b"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string value;
    uint32_t chars = 100;
    ASSERT_EQ(GetProductInfo(kProduct1, "InstallLocation", value, chars), ERROR_SUCCESS);
    EXPECT_EQ(value, "/opt/a=b");

    run = Msi({"list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // list prints each product code, then indented lines: UpgradeCode first, then the properties
    // in name order (InstallLocation before ProductName).
    EXPECT_EQ(run.out, std::string(kProduct1) + "\n    UpgradeCode = " + kUpgradeA +
                           "\n    InstallLocation = /opt/a=b\n    ProductName = ZAVRO Halvex 2012\n");

    run = Msi({"remove", "--product-code", kProduct1});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Msi({"list"}).out, "");
    // Removing a product that is no longer registered exits 1 with an explanation on standard
    // error.
    run = Msi({"remove", "--product-code", kProduct1});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("only valid for products that are currently installed"), std::string::npos)
        << run.err;

    // Each bad usage must exit 2 with "Usage:" on standard error. The cases are: no command, an
    // unknown command, a missing upgrade code, a short product code, an empty property name, an
    // option lacking its value, an extra argument to list, and remove without a product code.
    const std::vector<std::vector<std::string>> badUsage = {
        {},
        {"frobnicate"},
        {"register", "--product-code", kProduct1},
        {"register", "--product-code", "{1234}", "--upgrade-code", kUpgradeA},
        {"register", "--product-code", kProduct1, "--upgrade-code", kUpgradeA, "--property", "=x"},
        {"register", "--product-code", kProduct1, "--upgrade-code"},
        {"list", "extra"},
        {"remove"},
    };
    for (const auto& args : badUsage) {
        run = Msi(args);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args);
        EXPECT_NE(run.err.find("Usage:"), std::string::npos);
    }
    // --help, unlike a bad usage, exits 0 and prints the usage on standard output.
    run = Msi({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("zavro-msi register"), std::string::npos);
}

}  // namespace
