/*
 * Loads the product's definitions engine library and wraps its two entry points: reading the
 * definitions version and applying an update package. The constructor tries the install folder
 * first and, only when not running as root, a load by name. Each failure is written into
 * m_description, which Apply returns as its error when no library is loaded. Apply passes a
 * context through the engine's callback: progress goes to the caller's function, and errors the
 * engine reports land in the outcome.
 */
#include "DefinitionsEngine.h"

#include <unistd.h>

#include <cstdlib>

#include "ProductFolders.h"
#include "platform/TrustedPath.h"
#include "platform/Utf.h"
#include "quorl/tqte.h"

namespace {

constexpr const char* kEngineName = "tqte.dll";

// Points at Apply's own locals, so it is valid only while the engine's apply call runs.
struct ApplyContext {
    const std::function<void(int32_t, int32_t)>* progress;
    CDefinitionsEngine::Outcome* outcome;
};

int32_t OnEngineProgress(TQCSUpdateProgress* record) {
    auto* context = record ? static_cast<ApplyContext*>(record->context) : nullptr;
    if (!context) return 1;
    // An error record is not passed on as progress; it replaces the outcome's code and text, so a
    // later error overwrites an earlier one. The callback returns 1 on every path.
    if (record->errorCode != TQCS_ERROR_NONE) {
        context->outcome->errorCode = record->errorCode;
        context->outcome->errorText =
            record->errorText ? zavro::platform::Utf16ToUtf8(record->errorText) : "";
        return 1;
    }
    (*context->progress)(record->completed, record->total);
    return 1;
}

}  // namespace

CDefinitionsEngine::CDefinitionsEngine() {
    // The product's own engine. As root, only a file that no other account can have put there
    // or changed, and never one found by name: the library search (LD_LIBRARY_PATH, the current
    // folder) is not the product's to choose.
    const bool asRoot = ::geteuid() == 0;
    const std::string install = InstallFolder();
    std::string errors;
    if (install.empty()) {
        errors = "the product records no install folder";
    } else {
        const std::string path = install + "/" + zavro::platform::SharedLibraryFileName(kEngineName);
        std::string why;
        if (::access(path.c_str(), F_OK) != 0) {
            errors = path + " does not exist";
        } else if (asRoot && !zavro::platform::IsTrustedPath(path, &why)) {
            errors = why + ", so a service running as root does not load it";
        } else if (m_library.LoadFromFolder(install, kEngineName)) {
            m_description = path;
        } else {
            errors = m_library.Error();
        }
    }
    // The load by name runs only when the install-folder load did not happen and the service is
    // not root; its error is appended to the earlier reason.
    if (!m_library.IsLoaded() && !asRoot) {
        if (m_library.LoadFile(zavro::platform::SharedLibraryFileName(kEngineName))) {
            m_description = "libtqte.so";
        } else {
            errors += "; " + m_library.Error();
        }
    }
    if (!m_library.IsLoaded()) {
        m_description = "the definitions engine libtqte.so cannot be loaded (" + errors + ")";
        return;
    }
    m_getVersion = m_library.Symbol("TQCSGetDefVersionW");
    m_apply = m_library.Symbol("TQCSApplyDefinitionUpdateW");
    // Both symbols are needed. With either one missing the library is released, so Version and
    // Apply treat it as not loaded. When both are missing, the text names only TQCSGetDefVersionW.
    if (!m_getVersion || !m_apply) {
        m_description =
            m_description + " lacks " + (m_getVersion ? "TQCSApplyDefinitionUpdateW" : "TQCSGetDefVersionW");
        m_library.Release();
    }
}

bool CDefinitionsEngine::Version(uint32_t& version) {
    if (!m_library.IsLoaded()) return false;
    // The zero-filled buffer holds 255 UTF-16 units, and that size is passed to the engine.
    char16_t text[255] = {};
    auto get = reinterpret_cast<decltype(&TQCSGetDefVersionW)>(m_getVersion);
    if (!get(text, 255)) return false;
    std::string digits = zavro::platform::Utf16ToUtf8(text);
    char* end = nullptr;
    unsigned long value = std::strtoul(digits.c_str(), &end, 10);
    // The whole text must be consumed as decimal digits: "1532" gives 1532, while "15a" fails
    // because end stops at 'a', and empty text fails too.
    if (digits.empty() || !end || *end != '\0') return false;
    version = static_cast<uint32_t>(value);
    return true;
}

CDefinitionsEngine::Outcome CDefinitionsEngine::Apply(const std::string& package,
                                                      const std::function<void(int32_t, int32_t)>& progress) {
    Outcome outcome;
    if (!m_library.IsLoaded()) {
        outcome.errorText = m_description;
        return outcome;
    }
    ApplyContext context{&progress, &outcome};
    auto apply = reinterpret_cast<decltype(&TQCSApplyDefinitionUpdateW)>(m_apply);
    std::u16string files = zavro::platform::Utf8ToUtf16(package);
    // A nonzero result means applied, and the outcome's code is then set to none. Otherwise the
    // outcome keeps whatever the callback recorded.
    outcome.applied = apply(files.c_str(), &OnEngineProgress, &context) != 0;
    if (outcome.applied) outcome.errorCode = TQCS_ERROR_NONE;
    return outcome;
}
