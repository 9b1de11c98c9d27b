#pragma once
// Libraries loaded at run time by their platform-neutral name: "x.dll" is the shared library
// libx.so. The folder of the running program is searched first, then the folder of the shared
// library that asks (libquorl.so loading the engine from its own folder), then the system's usual
// search (LD_LIBRARY_PATH, the library cache, the standard folders).
//
// A process running as root loads a library only by a full path that it and no other account
// controls (platform/TrustedPath.h): a library runs with the process's rights as soon as it is
// opened. A name without a folder is then looked up in the loader's own folders that are full
// paths (LD_LIBRARY_PATH, the program's search path, the system's library folders; never the
// current folder), and the first file found must pass that check.

#include <string>
#include <string_view>

namespace zavro::platform {

// "tqte.dll" -> "libtqte.so"; a name without ".dll" gains "lib" and ".so" all the same.
std::string SharedLibraryFileName(std::string_view dllName);

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Release(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    // Loads the library named as on the original platform ("tqte.dll"). False when it is not
    // found or cannot be loaded; Error() then tells why.
    bool Load(std::string_view dllName);
    // Loads the library of that name from this folder only. A relative folder means the current
    // folder of this call: the loader keeps libraries by the name they were opened with, so the
    // path is made absolute lest a later call from another folder get the earlier library.
    bool LoadFromFolder(const std::string& folder, std::string_view dllName);
    // Loads exactly this file (a name without a folder: the system's search finds it).
    bool LoadFile(const std::string& path);
    bool IsLoaded() const { return m_handle != nullptr; }

    // The address of an exported function or variable; null when the library lacks it.
    void* Symbol(const char* name) const;
    template <typename Function>
    Function Resolve(const char* name) const {
        return reinterpret_cast<Function>(Symbol(name));
    }

    void Release();
    const std::string& Error() const { return m_error; }

private:
    bool OpenFromLoaderFolders(const std::string& fileName);
    bool Open(const std::string& path);

    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace zavro::platform
