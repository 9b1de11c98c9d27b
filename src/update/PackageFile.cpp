/*
 * Builds the path a downloaded package is stored under. The URL's last segment becomes the file
 * name, IsPlainFileName tells whether that name stays inside the folder, and the folder and name
 * are joined and cut to fit the caller's UTF-16 buffer. Names are cut in UTF-8 bytes, paths in
 * UTF-16 units.
 */
#include "update/PackageFile.h"

#include "platform/Utf.h"

namespace zavro::update {

namespace {
constexpr size_t kMaxUrlBytes = 1023;
constexpr size_t kMaxNameBytes = 259;

// Cuts UTF-8 text to at most maxBytes without leaving half a character.
std::string CutUtf8(std::string text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // A continuation byte (10xxxxxx) at the cut means a character started before it. With "ab€"
    // (61 62 E2 82 AC) and maxBytes 3, text[3] is 0x82, so cut steps back to 2 and "ab" remains.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}
}  // namespace

std::string PackageFileName(const std::string& url) {
    const std::string cut = CutUtf8(url, kMaxUrlBytes);
    const size_t slash = cut.find_last_of('/');
    return CutUtf8(slash == std::string::npos ? cut : cut.substr(slash + 1), kMaxNameBytes);
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

std::string PackageFilePath(const std::string& folder, const std::string& name, size_t pathChars) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    // The path is built before this check, but a buffer of size zero gets an empty path.
    if (pathChars == 0) return {};
    std::u16string wide = zavro::platform::Utf8ToUtf16(path);
    zavro::platform::TruncateUtf16(wide, pathChars - 1);
    return zavro::platform::Utf16ToUtf8(wide);
}

bool FitsPathBuffer(const std::string& path, size_t pathChars) {
    // The comparison is strict so the terminator fits: a buffer of 10 holds a path of at most 9
    // units.
    return zavro::platform::Utf8ToUtf16(path).size() < pathChars;
}

}  // namespace zavro::update
