// One document binding under the fuzzer. Any document it reads must write back, and what is
// written must read again and write back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lmx/EmailAVConfig/EmailAVConfig.h"
#include "lmx/QuorlManifest/ParseQuorlManifest.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/Serialization.h"
#include "lmx/ServiceConfig/ServiceConfig.h"
#include "lmx/SoftwareUpdateConfig/SoftwareUpdateConfig.h"

namespace {

#define ZAVRO_DOCUMENT_ServiceConfig TqXmlServiceConfig::CServiceConfig
#define ZAVRO_DOCUMENT_ScanConfig TqXmlScanConfig::CScanConfig
#define ZAVRO_DOCUMENT_SoftwareUpdateConfig TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig
#define ZAVRO_DOCUMENT_EmailConfig TqXmlEmailAVConfig::CEmailConfig
#define ZAVRO_DOCUMENT_Quorl TqXmlQuorlManifest::CQuorl
#define ZAVRO_DOCUMENT_TYPE(name) ZAVRO_DOCUMENT_##name
#define ZAVRO_EXPAND(name) ZAVRO_DOCUMENT_TYPE(name)
using Document = ZAVRO_EXPAND(ZAVRO_FUZZ_DOCUMENT);

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
    std::abort();
}

void CheckRoundTrip(const Document& document) {
    std::string first, second, error;
    int code = 0;
    if (!lmx::SerializeUtf8(document, first, &code, &error)) {
        // A manifest package may lack its mandatory type element when reading failed
        // half-way; a document that was read completely always writes.
        Fail("a document that was read does not write", error);
    }
    Document again;
    if (!lmx::DeserializeBytes(std::string_view(first), again, &code, &error))
        Fail("written text does not read", error + first);
    if (!lmx::SerializeUtf8(again, second, &code, &error)) Fail("re-read document does not write", error);
    if (first != second) Fail("round trip changed the document", first + "\n----\n" + second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Document document;
    int code = 0;
    std::string error;
    if (lmx::DeserializeBytes(std::string_view(bytes), document, &code, &error))
        CheckRoundTrip(document);
    else if (code == 0 || error.empty())
        Fail("failure without a code or text", error);

    // The same bytes as the product service would hand them over: 16-bit text.
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2)
        text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    Document wide;
    if (lmx::Deserialize(text, wide, &code, &error)) CheckRoundTrip(wide);

    if constexpr (std::is_same_v<Document, TqXmlQuorlManifest::CQuorl>) {
        TqXmlQuorlManifest::CQuorl manifest;
        TqXmlQuorlManifest::ParseQuorlManifest(manifest, bytes.c_str(), &code, &error);
    }
    return 0;
}
