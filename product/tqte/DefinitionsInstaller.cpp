/*
 * Installs definitions packages without ever changing the live definitions folder in place. Apply
 * takes an exclusive lock and recovers from an interrupted earlier switch. It then builds a
 * sibling staging folder: Stage fills it with the files kept across updates and, for an
 * incremental start, links in the installed definitions after checking them against their catalog.
 * ApplyPackage applies each package in order to the staging folder while updating the in-memory
 * catalog in State. Switch writes that catalog and puts the staging folder in place. m_state is
 * valid only during Apply.
 */
#include "tqte/DefinitionsInstaller.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <quorl/tqte.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/FileModes.h"
#include "tqte/DefinitionPackage.h"
#include "tqte/DefinitionsCatalog.h"

namespace zavro::tqte {

namespace fs = std::filesystem;

// This catalog describes the staging folder as packages are applied, not the installed one.
struct DefinitionsInstaller::State {
    DefinitionsCatalog catalog;  // of the staging folder
    bool installed = false;      // definitions were installed when the apply began
};

namespace {

// Damaged or unusable packages and definitions map to the corrupt error; file system failures map
// to the copy error.
ApplyError Corrupt(std::string text) {
    return {TQCS_ERROR_DEFINITIONS_CORRUPT, std::move(text)};
}
ApplyError CopyFailed(std::string text) {
    return {TQCS_ERROR_COPY_FAILED, std::move(text)};
}

// Holds an exclusive lock on a file for its life.
class FolderLock {
public:
    // flock blocks until any other holder releases the lock. The lock file sits beside the folder
    // rather than inside it, so it outlives the folder renames of Switch. When open or flock
    // fails, held() reports false.
    explicit FolderLock(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

// A file of the current definitions into the staging folder: a hard link when the file system
// allows (files are replaced, never changed in place, so the installed ones stay intact).
bool StageFile(const std::string& from, const std::string& to) {
    // A hard link needs both paths on one file system; when linking fails for that or any other
    // reason, the file is copied instead.
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    return CopyFile(from, to);
}

// fsync on a directory makes the entries created or renamed in it durable; failures are ignored.
void SyncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// The staging and previous folders share the definitions folder's parent, so every rename between
// them stays within one directory.
DefinitionsInstaller::DefinitionsInstaller(std::string definitionsFolder)
    : m_folder(std::move(definitionsFolder)),
      m_staging(m_folder + ".staging"),
      m_previous(m_folder + ".previous") {}

bool DefinitionsInstaller::Apply(const std::vector<std::string>& packages, const ApplyProgress& progress,
                                 ApplyError& error) {
    // With no packages, nothing is locked, staged or changed.
    if (packages.empty()) return true;
    const fs::path parent = fs::path(m_folder).parent_path();
    std::error_code ec;
    // The parent must exist for the lock file to be created beside the definitions folder.
    platform::CreateFolderTree(parent.string(), platform::kSharedFolderMode);
    FolderLock lock(m_folder + ".lock");
    if (!lock.held()) {
        error = CopyFailed("the definitions cannot be locked for the update: " +
                           std::string(std::strerror(errno)));
        return false;
    }
    // An earlier update that stopped between the two renames of a switch left the definitions
    // under their previous name.
    if (!fs::exists(m_folder, ec) && fs::exists(m_previous, ec)) fs::rename(m_previous, m_folder, ec);
    // Leftovers of an earlier update are cleared only while the lock is held, so no other update
    // can be midway through.
    fs::remove_all(m_previous, ec);
    fs::remove_all(m_staging, ec);

    State state;
    // m_state points at this local State; the Reset guard sets it back to null on every return
    // path.
    m_state = &state;
    struct Reset {
        State*& state;
        ~Reset() { state = nullptr; }
    } reset{m_state};

    PackageReader first;
    std::string problem;
    // The first package is opened here only to learn its kind; ApplyPackage opens it again to
    // apply it.
    if (!first.Open(packages.front(), problem)) {
        error = Corrupt(problem);
        return false;
    }
    // When the first package is full, the installed definitions are neither read nor checked, so a
    // full update also works over damaged or missing definitions.
    const bool startEmpty = first.header().kind == PackageKind::Full;
    if (!Stage(startEmpty, error)) {
        fs::remove_all(m_staging, ec);
        return false;
    }

    const int32_t total = static_cast<int32_t>(packages.size());
    int32_t completed = 0;
    // progress is called with 0 before the first package and after each one, and returning false
    // stops the loop. With three packages, a false after the first leaves completed at 1, and only
    // that package's result is switched in.
    bool stop = progress && !progress(0, total);
    for (; !stop && completed < total; ++completed) {
        if (!ApplyPackage(packages[completed], error)) {
            fs::remove_all(m_staging, ec);
            return false;
        }
        stop = progress && !progress(completed + 1, total);
    }
    // Stopped before any package was applied: the staging folder is dropped and the call reports
    // success with the definitions untouched.
    if (completed == 0) {
        fs::remove_all(m_staging, ec);
        return true;
    }
    if (!Switch(error)) {
        fs::remove_all(m_staging, ec);
        return false;
    }
    return true;
}

bool DefinitionsInstaller::Stage(bool startEmpty, ApplyError& error) {
    if (!platform::CreateFolderWithMode(m_staging, platform::kSharedFolderMode)) {
        error = CopyFailed("the staging folder " + m_staging + " cannot be created: " + std::strerror(errno));
        return false;
    }
    // Files that are not definitions are carried over for both kinds of start.
    if (!CarryOverOtherFiles(error)) return false;
    if (startEmpty) return true;  // a full package brings every definitions file itself

    DefinitionsCatalog& catalog = m_state->catalog;
    switch (ReadCatalog(m_folder, catalog)) {
        case CatalogState::Missing:
            error = Corrupt(
                "no definitions are installed, so an incremental package cannot be applied; a full "
                "update is needed");
            return false;
        case CatalogState::Damaged:
            error = Corrupt("the catalog " + m_folder + "/" + kCatalogFileName +
                            " of the installed definitions is damaged");
            return false;
        case CatalogState::Valid:
            break;
    }
    std::string problem;
    // Every installed file is hashed against the catalog before anything is linked, so an
    // incremental package only builds on definitions that match their catalog.
    if (!FolderMatchesCatalog(m_folder, catalog, problem)) {
        error = Corrupt("the installed definitions are damaged: " + problem);
        return false;
    }
    for (const auto& [name, file] : catalog.files) {
        if (!StageFile(m_folder + "/" + name, m_staging + "/" + name)) {
            error = CopyFailed("the definitions file " + name + " cannot be copied to " + m_staging);
            return false;
        }
    }
    m_state->installed = true;
    return true;
}

bool DefinitionsInstaller::CarryOverOtherFiles(ApplyError& error) {
    // Other parts of the product keep files here too (the incompatibility library and its
    // data): they are no definitions, and every update keeps them as they are.
    DefinitionsCatalog installed;
    // Only a valid catalog can tell definitions from other files; with a missing or damaged
    // catalog, every regular file is kept.
    const bool known = ReadCatalog(m_folder, installed) == CatalogState::Valid;
    std::error_code ec;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The catalog is skipped because Switch writes a new one. Symbolic links, folders and
        // other non-regular entries are not carried over.
        if (name == kCatalogFileName || it->symlink_status(ec).type() != fs::file_type::regular) continue;
        if (known && installed.files.count(name)) continue;
        if (!StageFile(m_folder + "/" + name, m_staging + "/" + name)) {
            error = CopyFailed("the file " + name + " cannot be kept in " + m_staging);
            return false;
        }
    }
    return true;
}

bool DefinitionsInstaller::ApplyPackage(const std::string& path, ApplyError& error) {
    PackageReader reader;
    std::string problem;
    if (!reader.Open(path, problem)) {
        error = Corrupt(problem);
        return false;
    }
    const PackageHeader& header = reader.header();
    DefinitionsCatalog& catalog = m_state->catalog;
    std::error_code ec;
    // A full package, even in the middle of a chain, first drops every file the staging catalog
    // lists; files outside the catalog stay.
    if (header.kind == PackageKind::Full) {
        for (const auto& [name, file] : catalog.files) fs::remove(m_staging + "/" + name, ec);
        catalog.files.clear();
    } else if (header.baseVersion != catalog.version) {
        error = Corrupt("the package " + path + " applies to definitions version " +
                        std::to_string(header.baseVersion) + ", but the definitions are at version " +
                        std::to_string(catalog.version));
        return false;
    }

    PackageReader::Entry entry;
    while (reader.Next(entry, problem)) {
        const std::string target = m_staging + "/" + entry.name;
        if (entry.op == EntryOp::Remove) {
            // The file must be both listed and present. erase runs first, so a listed file that is
            // already gone from the folder still fails.
            if (!catalog.files.erase(entry.name) || !fs::remove(target, ec)) {
                error = Corrupt("the package " + path + " removes the file " + entry.name +
                                " that the definitions do not hold");
                return false;
            }
            continue;
        }
        // A new file under a temporary name, renamed over the old one: a staged hard link to
        // the installed file is replaced, never written through.
        const std::string temporary = m_staging + "/.partial";
        // The temporary name starts with a dot, which no definitions file name may, so it cannot
        // clash with any entry.
        std::FILE* out = platform::OpenFileForWriting(temporary, 0644);
        if (!out) {
            error = CopyFailed("cannot write " + temporary + ": " + std::strerror(errno));
            return false;
        }
        EVP_MD_CTX* hash = EVP_MD_CTX_new();
        EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
        bool writeFailed = false;
        // The digest is taken from the bytes as they are written, so the catalog records exactly
        // what landed in the file.
        const bool read = reader.ReadData(
            entry,
            [&](const char* data, size_t bytes) {
                EVP_DigestUpdate(hash, data, bytes);
                writeFailed = std::fwrite(data, 1, bytes, out) != bytes;
                return !writeFailed;
            },
            problem);
        uint8_t digest[kSha256Bytes];
        EVP_DigestFinal_ex(hash, digest, nullptr);
        EVP_MD_CTX_free(hash);
        writeFailed = writeFailed || std::fflush(out) != 0 || ::fsync(::fileno(out)) != 0;
        // fclose runs even after an earlier failure, so the stream is always released.
        writeFailed = (std::fclose(out) != 0) || writeFailed;
        // A write failure is reported ahead of a damaged package, and the rename happens only when
        // the entry's data was read in full.
        if (writeFailed || (read && std::rename(temporary.c_str(), target.c_str()) != 0)) {
            ::unlink(temporary.c_str());
            error = CopyFailed("cannot write the definitions file " + target + ": " + std::strerror(errno));
            return false;
        }
        if (!read) {
            ::unlink(temporary.c_str());
            error = Corrupt("the package " + path + " is damaged: " + problem);
            return false;
        }
        // The declared size equals the bytes written, since ReadData fails on any shortfall.
        catalog.files[entry.name] = {entry.size, HexDigest(digest)};
    }
    // Next returns false both at a clean end and on a damaged entry; only the damaged case fills
    // problem.
    if (!problem.empty()) {
        error = Corrupt("the package " + path + " is damaged: " + problem);
        return false;
    }
    // Version and date change only after every entry has succeeded, so the next package's base
    // check sees this package's result.
    catalog.version = header.version;
    catalog.date = header.date;
    return true;
}

bool DefinitionsInstaller::Switch(ApplyError& error) {
    if (!WriteCatalog(m_staging, m_state->catalog)) {
        error = CopyFailed("the catalog of the new definitions cannot be written in " + m_staging);
        return false;
    }
    // Syncing staging makes its files and catalog durable before any rename can expose them.
    SyncFolder(m_staging);
    std::error_code ec;
    // Without an existing folder, a plain rename suffices. Otherwise an atomic exchange is tried
    // first, which leaves the old definitions under the staging name to be removed. Failing that,
    // the code uses two renames through the previous name.
    if (!fs::exists(m_folder, ec)) {
        if (std::rename(m_staging.c_str(), m_folder.c_str()) != 0) {
            error = CopyFailed("the new definitions cannot be put in place: " +
                               std::string(std::strerror(errno)));
            return false;
        }
    } else if (::renameat2(AT_FDCWD, m_staging.c_str(), AT_FDCWD, m_folder.c_str(), RENAME_EXCHANGE) == 0) {
        // The old definitions are now under the staging name.
        fs::remove_all(m_staging, ec);
    } else {
        // A file system without the exchange: two renames, recovered at the next update if
        // interrupted between them.
        if (std::rename(m_folder.c_str(), m_previous.c_str()) != 0) {
            error =
                CopyFailed("the old definitions cannot be moved aside: " + std::string(std::strerror(errno)));
            return false;
        }
        if (std::rename(m_staging.c_str(), m_folder.c_str()) != 0) {
            const std::string why = std::strerror(errno);
            // The old definitions are moved back so the folder is not left missing. If that also
            // fails, the recovery at the start of the next Apply renames them back.
            std::rename(m_previous.c_str(), m_folder.c_str());
            error = CopyFailed("the new definitions cannot be put in place: " + why);
            return false;
        }
        fs::remove_all(m_previous, ec);
    }
    // Syncing the parent makes the renames themselves durable.
    SyncFolder(fs::path(m_folder).parent_path().string());
    return true;
}

}  // namespace zavro::tqte
