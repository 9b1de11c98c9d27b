/*
 * Turns the text of one string table into id-to-text entries, line by line. ParseStringTableText
 * splits on LF, skips blank and comment lines, and hands each other line to ParseEntryLine. That
 * function checks the id and the UTF-8 of the text, then resolves escapes through
 * UnescapeTableText. Each bad line is dropped, and only the first problem is kept, with its
 * 1-based line.
 */
#include "strings/StringTableText.h"

#include "platform/Utf.h"

namespace zavro::strings {

namespace {

constexpr uint32_t kMaxStringId = 0xFFFF;

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool ParseId(std::string_view digits, uint32_t& id) {
    // Allowing at most five digits keeps value below 100000 while digits accumulate, so it cannot
    // overflow before the range check. Leading zeros pass: "00042" gives 42.
    if (digits.empty() || digits.size() > 5) return false;
    uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > kMaxStringId) return false;
    id = value;
    return true;
}

bool IsValidUtf8(std::string_view text) {
    // The converters replace every bad sequence, so a round trip changes exactly the bad input.
    return platform::Utf16ToUtf8(platform::Utf8ToUtf16(text)) == text;
}

}  // namespace

bool UnescapeTableText(std::string_view raw, std::string& text, std::string& reason) {
    text.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        // This also rejects a raw tab, because the first tab already separated the id from the
        // text. Bytes of 0x80 and above pass as UTF-8.
        if (c < 0x20 || c == 0x7F) {
            reason = "raw control character in the text (write \\n or \\t)";
            return false;
        }
        if (c != '\\') {
            text += static_cast<char>(c);
            continue;
        }
        if (++i == raw.size()) {
            reason = "backslash at the end of the text";
            return false;
        }
        // The character after a backslash is checked only here, so a control character there is
        // reported as an unknown escape. Example: raw a, backslash, n gives "a" followed by a line
        // break.
        switch (raw[i]) {
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                reason = std::string("unknown escape \\") + raw[i];
                return false;
        }
    }
    return true;
}

namespace {

// One entry line; false with a reason when it is malformed.
bool ParseEntryLine(std::string_view line, uint32_t& id, std::string& text, std::string& reason) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        reason = "expected <id><TAB><text>";
        return false;
    }
    // Only the text before the first tab is the id, so a space before the tab makes the id
    // invalid.
    if (!ParseId(line.substr(0, tab), id)) {
        reason = "id is not a number from 0 to 65535";
        return false;
    }
    const std::string_view raw = line.substr(tab + 1);
    if (raw.empty()) {
        reason = "empty text";
        return false;
    }
    if (!IsValidUtf8(raw)) {
        reason = "text is not valid UTF-8";
        return false;
    }
    return UnescapeTableText(raw, text, reason);
}

}  // namespace

bool ParseStringTableText(std::string_view text, StringEntries& entries, StringTableProblem& problem) {
    entries.clear();
    problem = {};
    std::map<uint32_t, size_t> lineOfId;
    auto report = [&problem](size_t line, std::string reason) {
        if (problem.line == 0) problem = {line, std::move(reason)};
    };

    size_t lineNumber = 0;
    // A final line without LF is still read. A text ending in LF adds no empty line, because the
    // loop stops at the end.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        // This is checked before the blank test, so a line holding only a carriage return is
        // reported rather than skipped.
        if (line.find('\r') != std::string_view::npos) {
            report(lineNumber, "carriage return (tables use LF line ends)");
            continue;
        }
        // Only a "#" in the first column starts a comment. An indented "#" reaches ParseEntryLine
        // and fails there.
        if (IsBlank(line) || line.front() == '#') continue;

        uint32_t id = 0;
        std::string value;
        std::string reason;
        if (!ParseEntryLine(line, id, value, reason)) {
            report(lineNumber, std::move(reason));
            continue;
        }
        const auto [previous, inserted] = lineOfId.emplace(id, lineNumber);
        if (!inserted) {
            report(lineNumber, "id " + std::to_string(id) + " already defined on line " +
                                   std::to_string(previous->second));
            continue;
        }
        entries.emplace(id, std::move(value));
    }
    return problem.line == 0;
}

}  // namespace zavro::strings
