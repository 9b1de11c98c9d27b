#pragma once
// Reads one file of the scan through a checksum, within the scan's limits (ScanLimits.h): only
// regular files, not on a file system another account answers for (ScanMounts.h), no more bytes
// and no longer than the limits allow, and never past the scan's stop flag.

#include <atomic>
#include <string>

#include "ScanLimits.h"
#include "ScanMounts.h"

enum class ReadResult {
    Read,        // read to its end (or opened and checked, when checksums are off)
    Unreadable,  // could not be opened or read, or is not a regular file
    Skipped,     // left alone on purpose; why says why
    Stopped,     // the scan was asked to stop while it was read
};

struct ReadVerdict {
    ReadResult result = ReadResult::Unreadable;
    std::string why;  // for Skipped
};

class CScanFileReader {
public:
    CScanFileReader(const ReadLimits& limits, bool checksum, const std::atomic<bool>& stop)
        : m_limits(limits), m_checksum(checksum), m_stop(stop) {}

    // path may be a link such as /proc/PID/exe: the file it leads to is read.
    ReadVerdict Read(const std::string& path);

private:
    // Why a file on this mount, of this owner, is not read; empty when it may be.
    std::string WhyNotOn(const MountEntry& mount, int pathFd) const;
    ReadVerdict ReadContents(int fd);

    ReadLimits m_limits;
    bool m_checksum;
    const std::atomic<bool>& m_stop;
    CMountTable m_mounts;
};
