#pragma once
// The threat-definitions engine as the update client uses it: the library "tqte.dll"
// (libtqte.so here), loaded for one update and released at its end, and its two functions.

#include <quorl/tqte.h>

#include "platform/DynamicLibrary.h"

namespace zavro::update {

using TQCSGetDefVersionWFn = int32_t (*)(char16_t* version, int32_t versionChars);
using TQCSApplyDefinitionUpdateWFn = int32_t (*)(const char16_t* files, TQCSProgressCallback progress,
                                                 void* context);

class CDefinitionsEngine {
public:
    // Loads the library and looks up both functions; each failure is logged with the text the
    // update's records use. False when the engine cannot serve.
    bool Load();

    int32_t GetDefVersion(char16_t* version, int32_t versionChars) const {
        return m_pfnGetDefVersion(version, versionChars);
    }
    int32_t ApplyDefinitionUpdate(const char16_t* files, TQCSProgressCallback progress, void* context) const {
        return m_pfnApply(files, progress, context);
    }

private:
    zavro::platform::DynamicLibrary m_library;
    TQCSGetDefVersionWFn m_pfnGetDefVersion = nullptr;
    TQCSApplyDefinitionUpdateWFn m_pfnApply = nullptr;
};

}  // namespace zavro::update
