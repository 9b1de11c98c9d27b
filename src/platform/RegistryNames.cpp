#include "platform/RegistryNames.h"

#include "platform/Utf.h"

namespace zavro::platform {

namespace {

// Pairs laid out as upper case at even and lower case at odd code points.
bool IsEvenOddPairLower(char16_t c) {
    return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177) ||
           (c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F);
}

// Pairs laid out as upper case at odd and lower case at even code points.
bool IsOddEvenPairLower(char16_t c) {
    return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) || (c >= 0x04C1 && c <= 0x04CE);
}

// A fixed table rather than the C library's towupper: the folded form is stored in the hive,
// so it must not change with the locale or the library version of whichever process writes.
char16_t SimpleUpper(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 0x20);
    if (c == 0x00FF) return 0x0178;
    if (c == 0x00B5) return 0x039C;
    if (IsEvenOddPairLower(c)) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    if (IsOddEvenPairLower(c)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
    // Greek
    if ((c >= 0x03B1 && c <= 0x03C1) || (c >= 0x03C3 && c <= 0x03CB)) return static_cast<char16_t>(c - 0x20);
    if (c == 0x03C2) return 0x03A3;  // final sigma
    if (c == 0x03AC) return 0x0386;
    if (c >= 0x03AD && c <= 0x03AF) return static_cast<char16_t>(c - 0x25);
    if (c == 0x03CC) return 0x038C;
    if (c == 0x03CD || c == 0x03CE) return static_cast<char16_t>(c - 0x3F);
    // Cyrillic
    if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
    if (c == 0x04CF) return 0x04C0;
    return c;
}

}  // namespace

std::vector<std::string> SplitRegistryPath(std::string_view path) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) segments.push_back(CleanRegistryName(path.substr(start, end - start)));
        start = end + 1;
    }
    return segments;
}

std::string FoldRegistryName(std::string_view name) {
    std::u16string wide = Utf8ToUtf16(name);
    for (char16_t& c : wide) c = SimpleUpper(c);
    return Utf16ToUtf8(wide);
}

std::string CleanRegistryName(std::string_view name) {
    return Utf16ToUtf8(Utf8ToUtf16(name));
}

}  // namespace zavro::platform
