#pragma once
// Error codes of the HTTP layer. They keep the numbers support engineers know from the
// platform's HTTP client, so that a log line reads the same on every platform.

#include <cstdint>

namespace zavro::http {

inline constexpr uint32_t ERROR_HTTP_OUT_OF_MEMORY = 8;
inline constexpr uint32_t ERROR_HTTP_TIMEOUT = 12002;
inline constexpr uint32_t ERROR_HTTP_INTERNAL_ERROR = 12004;
inline constexpr uint32_t ERROR_HTTP_INVALID_URL = 12005;
inline constexpr uint32_t ERROR_HTTP_UNRECOGNIZED_SCHEME = 12006;
inline constexpr uint32_t ERROR_HTTP_NAME_NOT_RESOLVED = 12007;
inline constexpr uint32_t ERROR_HTTP_OPERATION_CANCELLED = 12017;
inline constexpr uint32_t ERROR_HTTP_CANNOT_CONNECT = 12029;
inline constexpr uint32_t ERROR_HTTP_CONNECTION_ERROR = 12030;
// The request has to be sent again (a kept-alive connection was closed under it).
inline constexpr uint32_t ERROR_HTTP_RESEND_REQUEST = 12032;
inline constexpr uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr uint32_t ERROR_HTTP_REDIRECT_FAILED = 12156;
inline constexpr uint32_t ERROR_HTTP_SECURE_FAILURE = 12175;

}  // namespace zavro::http
