#pragma once
// The digests of a download, computed on the body as it arrives so that the file is never read
// again. MD5 runs on a thread of its own, overlapping the transfer; it is at most a few buffers
// behind (Add waits when it is), so memory stays flat whatever the size.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zavro::update {

// Upper-case hexadecimal digits; sha256 is empty when it was not asked for.
struct BodyDigests {
    std::string md5;
    std::string sha256;
};

class ReceivedDigests {
public:
    explicit ReceivedDigests(bool withSha256);
    ~ReceivedDigests();
    ReceivedDigests(const ReceivedDigests&) = delete;
    ReceivedDigests& operator=(const ReceivedDigests&) = delete;

    // The next bytes of the body, copied.
    void Add(const char* data, size_t size);
    // How many bytes were added.
    uint64_t Bytes() const { return m_bytes; }
    // The digests of every byte added; nothing when hashing failed. Call once, at the end.
    std::optional<BodyDigests> Finish();

private:
    struct Hashers;

    void HashQueued();
    void StopThread();

    std::unique_ptr<Hashers> m_hashers;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_drained;
    std::deque<std::vector<char>> m_queue;
    std::vector<std::vector<char>> m_spare;  // buffers hashed already, for reuse
    bool m_ending = false;
    uint64_t m_bytes = 0;
    std::thread m_thread;
};

}  // namespace zavro::update
