#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/ProcessInfo.h"
#include "platform/TrustedPath.h"

namespace zavro::platform {

namespace {

// The object this code is part of (the program, or a library such as libquorl): the loader
// searches for a library it opens by name the way that object's own search path says.
void* CallingObject() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&CallingObject), &info) && info.dli_fname) {
        if (void* self = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) return self;
    }
    return ::dlopen(nullptr, RTLD_LAZY);
}

// The folders the system's loader searches for a library named without a folder, in its order:
// LD_LIBRARY_PATH, the calling object's own search path, the system's library folders. (Libraries
// that only the loader's cache knows elsewhere are not among them.)
std::vector<std::string> LoaderSearchFolders() {
    std::vector<std::string> folders;
    void* caller = CallingObject();
    if (!caller) return folders;
    Dl_serinfo size{};
    if (::dlinfo(caller, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size;
        if (::dlinfo(caller, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    ::dlclose(caller);
    return folders;
}

// The folder of the object this code is part of, when that object is a shared library opened by a
// full path (libquorl.so in its lib folder); empty for the program itself.
std::filesystem::path CallingLibraryFolder() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&CallingLibraryFolder), &info) || !info.dli_fname) return {};
    const std::filesystem::path object(info.dli_fname);
    if (!object.is_absolute() || object == ProgramPath()) return {};
    return object.parent_path();
}

}  // namespace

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
    // Beside the program first, as the original platform does, then beside the library asking
    // (a program in bin/ whose libraries are in lib/ finds them there); a file that is there but
    // cannot be loaded is reported rather than silently replaced by another copy.
    std::vector<std::filesystem::path> folders;
    if (const std::filesystem::path program = ProgramPath(); !program.empty())
        folders.push_back(program.parent_path());
    if (const std::filesystem::path library = CallingLibraryFolder();
        !library.empty() && (folders.empty() || library != folders.front()))
        folders.push_back(library);
    for (const auto& folder : folders) {
        const std::filesystem::path candidate = folder / fileName;
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) return LoadFile(candidate.string());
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
    if (::geteuid() != 0) return Open(path);
    // A library runs with our rights from the moment it is opened, so a root process opens only a
    // file that no other account can replace, by the path it checked, and never searches the
    // current folder for one.
    if (path.find('/') == std::string::npos) return OpenFromLoaderFolders(path);
    std::string why;
    if (IsTrustedPath(path, &why)) {
        // Nobody else can change any part of the way now: the loader opens the file just checked.
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
        if (real) return Open(real.get());
        why = "it cannot be resolved";
    }
    m_error = path +
              ": not loaded, as a process running as root loads only a library no other user can change (" +
              why + ")";
    return false;
}

bool DynamicLibrary::OpenFromLoaderFolders(const std::string& fileName) {
    // One the process already has (a library it was linked with) brings no new code along.
    if ((m_handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))) {
        m_error.clear();
        return true;
    }
    for (const std::string& folder : LoaderSearchFolders()) {
        if (folder.empty() || folder.front() != '/') continue;  // "." and relative entries: never
        const std::string candidate = folder + "/" + fileName;
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) return LoadFile(candidate);
    }
    m_error = fileName + ": not found in the library folders of the system's search";
    return false;
}

bool DynamicLibrary::Open(const std::string& path) {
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
