/*
 * Installs the product's files as a transaction. Prepare creates a private staging folder beside
 * the install folder, the caller fills its "files" and "system" parts, CarryOverProductData adds
 * data the old installation kept, and Apply swaps the folders and places the system files. Commit
 * then drops the backups, or Undo puts the previous state back. The members record each move and
 * each created folder so Undo reverses only what happened, and a transaction destroyed before
 * Commit or Undo undoes itself. Staging and backup names carry the process id.
 */
#include "FileTransaction.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/FileModes.h"

namespace zavro::product {

namespace fs = std::filesystem;

namespace {

std::string Why(const std::error_code& ec) {
    return ec.message();
}

// One relative name per line, blank lines skipped; an unreadable file gives an empty set, so all
// old files then count as data to carry over.
std::set<std::string> ReadFileList(const std::string& path) {
    std::set<std::string> names;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) names.insert(line);
    }
    return names;
}

// The highest missing folder on the way to path ("" when path exists).
std::string FirstMissingAncestor(const fs::path& path) {
    std::error_code ec;
    fs::path missing;
    for (fs::path p = path; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (fs::exists(p, ec)) break;
        missing = p;
    }
    return missing.string();
}

}  // namespace

bool RemoveTree(const std::string& path, std::string& error) {
    std::error_code ec;
    // remove_all on a path that does not exist is not an error.
    fs::remove_all(path, ec);
    if (ec) {
        error = "cannot remove " + path + ": " + Why(ec);
        return false;
    }
    return true;
}

FileTransaction::FileTransaction(const ProductLayout& layout) : m_layout(layout) {}

FileTransaction::~FileTransaction() {
    // An unfinished transaction reverses itself on destruction; its errors are dropped.
    if (!m_done) {
        std::string ignored;
        Undo(ignored);
    }
}

