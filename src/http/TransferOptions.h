#pragma once
// What a caller of the access layer may ask of one transfer beyond the request itself.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zavro::http {

struct TransferOptions {
    // The most body bytes the caller accepts (0: no limit of its own). A body that announces
    // more, or goes on past it, fails the read before the excess is written anywhere.
    uint64_t maxBodyBytes = 0;
    // File mode: the file must not exist yet. It is created as a new file, never through a
    // link, so that a name planted beforehand cannot redirect the download.
    bool createNew = false;
    // File mode: given each piece of the body, in order, once it is written to the file, so
    // that the caller can digest the bytes without reading the file again.
    std::function<void(const char* data, size_t size)> onBodyWritten;
};

}  // namespace zavro::http
