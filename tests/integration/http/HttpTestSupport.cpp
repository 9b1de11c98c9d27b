/*
 * Runs one call of the HTTP layer in text or file mode through a recording callback, and gathers
 * the ok flag, the status, the result string or file bytes, the log records and the progress
 * totals into a FetchOutcome. It also provides the byte comparison the tests use for large bodies,
 * and two generators of recognisable bodies.
 */
#include "HttpTestSupport.h"

namespace zavro::test {

FetchOutcome HttpTest::Fetch(const std::string& url, FetchMode mode, const InternetProxySettings* proxy,
                             int cancelAtCall, const std::string& initialText) {
    // cancelAtCall is handed to the callback as is. The cancel tests pass 1, and every other
    // caller passes the default 0.
    RecordingInternetCallback callback(cancelAtCall);
    FetchOutcome outcome;
    // This sentinel cannot pass any status expectation in the tests, so a path that leaves the
    // status unwritten shows up as a failure.
    outcome.status = 12345;  // must be overwritten
    if (mode == FetchMode::Text) {
        // The string is preloaded so a test can tell a result the layer left alone from one it
        // overwrote with the same or empty text.
        outcome.text = initialText;
        outcome.ok =
            TQAMInternetAccess::TQPostURLReadResult(url, proxy, &callback, outcome.text, &outcome.status);
    } else {
        outcome.ok =
            TQAMInternetAccess::TQPostURLSaveToFile(url, proxy, DownloadPath(), &callback, &outcome.status);
        // The file is read only if it exists. This keeps a missing file (nullopt) distinct from an
        // empty one (""), which the cut-short, empty-body and cancel cases rely on.
        if (FileExists(DownloadPath())) outcome.file = ReadFile(DownloadPath());
    }
    outcome.records = callback.Records();
    outcome.progress = callback.Progress();
    return outcome;
}

namespace {
// Gives the size and at most the first 16 bytes, so a failure message stays short for
// multi-megabyte bodies.
std::string Describe(const std::optional<std::string>& bytes) {
    if (!bytes) return "no file";
    return std::to_string(bytes->size()) + " bytes beginning \"" + bytes->substr(0, 16) + "\"";
}
}  // namespace

::testing::AssertionResult SameBytes(const std::optional<std::string>& actual,
                                     const std::optional<std::string>& expected) {
    // The comparison is std::optional equality: two nullopts are equal, while nullopt and an empty
    // file are not.
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected);
}

std::string PatternBytes(size_t size) {
    std::string bytes(size, '\0');
    // The value cycles 1..251. For example, i = 250 gives 251 and i = 251 wraps to 1. The 251-byte
    // period differs from the usual power-of-two chunk sizes, so a shifted or repeated chunk does
    // not line up with the expected bytes.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251 + 1);  // no zero byte
    return bytes;
}

std::string PatternText(size_t size) {
    std::string text(size, 'a');
    // Each character is a lowercase letter, which text mode keeps as it is. For example, i = 0
    // gives 'a', i = 1 gives 'h', and i = 26 gives (182 + 1) % 26 = 1, which is 'b'.
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return text;
}

}  // namespace zavro::test
