/*
 * Reads the gzip-compressed tar payload directly from its byte range inside the package file with
 * libarchive, and either unpacks it into a staging folder or returns only package.ini's text.
 * PayloadArchive opens the file and points a RangeSource at the range from offset to offset +
 * size. It hands ReadRange to libarchive as the read callback, so reading stays inside that range.
 * ExtractPayload walks the headers in order and keeps package.ini in memory. Each other entry is
 * checked by name, link and file kind, then rewritten below the staging folder and written to disk
 * by a second archive. The first refusal or failure returns at once with error set, and files
 * already written stay in the staging folder.
 */
#include "PayloadReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace zavro::product {

namespace {

// libarchive's text for the last error; it has none for some failures.
std::string ArchiveError(struct archive* a) {
    // archive_error_string gives null when no message was set, so the fallback keeps the
    // std::string from being built from a null pointer.
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

// Feeds libarchive the payload's byte range of the package file.
struct RangeSource {
    // The package file's descriptor, opened and closed by PayloadArchive, not by libarchive.
    int fd = -1;
    // Absolute file offset of the next byte to read; ReadRange advances it by each pread's count.
    uint64_t position = 0;
    // One past the payload's last byte, so end - position is what remains.
    uint64_t end = 0;
    // One 64 KiB buffer reused for every block; the block handed to libarchive is overwritten by
    // the next callback.
    std::vector<char> buffer = std::vector<char>(1 << 16);
};

// libarchive's read callback. It returns up to 64 KiB of what remains, 0 at the range's end
// (libarchive's end of input), or -1 with the error set. pread reads at an explicit offset and
// leaves the descriptor's position alone. Example: offset 1000 and size 70000 give a first block
// of 65536 bytes, then 4464, then 0.
la_ssize_t ReadRange(struct archive* a, void* data, const void** block) {
    auto* source = static_cast<RangeSource*>(data);
    const uint64_t left = source->end - source->position;
    if (left == 0) return 0;
    const size_t want = left < source->buffer.size() ? static_cast<size_t>(left) : source->buffer.size();
    ssize_t got;
    do {
        // Retried only when a signal interrupted it before any byte arrived.
        got = ::pread(source->fd, source->buffer.data(), want, static_cast<off_t>(source->position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        archive_set_error(a, errno, "%s", std::strerror(errno));
        return -1;
    }
    source->position += static_cast<uint64_t>(got);
    *block = source->buffer.data();
    return got;
}

// rfind starting at position 0 can only match at the start, so this is a plain prefix test.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Appends the current entry's data to text; true only when libarchive reports the data's end (0),
// false on a negative error. text is appended to, never cleared.
bool ReadEntryText(struct archive* in, std::string& text) {
    char chunk[8192];
    la_ssize_t got;
    while ((got = archive_read_data(in, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(got));
    return got == 0;
}

// True when a slash-separated component is exactly "..". Example: "files/a/../b" splits into
// files, a, .., b and matches at the third, while "files/..x" never matches. start may equal size,
// so the component after a trailing slash is checked as well.
bool HasDotDot(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// What makes an entry unfit to install as root, in words for the error; empty when it is a plain
// file or folder. A link would make later steps read or write whatever it points at (the unit
// is rewritten in place, the system files are copied), a device node or FIFO gives access to
// hardware or blocks its readers, and a set-user-ID or set-group-ID file gives whoever runs it
// root's (or a group's) rights.
std::string UnfitEntryKind(struct archive_entry* entry) {
    // Regular files and folders go on to the mode check; every other type is named for the error.
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
        case AE_IFDIR:
            break;
        case AE_IFLNK:
            return "a symbolic link";
        case AE_IFCHR:
        case AE_IFBLK:
            return "a device node";
        case AE_IFIFO:
            return "a FIFO";
        default:
            return "a special file";
    }
    // Folders are checked too, so a set-group-ID folder is refused as well.
    if (archive_entry_mode(entry) & (S_ISUID | S_ISGID)) return "a set-user-ID or set-group-ID file";
    return {};
}

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive*)>;

// The payload of a package file opened for reading with libarchive.
class PayloadArchive {
public:
    // Must succeed before get() is used. On failure error holds the reason, and the destructor
    // still closes the descriptor. Only the tar format and the gzip filter are enabled.
    bool Open(const std::string& packagePath, const PayloadLocation& location, std::string& error) {
        m_source.fd = ::open(packagePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_source.fd < 0) {
            error = "cannot open " + packagePath + ": " + std::strerror(errno);
            return false;
        }
        m_source.position = location.offset;
        m_source.end = location.offset + location.size;
        archive_read_support_format_tar(m_archive.get());
        archive_read_support_filter_gzip(m_archive.get());
        // No open or close callback, because the descriptor is managed here.
        if (archive_read_open(m_archive.get(), &m_source, nullptr, ReadRange, nullptr) != ARCHIVE_OK) {
            error = ReadError();
            return false;
        }
        return true;
    }
    // The archive is freed first, so libarchive is done with m_source before its descriptor is
    // closed.
    ~PayloadArchive() {
        m_archive.reset();
        if (m_source.fd >= 0) ::close(m_source.fd);
    }
    struct archive* get() const {
        return m_archive.get();
    }
    std::string ReadError() const {
        return std::string("the payload cannot be read: ") + ArchiveError(m_archive.get());
    }

private:
    RangeSource m_source;
    // Declared after m_source, so it would also be destroyed first without the explicit reset.
    ArchivePtr m_archive{archive_read_new(), archive_read_free};
};

// An entry's name without a leading "./".
std::string EntryName(struct archive_entry* entry) {
    // Names like "./files/x" and "files/x" both come out as "files/x", so the checks below see one
    // form.
    std::string name = archive_entry_pathname(entry);
    if (StartsWith(name, "./")) name.erase(0, 2);
    return name;
}

}  // namespace

// True only when the archive was read to its end, the disk writer closed without error and
// package.ini was seen; package.ini may come anywhere in the order.
bool ExtractPayload(const std::string& packagePath, const PayloadLocation& location,
                    const std::string& stagingFolder, std::string& packageIni, std::string& error) {
    PayloadArchive in;
    if (!in.Open(packagePath, location, error)) return false;
    // With the secure options libarchive also refuses ".." in paths and paths through an existing
    // symbolic link, beyond the checks below. TIME and PERM restore each entry's times and mode
    // bits.
    ArchivePtr out(archive_write_disk_new(), archive_write_free);
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    bool sawIni = false;
    struct archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
        const std::string name = EntryName(entry);
        // package.ini is kept only as text and never written to disk.
        if (name == "package.ini") {
            if (!ReadEntryText(in.get(), packageIni)) {
                error = in.ReadError();
                return false;
            }
            sawIni = true;
            continue;
        }
        // The two top folders themselves, with or without a slash, are skipped. So is an empty
        // name, such as "./" once its prefix is stripped.
        if (name.empty() || name == "files/" || name == "system/" || name == "files" || name == "system") {
            continue;
        }
        // The entry is written below the staging folder; its own name must stay inside it.
        if ((!StartsWith(name, "files/") && !StartsWith(name, "system/")) || HasDotDot(name)) {
            // Reached for names such as "docs/readme", "/files/x" (absolute, so no prefix matches)
            // or "files/../x".
            error = "the payload holds an unexpected entry: " + name;
            return false;
        }
        // A hard link entry points at another entry's data; it is refused rather than linked.
        if (archive_entry_hardlink(entry) != nullptr) {
            error = "the payload holds a hard link, which is not supported: " + name;
            return false;
        }
        if (const std::string unfit = UnfitEntryKind(entry); !unfit.empty()) {
            error = "the payload holds " + unfit + ", which is never installed: " + name;
            return false;
        }
        // Only once every check passed is the name made absolute below stagingFolder.
        archive_entry_set_pathname(entry, (stagingFolder + "/" + name).c_str());
        // Ownership becomes the installer's effective user and group, whatever the tar recorded.
        archive_entry_set_uid(entry, ::geteuid());
        archive_entry_set_gid(entry, ::getegid());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            error = "cannot write " + stagingFolder + "/" + name + ": " + ArchiveError(out.get());
            return false;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        // Data is copied block by block at the offsets libarchive reports.
        while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
                error = "cannot write " + stagingFolder + "/" + name + ": " + ArchiveError(out.get());
                return false;
            }
        }
        // ARCHIVE_EOF here ends this entry's data; anything else is a read failure.
        if (r != ARCHIVE_EOF) {
            error = in.ReadError();
            return false;
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            error = "cannot write " + stagingFolder + "/" + name + ": " + ArchiveError(out.get());
            return false;
        }
    }
    // The header loop must end at the archive's end; a warning or error from
    // archive_read_next_header ends it too and lands here.
    if (r != ARCHIVE_EOF) {
        error = in.ReadError();
        return false;
    }
    // Closing can still fail, since libarchive sets some folder attributes only at close.
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        error = std::string("cannot finish writing the files: ") + ArchiveError(out.get());
        return false;
    }
    // Checked last, so a payload without package.ini has already filled the staging folder when
    // this fails.
    if (!sawIni) {
        error = "the payload has no package.ini";
        return false;
    }
    return true;
}

// Stops at the first package.ini, skipping earlier entries by header only. If reading its text
// fails, the loop breaks with r still ARCHIVE_OK, so the error is the read error, not "no
// package.ini". packageIni may then hold part of the text.
bool ReadPackageIni(const std::string& packagePath, const PayloadLocation& location, std::string& packageIni,
                    std::string& error) {
    PayloadArchive in;
    if (!in.Open(packagePath, location, error)) return false;
    struct archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
        if (EntryName(entry) != "package.ini") continue;
        if (!ReadEntryText(in.get(), packageIni)) break;
        return true;
    }
    error = r == ARCHIVE_EOF ? std::string("the payload has no package.ini") : in.ReadError();
    return false;
}

}  // namespace zavro::product
