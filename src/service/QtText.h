#pragma once
// Text between the program's UTF-16 strings and Qt's, unit for unit (Qt's strings are UTF-16).

#include <QString>
#include <string>

namespace zavro::service {

inline QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16String(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace zavro::service
