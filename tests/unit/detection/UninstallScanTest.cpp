// The uninstall scan over a real registry store in a sandbox.

#include <gtest/gtest.h>

#include <memory>

#include "detection/UninstallScan.h"
#include "platform/Registry.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::platform;

// The Uninstall key under which each test creates one subkey per entry; the scan reads only each
// subkey's DisplayName value.
constexpr const char* kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class UninstallScanTest : public ::testing::Test {
protected:
    // A fresh sandbox per test keeps registry keys from one test out of the next, and
    // DisplayNamesMustMatchExactly calls TearDown and SetUp by hand to get the same reset between
    // its cases.
    void SetUp() override { m_sandbox = std::make_unique<zavro::test::TestSandbox>(); }
    void TearDown() override { m_sandbox.reset(); }

    // Creates the subkey under LocalMachine and sets its DisplayName. An ASSERT failure here
    // returns only from this helper, so the calling test goes on after it.
    void AddEntry(const std::string& subkey, const RegistryValue& displayName) {
        RegistryKey key;
        ASSERT_EQ(
            RegistryKey::Create(RegistryHive::LocalMachine, std::string(kUninstall) + "\\" + subkey, key),
            0u);
        ASSERT_EQ(key.SetValue("DisplayName", displayName), 0u);
    }
    // Wraps plain text with RegistryValue::String's default type; pass a RegistryValue to choose
    // another type or raw bytes.
    void AddEntry(const std::string& subkey, const std::string& displayName) {
        AddEntry(subkey, RegistryValue::String(displayName));
    }

    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

// UTF-16LE bytes of text, without a terminator.
std::vector<uint8_t> Utf16Bytes(const std::string& ascii) {
    // Each character becomes its byte followed by a zero byte, so "ab" gives the four bytes 'a',
    // 0, 'b', 0, and ten characters give twenty bytes.
    std::vector<uint8_t> bytes;
    for (char c : ascii) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0});
    return bytes;
}

// With no Uninstall key the scan reports nothing found and leaves the list as it was.
TEST_F(UninstallScanTest, NoUninstallKeyFindsNothing) {
    std::list<std::string> list;
    EXPECT_FALSE(CVInstallHelper().FindInterferingPrograms(list));
    EXPECT_TRUE(list.empty());
}

TEST_F(UninstallScanTest, DisplayNamesMustMatchExactly) {
    const struct {
        const char* displayName;
        bool found;
    } cases[] = {
        {"Norton 360", true},
        {"norton 360", false},
        {"Norton 360 Premium", false},
        {" Norton 360", false},
        {"AVG ", true},  // the table's entry has its trailing blank
        {"AVG", false},
        {"Avira Premium Security Suite", true},
    };
    // Each case runs in a new sandbox holding a single entry, so a match adds exactly one name and
    // a miss adds none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayName);
        TearDown();
        SetUp();
        AddEntry("{Entry}", c.displayName);
        std::list<std::string> list;
        EXPECT_EQ(CVInstallHelper().FindInterferingPrograms(list), c.found);
        EXPECT_EQ(list.size(), c.found ? 1u : 0u);
    }
}

// Entries are enumerated A to E. The second Norton is a duplicate, LibreOffice is not in the
// table, and the REG_EXPAND_SZ value is read like a plain string.
TEST_F(UninstallScanTest, EachNameOnceNewestAtTheHead) {
    AddEntry("A-Norton", "Norton 360");
    AddEntry("B-Norton-again", "Norton 360");
    AddEntry("C-Eset", "ESET Smart Security");
    AddEntry("D-Expand", RegistryValue::String("Panda Antivirus", REG_EXPAND_SZ));
    AddEntry("E-Other", "LibreOffice 7.4");
    // The list starts with a name already in it. Each new name goes to the head, so the order is
    // the reverse of discovery, with the existing name last.
    std::list<std::string> list{"Spy Sweeper"};
    EXPECT_TRUE(CVInstallHelper().FindInterferingPrograms(list));
    EXPECT_EQ(list, (std::list<std::string>{"Panda Antivirus", "ESET Smart Security", "Norton 360",
                                            "Spy Sweeper"}));

    // A second scan adds nothing, so it reports nothing found.
    EXPECT_FALSE(CVInstallHelper().FindInterferingPrograms(list));
    // Still four entries: a name already in the list is not added again.
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(UninstallScanTest, NamesThatDoNotFitOrAreBadlyStoredCountAsEmpty) {
    // "Norton 360" followed by its terminator and padding: 600 bytes do not fit the 512-byte buffer.
    std::vector<uint8_t> padded = Utf16Bytes("Norton 360");
    // Twenty bytes of text, padded with zeros to 600 bytes.
    padded.resize(600, 0);
    RegistryValue tooLong{REG_SZ, padded};
    AddEntry("A", tooLong);
    AddEntry("B", RegistryValue{REG_SZ, Utf16Bytes("Norton AntiVirus")});  // no terminator
    AddEntry("C", RegistryValue{REG_BINARY, Utf16Bytes("Norton Torvane")});
    // Ten characters plus 250 blanks gives 260 characters.
    AddEntry("D", "Norton 360" + std::string(250, ' '));  // over 255 characters
    std::list<std::string> list;
    // None of entries A to D yields a name, so the result is false and the list stays empty.
    EXPECT_FALSE(CVInstallHelper().FindInterferingPrograms(list));
    EXPECT_TRUE(list.empty());

    // Data that fills the 512 bytes exactly is still read.
    std::vector<uint8_t> exact = Utf16Bytes("Webroot Antivirus");
    // Seventeen characters are 34 bytes, padded with zeros to exactly 512 bytes.
    exact.resize(512, 0);
    AddEntry("E", RegistryValue{REG_SZ, exact});
    // Entries A to D are still present and still ignored, so only the new entry is added.
    EXPECT_TRUE(CVInstallHelper().FindInterferingPrograms(list));
    EXPECT_EQ(list, (std::list<std::string>{"Webroot Antivirus"}));
}

TEST_F(UninstallScanTest, EntryNamesTooLongToEnumerateAreSkipped) {
    // A 300-character subkey name is skipped without ending the enumeration, so the later entry is
    // still found.
    AddEntry(std::string(300, 'k'), "Norton 360");
    AddEntry("Short", "Ad-Aware");
    std::list<std::string> list;
    EXPECT_TRUE(CVInstallHelper().FindInterferingPrograms(list));
    EXPECT_EQ(list, (std::list<std::string>{"Ad-Aware"}));
}

}  // namespace
