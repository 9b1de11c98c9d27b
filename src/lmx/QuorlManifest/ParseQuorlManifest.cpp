/*
 * Parses a Quorl manifest from null-terminated text, reporting success plus an optional code and
 * text, or from a sized byte range, returning the binding code.
 */
#include "lmx/QuorlManifest/ParseQuorlManifest.h"

#include "lmx/Binding.h"
#include "lmx/Serialization.h"

namespace TqXmlQuorlManifest {

bool ParseQuorlManifest(CQuorl& manifest, const char* text, int* error_code, std::string* error_text) {
    return lmx::DeserializeBytes(text, manifest, error_code, error_text);
}

int ParseFromMemory(const void* data, size_t length, CQuorl& manifest) {
    return lmx::unmarshal_memory(data, length, manifest);
}

}  // namespace TqXmlQuorlManifest
