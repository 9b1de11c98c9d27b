#pragma once
// The arguments of libquorl's C entry points as the update client's values: UTF-16 texts (a
// null one counts as empty), the request values and the six proxy arguments. Internal to the
// library; nothing here is exported.

#include <cstdint>
#include <string>

#include "update/ProxyArguments.h"
#include "update/QuorlRequestParameters.h"

namespace zavro::update {

std::string ExportText(const char16_t* text);

// The request values every update call takes; the requestor package version only where the call
// has one.
QuorlRequestParameters RequestFromCall(const char16_t* url, int32_t productId, const char16_t* appVersion,
                                       const char16_t* siteId, const char16_t* status, int32_t stage,
                                       const char16_t* vendor, const char16_t* packageName,
                                       const char16_t* language, const char16_t* userKey,
                                       const char16_t* requestorPackageVersion = nullptr);

ProxyArguments ProxyFromCall(const char16_t* server, int32_t port, int32_t authenticate,
                             const char16_t* additionalText, const char16_t* userName,
                             const char16_t* password);

}  // namespace zavro::update
