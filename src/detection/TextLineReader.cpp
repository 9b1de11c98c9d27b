/*
 * Reads text lines from a file in UTF-8 or UTF-16, choosing the encoding once in the constructor
 * from a byte-order mark or a zero second byte, and returns every line as UTF-8 without its line
 * ending.
 */
#include "detection/TextLineReader.h"

#include "platform/Utf.h"

TextLineReader::TextLineReader(const std::string& path) : m_file(path, std::ios::binary) {
    if (!m_file) return;
    unsigned char head[3] = {0, 0, 0};
    m_file.read(reinterpret_cast<char*>(head), 3);
    const std::streamsize got = m_file.gcount();
    // Reading three bytes from a shorter file sets the fail and end flags; clearing them lets
    // seekg work.
    m_file.clear();
    std::streamoff skip = 0;
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        m_encoding = Encoding::Utf16LE;
        skip = 2;
    } else if (got >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        m_encoding = Encoding::Utf16BE;
        skip = 2;
    } else if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        skip = 3;
    } else if (got >= 2 && head[0] != 0 && head[1] == 0) {
        m_encoding = Encoding::Utf16LE;
    }
    m_file.seekg(skip);
}

bool TextLineReader::Next(std::string& line) {
    line.clear();
    if (!m_file) return false;
    if (m_encoding != Encoding::Utf8) return NextUtf16(line);
    if (!std::getline(m_file, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool TextLineReader::NextUtf16(std::string& line) {
    std::u16string units;
    char pair[2];
    bool any = false;
    // An odd trailing byte fails the read and is dropped; a line holding only a newline unit still
    // returns true, with an empty line.
    while (m_file.read(pair, 2)) {
        any = true;
        const auto b0 = static_cast<unsigned char>(pair[0]);
        const auto b1 = static_cast<unsigned char>(pair[1]);
        const char16_t unit = m_encoding == Encoding::Utf16LE ? static_cast<char16_t>(b0 | (b1 << 8))
                                                              : static_cast<char16_t>((b0 << 8) | b1);
        if (unit == u'\n') break;
        units += unit;
    }
    if (!any) return false;
    if (!units.empty() && units.back() == u'\r') units.pop_back();
    line = zavro::platform::Utf16ToUtf8(units);
    return true;
}
