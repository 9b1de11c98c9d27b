/*
 * TempFolder makes a uniquely named folder with mkdtemp below a base, by default the system's
 * temporary folder or /tmp when none can be found, and its destructor removes the whole tree. An
 * empty path means creation failed, and then nothing is removed. The free functions read, write
 * and test files, and WriteRandomFile fills a file with repeatable xorshift output.
 */
#include "TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace zavro::test {

namespace fs = std::filesystem;

namespace {
std::string TemporaryFolder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    return error ? std::string("/tmp") : base.string();
}
}  // namespace

TempFolder::TempFolder(const std::string& prefix) : TempFolder(prefix, TemporaryFolder()) {}

TempFolder::TempFolder(const std::string& prefix, const std::string& base) {
    std::string pattern = (fs::path(base) / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable copy; on failure
    // m_path stays empty.
    if (char* made = ::mkdtemp(pattern.data())) m_path = made;
}

TempFolder::~TempFolder() {
    if (m_path.empty()) return;
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string TempFolder::Child(const std::string& relative) const {
    const fs::path child = fs::path(m_path) / relative;
    std::error_code ignored;
    // Only the parent folders are created; the caller makes the child itself, as a file or a
    // folder.
    fs::create_directories(child.parent_path(), ignored);
    return child.string();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool WriteRandomFile(const std::string& path, size_t size) {
    constexpr size_t kBlock = 1024 * 1024;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<uint64_t> block(kBlock / sizeof(uint64_t));
    // The seed depends on size alone, so equal sizes give equal bytes whatever the path.
    uint64_t state = 0x9E3779B97F4A7C15ull ^ size;
    for (size_t written = 0; written < size && out; written += kBlock) {
        for (uint64_t& word : block) {  // xorshift64
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        // The last block is cut to fit: 2.5 MiB writes two whole blocks and half of a third.
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min(kBlock, size - written)));
    }
    // Closing first makes a failed final flush show in the returned state.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace zavro::test
