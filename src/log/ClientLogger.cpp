#include "log/ClientLogger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/ProcessInfo.h"
#include "platform/UserFileIdentity.h"
#include "platform/Utf.h"

namespace {

constexpr char16_t kHeader[] =
    u"Type\tPID\tTID\tDateTime(local)\tTickCount(local)\tSystem\tContext\tMessage\r\n";
constexpr size_t kHeaderBytes = (sizeof(kHeader) / sizeof(char16_t) - 1) * 2;

// How long a record waits for another process that is writing its own record.
constexpr int kFileLockAttempts = 400;
constexpr auto kFileLockPause = std::chrono::milliseconds(5);
// How often a record follows the live file when other processes keep rolling it over.
constexpr int kReopenAttempts = 8;

const char* LevelTag(int32_t level) {
    switch (level) {
        case 1:
            return "ERR ";
        case 2:
            return "TRA ";
        default:
            return "VER ";
    }
}

// Every control character becomes "\xNN": a record stays one line of eight fields whatever a
// field holds (a tab from a server's answer would add a field, a line break a record). Backslashes
// stay as they are, so registry paths read as always.
std::u16string EscapeControlCharacters(std::u16string_view text) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string escaped;
    escaped.reserve(text.size());
    for (const char16_t c : text) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            escaped += u"\\x";
            escaped += kHex[(c >> 4) & 0xF];
            escaped += kHex[c & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// UTF-16LE bytes of the text, independent of the host's byte order.
void AppendLittleEndian(std::string& out, std::u16string_view text) {
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// True when the descriptor is still the file at path (not renamed away or replaced).
bool IsFileAtPath(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool LockFile(int fd) {
    for (int attempt = 0; attempt < kFileLockAttempts; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        std::this_thread::sleep_for(kFileLockPause);
    }
    return false;
}

// Writes all of data; returns the bytes actually written.
size_t WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Never destroyed: the application object is a global too, and it writes the last record from
// its destructor, whatever the order in which the program's globals are torn down.
std::atomic<std::shared_ptr<CClientLogger>>& InstanceHolder() {
    static auto* holder = new std::atomic<std::shared_ptr<CClientLogger>>();
    return *holder;
}

}  // namespace

std::shared_ptr<CClientLogger> CClientLogger::Instance() {
    return InstanceHolder().load(std::memory_order_acquire);
}

void CClientLogger::SetInstance(std::shared_ptr<CClientLogger> logger) {
    InstanceHolder().store(std::move(logger), std::memory_order_release);
}

bool CClientLogger::Configure(const std::string& folder, const std::string& baseName,
                              std::optional<zavro::platform::UserAccount> owner) {
    if (zavro::platform::Utf8ToUtf16(folder).size() >= kMaxFolderChars || baseName.empty()) return false;
    std::string trimmed = folder;
    if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    if (trimmed.empty() || !FolderExists(trimmed)) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_strFolder = trimmed + "/";
    m_strBaseName = baseName;
    m_owner = std::move(owner);
    return true;
}

std::string CClientLogger::Folder() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strFolder;
}

std::string CClientLogger::BaseName() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strBaseName;
}

std::string CClientLogger::LiveFilePath() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return LiveFilePathLocked();
}

std::string CClientLogger::BackupFilePath(int number) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return BackupFilePathLocked(number);
}

std::string CClientLogger::LiveFilePathLocked() const {
    return m_strFolder + m_strBaseName + ".csv";
}

std::string CClientLogger::BackupFilePathLocked(int number) const {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%d.csv", number);
    return m_strFolder + m_strBaseName + suffix;
}