bool FileTransaction::Prepare(std::string& error) {
    const fs::path installDir(m_layout.installDir);
    const fs::path parent = installDir.parent_path();
    // Recorded before the folders are created, so Undo knows which ones this installation made.
    m_createdAncestor = FirstMissingAncestor(parent);
    if (!platform::CreateFolderTree(parent.string(), platform::kSharedFolderMode)) {
        error = "cannot create the folder " + parent.string() + ": " + std::strerror(errno);
        return false;
    }
    const std::string name = installDir.filename().string();
    const std::string suffix = std::to_string(::getpid());
    m_staging = (parent / ("." + name + ".staging-" + suffix)).string();
    m_installBackup = (parent / ("." + name + ".previous-" + suffix)).string();
    std::string ignored;
    // Clears a staging folder left behind under the same process id; a failure here shows up when
    // the folder is created below.
    RemoveTree(m_staging, ignored);
    // The staging folder is root's alone; its "files" becomes the install folder.
    if (!platform::CreateFolderWithMode(m_staging, platform::kPrivateFolderMode) ||
        !platform::CreateFolderWithMode(m_staging + "/files", platform::kSharedFolderMode) ||
        !platform::CreateFolderWithMode(m_staging + "/system", platform::kSharedFolderMode)) {
        error = "cannot create the staging folder " + m_staging + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool FileTransaction::CarryOverProductData(uint64_t& installedBytes, std::string& error) {
    const fs::path staged = fs::path(m_staging) / "files";
    const fs::path old(m_layout.installDir);
    std::error_code ec;
    std::set<std::string> packageFiles;
    // Every non-folder staged under "files" is one of the package's files, named relative to that
    // folder.
    for (auto it = fs::recursive_directory_iterator(staged, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_directory()) packageFiles.insert(fs::relative(it->path(), staged).string());
    }
    if (ec) {
        error = "cannot read the staging folder: " + Why(ec);
        return false;
    }
    if (fs::is_directory(old, ec)) {
        const std::set<std::string> oldPackageFiles = ReadFileList((old / kFileListName).string());
        for (auto it = fs::recursive_directory_iterator(old, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Folders and links in the old installation are not carried over.
            if (it->is_directory() || it->is_symlink()) continue;
            const std::string relative = fs::relative(it->path(), old).string();
            // Only files named by neither the old file list nor the new package are kept. Example:
            // old holds bin/app (listed) and data/db (unlisted), so only data/db is put into
            // staging.
            if (relative == kFileListName || oldPackageFiles.count(relative) ||
                packageFiles.count(relative)) {
                continue;
            }
            const fs::path target = staged / relative;
            if (!platform::CreateFolderTree(target.parent_path().string(), platform::kSharedFolderMode)) {
                error = "cannot create the folder " + target.parent_path().string();
                return false;
            }
            // A hard link is enough (the old folder is only renamed aside); copy across devices.
            fs::create_hard_link(it->path(), target, ec);
            if (ec) {
                ec.clear();
                // A hard link fails across file systems, so the file is then copied instead.
                fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
            }
            // Carrying stops at the first file that could be neither linked nor copied.
            if (ec) break;
        }
        if (ec) {
            error = "cannot keep the product's data from " + old.string() + ": " + Why(ec);
            return false;
        }
    }
    // The list names only package files, so carried-over data is carried again at the next
    // upgrade; installedBytes likewise counts only package files.
    std::ofstream list(staged / kFileListName, std::ios::trunc);
    installedBytes = 0;
    for (const std::string& name : packageFiles) {
        list << name << "\n";
        installedBytes += fs::file_size(staged / name, ec);
    }
    list.close();
    // Checked after close, which flushes, so a failed write is caught.
    if (!list) {
        error = "cannot write the file list in " + staged.string();
        return false;
    }
    return true;
}

bool FileTransaction::PlaceSystemFile(const std::string& staged, const std::string& target,
                                      std::string& error) {
    std::error_code ec;
    // A system file the package does not stage is simply not placed.
    if (!fs::exists(staged, ec)) return true;
    if (!platform::CreateFolderTree(fs::path(target).parent_path().string(), platform::kSharedFolderMode)) {
        error = "cannot create the folder of " + target + ": " + std::strerror(errno);
        return false;
    }
    // Copied beside the target first: /etc may be another file system than the staging folder.
    const std::string incoming = target + ".zavro-new";
    fs::copy_file(staged, incoming, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot write " + incoming + ": " + Why(ec);
        return false;
    }
    // An empty backup means the target did not exist, so Undo only removes the new file.
    MovedFile moved{target, {}};
    if (fs::exists(target, ec)) {
        moved.backup = target + ".zavro-previous";
        fs::rename(target, moved.backup, ec);
        if (ec) {
            fs::remove(incoming, ec);
            error = "cannot move " + target + " aside: " + Why(ec);
            return false;
        }
    }
    // Recorded before the final rename, so Undo restores the backup even if that rename fails.
    m_systemFiles.push_back(moved);
    fs::rename(incoming, target, ec);
    if (ec) {
        error = "cannot move " + target + " into place: " + Why(ec);
        return false;
    }
    return true;
}

bool FileTransaction::Apply(std::string& error) {
    std::error_code ec;
    const fs::path installDir(m_layout.installDir);
    // symlink_status makes a link at the install path, even one pointing nowhere, get moved aside
    // too. An empty backup marks a fresh install.
    if (fs::exists(fs::symlink_status(installDir, ec))) {
        fs::rename(installDir, m_installBackup, ec);
        if (ec) {
            error = "cannot move the old " + installDir.string() + " aside: " + Why(ec);
            return false;
        }
    } else {
        m_installBackup.clear();
    }
    // Set before the rename below, so Undo restores the old folder even if that rename fails.
    m_installMoved = true;
    // Staging sits in the install folder's parent, so this rename stays on one file system and the
    // install folder never appears half-filled.
    fs::rename(fs::path(m_staging) / "files", installDir, ec);
    if (ec) {
        error = "cannot move the new files into " + installDir.string() + ": " + Why(ec);
        return false;
    }
    m_createdConfig = FirstMissingAncestor(m_layout.configFolder);
    if (!platform::CreateFolderTree(m_layout.configFolder, platform::kSharedFolderMode)) {
        error =
            "cannot create the configuration folder " + m_layout.configFolder + ": " + std::strerror(errno);
        return false;
    }
    const fs::path system = fs::path(m_staging) / "system";
    // The service unit is placed first; if it fails, the bus policy is not touched.
    return PlaceSystemFile((system / kServiceUnitName).string(), m_layout.serviceUnit, error) &&
           PlaceSystemFile((system / kBusPolicyName).string(), m_layout.busPolicy, error);
}

bool FileTransaction::Undo(std::string& error) {
    // Set first, so the destructor does not undo a second time.
    m_done = true;
    bool ok = true;
    std::error_code ec;
    // System files are restored in the reverse order of their placing.
    for (auto it = m_systemFiles.rbegin(); it != m_systemFiles.rend(); ++it) {
        fs::remove(it->target, ec);
        if (!it->backup.empty()) fs::rename(it->backup, it->target, ec);
        if (ec) {
            error = "cannot restore " + it->target + ": " + Why(ec);
            ok = false;
        }
    }
    m_systemFiles.clear();
    if (m_installMoved) {
        const fs::path installDir(m_layout.installDir);
        // The new install folder is removed before the backup is renamed back into its place.
        if (fs::exists(fs::symlink_status(installDir, ec)) && !RemoveTree(installDir.string(), error))
            ok = false;
        if (!m_installBackup.empty()) {
            fs::rename(m_installBackup, installDir, ec);
            if (ec) {
                error = "cannot restore " + installDir.string() + " from " + m_installBackup + ": " + Why(ec);
                ok = false;
            }
        }
        m_installMoved = false;
    }
    // Undo carries on past failures; error holds the last one.
    if (!m_staging.empty() && !RemoveTree(m_staging, error)) ok = false;
    if (!m_createdConfig.empty() && !RemoveTree(m_createdConfig, error)) ok = false;
    // The climb starts at the install folder's parent and stops once a path is shorter than the
    // recorded ancestor, or at the first folder that cannot be removed, such as one that is not
    // empty. Example: ancestor "/opt/zavro" removes "/opt/zavro", then "/opt" is too short.
    if (!m_createdAncestor.empty()) {
        // Only folders this installation made, and only while they are empty.
        for (fs::path p = fs::path(m_layout.installDir).parent_path();
             p.string().size() >= m_createdAncestor.size(); p = p.parent_path()) {
            if (!fs::remove(p, ec)) break;
        }
    }
    return ok;
}

void FileTransaction::Commit() {
    // Marks the transaction done so the destructor leaves the new files in place. The backups and
    // the staging folder are deleted, and any errors are ignored.
    m_done = true;
    std::string ignored;
    for (const MovedFile& moved : m_systemFiles) {
        if (!moved.backup.empty()) RemoveTree(moved.backup, ignored);
    }
    if (m_installMoved && !m_installBackup.empty()) RemoveTree(m_installBackup, ignored);
    RemoveTree(m_staging, ignored);
}

}  // namespace zavro::product
