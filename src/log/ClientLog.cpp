/*
 * Formats printf-style messages into bounded UTF-16 text and hands each one to the process-wide
 * logger as a single record. Every entry point fetches the logger again through Instance, so once
 * it has been cleared, calls return at once. Each entry point checks WouldWrite before formatting,
 * so records at suppressed levels cost no formatting work. The error variant adds the system's
 * text for an error code, and the callback takes text that is already UTF-16 from C callers.
 */
#include "log/ClientLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "log/ClientLogger.h"
#include "platform/LastError.h"
#include "platform/Utf.h"

namespace {

// A limit of 2048 means at most 2047 UTF-16 characters, as the header states.
constexpr size_t kMessageChars = 2048;       // buffer of the plain entry points, terminator included
constexpr size_t kErrorMessageChars = 4096;  // buffer of the error variant
// The error suffix is cut to 2048 characters.
constexpr size_t kSuffixChars = 2049;

// printf-style formatting cut to maxChars - 1 UTF-16 characters. The byte buffer is large
// enough that the cut always falls in the converted text, never inside a UTF-8 sequence.
std::u16string FormatMessage(size_t maxChars, const char* format, va_list args) {
    // A limit of 0 or 1 leaves room for no character.
    if (maxChars <= 1) return {};
    // For the 2048 limit this is 2047 * 3 + 4 = 6145 bytes.
    std::string buffer((maxChars - 1) * 3 + 4, '\0');
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    if (n < 0) return {};
    // vsnprintf returns the full length it wanted; when that exceeds the buffer, only size - 1
    // bytes were written, so the string is cut there and the terminator is dropped.
    buffer.resize(std::min(static_cast<size_t>(n), buffer.size() - 1));
    std::u16string text = zavro::platform::Utf8ToUtf16(buffer);
    zavro::platform::TruncateUtf16(text, maxChars - 1);
    return text;
}

void WriteRecord(const std::shared_ptr<CClientLogger>& logger, int32_t level, const char* system,
                 const char* context, std::u16string message) {
    // A null system or context becomes an empty field.
    logger->Write(level, system ? system : "", zavro::platform::Utf8ToUtf16(context ? context : ""),
                  std::move(message));
}

}  // namespace

bool zavro::log::ClientLogWouldWrite(int32_t level) {
    auto logger = CClientLogger::Instance();
    return logger && logger->WouldWrite(level);
}

void ClientLog(int32_t level, const char* system, const char* context, const char* format, ...) {
    auto logger = CClientLogger::Instance();
    if (!logger || !logger->WouldWrite(level) || !format) return;
    va_list args;
    va_start(args, format);
    std::u16string message = FormatMessage(kMessageChars, format, args);
    va_end(args);
    WriteRecord(logger, level, system, context, std::move(message));
}

void ClientLogError(uint32_t errorCode, int32_t level, const char* system, const char* context,
                    const char* format, ...) {
    auto logger = CClientLogger::Instance();
    if (!logger || !logger->WouldWrite(level) || !format) return;
    // For example, 0x80080005 has (0x8008 & 0x1FFF) = 8 and becomes 5.
    if (((errorCode >> 16) & 0x1FFF) == 8) errorCode &= 0xFFFF;  // HRESULT of the Win32 facility

    std::string text = zavro::platform::FormatSystemMessage(errorCode);
    // n is the length of the system text before its line ends are removed; it decides whether a
    // suffix is added and also shrinks the room left for the formatted message.
    const size_t n = zavro::platform::Utf8ToUtf16(text).size();
    std::u16string suffix;
    if (n > 0) {
        // Removes up to two trailing line-end characters, such as a final "\r\n".
        if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        char head[32];
        std::snprintf(head, sizeof head, " [Error %u, ", errorCode);
        suffix = zavro::platform::Utf8ToUtf16(std::string(head) + text + "].");
        zavro::platform::TruncateUtf16(suffix, kSuffixChars - 1);
    }

    va_list args;
    va_start(args, format);
    // With n = 48, room is 2000 and the formatted part keeps at most 1999 characters. When n is
    // 2048 or more, room is 1 and the formatted part is empty.
    const size_t room = kMessageChars > n ? kMessageChars - n : 1;
    std::u16string message = FormatMessage(room, format, args);
    va_end(args);
    message += suffix;
    // The formatted text plus the suffix are held to 4095 characters.
    zavro::platform::TruncateUtf16(message, kErrorMessageChars - 1);
    WriteRecord(logger, level, system, context, std::move(message));
}

extern "C" int32_t ClientLogCallback(int32_t level, const char16_t* system, const char16_t* context,
                                     const char16_t* message) {
    // Called from libraries through a plain function pointer: nothing may unwind into them.
    try {
        auto logger = CClientLogger::Instance();
        if (!logger || !logger->WouldWrite(level) || !message) return 0;
        // A message is cut to the same 2047 characters as ClientLog.
        std::u16string text(message, zavro::platform::Utf16Length(message));
        zavro::platform::TruncateUtf16(text, kMessageChars - 1);
        logger->Write(level, zavro::platform::Utf16ToUtf8(system),
                      std::u16string(context ? context : u"", zavro::platform::Utf16Length(context)),
                      std::move(text));
    } catch (...) {
        // The record is dropped, as every problem inside the log drops it.
    }
    // 0 is returned in every case.
    return 0;
}

void SetClientLogLevel(int32_t level) {
    if (auto logger = CClientLogger::Instance()) logger->SetThreshold(level);
}
