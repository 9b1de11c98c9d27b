/*
 * Builds a package file in three parts. First comes the bare installer program, copied byte for
 * byte; then a gzip-compressed tar of the payload folder, written straight after it through
 * libarchive; and last the trailer from PackageFormat, holding the payload's offset, size and
 * SHA-256 digest. Everything goes to output.part, which is deleted on any failure and renamed onto
 * output only after the trailer is written and synced. Entries are sorted, with package.ini first,
 * and only plain files and folders without set-ID bits are accepted.
 */
#include "PackageWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "PackageFormat.h"

namespace zavro::product {

namespace fs = std::filesystem;

namespace {

// libarchive's text for the last error; it has none for some failures.
std::string ArchiveError(struct archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

// Loops because write may take only part of the buffer; EINTR is retried, and any other zero or
// negative count fails with errno left for the caller.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// libarchive's write callback; data points at the descriptor. It reports either the full length or
// -1, so libarchive never sees a short write.
la_ssize_t WriteToFd(struct archive*, void* data, const void* buffer, size_t length) {
    const int fd = *static_cast<int*>(data);
    return WriteAll(fd, static_cast<const char*>(buffer), length) ? static_cast<la_ssize_t>(length) : -1;
}

// The archive's entries in name order, so that the same folder always gives the same payload.
std::vector<fs::path> SortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) entries.push_back(entry.path());
    // Sorting by full path puts each folder before its contents, because its path is a prefix of
    // theirs.
    std::sort(entries.begin(), entries.end());
    // package.ini first: the installer reads it before anything else, without unpacking the rest.
    std::stable_partition(entries.begin(), entries.end(),
                          [&](const fs::path& p) { return p == folder / "package.ini"; });
    return entries;
}

bool AddEntry(struct archive* out, const fs::path& path, const std::string& name, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)> entry(archive_entry_new(),
                                                                                 archive_entry_free);
    archive_entry_copy_stat(entry.get(), &st);
    archive_entry_set_pathname(entry.get(), name.c_str());
    // Owner and group are set to root whatever the packing account is, so the archive does not
    // depend on who built it.
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    archive_entry_set_uname(entry.get(), "root");
    archive_entry_set_gname(entry.get(), "root");
    // What the installer refuses is not packed either.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        error = "only files and folders can be packed: " + path.string();
        return false;
    }
    if (st.st_mode & (S_ISUID | S_ISGID)) {
        error = "a set-user-ID or set-group-ID file cannot be packed: " + path.string();
        return false;
    }
    if (archive_write_header(out, entry.get()) != ARCHIVE_OK) {
        error = std::string("cannot write the payload: ") + ArchiveError(out);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> buffer(1 << 16);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = in.gcount();
            // archive_write_data returns the number of bytes it wrote; any count other than got is
            // a failure.
            if (got > 0 && archive_write_data(out, buffer.data(), static_cast<size_t>(got)) != got) {
                error = std::string("cannot write the payload: ") + ArchiveError(out);
                return false;
            }
        }
        if (in.bad()) {
            error = "cannot read " + path.string();
            return false;
        }
    }
    return true;
}

bool CopyProgram(const std::string& programPath, int outFd, uint64_t& size, std::string& error) {
    std::ifstream in(programPath, std::ios::binary);
    if (!in) {
        error = "cannot read " + programPath;
        return false;
    }
    std::vector<char> buffer(1 << 16);
    size = 0;
    // The loop ends once read sets eof or fail; the final partial block is still written through
    // its gcount.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0 && !WriteAll(outFd, buffer.data(), static_cast<size_t>(got))) {
            error = std::string("cannot write the package: ") + std::strerror(errno);
            return false;
        }
        size += static_cast<uint64_t>(got);
    }
    return !in.bad();
}

}  // namespace

bool WritePackage(const std::string& programPath, const std::string& payloadFolder, const std::string& output,
                  std::string& error) {
    PayloadLocation probe;
    const PayloadState state = LocatePayload(programPath, probe, error);
    // Damaged returns with LocatePayload's error already set; Absent, a program with no trailer,
    // is the case wanted here.
    if (state == PayloadState::Damaged) return false;
    if (state == PayloadState::Present) {
        error = programPath + " already carries a payload; give the bare installer program";
        return false;
    }
    if (!fs::is_regular_file(fs::path(payloadFolder) / "package.ini")) {
        error = payloadFolder + " has no package.ini";
        return false;
    }
    const std::string temporary = output + ".part";
    // O_TRUNC empties a leftover .part file before writing.
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    auto fail = [&](const std::string& why) {
        error = why;
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    PayloadLocation location;
    // The program's byte count becomes the payload offset, because the payload starts right after
    // the program.
    if (!CopyProgram(programPath, fd, location.offset, error)) return fail(error);

    int archiveFd = fd;
    std::unique_ptr<struct archive, int (*)(struct archive*)> out(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(out.get());
    archive_write_add_filter_gzip(out.get());
    // A last-block size of 1 turns off block padding, so the gzip stream ends exactly where the
    // trailer begins.
    archive_write_set_bytes_in_last_block(out.get(), 1);
    if (archive_write_open(out.get(), &archiveFd, nullptr, WriteToFd, nullptr) != ARCHIVE_OK) {
        return fail(std::string("cannot write the payload: ") + ArchiveError(out.get()));
    }
    const fs::path root(payloadFolder);
    for (const auto& path : SortedEntries(root)) {
        // Entry names are relative to the payload folder, so the archive holds names like
        // package.ini and files/... with no trace of the builder's path.
        if (!AddEntry(out.get(), path, fs::relative(path, root).string(), error)) return fail(error);
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        return fail(std::string("cannot write the payload: ") + ArchiveError(out.get()));
    }
    // Seeking to the end both measures the archive and places fd for the trailer append. For
    // example, a payload written from offset 1000 up to 1500 gives a size of 500.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return fail(std::string("cannot write the package: ") + std::strerror(errno));
    location.size = static_cast<uint64_t>(end) - location.offset;
    // The digest is taken by reading back the written bytes, so it covers what is on disk rather
    // than what libarchive was handed.
    if (!DigestFileRange(fd, location.offset, location.size, location.sha256)) {
        return fail("cannot read back the payload");
    }
    const std::string trailer = EncodeTrailer(location);
    if (!WriteAll(fd, trailer.data(), trailer.size()) || ::fsync(fd) != 0) {
        return fail(std::string("cannot write the package: ") + std::strerror(errno));
    }
    ::fchmod(fd, 0755);
    ::close(fd);
    // The rename comes only after fsync, and .part sits beside output, so output holds either its
    // earlier file or a complete package; a failed rename removes the .part file.
    if (::rename(temporary.c_str(), output.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + output + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace zavro::product
