#pragma once
// The definitions engine (libtqte.so, quorl/tqte.h), loaded for one use and released after it
// from the product's install folder. Root loads it only when it and its folders cannot be
// changed by another account (platform/TrustedPath.h); only a service that does not run as root
// falls back to the library search.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/DynamicLibrary.h"

class CDefinitionsEngine {
public:
    CDefinitionsEngine();
    CDefinitionsEngine(const CDefinitionsEngine&) = delete;
    CDefinitionsEngine& operator=(const CDefinitionsEngine&) = delete;

    bool IsLoaded() const { return m_library.IsLoaded(); }
    // Why loading failed, or which file was loaded.
    const std::string& Description() const { return m_description; }

    // The installed definitions version; false when the engine cannot tell.
    bool Version(uint32_t& version);

    struct Outcome {
        bool applied = false;
        int32_t errorCode = 0;  // TQCS_ERROR_*
        std::string errorText;
    };
    // Applies the package; progress(completed, total) for each engine report.
    Outcome Apply(const std::string& package, const std::function<void(int32_t, int32_t)>& progress);

private:
    zavro::platform::DynamicLibrary m_library;
    std::string m_description;
    void* m_getVersion = nullptr;
    void* m_apply = nullptr;
};
