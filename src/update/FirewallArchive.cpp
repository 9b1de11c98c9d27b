#include "update/FirewallArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/FileModes.h"
#include "update/ExtractionFolder.h"
#include "update/QuorlLog.h"
#include "update/RarArchiveScan.h"
#include "update/ThreatUpdate.h"

namespace zavro::update {

namespace {

// Large reads: the archive is read sequentially once.
constexpr size_t kReadBlockBytes = 1 << 20;

#define LOG_ARCHIVE(level, ...) QuorlLog(level, kThreatUpdateLogSystem, "FirewallUpdate", __VA_ARGS__)

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The parts of a name; false when a ".." part or a drive prefix ("C:") would leave the folder.
bool SplitInside(const std::string& name, std::vector<std::string>& parts) {
    std::string part;
    auto flush = [&]() -> bool {
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!flush()) return false;
        } else {
            part += c;
        }
    }
    return flush();
}

bool LooksAbsolute(const std::string& name) {
    if (name.empty()) return false;
    if (name[0] == '/' || name[0] == '\\') return true;
    // A drive letter: "C:" means a place on another volume to a reader of the original platform.
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string Join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}

const char* ArchiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

// The folders below the root that are known to be real folders, not links: an entry is never
// written through a link, which could lead out of the root. Checked once per folder (the

// What an entry is, checked: its path inside the folder and, for a hard link, the path it
// links to. False (logged) when it must not be written.
bool CheckEntry(archive_entry* entry, const std::string& name, std::string& relative, std::string& hardlink) {
    if (!EntryPathInsideFolder(name, relative)) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR,
                    "The archive entry <%s> would be written outside the firewall definitions folder; the "
                    "archive is refused.",
                    name.c_str());
        return false;
    }
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR,
                    "The archive entry <%s> is neither a file, a folder nor a link; the archive is refused.",
                    name.c_str());
        return false;
    }
    if (type == AE_IFLNK) {
        const char* target = archive_entry_symlink(entry);
        if (!target || !LinkTargetInsideFolder(relative, target)) {
            LOG_ARCHIVE(
                LOG_LEVEL_ERROR,
                "The archive entry <%s> is a link to <%s> outside the firewall definitions folder; the "
                "archive is refused.",
                name.c_str(), target ? target : "");
            return false;
        }
    }
    hardlink.clear();
    if (const char* linked = archive_entry_hardlink(entry)) {
        if (!EntryPathInsideFolder(linked, hardlink) || hardlink.empty()) {
            LOG_ARCHIVE(
                LOG_LEVEL_ERROR,
                "The archive entry <%s> is a link to <%s> outside the firewall definitions folder; the "
                "archive is refused.",
                name.c_str(), linked);
            return false;
        }
    }
    return true;
}

// Copies the entry's data into fd; false (logged) on a read or write error.
bool CopyData(archive* reader, int fd, const std::string& name, uint32_t& crc) {
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(reader, &block, &size, &offset);
        if (read == ARCHIVE_EOF) return true;
        if (read != ARCHIVE_OK) {
            LOG_ARCHIVE(LOG_LEVEL_ERROR, "Reading the archive entry <%s> failed: %s", name.c_str(),
                        ArchiveError(reader));
            return false;
        }
        crc = libdeflate_crc32(crc, block, size);
        const char* bytes = static_cast<const char*>(block);
        for (size_t written = 0; written < size;) {
            const ssize_t n =
                ::pwrite(fd, bytes + written, size - written, offset + static_cast<off_t>(written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                LOG_ARCHIVE(LOG_LEVEL_ERROR, "Writing the archive entry <%s> failed: %s", name.c_str(),
                            std::strerror(errno));
                return false;
            }
            written += static_cast<size_t>(n);
        }
    }
}

// Writes a checked file entry. A file that is not whole (a read error, or data that does not
// match the CRC its header records: the library checks neither stored RAR 4 entries nor one
// cut short) does not stay.
bool WriteFileEntry(archive* reader, archive_entry* entry, const std::string& name,
                    const std::string& relative, const uint32_t* expectedCrc, ExtractionFolder& folder) {
    std::string error;
    const int fd = folder.CreateFile(relative, (archive_entry_perm(entry) & 0755) | 0600, error);
    if (fd < 0) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "Writing the archive entry <%s> failed: %s", name.c_str(),
                    error.c_str());
        return false;
    }
    uint32_t crc = 0;
    const bool copied = CopyData(reader, fd, name, crc) && ::ftruncate(fd, archive_entry_size(entry)) == 0;
    bool whole = folder.FinishFile(fd, archive_entry_mtime(entry), error) && copied;
    if (whole && expectedCrc && *expectedCrc != crc) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "The archive entry <%s> is damaged: its data does not match its CRC.",
                    name.c_str());
        whole = false;
    }
    if (!whole) folder.RemoveFile(relative);
    return whole;
}

