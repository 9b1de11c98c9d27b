#pragma once
// A package download that survives a dropped connection: a body cut off is continued where it
// stopped (a Range request, If-Range with the first answer's validator) when the server can say
// that the rest belongs to the same file, and fetched from its start otherwise. A few retries,
// each after a short pause that grows; a cancel ends it at once.

#include <cstdint>
#include <string>

#include "http/InternetProxySettings.h"
#include "http/TQAMInternetAccess.h"
#include "http/TransferOptions.h"

namespace zavro::update {

// Saves url into the file open as fd (path names it, in the log and for the layer's removal
// after a cancel). options carries the caller's limit and body callbacks; onBodyStart hears 0
// whenever the body starts again from its first byte, so that running digests start again too.
// True when the whole body is in the file. status receives the last HTTP result (+ 10000 after
// a cancel, also one during a pause between attempts).
bool SaveWithResume(const std::string& url, const std::string& path, int fd, http::TransferOptions options,
                    TQAMInternetAccess::ITQAMInternetAccessCB& callback,
                    const InternetProxySettings* proxySettings, uint32_t* status);

}  // namespace zavro::update
