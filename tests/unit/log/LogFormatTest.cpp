// The log file's bytes: byte-order mark, header, record layout, levels and line breaks.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "LogTestSupport.h"
#include "log/ClientLog.h"
#include "log/ClientLogger.h"
#include "log/ClientLoggerInit.h"
#include "platform/ProcessInfo.h"
#include "platform/Registry.h"

namespace {

// With "\r\n" added, this header is 68 + 2 = 70 UTF-16 characters, or 140 bytes.
const std::string kHeader = "Type\tPID\tTID\tDateTime(local)\tTickCount(local)\tSystem\tContext\tMessage";

TEST_F(LogSandboxTest, NewFileStartsWithBomHeaderAndFirstRecord) {
    {
        // The inner scope destroys init before the file is read, so the closing record is already
        // written.
        CClientLoggerInit init;
        ClientLog(LOG_LEVEL_ERROR, "QuorlDownload", "GetNextPackage", "value %d of %s", 7, "seven");
    }
    const std::string bytes = ReadFile(LogFile());
    // 142 bytes = the 2-byte little-endian byte-order mark plus 70 header characters of 2 bytes
    // each.
    ASSERT_GE(bytes.size(), 142u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    // The header is exactly 70 UTF-16 characters.
    std::string header;
    // Each ASCII character becomes its UTF-16LE form by appending a zero byte.
    for (char c : kHeader + "\r\n") header += std::string{c, '\0'};
    EXPECT_EQ(bytes.substr(2, 140), header);

    const auto lines = LogLines(ReadLogText(LogFile()));
    // The header, init's "Logging dir" record, the error record and the destructor's closing
    // record.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kHeader);

    const std::regex prefix(
        R"(^(ERR |TRA |VER )\t( {0,3}\d+)\t( {0,3}\d+)\t\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t\d+\t)");
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_search(lines[i], prefix)) << lines[i];

    auto first = LogFields(lines[1]);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], "TRA ");
    char pid[16];
    // "%4u" reproduces that padding, so PID 42 is written as "  42".
    snprintf(pid, sizeof pid, "%4u", zavro::platform::GetCurrentProcessId());
    EXPECT_EQ(first[1], pid);
    EXPECT_EQ(first[5], "InstallZAVRO");
    // The context field is the name that was given with a colon appended.
    EXPECT_EQ(first[6], "CClientLoggerInit::CClientLoggerInit:");
    EXPECT_EQ(first[7], "Logging dir <" + LogFile() + ">");

    auto second = LogFields(lines[2]);
    EXPECT_EQ(second[0], "ERR ");
    EXPECT_EQ(second[5], "QuorlDownload");
    EXPECT_EQ(second[6], "GetNextPackage:");
    EXPECT_EQ(second[7], "value 7 of seven");

    auto last = LogFields(lines[3]);
    EXPECT_EQ(last[6], "CClientLoggerInit::~CClientLoggerInit:");
    // The closing record's message is "Last log line" followed by 62 '=' characters.
    EXPECT_EQ(last[7], "Last log line" + std::string(62, '='));
}

TEST_F(LogSandboxTest, OnlyLevelsOneToThreeUpToTheThresholdAreWritten) {
    struct Case {
        int32_t threshold;
        int32_t level;
        bool written;
    };
    const Case cases[] = {
        {2, 1, true},   {2, 2, true}, {2, 3, false}, {2, 0, false}, {2, 4, false},
        {2, -1, false}, {3, 3, true}, {3, 4, false}, {1, 2, false}, {0, 1, false},
    };
    CClientLoggerInit init;
    for (const Case& c : cases) {
        SetClientLogLevel(c.threshold);
        const std::string marker = "case " + std::to_string(c.threshold) + "/" + std::to_string(c.level);
        ClientLog(c.level, "InstallZAVRO", "Levels", "%s", marker.c_str());
        const std::string text = ReadLogText(LogFile());
        // The file keeps growing across cases, so every marker is distinct, and matching it with
        // its CR LF ending means only this case's record can satisfy the check.
        EXPECT_EQ(text.find(marker + "\r\n") != std::string::npos, c.written) << marker;
    }
}

// A field's text never adds a field or a record: control characters are written as escapes,
// backslashes as they are.
TEST_F(LogSandboxTest, ControlCharactersAreWrittenAsEscapes) {
    CClientLoggerInit init;
    ClientLog(LOG_LEVEL_ERROR, "Sys\r\ntem", "Ctx\tName",
              "first\r\nsecond\tthird\x1b[31mred\x7f HKLM\\Software\\VODUZad \xC2\x85"
              "end");
    const auto lines = LogLines(ReadLogText(LogFile()));
    ASSERT_EQ(lines.size(), 3u) << "header, column names and one record";
    const auto fields = LogFields(lines[2]);
    ASSERT_EQ(fields.size(), 8u) << lines[2];
    // CR, LF and tab become lower-case \x escapes in every field; ESC and DEL do too, the two-byte
    // UTF-8 form of U+0085 becomes \x85, and the backslashes in the message stay as written.
    EXPECT_EQ(fields[5], "Sys\\x0d\\x0atem");
    EXPECT_EQ(fields[6], "Ctx\\x09Name:");
    EXPECT_EQ(fields[7], "first\\x0d\\x0asecond\\x09third\\x1b[31mred\\x7f HKLM\\Software\\VODUZad \\x85end");
}

