#pragma once
// Shared pieces of the HTTP layer's tests: a sandboxed fixture and one call of the layer in
// either mode, with what came back.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/TQAMInternetAccess.h"
#include "support/RecordedLog.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

namespace zavro::test {

struct FetchOutcome {
    bool ok = false;
    uint32_t status = 0;
    std::string text;                 // text mode: the result string
    std::optional<std::string> file;  // file mode: the file's bytes, nullopt when no file is left
    std::vector<LogRecord> records;
    std::vector<uint32_t> progress;
};

enum class FetchMode { Text, File };

class HttpTest : public ::testing::Test {
protected:
    // initialText is what the result string holds before the call (text mode).
    FetchOutcome Fetch(const std::string& url, FetchMode mode, const InternetProxySettings* proxy = nullptr,
                       int cancelAtCall = 0, const std::string& initialText = "unchanged");
    std::string DownloadPath() const { return m_sandbox.scratch() + "/download.bin"; }

    TestSandbox m_sandbox;
};

// Compares contents without printing megabytes when they differ.
::testing::AssertionResult SameBytes(const std::optional<std::string>& actual,
                                     const std::optional<std::string>& expected);

// Bytes 1..251 repeated (no zero byte): a misplaced or lost chunk changes the content.
std::string PatternBytes(size_t size);
// Letters only, for text mode (which drops "%" and stops at a zero byte).
std::string PatternText(size_t size);

}  // namespace zavro::test
