#pragma once
// The process-wide log object: one tab-separated UTF-16LE file per user, with rollover
// into numbered backups.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/InvokingUser.h"

class CClientLogger {
public:
    static constexpr int32_t kDefaultMaxFileSizeMB = 10;
    static constexpr int32_t kDefaultBackupCount = 3;
    static constexpr size_t kMaxFolderChars = 260;

    CClientLogger() = default;
    CClientLogger(const CClientLogger&) = delete;
    CClientLogger& operator=(const CClientLogger&) = delete;

    // Stores folder and base name when the folder is shorter than 260 characters, exists,
    // and the base name is not empty; otherwise nothing changes. Returns whether they were stored.
    // With an owner (a root process writing a user's log), the files are reached and made with the
    // owner's file-system identity.
    bool Configure(const std::string& folder, const std::string& baseName,
                   std::optional<zavro::platform::UserAccount> owner = std::nullopt);

    void SetThreshold(int32_t level) { m_nThreshold.store(level, std::memory_order_relaxed); }
    int32_t Threshold() const { return m_nThreshold.load(std::memory_order_relaxed); }

    // Level 1 to 3 and not above the threshold.
    bool WouldWrite(int32_t level) const { return level >= 1 && level <= 3 && level <= Threshold(); }

    // Writes one record; the message is already formatted. Drops it on any failure.
    void Write(int32_t level, std::string_view system, std::u16string context, std::u16string message);

    // Folder (with its trailing separator) and base name; empty until configured.
    std::string Folder() const;
    std::string BaseName() const;
    std::string LiveFilePath() const;
    std::string BackupFilePath(int number) const;

    // The process-wide log object; null while no log exists.
    static std::shared_ptr<CClientLogger> Instance();
    static void SetInstance(std::shared_ptr<CClientLogger> logger);

private:
    void RollOver();  // with m_lock and the live file's lock held
    // The live file opened for appending and locked against other processes; -1 on failure.
    int OpenLockedLiveFile(const std::string& live) const;
    std::string LiveFilePathLocked() const;
    std::string BackupFilePathLocked(int number) const;

    const int32_t m_nMaxFileSizeMB = kDefaultMaxFileSizeMB;
    const int32_t m_nBackupCount = kDefaultBackupCount;
    std::string m_strFolder;
    std::string m_strBaseName;
    std::optional<zavro::platform::UserAccount> m_owner;
    std::atomic<int32_t> m_nThreshold{0};
    mutable std::mutex m_lock;
    uint32_t m_nCurrentSize = 0;
};
