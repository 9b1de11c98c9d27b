/*
 * Finds the definitions folder in one of three ways. The first is the INSTALLDIR string under the
 * registry key, with "/Definitions" added. Failing that, it is a Definitions folder beside the
 * library file that holds anchor. The last resort is the bare relative name.
 */
#include "tqte/DefinitionsLocation.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/Registry.h"

namespace zavro::tqte {

std::string DefinitionsFolder(const void* anchor) {
    using platform::RegistryHive;
    using platform::RegistryKey;
    RegistryKey key;
    std::string installDir;
    if (RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", key) == 0 &&
        key.QueryString("INSTALLDIR", installDir) == 0) {
        // Installers may write the folder with a closing "/"; a backslash is part of a name here.
        while (installDir.size() > 1 && installDir.back() == '/') installDir.pop_back();
        if (!installDir.empty()) return installDir + "/Definitions";
    }
    Dl_info info{};
    if (anchor && ::dladdr(anchor, &info) != 0 && info.dli_fname) {
        std::error_code ec;
        const auto library = std::filesystem::weakly_canonical(info.dli_fname, ec);
        if (!ec) return (library.parent_path() / "Definitions").string();
    }
    // A relative path, resolved against the process's current folder by whoever opens it.
    return "Definitions";
}

}  // namespace zavro::tqte
