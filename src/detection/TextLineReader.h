#pragma once
// Reads a text file line by line whatever its encoding: UTF-8 (with or without a byte-order mark)
// or UTF-16 little- or big-endian with a byte-order mark (also little-endian without one, told by
// a zero second byte). Lines come out as UTF-8 without their CR LF or LF.

#include <fstream>
#include <string>

class TextLineReader {
public:
    explicit TextLineReader(const std::string& path);

    bool IsOpen() const { return m_file.is_open(); }
    // The next line; false at the end of the file.
    bool Next(std::string& line);

private:
    enum class Encoding { Utf8, Utf16LE, Utf16BE };
    bool NextUtf16(std::string& line);

    std::ifstream m_file;
    Encoding m_encoding = Encoding::Utf8;
};
