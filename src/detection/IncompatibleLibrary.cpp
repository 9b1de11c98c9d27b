#include "detection/IncompatibleLibrary.h"

#include <algorithm>
#include <vector>

#include "incompat/IncompatiblePrograms.h"
#include "log/ClientLog.h"
#include "platform/DynamicLibrary.h"
#include "platform/Elevation.h"
#include "platform/ErrorCodes.h"
#include "platform/Utf.h"

namespace ClientUtils {

namespace {

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kContext = "ClientUtils::CheckForIncompatibles";
// The names the log records give, as the original platform would have opened them.
constexpr const char* kLibraryInDefinitions = "./Definitions/libIncompatiblePrograms.so";
constexpr const char* kLibraryByName = "libIncompatiblePrograms.so";
constexpr const char* kDefinitionsFolder = "./Definitions";
constexpr const char* kLibraryName = "IncompatiblePrograms.dll";
constexpr int32_t kAnswerChars = 4096;

using SetCallbackFn = void (*)(IncompatLoggingCallback);
using CheckFn = uint8_t (*)(const char16_t*, char16_t*, int32_t);

// The loader's reason for a failed load, in the verbose log beside the error record.
bool Loaded(bool loaded, const zavro::platform::DynamicLibrary& library, const char* name) {
    if (!loaded)
        ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext, "dlopen(%s): %s", name, library.Error().c_str());
    return loaded;
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string JoinPath(const std::string& folder, const char* relative) {
    if (folder.empty() || folder.back() == '/') return folder + relative;
    return folder + "/" + relative;
}

}  // namespace

void AppendIncompatibleNames(std::string_view answer, std::list<std::string>& list) {
    size_t pos = 0;
    while (pos <= answer.size()) {
        const size_t end = std::min(answer.find(';', pos), answer.size());
        const std::string_view piece = answer.substr(pos, end - pos);
        pos = end + 1;
        if (piece.empty()) continue;  // consecutive separators make no piece
        const std::string_view name = Trim(piece);
        if (name.empty()) return;
        list.emplace_back(name);
    }
}

bool CheckForIncompatibles(std::list<std::string>& list, const InstallFolderQuery& installFolder) {
    std::string folder;
    if (installFolder) installFolder(folder);
    zavro::platform::DynamicLibrary library;
    // The installed product's own copy first, by its full path: a setup program running with
    // administrator rights must not load a library from whatever folder it was started in.
    const std::string productDefinitions = folder.empty() ? std::string() : JoinPath(folder, "Definitions");
    bool inDefinitions =
        !productDefinitions.empty() && Loaded(library.LoadFromFolder(productDefinitions, kLibraryName),
                                              library, (productDefinitions + "/" + kLibraryName).c_str());
    if (!inDefinitions && zavro::platform::IsProcessElevated()) {
        // The current folder and the program's own are the user's to fill: with administrator
        // rights the product's install folder is the only place the library may come from.
        ClientLogError(
            zavro::platform::ERROR_MOD_NOT_FOUND, LOG_LEVEL_ERROR, kSystem, kContext,
            "Load of dll [%s] from the product's install folder failed. Cannot check for incompatible "
            "programs.",
            kLibraryByName);
        return false;
    }
    if (!inDefinitions)
        inDefinitions =
            Loaded(library.LoadFromFolder(kDefinitionsFolder, kLibraryName), library, kLibraryInDefinitions);
    if (!inDefinitions) {
        ClientLogError(zavro::platform::ERROR_MOD_NOT_FOUND, LOG_LEVEL_ERROR, kSystem, kContext,
                       "Load of dll [%s] failed. We will now check for the dll in the install dir.",
                       kLibraryInDefinitions);
        if (!Loaded(library.Load(kLibraryName), library, kLibraryByName)) {
            ClientLogError(zavro::platform::ERROR_MOD_NOT_FOUND, LOG_LEVEL_ERROR, kSystem, kContext,
                           "Load of dll [%s] failed. Cannot check for incompatible programs.",
                           kLibraryByName);
            return false;
        }
    }

    if (auto setCallback = library.Resolve<SetCallbackFn>("SetIncompatLoggingCallback")) {
        setCallback(&ClientLogCallback);
    }
    auto check = library.Resolve<CheckFn>("CheckForIncompatibles");
    if (!check) return false;

    const std::string dataFile =
        inDefinitions ? JoinPath(folder, "Definitions/incompats.dat") : JoinPath(folder, "incompats.dat");
    std::vector<char16_t> buffer(kAnswerChars, u'\0');
    const bool found =
        (check(zavro::platform::Utf8ToUtf16(dataFile).c_str(), buffer.data(), kAnswerChars) & 0xFF) != 0;
    // The library leaves our log before it is unloaded.
    if (auto setCallback = library.Resolve<SetCallbackFn>("SetIncompatLoggingCallback")) setCallback(nullptr);
    if (!found) return false;
    buffer.back() = u'\0';  // never read past the buffer, whatever the library wrote
    AppendIncompatibleNames(zavro::platform::Utf16ToUtf8(buffer.data()), list);
    return true;
}

}  // namespace ClientUtils
