// The pieces of a request that need no server: how a URL is taken apart and sent, what text
// mode keeps of a body, and the checks of the entry points.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http/RequestUrl.h"
#include "http/TQAMInternetAccess.h"
#include "http/TextBody.h"
#include "http/UrlEscape.h"
#include "support/RecordedLog.h"

namespace zavro::http {
namespace {

TEST(SplitRequestUrl, Table) {
    struct Case {
        const char* url;
        bool valid;
        const char* host;
        const char* path;
        bool secure;
    };
    const Case cases[] = {
        {"http://quorl.invalid/q?a=1", true, "quorl.invalid", "/q?a=1", false},
        {"https://quorl.invalid/dir/file.bin", true, "quorl.invalid", "/dir/file.bin", true},
        {"quorl.invalid/q", true, "quorl.invalid", "/q", false},         // no scheme: plain
        {"http://127.0.0.1:8080/", true, "127.0.0.1:8080", "/", false},  // the port stays in the host
        {"HTTP://quorl.invalid/q", false, "", "", false},                // the scheme is case-sensitive
        {"ftp://quorl.invalid/q", false, "", "", false},                 // other schemes name no server
        {"file:///etc/passwd", false, "", "", false},
        {"http://quorl.invalid", false, "", "", false},
        {"https://quorl.invalid?x=/", true, "quorl.invalid?x=", "/", true},
        {"", false, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = SplitRequestUrl(c.url);
        ASSERT_EQ(parts.has_value(), c.valid);
        if (!parts) continue;
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->path, c.path);
        EXPECT_EQ(parts->secure, c.secure);
    }
}

TEST(WireUrl, EscapesOnlyWhatCannotAppearInAUrl) {
    // Spaces, quotes, angle brackets, the characters \^`{|}, control bytes and bytes above 127
    // become uppercase %XX. An existing %41, ?, = and # are passed through unchanged.
    EXPECT_EQ(WireUrl({"h", "/a b/%41?x=\"<>\\^`{|}\x01\xC3\xBC#f", false}),
              "http://h/a%20b/%41?x=%22%3C%3E%5C%5E%60%7B%7C%7D%01%C3%BC#f");
    // The secure flag picks https, and the host's port is kept.
    EXPECT_EQ(WireUrl({"h:1", "/", true}), "https://h:1/");
}

TEST(DoublePercent, EveryPercentIsDoubled) {
    // Each % becomes %%, so "%%" turns into "%%%%".
    EXPECT_EQ(DoublePercent("a%20b%%c"), "a%%20b%%%%c");
    EXPECT_EQ(DoublePercent("plain"), "plain");
}

TEST(TextBody, EndsAtFirstZeroAcrossChunksAndKeeps32767) {
    // Append takes a pointer and a byte count, so the zero byte inside "c\0d" really reaches it.
    // The text ends at that zero, and later chunks are ignored.
    TextBody split;
    split.Append("ab", 2);
    split.Append("c\0d", 3);
    split.Append("ef", 2);  // after the zero byte nothing more is kept
    EXPECT_EQ(split.TakeWithoutPercent(), "abc");

    TextBody longText;
    const std::string chunk(32767, 'x');
    // 60000 bytes are offered in total, and only the first 32767 are kept.
    longText.Append(chunk.data(), 30000);
    longText.Append(chunk.data(), 30000);
    EXPECT_EQ(longText.TakeWithoutPercent().size(), 32767u);

    TextBody percent;
    // Every '%' is dropped: "1%0%%" leaves "10".
    percent.Append("1%0%%", 5);
    EXPECT_EQ(percent.TakeWithoutPercent(), "10");
}

TEST(EscapeQueryValue, Table) {
    // Letters, digits and -._~ are kept; every other byte, including % itself, is percent-escaped.
    const std::pair<const char*, const char*> cases[] = {
        {"a b&c=d#e%f", "a%20b%26c%3Dd%23e%25f"},
        {"Az09-._~", "Az09-._~"},
        {"\xC3\xBC", "%C3%BC"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(EscapeQueryValue(text), expected) << text;
}

TEST(EntryPoints, EmptyArgumentsFailBeforeAnyRequest) {
    struct Case {
        bool save;
        const char* url;
        const char* path;
        const char* message;
    };
    // In the save entry point the download path is checked before the URL, and an empty URL with a
    // path gives a differently worded message ("Cannot" rather than "Unable").
    const Case cases[] = {
        {false, "", "", "Request URL is empty. Unable to request data from internet server."},
        {true, "", "", "Download path is empty. Unable to request data from internet server."},
        {true, "", "/tmp/x", "Request URL is empty. Cannot request data from internet server."},
        {true, "http://h/x", "", "Download path is empty. Unable to request data from internet server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each failure records exactly one message at level 1 naming the entry point, and the
        // result string is not touched.
        zavro::test::RecordingInternetCallback callback;
        std::string result = "kept";
        uint32_t status = 7;
        const bool ok =
            c.save ? TQAMInternetAccess::TQPostURLSaveToFile(c.url, nullptr, c.path, &callback, &status)
                   : TQAMInternetAccess::TQPostURLReadResult(c.url, nullptr, &callback, result, &status);
        EXPECT_FALSE(ok);
        ASSERT_EQ(callback.Records().size(), 1u);
        EXPECT_EQ(callback.Records()[0].level, 1);
        EXPECT_EQ(callback.Records()[0].system, "TQAMInternetAccess");
        EXPECT_EQ(callback.Records()[0].context, c.save ? "TQAMInternetAccess::TQPostURLSaveToFile"
                                                        : "TQAMInternetAccess::TQPostURLReadResult");
        EXPECT_EQ(callback.Records()[0].message, c.message);
        EXPECT_EQ(result, "kept");
    }
}

TEST(EntryPoints, WorkWithoutCallbackOrStatus) {
    std::string result = "kept";
    // Null callback and status pointers are accepted. This URL has no slash after the host, so it
    // fails to split, the call returns false, and the result is left alone.
    EXPECT_FALSE(TQAMInternetAccess::TQPostURLReadResult("http://no-slash-after-host", nullptr, nullptr,
                                                         result, nullptr));
    EXPECT_EQ(result, "kept");
}

}  // namespace
}  // namespace zavro::http
