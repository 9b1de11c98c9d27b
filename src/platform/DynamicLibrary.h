#pragma once
// Libraries loaded at run time by their platform-neutral name: "x.dll" is the shared library
// libx.so. The folder of the running program is searched first, then the system's usual
// search (LD_LIBRARY_PATH, the library cache, the standard folders).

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
    // Loads exactly this file.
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
    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace zavro::platform
