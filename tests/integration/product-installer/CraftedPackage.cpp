/*
 * Builds an installer package by copying the program file, appending a gzip-compressed pax archive
 * of payload entries, and then appending a trailer that records the archive's offset, size and
 * SHA-256 digest. FolderEntries turns a payload folder into entries, sorted by name with
 * package.ini first. Add writes one entry's header and bytes. WriteCraftedPackage joins the two,
 * leaving out any folder entry that an extra entry of the same name replaces. The output is opened
 * for appending twice: once for the archive, and once to digest that archive and add the trailer.
 */
#include "CraftedPackage.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "PackageFormat.h"
#include "support/TempFolder.h"

namespace zavro::test {

namespace fs = std::filesystem;

namespace {

using EntryPtr = std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)>;

// Every entry is owned by user and group 0. Only the fields that match its type are set: the link
// target for S_IFLNK, the device number for character and block nodes, and the size for regular
// files. Returns false when the header is not accepted or the data write is short. Links, devices,
// FIFOs, directories and empty files write no data.
bool Add(struct archive* out, const CraftedEntry& crafted) {
    EntryPtr entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), crafted.name.c_str());
    archive_entry_set_filetype(entry.get(), crafted.type);
    archive_entry_set_perm(entry.get(), crafted.permissions);
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    if (crafted.type == S_IFLNK) archive_entry_set_symlink(entry.get(), crafted.linkTarget.c_str());
    if (crafted.type == S_IFCHR || crafted.type == S_IFBLK)
        archive_entry_set_rdev(entry.get(), crafted.device);
    if (crafted.type == S_IFREG)
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(crafted.content.size()));
    if (archive_write_header(out, entry.get()) != ARCHIVE_OK) return false;
    return crafted.type != S_IFREG || crafted.content.empty() ||
           archive_write_data(out, crafted.content.data(), crafted.content.size()) ==
               static_cast<la_ssize_t>(crafted.content.size());
}

// The folder's entries as crafted ones, package.ini first, as the package writer orders them.
std::vector<CraftedEntry> FolderEntries(const std::string& folder) {
    // Names are relative to folder. Directories get 0755, and files get 0755 when the owner may
    // execute them, otherwise 0644. A file's whole content is read into the entry.
    std::vector<CraftedEntry> entries;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        CraftedEntry entry;
        entry.name = fs::relative(item.path(), folder).string();
        entry.type = item.is_directory() ? S_IFDIR : S_IFREG;
        const bool executable = (item.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        entry.permissions = item.is_directory() || executable ? 0755 : 0644;
        if (!item.is_directory()) entry.content = ReadFile(item.path().string());
        entries.push_back(std::move(entry));
    }
    // The name sort, then the stable partition, moves package.ini to the front and keeps the rest
    // in name order. For example {"files", "files/a", "package.ini", "system"} becomes
    // {"package.ini", "files", "files/a", "system"}.
    std::sort(entries.begin(), entries.end(),
              [](const CraftedEntry& a, const CraftedEntry& b) { return a.name < b.name; });
    std::stable_partition(entries.begin(), entries.end(),
                          [](const CraftedEntry& entry) { return entry.name == "package.ini"; });
    return entries;
}

}  // namespace

bool WriteCraftedPackage(const std::string& program, const std::string& payloadFolder,
                         const std::vector<CraftedEntry>& extra, const std::string& output,
                         std::string& error) {
    if (!WriteFile(output, ReadFile(program))) {
        error = "cannot write " + output;
        return false;
    }
    product::PayloadLocation location;
    // The archive begins right after the copied program's bytes, so the program's size is the
    // payload offset.
    location.offset = fs::file_size(output);
    {
        std::unique_ptr<struct archive, int (*)(struct archive*)> out(archive_write_new(),
                                                                      archive_write_free);
        archive_write_set_format_pax_restricted(out.get());
        archive_write_add_filter_gzip(out.get());
        // Appended to the program: the archive starts at the file's end.
        const int fd = ::open(output.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        // When the open succeeds but archive_write_open_fd fails, the descriptor is closed here.
        if (fd < 0 || archive_write_open_fd(out.get(), fd) != ARCHIVE_OK) {
            error = "cannot append to " + output;
            if (fd >= 0) ::close(fd);
            return false;
        }
        bool ok = true;
        // A folder entry whose name also appears in extra is skipped, and every extra entry is
        // added afterwards, so a replacement keeps its name but comes at the end. Once ok is
        // false, && skips the remaining Add calls.
        for (const CraftedEntry& entry : FolderEntries(payloadFolder)) {
            const bool replaced = std::any_of(extra.begin(), extra.end(),
                                              [&](const CraftedEntry& e) { return e.name == entry.name; });
            if (!replaced) ok = ok && Add(out.get(), entry);
        }
        for (const CraftedEntry& entry : extra) ok = ok && Add(out.get(), entry);
        // archive_write_close runs even after a failed Add, because it is evaluated before ok.
        ok = archive_write_close(out.get()) == ARCHIVE_OK && ok;
        ::close(fd);
        if (!ok) {
            const char* why = archive_error_string(out.get());
            error = std::string("cannot write the payload: ") + (why ? why : "unknown error");
            return false;
        }
    }
    // The payload size is exactly what the archive append added to the file.
    location.size = fs::file_size(output) - location.offset;
    const int fd = ::open(output.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    // The digest covers only the archive's byte range. The trailer is appended after it, so it
    // lies outside that range.
    bool written = fd >= 0 && product::DigestFileRange(fd, location.offset, location.size, location.sha256);
    if (written) {
        const std::string trailer = product::EncodeTrailer(location);
        written = ::write(fd, trailer.data(), trailer.size()) == static_cast<ssize_t>(trailer.size());
    }
    if (fd >= 0) ::close(fd);
    ::chmod(output.c_str(), 0755);
    if (!written) error = "cannot write the trailer of " + output;
    return written;
}

}  // namespace zavro::test
