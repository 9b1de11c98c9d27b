#pragma once
// Writes extracted entries into one folder and never outside it: every path is opened relative
// to the folder, one part at a time, without following links, so neither a name nor a link
// already in the folder (planted or extracted) can lead elsewhere.

#include <sys/types.h>

#include <ctime>
#include <string>
#include <unordered_map>

namespace zavro::update {

class ExtractionFolder {
public:
    ~ExtractionFolder();
    ExtractionFolder() = default;
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;

    // Opens the folder (which must exist). False with error set when it cannot.
    bool Open(const std::string& folder, std::string& error);

    // relativePath: parts separated by "/", no "." or ".." parts, not empty (see
    // EntryPathInsideFolder). Each returns false with error set.
    bool MakeFolder(const std::string& relativePath, std::string& error);
    // Opens a new file for writing (replacing a file or link of that name); the descriptor
    // belongs to the caller, who calls FinishFile.
    int CreateFile(const std::string& relativePath, mode_t mode, std::string& error);
    bool FinishFile(int fd, time_t modified, std::string& error);
    bool MakeSymlink(const std::string& relativePath, const std::string& target, std::string& error);
    bool MakeHardLink(const std::string& relativePath, const std::string& existing, std::string& error);
    // Removes a file written before (after a failure).
    void RemoveFile(const std::string& relativePath);

private:
    // The descriptor of a folder below the root ("" is the root), made when missing and kept.
    int FolderFd(const std::string& relativeFolder, std::string& error);
    // Splits a path into its folder's descriptor and its last part.
    bool Parent(const std::string& relativePath, int& parentFd, std::string& name, std::string& error);

    int m_root = -1;
    std::unordered_map<std::string, int> m_folders;
};

}  // namespace zavro::update
