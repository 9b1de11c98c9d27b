#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/ProcessInfo.h"

namespace zavro::platform {

std::string SharedLibraryFileName(std::string_view dllName) {
    std::string_view base = dllName;
    constexpr std::string_view kSuffix = ".dll";
    if (base.size() > kSuffix.size()) {
        std::string_view tail = base.substr(base.size() - kSuffix.size());
        bool matches = true;
        for (size_t i = 0; i < kSuffix.size(); ++i) {
            const char c = tail[i];
            if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kSuffix[i]) matches = false;
        }
        if (matches) base.remove_suffix(kSuffix.size());
    }
    return "lib" + std::string(base) + ".so";
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(other.m_handle), m_error(std::move(other.m_error)) {
    other.m_handle = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Release();
        m_handle = other.m_handle;
        m_error = std::move(other.m_error);
        other.m_handle = nullptr;
    }
    return *this;
}

bool DynamicLibrary::Load(std::string_view dllName) {
    Release();
    const std::string fileName = SharedLibraryFileName(dllName);
    // Beside the program first, as the original platform does; a file that is there but
    // cannot be loaded is reported rather than silently replaced by another copy.
    const std::filesystem::path program = ProgramPath();
    if (!program.empty()) {
        const std::filesystem::path beside = program.parent_path() / fileName;
        std::error_code ec;
        if (std::filesystem::exists(beside, ec)) return LoadFile(beside.string());
    }
    return LoadFile(fileName);
}

bool DynamicLibrary::LoadFromFolder(const std::string& folder, std::string_view dllName) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::path(folder) / SharedLibraryFileName(dllName);
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec) path = absolute.lexically_normal();
    return LoadFile(path.string());
}

bool DynamicLibrary::LoadFile(const std::string& path) {
    Release();
    ::dlerror();
    // RTLD_LOCAL keeps the library's symbols out of the process's global namespace, so two
    // libraries exporting the same names never meet.
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = ::dlerror();
        m_error = why ? why : path + ": cannot be loaded";
        return false;
    }
    m_error.clear();
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!m_handle || !name) return nullptr;
    return ::dlsym(m_handle, name);
}

void DynamicLibrary::Release() {
    if (m_handle) ::dlclose(m_handle);
    m_handle = nullptr;
}

}  // namespace zavro::platform
