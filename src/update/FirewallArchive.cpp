#include "update/FirewallArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/KnownFolders.h"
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
struct DiskCloser {
    void operator()(archive* a) const { archive_write_free(a); }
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

// Checks an entry and points it into the folder; false (logged) when it must not be written.
bool PlaceEntry(archive_entry* entry, const std::string& folder) {
    const char* rawName = archive_entry_pathname(entry);
    if (!rawName) rawName = archive_entry_pathname_utf8(entry);
    const std::string name = rawName ? rawName : "";
    std::string relative;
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
    if (const char* hardlink = archive_entry_hardlink(entry)) {
        std::string linkedPath;
        if (!EntryPathInsideFolder(hardlink, linkedPath)) {
            LOG_ARCHIVE(
                LOG_LEVEL_ERROR,
                "The archive entry <%s> is a link to <%s> outside the firewall definitions folder; the "
                "archive is refused.",
                name.c_str(), hardlink);
            return false;
        }
        archive_entry_set_hardlink(entry, (folder + "/" + linkedPath).c_str());
    }
    archive_entry_set_pathname(entry, relative.empty() ? folder.c_str() : (folder + "/" + relative).c_str());
    return true;
}

// Copies the entry's data to the disk writer; false (logged) on a read or write error.
bool CopyData(archive* reader, archive* disk, const char* name, uLong& crc) {
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(reader, &block, &size, &offset);
        if (read == ARCHIVE_EOF) return true;
        if (read != ARCHIVE_OK) {
            LOG_ARCHIVE(LOG_LEVEL_ERROR, "Reading the archive entry <%s> failed: %s", name,
                        ArchiveError(reader));
            return false;
        }
        crc = crc32(crc, static_cast<const Bytef*>(block), static_cast<uInt>(size));
        if (archive_write_data_block(disk, block, size, offset) != ARCHIVE_OK) {
            LOG_ARCHIVE(LOG_LEVEL_ERROR, "Writing the archive entry <%s> failed: %s", name,
                        ArchiveError(disk));
            return false;
        }
    }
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
    if (!zavro::platform::CreateFolderTree(folder)) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "The firewall definitions folder <%s> cannot be created.",
                    folder.c_str());
        return -1;
    }
    // The real path: the secure-symlink check of the writer refuses any link on the way, also
    // one above the folder that the user chose.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) return -1;
    const std::string root = real.get();

    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    std::unique_ptr<archive, DiskCloser> disk(archive_write_disk_new());
    if (!reader || !disk) return -1;
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    archive_write_disk_set_options(
        disk.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), kReadBlockBytes) != ARCHIVE_OK) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "The archive <%s> cannot be read: %s", archivePath.c_str(),
                    ArchiveError(reader.get()));
        return -1;
    }
    archive_entry* entry = nullptr;
    size_t entryIndex = 0;
    int next;
    while ((next = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        if (!PlaceEntry(entry, root)) return -1;
        if (archive_write_header(disk.get(), entry) != ARCHIVE_OK) {
            LOG_ARCHIVE(LOG_LEVEL_ERROR, "Writing the archive entry <%s> failed: %s", name.c_str(),
                        ArchiveError(disk.get()));
            return -1;
        }
        // The library does not check stored RAR 4 entries, nor notice one cut short: the CRC
        // in the header does. A file that is not whole does not stay.
        const bool isFile = archive_entry_filetype(entry) == AE_IFREG;
        const size_t index = entryIndex++;
        uLong crc = crc32(0L, Z_NULL, 0);
        bool whole = archive_entry_size(entry) <= 0 || CopyData(reader.get(), disk.get(), name.c_str(), crc);
        if (whole && archive_write_finish_entry(disk.get()) != ARCHIVE_OK) {
            LOG_ARCHIVE(LOG_LEVEL_ERROR, "Writing the archive entry <%s> failed: %s", name.c_str(),
                        ArchiveError(disk.get()));
            whole = false;
        }
        if (whole && isFile && scan.format == RarArchiveScan::Format::Rar4 &&
            (index >= scan.entryCrcs.size() || scan.entryCrcs[index] != crc)) {
            LOG_ARCHIVE(LOG_LEVEL_ERROR,
                        "The archive entry <%s> is damaged: its data does not match its CRC.", name.c_str());
            whole = false;
        }
        if (!whole) {
            if (isFile) ::unlink(archive_entry_pathname(entry));
            return -1;
        }
    }
    if (next != ARCHIVE_EOF) {
        LOG_ARCHIVE(LOG_LEVEL_ERROR, "Reading the archive <%s> failed: %s", archivePath.c_str(),
                    ArchiveError(reader.get()));
        return -1;
    }
    return 0;
}

}  // namespace zavro::update
