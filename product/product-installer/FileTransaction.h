#pragma once
// Moves the product's staged files into place as one step that can be undone: the old install
// folder and system files are renamed aside, not deleted, until the installation is final.

#include <string>
#include <vector>

#include "ProductLayout.h"

namespace zavro::product {

class FileTransaction {
public:
    explicit FileTransaction(const ProductLayout& layout);
    ~FileTransaction();  // undoes whatever was not committed
    FileTransaction(const FileTransaction&) = delete;
    FileTransaction& operator=(const FileTransaction&) = delete;

    // A fresh staging folder beside the install folder (same file system, so the final move is a
    // rename); the payload is unpacked into staging()/files and staging()/system.
    bool Prepare(std::string& error);
    const std::string& staging() const { return m_staging; }

    // Brings the files the running product made in the old install folder (threat definitions,
    // anything not listed in its file list) into the staged folder, and writes the new list.
    bool CarryOverProductData(uint64_t& installedBytes, std::string& error);

    // Moves the staged install folder and the system files (unit, bus policy) into place and
    // makes the configuration folder when there is none yet.
    bool Apply(std::string& error);
    // Puts everything back as it was before Apply (and removes the staging folder).
    bool Undo(std::string& error);
    // Drops the saved old files: the installation is final.
    void Commit();

private:
    struct MovedFile {
        std::string target;
        std::string backup;  // empty when there was nothing to keep
    };
    bool PlaceSystemFile(const std::string& staged, const std::string& target, std::string& error);

    ProductLayout m_layout;
    std::string m_staging;
    std::string m_createdAncestor;  // the highest folder Prepare had to create, removed by Undo
    std::string m_createdConfig;    // the same for the configuration folder
    std::string m_installBackup;
    bool m_installMoved = false;
    std::vector<MovedFile> m_systemFiles;
    bool m_done = false;
};

// Removes a folder tree; false with error when something stays.
bool RemoveTree(const std::string& path, std::string& error);

}  // namespace zavro::product
