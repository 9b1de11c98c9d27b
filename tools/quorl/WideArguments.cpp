/*
 * Converts the parsed UTF-8 options to UTF-16 once, at construction, so the c_str() pointers
 * handed to libquorl stay valid while the WideRequest or WideProxy lives; the proxy port is copied
 * unchanged.
 */
#include "WideArguments.h"

#include "platform/Utf.h"

using zavro::platform::Utf8ToUtf16;

WideRequest::WideRequest(const ServiceOptions& options)
    : url(Utf8ToUtf16(options.url)),
      appVersion(Utf8ToUtf16(options.appVersion)),
      siteId(Utf8ToUtf16(options.siteId)),
      status(Utf8ToUtf16(options.status)),
      vendor(Utf8ToUtf16(options.vendor)),
      packageName(Utf8ToUtf16(options.packageName)),
      language(Utf8ToUtf16(options.language)),
      userKey(Utf8ToUtf16(options.userKey)),
      requestorVersion(Utf8ToUtf16(options.requestorVersion)) {}

WideProxy::WideProxy(const ProxyOption& proxy)
    : host(Utf8ToUtf16(proxy.host)),
      user(Utf8ToUtf16(proxy.user)),
      password(Utf8ToUtf16(proxy.password)),
      port(proxy.port) {}
