#include "DocumentKinds.h"

#include <array>

#include "lmx/EmailAVConfig/EmailAVConfig.h"
#include "lmx/QuorlManifest/ParseQuorlManifest.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/Serialization.h"
#include "lmx/ServiceConfig/ServiceConfig.h"
#include "lmx/SoftwareUpdateConfig/SoftwareUpdateConfig.h"

namespace zavro::doc {
namespace {

// Configuration documents come from the product service as UTF-16 text; a file in another
// encoding is read as bytes.
template <class Document>
bool ReadConfiguration(const DocumentFile& file, Document& document, int& code, std::string& error_text) {
    if (file.is_utf16) return lmx::Deserialize(file.text, document, &code, &error_text);
    return lmx::DeserializeBytes(std::string_view(file.bytes), document, &code, &error_text);
}

// The manifest arrives as a null-terminated byte string.
bool ReadManifest(const DocumentFile& file, TqXmlQuorlManifest::CQuorl& manifest, int& code,
                  std::string& error_text) {
    return TqXmlQuorlManifest::ParseQuorlManifest(manifest, file.bytes.c_str(), &code, &error_text);
}

template <class Document>
bool Run(const DocumentFile& file, bool write, std::string& output, int& code, std::string& error_text) {
    Document document;
    bool ok;
    if constexpr (std::is_same_v<Document, TqXmlQuorlManifest::CQuorl>)
        ok = ReadManifest(file, document, code, error_text);
    else
        ok = ReadConfiguration(file, document, code, error_text);
    if (!ok || !write) return ok;
    // Written as the writer produces it, in UTF-8 with a declaration that says so.
    return lmx::SerializeUtf8(document, output, &code, &error_text);
}

constexpr std::array<DocumentKind, 5> kKinds = {{
    {"ServiceConfig", &Run<TqXmlServiceConfig::CServiceConfig>},
    {"ScanConfig", &Run<TqXmlScanConfig::CScanConfig>},
    {"SoftwareUpdateConfig", &Run<TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig>},
    {"EmailConfig", &Run<TqXmlEmailAVConfig::CEmailConfig>},
    {"Quorl", &Run<TqXmlQuorlManifest::CQuorl>},
}};

}  // namespace

const DocumentKind* FindDocumentKind(std::string_view name) {
    for (const auto& kind : kKinds)
        if (kind.name == name) return &kind;
    return nullptr;
}

std::string DocumentKindNames() {
    std::string names;
    for (const auto& kind : kKinds) names.append(names.empty() ? "" : ", ").append(kind.name);
    return names;
}

}  // namespace zavro::doc
