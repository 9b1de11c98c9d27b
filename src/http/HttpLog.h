#pragma once
// Records of the access layer go to the caller's callback object, when there is one.

namespace zavro::http {
inline constexpr const char* kHttpLogSystem = "TQAMInternetAccess";
}  // namespace zavro::http

// A macro keeps the compiler's check of each format against its arguments.
#define HTTP_LOG(callback, level, context, ...)                                                     \
    do {                                                                                            \
        if (callback)                                                                               \
            (callback)->LogMessage((level), ::zavro::http::kHttpLogSystem, (context), __VA_ARGS__); \
    } while (0)
