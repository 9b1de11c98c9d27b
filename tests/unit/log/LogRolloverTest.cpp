// Rollover into three backups, and records from many threads and processes at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "LogTestSupport.h"
#include "log/ClientLog.h"
#include "log/ClientLoggerInit.h"

namespace {

// 10 × 1048576 = 10485760 bytes, the live file size at which these tests expect a rollover.
constexpr uint64_t kMaxBytes = 10ull * 1048576;

// Writes records of about 4 KB until the live file has reached the rollover size.
void FillLiveFile(const std::string& path, const std::string& tag) {
    // 1900 ASCII characters take about 3800 bytes in UTF-16, and with the other fields each record
    // comes to about 4 KB.
    const std::string filler(1900, 'f');
    // A missing file counts as not full, so records are written at least until it exists and then
    // until it reaches kMaxBytes.
    while (std::filesystem::exists(path) ? std::filesystem::file_size(path) < kMaxBytes : true) {
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "Fill", "%s %s", tag.c_str(), filler.c_str());
    }
}

void SetModificationTime(const std::string& path, time_t when) {
    // The first entry sets the access time and the second the modification time, both to the given
    // time.
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string Backup(const std::string& folder, int n) {
    return folder + "/InstallZAVRO_" + std::to_string(n) + ".csv";
}

TEST_F(LogSandboxTest, FullFileRollsOverIntoNumberedBackupsThenReplacesTheOldest) {
    CClientLoggerInit init;
    const std::string folder = LogFolder();
    for (int round = 1; round <= 3; ++round) {
        FillLiveFile(LogFile(), "round" + std::to_string(round));
        // The first record after the file is full triggers the rollover: the full file becomes
        // backup n and a new live file receives this record.
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "Next", "after round %d", round);
        ASSERT_TRUE(std::filesystem::exists(Backup(folder, round))) << round;
        EXPECT_NE(ReadLogText(Backup(folder, round)).find("round" + std::to_string(round)),
                  std::string::npos);
        // The fresh live file starts over: BOM, header, the record.
        const auto lines = LogLines(ReadLogText(LogFile()));
        // Only the header and this record: init already exists, so no "Logging dir" record is
        // written to the new file.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].substr(0, 5), "Type\t");
        EXPECT_NE(lines[1].find("after round " + std::to_string(round)), std::string::npos);
    }

    // With all three present, the one with the oldest modification time is replaced.
    const time_t now = time(nullptr);
    // Backup 2 becomes the oldest at now - 300, so round 4 replaces it, while backups 1 and 3 keep
    // their rounds and no fourth backup is made.
    SetModificationTime(Backup(folder, 1), now - 100);
    SetModificationTime(Backup(folder, 2), now - 300);
    SetModificationTime(Backup(folder, 3), now - 200);
    FillLiveFile(LogFile(), "round4");
    ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "Next", "after round 4");
    EXPECT_NE(ReadLogText(Backup(folder, 1)).find("round1"), std::string::npos);
    EXPECT_NE(ReadLogText(Backup(folder, 2)).find("round4"), std::string::npos);
    EXPECT_NE(ReadLogText(Backup(folder, 3)).find("round3"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder + "/InstallZAVRO_4.csv"));
}

// Every line of the file is a whole record: 8 fields, a known tag, the message as written.
void ExpectWholeRecords(const std::vector<std::string>& lines, const std::string& context,
                        std::set<std::string>& messages) {
    for (const auto& line : lines) {
        // Header lines of any process are skipped, each other line must have 8 fields, and only
        // records of the given context are collected; a repeated message fails, so the set's size
        // counts distinct records.
        if (line.rfind("Type\t", 0) == 0) continue;
        const auto fields = LogFields(line);
        ASSERT_EQ(fields.size(), 8u) << line;
        if (fields[6] != context + ":") continue;
        EXPECT_TRUE(messages.insert(fields[7]).second) << "duplicate " << fields[7];
    }
}

TEST_F(LogSandboxTest, RecordsOfManyThreadsNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kRecords = 300;
    CClientLoggerInit init;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Padding of 0 to 350 characters gives each thread records of a different length, so a
            // torn or mixed write would show up as a broken line.
            const std::string padding(t * 50, 'p');
            for (int i = 0; i < kRecords; ++i) {
                ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "Threads", "thread %d record %d %s", t, i,
                          padding.c_str());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<std::string> messages;
    ExpectWholeRecords(LogLines(ReadLogText(LogFile())), "Threads", messages);
    // 8 × 300 = 2400 distinct messages means no record was lost, repeated or split.
    EXPECT_EQ(messages.size(), static_cast<size_t>(kThreads * kRecords));
}

