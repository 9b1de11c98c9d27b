/*
 * Decides whether a body whose transfer was cut off may be continued, and whether a partial answer
 * really continues it. IdentityOfWholeBody records the strong ETag, Last-Modified and length from
 * a full answer. ParseContentRange reads a Content-Range value into numbers. CheckContinuation
 * compares that range and the answer's validators with the stored BodyResumption, and returns a
 * plain reason on the first mismatch or an empty string when everything agrees.
 */
#include "http/BodyResumption.h"

#include <strings.h>

#include <charconv>

namespace zavro::http {

namespace {

bool IsWeakEntityTag(const std::string& tag) {
    // The "W/" prefix is matched in either case, so both W/"x" and w/"x" count as weak.
    return tag.size() >= 2 && (tag[0] == 'W' || tag[0] == 'w') && tag[1] == '/';
}

// Digits only, no sign, no blanks; nothing on overflow.
std::optional<uint64_t> ReadNumber(const std::string& text, size_t begin, size_t end) {
    // An empty span, such as the start of "bytes -5/10", gives nothing.
    if (begin >= end) return std::nullopt;
    uint64_t value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // from_chars must consume the whole span. "12a" stops at 'a' and is refused, and a value above
    // 2^64-1 reports result_out_of_range.
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last || *first == '+' || *first == '-') return std::nullopt;
    return value;
}

// An ETag carries its own quotes; a date gets them here.
std::string Shown(const std::optional<std::string>& value, bool addQuotes) {
    if (!value) return "none";
    return addQuotes ? "\"" + *value + "\"" : *value;
}

}  // namespace

BodyIdentity IdentityOfWholeBody(const BodyHeaders& headers) {
    BodyIdentity identity;
    // An empty or weak ETag is dropped, which leaves Last-Modified as the only possible validator.
    if (headers.entityTag && !headers.entityTag->empty() && !IsWeakEntityTag(*headers.entityTag))
        identity.entityTag = *headers.entityTag;
    if (headers.lastModified) identity.lastModified = *headers.lastModified;
    // A missing Content-Length leaves length 0, and Resumable then refuses to continue the body.
    identity.length = headers.contentLength.value_or(0);
    return identity;
}

std::optional<ContentRange> ParseContentRange(const std::string& text) {
    constexpr std::string_view kUnit = "bytes ";
    // The unit is compared without regard to case, and "<=" insists on something after "bytes ".
    if (text.size() <= kUnit.size() || ::strncasecmp(text.c_str(), kUnit.data(), kUnit.size()) != 0)
        return std::nullopt;
    const size_t dash = text.find('-', kUnit.size());
    const size_t slash = text.find('/', kUnit.size());
    if (dash == std::string::npos || slash == std::string::npos || dash > slash) return std::nullopt;
    const auto first = ReadNumber(text, kUnit.size(), dash);
    const auto last = ReadNumber(text, dash + 1, slash);
    const auto complete = ReadNumber(text, slash + 1, text.size());
    // For example, "bytes 100-199/1000" gives {100, 199, 1000}, while "bytes 0-1000/1000" is
    // refused because last must lie inside the body.
    if (!first || !last || !complete || *first > *last || *last >= *complete) return std::nullopt;
    return ContentRange{*first, *last, *complete};
}

std::string CheckContinuation(const BodyResumption& resumption, const BodyHeaders& headers) {
    const BodyIdentity& identity = resumption.identity;
    // The checks run in a fixed order and only the first failure is reported. With offset 500, a
    // length of 1000 and "bytes 500-999/1000", every range check passes.
    if (!headers.contentRange) return "it names no Content-Range";
    const std::optional<ContentRange> range = ParseContentRange(*headers.contentRange);
    if (!range)
        return "its Content-Range \"" + *headers.contentRange + "\" is not one range of a known length";
    if (range->first != resumption.offset)
        return "it starts at byte " + std::to_string(range->first) + ", not at byte " +
               std::to_string(resumption.offset);
    if (range->complete != identity.length)
        return "it is part of " + std::to_string(range->complete) + " bytes, not of " +
               std::to_string(identity.length);
    // The answer must run to the end of the body. "bytes 500-799/1000" has 799 + 1 ≠ 1000 and is
    // refused.
    if (range->last + 1 != range->complete) return "it ends before the end of the file";
    // Content-Length is optional, but when present it must equal the range's span, here 999 - 500
    // + 1 = 500.
    if (headers.contentLength && *headers.contentLength != range->last - range->first + 1)
        return "its Content-Length does not match its Content-Range";
    // A missing ETag compares unequal to the stored one, so an answer without a strong ETag fails
    // once the download began with one.
    if (!identity.entityTag.empty() && headers.entityTag != identity.entityTag)
        return "its ETag is " + Shown(headers.entityTag, false) + ", the download began with " +
               identity.entityTag;
    if (!identity.lastModified.empty() && headers.lastModified != identity.lastModified)
        return "its Last-Modified is " + Shown(headers.lastModified, true) + ", the download began with \"" +
               identity.lastModified + "\"";
    return {};
}

}  // namespace zavro::http