void CClientLogger::RollOver() {
    m_nCurrentSize = 0;
    const std::string live = LiveFilePathLocked();
    time_t oldest = ::time(nullptr);
    int chosen = 1;
    for (int n = 1; n <= m_nBackupCount; ++n) {
        const std::string backup = BackupFilePathLocked(n);
        if (!FileExists(backup)) {
            ::rename(live.c_str(), backup.c_str());
            return;
        }
        struct stat st {};
        if (::lstat(backup.c_str(), &st) != 0) continue;
        if (st.st_mtime < oldest) {
            oldest = st.st_mtime;
            chosen = n;
        }
    }
    // rename replaces the oldest backup in one step, so no moment exists without it.
    ::rename(live.c_str(), BackupFilePathLocked(chosen).c_str());
}

int CClientLogger::OpenLockedLiveFile(const std::string& live) const {
    for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
        // Never through a link, and never anything but a plain file (a FIFO would block the record).
        const int fd =
            ::open(live.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) return -1;
        if (!IsRegularFile(fd)) {
            ::close(fd);
            return -1;
        }
        // Other processes write the same file: each record is written whole under an exclusive lock.
        if (!LockFile(fd)) {
            ::close(fd);
            return -1;
        }
        // Another process may have rolled the file over between our open and our lock; then this
        // descriptor is a backup now and the record belongs in the new live file.
        if (IsFileAtPath(fd, live)) return fd;
        ::close(fd);
    }
    return -1;
}

void CClientLogger::Write(int32_t level, std::string_view system, std::u16string context,
                          std::u16string message) {
    if (!WouldWrite(level)) return;

    // The prefix's time and ids are taken before waiting for the lock, as the record is made.
    const uint32_t pid = zavro::platform::GetCurrentProcessId();
    const uint32_t tid = zavro::platform::GetCurrentThreadId();
    const uint64_t ticks = zavro::platform::QueryPerformanceCounter();
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char prefix[160];
    std::snprintf(prefix, sizeof prefix, "%s\t%4u\t%4u\t%04d-%02d-%02d %02d:%02d:%02d\t%llu\t",
                  LevelTag(level), pid, tid, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec, static_cast<unsigned long long>(ticks));

    std::u16string text = zavro::platform::Utf8ToUtf16(prefix);
    text += EscapeControlCharacters(zavro::platform::Utf8ToUtf16(system));
    text += u'\t';
    text += EscapeControlCharacters(context);
    text += u":\t";
    text += EscapeControlCharacters(message);
    text += u"\r\n";
    std::string record;
    record.reserve(text.size() * 2);
    AppendLittleEndian(record, text);

    std::lock_guard<std::mutex> guard(m_lock);
    if (m_strFolder.empty() || m_strBaseName.empty()) return;
    const zavro::platform::UserFileIdentity identity(m_owner);
    if (!identity) return;

    // The size check, the rollover and the write happen under the file lock, with the file's own
    // size: other processes write to it too, so this process's last view of it may be stale.
    const std::string live = LiveFilePathLocked();
    int fd = OpenLockedLiveFile(live);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    // Each process starts its part of the file with a header line.
    bool headerNeeded = m_nCurrentSize <= 2;
    const uint64_t maxBytes = static_cast<uint64_t>(m_nMaxFileSizeMB) * 1048576u;
    if (m_nMaxFileSizeMB >= 1 && static_cast<uint64_t>(st.st_size) >= maxBytes) {
        RollOver();
        ::close(fd);  // releases the lock of the file that is a backup now
        fd = OpenLockedLiveFile(live);
        if (fd < 0) return;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return;
        }
        headerNeeded = true;
    }

    std::string bytes;
    if (st.st_size == 0) {
        bytes.append("\xFF\xFE", 2);
        m_nCurrentSize = 0;
    } else {
        m_nCurrentSize = static_cast<uint32_t>(st.st_size);
    }
    // A file that holds no record yet starts with the header, whoever creates it.
    if (st.st_size <= 2) headerNeeded = true;
    if (headerNeeded) AppendLittleEndian(bytes, std::u16string_view(kHeader, kHeaderBytes / 2));
    bytes += record;
    m_nCurrentSize += static_cast<uint32_t>(WriteAll(fd, bytes.data(), bytes.size()));
    ::close(fd);  // also releases the file lock
}
