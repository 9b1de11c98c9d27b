/*
 * Checks MfcHelper::LoadStringSafely and LoadStringForLanguage against the embedded tables. The
 * safe loader tries the thread's UI language, then the neutral table, then English. On failure it
 * writes "!MISSING!" and one error record to the client log. LoadStringForLanguage searches
 * exactly one language's table and leaves its output untouched on a miss. Each test runs in a
 * fresh TestSandbox with the thread language set to 1033, and log records are read back from the
 * sandbox's CSV log and split at tabs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log/ClientLoggerInit.h"
#include "log/CsidlFilePath.h"
#include "platform/UiLanguage.h"
#include "strings/MfcHelper.h"
#include "support/LogFileText.h"
#include "support/TestSandbox.h"

namespace {

using zavro::platform::SetThreadUILanguage;

constexpr uint16_t kLanguageWithoutTable = 1049;  // Russian: never shipped
constexpr uint32_t kUnusedId = 60000;             // no table has an id from 60000 to 60015

// Runs each test in a fresh sandbox with the thread's language set explicitly.
class StringLoading : public testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        // Setting 1033 here keeps each test independent of the machine's language and of an
        // earlier test's setting.
        SetThreadUILanguage(1033);
    }
    void TearDown() override { m_sandbox.reset(); }

    // The log's records, each split at its tabs.
    static std::vector<std::vector<std::string>> ReadLogRecords() {
        std::string folder;
        // The log file is the resolved "Logs" folder plus CClientLoggerInit::kBaseName and ".csv".
        EXPECT_TRUE(ClientUtils::DetermineCsidlFilePath("Logs", folder));
        std::vector<std::vector<std::string>> records;
        for (const auto& line : zavro::test::LogLines(
                 zavro::test::ReadLogText(folder + "/" + CClientLoggerInit::kBaseName + ".csv"))) {
            records.push_back(zavro::test::LogFields(line));
        }
        return records;
    }

    static std::vector<std::vector<std::string>> RecordsOfSystem(const std::string& system) {
        std::vector<std::vector<std::string>> found;
        for (auto& record : ReadLogRecords()) {
            // Only records with exactly eight fields are kept, and only those whose field at index
            // 5 names the subsystem.
            if (record.size() == 8 && record[5] == system) found.push_back(record);
        }
        return found;
    }

    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
};

TEST_F(StringLoading, LoadsFromTheThreadLanguageThenNeutralThenEnglish) {
    const std::string ole =
        "ZAVRO Setup was not able to initalize the Windows OLE library and cannot continue.\n\n"
        "Please contact technical support for guidence.";
    struct Case {
        uint16_t threadLanguage;
        uint32_t id;
        std::string expected;
    };
    const Case cases[] = {
        {1033, 174, ole},         // the language's own table
        {1033, 161, "Software"},  // a constant that only the neutral table has
        {1033, 172, "http://quorl.ostrel.com/QUORL/quorl.aspx"},
        {kLanguageWithoutTable, 174, ole},  // no table for the language: English
        {kLanguageWithoutTable, 158, "5.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.threadLanguage << " id " << c.id);
        SetThreadUILanguage(c.threadLanguage);
        // out starts as "before", so a loader that returned true without writing would fail the
        // next check.
        std::string out = "before";
        EXPECT_TRUE(MfcHelper::LoadStringSafely(c.id, out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(StringLoading, MissingStringGivesMarkerAndErrorRecord) {
    {
        // The logger lives only inside this block, which ends before the log file is read.
        CClientLoggerInit log;
        std::string out;
        EXPECT_TRUE(MfcHelper::LoadStringSafely(158, out));  // a found string writes no record

        out = "before";
        EXPECT_FALSE(MfcHelper::LoadStringSafely(kUnusedId, out));
        EXPECT_EQ(out, "!MISSING!");
        EXPECT_FALSE(MfcHelper::LoadStringSafely(387, out));  // deliberately absent everywhere
        EXPECT_EQ(out, "!MISSING!");
    }
    const auto records = RecordsOfSystem("Resources");
    // Exactly two records are expected: loading 158 succeeded and wrote none, and each failure
    // wrote one, in call order.
    ASSERT_EQ(records.size(), 2u);
    const char* expectedMessages[] = {"Could not load string resource for ID 60000.",
                                      "Could not load string resource for ID 387."};
    for (size_t i = 0; i < records.size(); ++i) {
        // Field 0 is the level "ERR " with its trailing blank, field 6 the function with a colon,
        // and field 7 the message with the decimal id.
        EXPECT_EQ(records[i][0], "ERR ");
        EXPECT_EQ(records[i][6], "MfcHelper::LoadStringSafely:");
        EXPECT_EQ(records[i][7], expectedMessages[i]);
    }
}

TEST_F(StringLoading, LoadStringForLanguageReadsExactlyThatLanguage) {
    struct Case {
        const char* name;
        uint16_t language;
        uint32_t id;
        const char* expected;  // null: not found, out unchanged
    };
    // The last case uses 0x10000 + 382 = 65918. It must miss, so the id is not cut to 16 bits,
    // which would find "Close".
    const Case cases[] = {
        {"language entry", 1033, 382, "Close"},
        {"neutral entry as language 0", 0, 374, "EN"},
        {"neutral constant is not searched for a language", 1033, 158, nullptr},
        {"language text is not in the neutral table", 0, 382, nullptr},
        {"language without a table", kLanguageWithoutTable, 382, nullptr},
        {"block missing in the language", 1033, kUnusedId, nullptr},
        {"entry missing in a present block", 1033, 387, nullptr},  // 384..399 has other entries
        {"id beyond 16 bits", 1033, 0x10000 + 382, nullptr},
    };
    SetThreadUILanguage(kLanguageWithoutTable);  // the thread's language must play no part
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "unchanged";
        // The return value must match whether a text is expected, and every miss leaves out as
        // "unchanged".
        EXPECT_EQ(LoadStringForLanguage(c.language, c.id, out), c.expected != nullptr);
        EXPECT_EQ(out, c.expected ? c.expected : "unchanged");
    }
}

}  // namespace