// Every whole record of the given context in the live file and its backups.
std::set<std::string> MessagesInLogAndBackups(const std::string& live, const std::string& folder,
                                              const std::string& context) {
    std::set<std::string> messages;
    std::vector<std::string> files = {live};
    // The live file is read first, then backups 1 to 3, and any that do not exist are skipped.
    for (int n = 1; n <= 3; ++n) files.push_back(Backup(folder, n));
    for (const auto& file : files) {
        if (!std::filesystem::exists(file)) continue;
        ExpectWholeRecords(LogLines(ReadLogText(file)), context, messages);
    }
    return messages;
}

// Forks processes that each run body(p) once a barrier opens, so they start together.
void RunProcessesTogether(int count, const std::function<void(int)>& body) {
    // The pipe is the barrier: each child blocks reading it until every write end in every process
    // is closed.
    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < count; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child closes its inherited write end; otherwise that end would keep its own
            // read from ever reaching end of data.
            close(barrier[1]);
            char c;
            // Only EINTR is retried; a return of 0 at end of data releases the child.
            while (read(barrier[0], &c, 1) < 0 && errno == EINTR) {
            }
            body(p);
            // _exit ends the child without running exit handlers or flushing stdio buffers copied
            // from the parent.
            _exit(0);
        }
        children.push_back(pid);
    }
    close(barrier[0]);
    close(barrier[1]);  // opens the barrier: every child's read returns end of data
    // Every child is waited for, and one that ends by a signal or with a nonzero status fails the
    // check.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST_F(LogSandboxTest, ProcessesCrossingTheRolloverTogetherLoseNoRecord) {
    constexpr int kEarlier = 2000;
    constexpr int kProcesses = 8;
    constexpr int kRecords = 150;
    const std::string filler(400, 'f');
    {
        // Earlier records bring the live file close to the rollover size.
        CClientLoggerInit init;
        int i = 0;
        // At least 2000 records, and then more until the file is within 64 KiB of kMaxBytes, after
        // which the next check confirms no rollover has happened yet.
        while (i < kEarlier || std::filesystem::file_size(LogFile()) < kMaxBytes - 64 * 1024) {
            ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "Earlier", "earlier %d %s", i++, filler.c_str());
        }
        ASSERT_LT(std::filesystem::file_size(LogFile()), kMaxBytes);
    }
    const std::set<std::string> earlier = MessagesInLogAndBackups(LogFile(), LogFolder(), "Earlier");
    ASSERT_GE(earlier.size(), static_cast<size_t>(kEarlier));

    // 8 × 150 records of over 400 characters each come to roughly 1 MB, more than the 64 KiB left
    // but far less than another 10 MiB, so exactly one rollover falls among the concurrent writes.
    RunProcessesTogether(kProcesses, [&](int p) {
        CClientLoggerInit init;
        for (int i = 0; i < kRecords; ++i) {
            ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "Crossing", "process %d record %d %s", p, i,
                      filler.c_str());
        }
    });

    // One rollover: the earlier records are in the first backup, nothing was replaced.
    EXPECT_TRUE(std::filesystem::exists(Backup(LogFolder(), 1)));
    EXPECT_FALSE(std::filesystem::exists(Backup(LogFolder(), 2)));
    const std::set<std::string> earlierAfter = MessagesInLogAndBackups(LogFile(), LogFolder(), "Earlier");
    size_t lost = 0;
    // Counts the earlier messages that no longer appear in the live file or any backup.
    for (const auto& message : earlier) lost += earlierAfter.count(message) == 0 ? 1 : 0;
    EXPECT_EQ(lost, 0u) << "of " << earlier.size() << " earlier records";
    EXPECT_EQ(MessagesInLogAndBackups(LogFile(), LogFolder(), "Crossing").size(),
              static_cast<size_t>(kProcesses * kRecords));
    // Every file still starts with the byte-order mark and the header.
    for (const std::string& file : {LogFile(), Backup(LogFolder(), 1)}) {
        const auto lines = LogLines(ReadLogText(file));
        ASSERT_FALSE(lines.empty()) << file;
        EXPECT_EQ(lines[0].substr(0, 5), "Type\t") << file;
    }
}

TEST_F(LogSandboxTest, RecordsOfSeveralProcessesAreAllKeptWhole) {
    constexpr int kProcesses = 4;
    constexpr int kRecords = 200;
    std::vector<pid_t> children;
    // The processes are not synchronised here; each child has its own init, whose header lines
    // ExpectWholeRecords skips.
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            {
                CClientLoggerInit init;
                for (int i = 0; i < kRecords; ++i) {
                    ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "Processes", "process %d record %d", p, i);
                }
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> messages;
    ExpectWholeRecords(LogLines(ReadLogText(LogFile())), "Processes", messages);
    EXPECT_EQ(messages.size(), static_cast<size_t>(kProcesses * kRecords));
}

}  // namespace
