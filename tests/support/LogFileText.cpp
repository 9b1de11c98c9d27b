/*
 * Reads the installer's log for assertions. It decodes the UTF-16LE bytes to UTF-8, splits the
 * text into CR LF lines and those into tab fields, and LogRecords keeps only fields 6, 7 and any
 * after them.
 */
#include "LogFileText.h"

#include "TempFolder.h"
#include "platform/Utf.h"

namespace zavro::test {

std::string SandboxLogFile(const std::string& sandboxRoot) {
    return sandboxRoot + "/home/.local/share/Ostrel Software/AntiMalware/Logs/InstallZAVRO.csv";
}

std::string ReadLogText(const std::string& path) {
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return "<no BOM>";
    std::u16string text;
    // Bytes are paired little-endian: 0x41 0x00 becomes U+0041 'A'. An odd trailing byte is
    // dropped, and surrogate pairs pass on to Utf16ToUtf8 unchanged.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return zavro::platform::Utf16ToUtf8(text);
}

std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2) {
        lines.push_back(text.substr(start, pos - start));
    }
    // Empty text gives no lines. Text after the last CR LF is kept but marked, so a missing
    // terminator shows up in assertions.
    if (start < text.size()) lines.push_back(text.substr(start) + "<unterminated>");
    return lines;
}

std::vector<std::string> LogFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t pos; (pos = line.find('\t', start)) != std::string::npos; start = pos + 1) {
        fields.push_back(line.substr(start, pos - start));
    }
    // The last field is always added, so n tabs give n + 1 fields, and an empty line gives one
    // empty field.
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<std::string> LogRecords(const std::string& path) {
    std::vector<std::string> records;
    for (const std::string& line : LogLines(ReadLogText(path))) {
        const std::vector<std::string> fields = LogFields(line);
        // Skips the header (first field "Type") and short lines. Example: 10 fields give fields[6]
        // + " " + fields[7] + "\t" + fields[8] + "\t" + fields[9].
        if (fields.size() < 8 || fields[0] == "Type") continue;
        std::string record = fields[6] + " " + fields[7];
        for (size_t i = 8; i < fields.size(); ++i) record += "\t" + fields[i];  // tabs of the message
        records.push_back(record);
    }
    return records;
}

}  // namespace zavro::test