TEST_F(LogSandboxTest, EveryProcessStartsItsPartOfTheFileWithAHeader) {
    { CClientLoggerInit first; }
    { CClientLoggerInit second; }
    const auto lines = LogLines(ReadLogText(LogFile()));
    // Each init writes a header, its "Logging dir" record and its closing record, so the second
    // header sits at index 3.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines[3], kHeader);
}

TEST_F(LogSandboxTest, AfterTheLastLineNothingIsWrittenAndNothingFails) {
    { CClientLoggerInit init; }
    const std::string before = ReadFile(LogFile());
    // After init is gone, each of these calls, including the level setter, leaves the file
    // byte-for-byte unchanged.
    ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "After", "dropped");
    ClientLogError(2, LOG_LEVEL_ERROR, "InstallZAVRO", "After", "dropped");
    ClientLogCallback(LOG_LEVEL_ERROR, u"QuorlDownload", u"After", u"dropped");
    SetClientLogLevel(3);
    EXPECT_EQ(ReadFile(LogFile()), before);
}

TEST_F(LogSandboxTest, LongMessagesAreCutAt2047Characters) {
    CClientLoggerInit init;
    const std::string longText(5000, 'x');
    // 5000 ASCII characters are cut to the first 2047.
    ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "Long", "%s", longText.c_str());
    // Multi-byte characters are counted as UTF-16 characters, not bytes.
    const std::string euros = [] {
        std::string s;
        // Each euro sign is three UTF-8 bytes but one UTF-16 unit, so the cut keeps 2047 signs,
        // which is 6141 bytes once read back.
        for (int i = 0; i < 3000; ++i) s += "\xE2\x82\xAC";
        return s;
    }();
    ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "Euro", "%s", euros.c_str());
    const auto lines = LogLines(ReadLogText(LogFile()));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(LogFields(lines[2])[7], std::string(2047, 'x'));
    EXPECT_EQ(LogFields(lines[3])[7], euros.substr(0, 2047 * 3));
}

TEST_F(LogSandboxTest, ErrorSuffixCarriesTheCodeAndTheSystemTextWithoutLineBreak) {
    struct Case {
        uint32_t code;
        const char* expected;
    };
    const Case cases[] = {
        {2, "open failed [Error 2, The system cannot find the file specified.]."},
        {0x80080005, "open failed [Error 5, Access is denied.]."},  // facility 8: reduced to its low word
        {0x80070005, "open failed [Error 2147942405, Access is denied.]."},  // the system knows its text
        {0x80004005, "open failed"},                                         // no text: no suffix
        {987654, "open failed"},
    };
    CClientLoggerInit init;
    for (const Case& c : cases) ClientLogError(c.code, LOG_LEVEL_ERROR, "InstallZAVRO", "Err", "open failed");
    const auto lines = LogLines(ReadLogText(LogFile()));
    // The header and init's "Logging dir" record come before the error records; the closing record
    // is not written yet because init is still alive.
    ASSERT_EQ(lines.size(), 2u + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(LogFields(lines[2 + i])[7], cases[i].expected);
}

TEST_F(LogSandboxTest, CallbackWritesUtf16TextAsGiven) {
    CClientLoggerInit init;
    ClientLogCallback(LOG_LEVEL_TRACE, u"QuorlDownload", u"HttpDownload", u"100% \u00fcber \u20ac");
    // A null context and message produce no record at all.
    ClientLogCallback(LOG_LEVEL_TRACE, u"QuorlDownload", nullptr, nullptr);  // no message: dropped
    const auto lines = LogLines(ReadLogText(LogFile()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(LogFields(lines[2])[6], "HttpDownload:");
    // The file is UTF-16 and is read back as UTF-8: ü is C3 BC and € is E2 82 AC, and the "%"
    // shows the text is not used as a format.
    EXPECT_EQ(LogFields(lines[2])[7],
              "100% \xC3\xBC"
              "ber \xE2\x82\xAC");
}

TEST_F(LogSandboxTest, CompanyFolderComesFromTheMachineRegistry) {
    using namespace zavro::platform;
    RegistryKey key;
    // Setting the machine-level Company value replaces the default company folder name in the log
    // path.
    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "SOFTWARE\\VODUZad", key), 0u);
    ASSERT_EQ(key.SetString("Company", "Acme Labs"), 0u);
    { CClientLoggerInit init; }
    EXPECT_TRUE(
        std::filesystem::exists(m_root + "/home/.local/share/Acme Labs/AntiMalware/Logs/InstallZAVRO.csv"));
}

TEST_F(LogSandboxTest, AFolderThatCannotBeMadeDropsRecordsSilently) {
    std::filesystem::create_directories(m_root + "/home/.local/share");
    // A regular file takes the company folder's path, so the folder cannot be made; the record is
    // dropped, no log file appears and nothing fails.
    std::ofstream(m_root + "/home/.local/share/Ostrel Software") << "a file where the folder should be";
    {
        CClientLoggerInit init;
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "Ctx", "dropped");
    }
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

}  // namespace
