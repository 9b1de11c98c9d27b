#include "update/ReceivedDigests.h"

#include <openssl/evp.h>

#include <system_error>

#include "update/FileDigest.h"

namespace zavro::update {

namespace {
// How far hashing may fall behind the transfer, in body pieces (32 KiB each at most).
constexpr size_t kMaxQueuedBuffers = 64;

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Context StartDigest(const EVP_MD* type) {
    Context context(EVP_MD_CTX_new());
    if (context && EVP_DigestInit_ex(context.get(), type, nullptr) != 1) context.reset();
    return context;
}

std::optional<std::string> EndDigest(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) return std::nullopt;
    return DigestText(digest, length);
}
}  // namespace

// MD5, the slower digest, is computed on the hashing thread; SHA-256, several times faster with
// the processor's instructions for it, in the caller's thread. The two take about the same time
// then, and neither waits long for the other.
struct ReceivedDigests::Hashers {
    Context md5;
    Context sha256;  // null when not asked for
    bool withSha256 = false;
    bool md5Failed = false;  // touched only by the hashing thread (or by Add when there is none)
    bool sha256Failed = false;

    void UpdateMd5(const char* data, size_t size) {
        if (!md5Failed) md5Failed = !md5 || EVP_DigestUpdate(md5.get(), data, size) != 1;
    }
    void UpdateSha256(const char* data, size_t size) {
        if (withSha256 && !sha256Failed)
            sha256Failed = !sha256 || EVP_DigestUpdate(sha256.get(), data, size) != 1;
    }
};

ReceivedDigests::ReceivedDigests(bool withSha256) : m_hashers(std::make_unique<Hashers>()) {
    m_hashers->withSha256 = withSha256;
    m_hashers->md5 = StartDigest(EVP_md5());
    if (withSha256) m_hashers->sha256 = StartDigest(EVP_sha256());
    try {
        m_thread = std::thread(&ReceivedDigests::HashQueued, this);
    } catch (const std::system_error&) {
        // No thread: Add hashes the bytes itself, which is slower but just as right.
    }
}

ReceivedDigests::~ReceivedDigests() {
    StopThread();
}

void ReceivedDigests::Add(const char* data, size_t size) {
    m_bytes += size;
    m_hashers->UpdateSha256(data, size);
    if (!m_thread.joinable()) {
        m_hashers->UpdateMd5(data, size);
        return;
    }
    std::vector<char> buffer;
    {
        std::unique_lock lock(m_mutex);
        m_drained.wait(lock, [&] { return m_queue.size() < kMaxQueuedBuffers; });
        if (!m_spare.empty()) {
            buffer = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    buffer.assign(data, data + size);
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(buffer));
    }
    m_queued.notify_one();
}

void ReceivedDigests::HashQueued() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [&] { return !m_queue.empty() || m_ending; });
        if (m_queue.empty()) return;
        std::vector<char> buffer = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        m_hashers->UpdateMd5(buffer.data(), buffer.size());
        lock.lock();
        m_spare.push_back(std::move(buffer));
        m_drained.notify_one();
    }
}

void ReceivedDigests::StopThread() {
    if (!m_thread.joinable()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

std::optional<BodyDigests> ReceivedDigests::Finish() {
    StopThread();  // hashes what is queued, then ends
    if (m_hashers->md5Failed || m_hashers->sha256Failed || !m_hashers->md5 ||
        (m_hashers->withSha256 && !m_hashers->sha256))
        return std::nullopt;
    BodyDigests digests;
    const auto md5 = EndDigest(m_hashers->md5.get());
    if (!md5) return std::nullopt;
    digests.md5 = *md5;
    if (m_hashers->withSha256) {
        const auto sha256 = EndDigest(m_hashers->sha256.get());
        if (!sha256) return std::nullopt;
        digests.sha256 = *sha256;
    }
    return digests;
}

}  // namespace zavro::update