bool WriteOtherEntry(archive_entry* entry, const std::string& name, const std::string& relative,
                     const std::string& hardlink, ExtractionFolder& folder) {
    if (relative.empty()) return true;  // the folder itself
    std::string error;
    bool written;
    if (!hardlink.empty()) {
        written = folder.MakeHardLink(relative, hardlink, error);
    } else if (archive_entry_filetype(entry) == AE_IFDIR) {
        written = folder.MakeFolder(relative, error);
    } else {
        written = folder.MakeSymlink(relative, archive_entry_symlink(entry), error);
    }
    if (!written) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "Writing the archive entry <%s> failed: %s", name.c_str(),
                    error.c_str());
    }
    return written;
}

}  // namespace

bool EntryPathInsideFolder(const std::string& entryName, std::string& relativePath) {
    relativePath.clear();
    if (entryName.empty() || LooksAbsolute(entryName)) return false;
    std::vector<std::string> parts;
    // ".." is refused outright, also where it would stay inside: such names are made to deceive.
    for (size_t start = 0; start <= entryName.size();) {
        size_t end = entryName.find_first_of("/\\", start);
        if (end == std::string::npos) end = entryName.size();
        if (entryName.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    if (!SplitInside(entryName, parts)) return false;
    relativePath = Join(parts);
    return true;
}

bool LinkTargetInsideFolder(const std::string& relativePath, const std::string& target) {
    if (target.empty() || LooksAbsolute(target)) return false;
    std::vector<std::string> parts;
    if (!SplitInside(relativePath, parts)) return false;
    if (!parts.empty()) parts.pop_back();  // the link's own name
    const std::string resolved = Join(parts) + (parts.empty() ? "" : "/") + target;
    std::vector<std::string> resolvedParts;
    return SplitInside(resolved, resolvedParts);
}

int ExtractFirewallArchive(const std::string& archivePath, const std::string& folder) {
    if (archivePath.empty() || folder.empty()) return -1;
    const RarArchiveScan scan = ScanRarArchive(archivePath);
    if (scan.format == RarArchiveScan::Format::Unknown) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "The file <%s> is not a RAR archive.", archivePath.c_str());
        return -1;
    }
    // The next volume of a set is never at hand: refuse the set rather than extract part of it.
    if (scan.multiVolume) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR,
                    "The archive <%s> is one volume of a multi-volume set; the next volume is not available.",
                    archivePath.c_str());
        return -1;
    }
    ExtractionFolder target;
    std::string error;
    if (!zavro::platform::CreateFolderTree(folder, zavro::platform::kSharedFolderMode) ||
        !target.Open(folder, error)) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "The firewall definitions folder <%s> cannot be used. %s",
                    folder.c_str(), error.c_str());
        return -1;
    }

    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    if (!reader) return -1;
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), kReadBlockBytes) != ARCHIVE_OK) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "The archive <%s> cannot be read: %s", archivePath.c_str(),
                    ArchiveError(reader.get()));
        return -1;
    }
    archive_entry* entry = nullptr;
    size_t entryIndex = 0;
    int next;
    while ((next = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char* rawName = archive_entry_pathname(entry);
        if (!rawName) rawName = archive_entry_pathname_utf8(entry);
        const std::string name = rawName ? rawName : "";
        std::string relative, hardlink;
        if (!CheckEntry(entry, name, relative, hardlink)) return -1;
        const size_t index = entryIndex++;
        if (archive_entry_filetype(entry) != AE_IFREG || !hardlink.empty()) {
            if (!WriteOtherEntry(entry, name, relative, hardlink, target)) return -1;
            continue;
        }
        // RAR 4 headers carry each entry's CRC; an entry beyond the headers read is damaged.
        static constexpr uint32_t kNoCrc = 0xFFFFFFFFu;
        const uint32_t* expectedCrc = nullptr;
        if (scan.format == RarArchiveScan::Format::Rar4) {
            expectedCrc = index < scan.entryCrcs.size() ? &scan.entryCrcs[index] : &kNoCrc;
        }
        if (!WriteFileEntry(reader.get(), entry, name, relative, expectedCrc, target)) return -1;
    }
    if (next != ARCHIVE_EOF) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "Reading the archive <%s> failed: %s", archivePath.c_str(),
                    ArchiveError(reader.get()));
        return -1;
    }
    return 0;
}

}  // namespace zavro::update
