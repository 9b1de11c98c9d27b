/*
 * Replaces %s, %d, %u, %x and %X in order with the given strings, and lists the placeholders a
 * text holds so translations can be compared with the original.
 */
#include "strings/TextFormat.h"

#include <cctype>

namespace zavro::strings {

namespace {
bool IsConversion(char c) {
    return c == 's' || c == 'd' || c == 'u' || c == 'x' || c == 'X';
}
}  // namespace

std::string FillPlaceholders(std::string_view format, std::initializer_list<std::string> values) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[i + 1];
        if (c == '%') {
            out += '%';
            ++i;
        } else if (IsConversion(c) && next != values.end()) {
            out += *next++;
            ++i;
        } else {
            // An unknown conversion, or one left without a value, copies only the '%', and its
            // letter is copied on the next pass. Example: "%s of %d%%" with {"3"} gives "3 of
            // %d%".
            out += format[i];
        }
    }
    return out;
}

std::vector<std::string> Placeholders(std::string_view text) {
    std::vector<std::string> found;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char c = text[i + 1];
        if (c == '%') {
            ++i;
        } else if (IsConversion(c) || std::isdigit(static_cast<unsigned char>(c))) {
            found.emplace_back(text.substr(i, 2));
            ++i;
        }
    }
    return found;
}

}  // namespace zavro::strings
