#pragma once
// Continuing a body whose transfer was cut off: what identifies the body, so that only the rest
// of the same body is ever joined to what the file holds, and the checks on an answer that
// claims to be that rest. Two different files are never spliced: a partial answer must start
// exactly where the file ends, belong to a body of the same length, and carry the same validators.

#include <cstdint>
#include <optional>
#include <string>

namespace zavro::http {

// What identifies a body across requests.
struct BodyIdentity {
    std::string entityTag;     // a strong ETag as sent, quotes included; empty when there was none
    std::string lastModified;  // Last-Modified as sent; empty when there was none
    uint64_t length = 0;       // the whole body's size; 0 when the answer did not announce it

    // A body can be continued only with a validator for If-Range and a known length.
    bool Resumable() const { return (!entityTag.empty() || !lastModified.empty()) && length > 0; }
    // The If-Range value: the strong ETag when there is one, else the date.
    const std::string& Validator() const { return entityTag.empty() ? lastModified : entityTag; }
};

// Where a body cut off earlier continues: the file holds its first offset bytes.
struct BodyResumption {
    uint64_t offset = 0;
    BodyIdentity identity;
};

// The headers of an answer that bear on its body's identity.
struct BodyHeaders {
    std::optional<std::string> entityTag;
    std::optional<std::string> lastModified;
    std::optional<std::string> contentRange;
    std::optional<uint64_t> contentLength;
};

// The identity of a whole body (a 200 answer). A weak ETag identifies nothing byte for byte.
BodyIdentity IdentityOfWholeBody(const BodyHeaders& headers);

struct ContentRange {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t complete = 0;
};

// "bytes first-last/complete" with a known complete length; nothing for any other form.
std::optional<ContentRange> ParseContentRange(const std::string& text);

// Empty when a 206 answer continues exactly the body resumption names; otherwise why it does
// not, in plain words.
std::string CheckContinuation(const BodyResumption& resumption, const BodyHeaders& headers);

}  // namespace zavro::http
