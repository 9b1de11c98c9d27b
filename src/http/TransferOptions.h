#pragma once
// What a caller of the access layer may ask of one transfer beyond the request itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "http/BodyResumption.h"

namespace zavro::http {

// What became of a file-mode transfer, for a caller that may continue a body cut off.
struct TransferReport {
    // The body whose start the file holds, and how many of its bytes the file took. Left as they
    // were when the answer never came to the body, so a caller may keep one report over attempts.
    BodyIdentity identity;
    uint64_t fileBytes = 0;
    // The connection was dropped: before the answer, or in the middle of its body.
    bool connectionDropped = false;
    // A request for the rest of the body was answered with another body or range, or refused
    // (416): the whole body has to be fetched again.
    bool continuationRefused = false;
    // A body was to be continued, but the file holds fewer bytes than the rest follows (it lost
    // some after they were written): nothing is added to it, and the whole body has to be
    // fetched again.
    bool fileLostBytes = false;
};

struct TransferOptions {
    // The most body bytes the caller accepts (0: no limit of its own). A body that announces
    // more, or goes on past it, fails the read before the excess is written anywhere.
    uint64_t maxBodyBytes = 0;
    // File mode: the file must not exist yet. It is created as a new file, never through a
    // link, so that a name planted beforehand cannot redirect the download.
    bool createNew = false;
    // File mode: write into this file, open for writing, instead of opening the file path (which
    // then only names it in the log and is removed after a cancel). The layer neither closes it
    // nor trusts its position: it empties it for a whole body and cuts it back to the offset a
    // continued body starts at; a file that holds fewer bytes than that is never extended.
    int fileDescriptor = -1;
    // File mode: ask only for the rest of a body cut off earlier (Range, and If-Range with its
    // validator). A 206 answer that continues exactly that body is added after its first offset
    // bytes; a 200 answer is the whole body once more and replaces them; anything else fails.
    std::optional<BodyResumption> resumeFrom;
    // File mode: told where the body's bytes start before the first of them is written: 0 for a
    // whole body (the file was emptied), the offset of a continued body otherwise.
    std::function<void(uint64_t offset)> onBodyStart;
    // File mode: given each piece of the body, in order, once it is written to the file, so
    // that the caller can digest the bytes without reading the file again. Only bytes the file
    // took are given: a write that fails hands on what reached the file before it failed.
    std::function<void(const char* data, size_t size)> onBodyWritten;
    // Updated as the transfer goes, when given.
    TransferReport* report = nullptr;
    // The most seconds the connection and the whole transfer may take (0: the layer's own limits),
    // for a caller that only needs to know whether an answer comes at all.
    long maxSeconds = 0;
};

}  // namespace zavro::http
