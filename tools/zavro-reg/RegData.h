#pragma once
// Value types and data as zavro-reg reads them from the command line and prints them.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace zavro::reg {

// "REG_SZ", ... for the types the tool can write; false for any other name (case-insensitive).
bool RegTypeFromName(std::string_view name, uint32_t& type);
// The type's name; "REG_NONE" for 0 and "0x..." for a type without a name.
std::string RegTypeName(uint32_t type);

// The value /d gives for a type: REG_DWORD and REG_QWORD in decimal or 0x hex, REG_BINARY as
// hex digits, REG_MULTI_SZ as strings joined by separator. false with a reason when the text
// does not fit the type.
bool ParseRegData(uint32_t type, std::string_view text, std::string_view separator,
                  platform::RegistryValue& value, std::string& error);

// The data as one line: strings as text, numbers as 0x hex, REG_MULTI_SZ joined by "\0",
// anything else as hex bytes.
std::string FormatRegData(const platform::RegistryValue& value);

}  // namespace zavro::reg
