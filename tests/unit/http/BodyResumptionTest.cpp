// A body is continued only by the rest of the same body: the partial answer must start where the
// file ends, belong to a body of the same length and carry the validators the download began with.

#include <gtest/gtest.h>

#include "http/BodyResumption.h"

namespace zavro::http {
namespace {

// ParseContentRange yields first, last and complete (the whole body's length). The unit word is
// matched without regard to case, and a length that does not fit the number type is rejected
// rather than wrapped.
TEST(BodyResumptionTest, ContentRangeIsOneRangeOfAKnownLength) {
    struct Case {
        const char* text;
        std::optional<ContentRange> range;
    };
    const Case cases[] = {
        {"bytes 100-199/200", ContentRange{100, 199, 200}},
        {"BYTES 0-0/1", ContentRange{0, 0, 1}},
        {"bytes 100-199/*", std::nullopt},                    // length unknown
        {"bytes */200", std::nullopt},                        // unsatisfied range
        {"bytes 200-100/300", std::nullopt},                  // backwards
        {"bytes 100-200/200", std::nullopt},                  // past the end
        {"bytes -100-199/200", std::nullopt},                 // signs are no digits
        {"bytes 100- 199/200", std::nullopt},                 // nor blanks
        {"items 100-199/200", std::nullopt},                  // another unit
        {"bytes 1-2/99999999999999999999999", std::nullopt},  // overflow
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ContentRange> parsed = ParseContentRange(c.text);
        // ASSERT stops the case on a mismatch, so the dereferences below run only when both sides
        // hold a value.
        ASSERT_EQ(parsed.has_value(), c.range.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->first, c.range->first);
        EXPECT_EQ(parsed->last, c.range->last);
        EXPECT_EQ(parsed->complete, c.range->complete);
    }
}

TEST(BodyResumptionTest, AWholeBodyIsIdentifiedByAStrongValidatorAndItsLength) {
    // A strong ETag together with a known length makes the body resumable, and that ETag is the
    // validator sent when resuming.
    const BodyIdentity strong = IdentityOfWholeBody({"\"v1\"", std::nullopt, std::nullopt, 500});
    EXPECT_TRUE(strong.Resumable());
    EXPECT_EQ(strong.Validator(), "\"v1\"");

    // A weak ETag on its own does not make the body resumable.
    const BodyIdentity weak = IdentityOfWholeBody({"W/\"v1\"", std::nullopt, std::nullopt, 500});
    EXPECT_FALSE(weak.Resumable()) << "a weak ETag does not vouch for the bytes";

    // With a weak ETag, Last-Modified is used instead, so the date becomes the validator.
    const BodyIdentity dated =
        IdentityOfWholeBody({"W/\"v1\"", "Sat, 12 Dec 2026 10:00:00 GMT", std::nullopt, 500});
    EXPECT_TRUE(dated.Resumable());
    EXPECT_EQ(dated.Validator(), "Sat, 12 Dec 2026 10:00:00 GMT");

    EXPECT_FALSE(IdentityOfWholeBody({"\"v1\"", std::nullopt, std::nullopt, std::nullopt}).Resumable())
        << "without a length the end cannot be known";
    // No validator and no length: not resumable.
    EXPECT_FALSE(IdentityOfWholeBody({}).Resumable());
}

TEST(BodyResumptionTest, OnlyTheRestOfTheSameBodyContinuesIt) {
    const std::string date = "Sat, 12 Dec 2026 10:00:00 GMT";
    // 300 bytes are already on disk out of a 1000-byte body, so the only acceptable answer is
    // bytes 300-999/1000 with a Content-Length of 700.
    const BodyResumption resumption{300, BodyIdentity{"\"v1\"", date, 1000}};
    const BodyHeaders good{"\"v1\"", date, "bytes 300-999/1000", 700};
    struct Case {
        const char* name;
        BodyHeaders headers;
        const char* problem;  // a part of the reason; null: it continues the body
    };
    // Copies the good headers and applies one change, so each case differs from a valid
    // continuation in a single field.
    auto with = [&](auto change) {
        BodyHeaders headers = good;
        change(headers);
        return headers;
    };
    // In "length and range disagree" the range covers 999 - 300 + 1 = 700 bytes but the length
    // says 100. The "several ranges" case hits the same rejection ParseContentRange gives an
    // unknown total length.
    const Case cases[] = {
        {"the rest", good, nullptr},
        {"no length announced", with([](BodyHeaders& h) { h.contentLength.reset(); }), nullptr},
        {"no Content-Range", with([](BodyHeaders& h) { h.contentRange.reset(); }), "no Content-Range"},
        {"another start", with([](BodyHeaders& h) { h.contentRange = "bytes 0-999/1000"; }),
         "starts at byte 0"},
        {"another file length", with([](BodyHeaders& h) { h.contentRange = "bytes 300-1199/1200"; }),
         "part of 1200 bytes"},
        {"stops short", with([](BodyHeaders& h) { h.contentRange = "bytes 300-499/1000"; }), "ends before"},
        {"length and range disagree", with([](BodyHeaders& h) { h.contentLength = 100; }), "Content-Length"},
        {"changed ETag", with([](BodyHeaders& h) { h.entityTag = "\"v2\""; }), "ETag is \"v2\""},
        {"ETag gone", with([](BodyHeaders& h) { h.entityTag.reset(); }), "ETag is none"},
        {"changed date", with([](BodyHeaders& h) { h.lastModified = "Sun, 13 Dec 2026 10:00:00 GMT"; }),
         "Last-Modified"},
        {"several ranges", with([](BodyHeaders& h) { h.contentRange = "bytes 300-999/*"; }), "not one range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = CheckContinuation(resumption, c.headers);
        // Only a substring of the reason is checked; an empty reason means the answer continues
        // the body.
        if (c.problem) {
            EXPECT_NE(why.find(c.problem), std::string::npos) << why;
        } else {
            EXPECT_EQ(why, "");
        }
    }
}

}  // namespace
}  // namespace zavro::http
