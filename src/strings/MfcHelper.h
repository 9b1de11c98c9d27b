#pragma once
// Loading texts from the program's string tables.

#include <cstdint>
#include <string>

namespace MfcHelper {

// Loads the id's text in the thread's user-interface language, falling back to the neutral
// table and then to English. When no table has it, out becomes "!MISSING!", an Error record
// is written and the result is false.
bool LoadStringSafely(uint32_t id, std::string& out);

// The same, for callers that want the text itself ("!MISSING!" when no table has it).
std::string LoadText(uint32_t id);

}  // namespace MfcHelper

// Loads the id's text from exactly this language's table (0: the neutral table); no fallback.
// When the table or the entry is missing, the result is false and out is left unchanged.
bool LoadStringForLanguage(uint16_t language, uint32_t id, std::string& out);
