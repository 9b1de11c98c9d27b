#pragma once
// A fresh folder below the system's temporary folder, removed with everything in it when the
// object goes away.

#include <cstddef>
#include <string>

namespace zavro::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "zavro-test");
    // A fresh folder below base instead of the temporary folder the environment names.
    TempFolder(const std::string& prefix, const std::string& base);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // path()/relative, with the parent folders created.
    std::string Child(const std::string& relative) const;

private:
    std::string m_path;
};

// Writes bytes to a file, replacing it; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Writes size pseudo-random bytes, a MiB at a time: nothing gzip, a file system or a transfer
// could shortcut. The same path and size give the same bytes. False on failure.
bool WriteRandomFile(const std::string& path, size_t size);

}  // namespace zavro::test
