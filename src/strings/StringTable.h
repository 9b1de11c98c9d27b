#pragma once
// The string tables of the program, one per user-interface language plus the language-neutral
// one (language 0), parsed from their text once and looked up by (language, id).

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "EmbeddedStringTables.h"
#include "strings/StringTableText.h"

namespace zavro::strings {

inline constexpr uint16_t kNeutralLanguage = 0;
inline constexpr uint16_t kFallbackLanguage = 1033;  // English (United States)

class StringCatalog {
public:
    explicit StringCatalog(std::span<const resources::EmbeddedStringTable> tables);

    // The tables compiled into the program; parsed on first use, safe from any thread.
    static const StringCatalog& Embedded();

    // The id's text in exactly this language's table; null when the table or the entry is missing.
    const std::string* Find(uint16_t language, uint32_t id) const;

    // As the system's resource lookup: the language, then the neutral table, then English.
    const std::string* FindWithFallback(uint16_t language, uint32_t id) const;

    // Languages that have a table, ascending (0 first when there is a neutral table).
    std::vector<uint16_t> Languages() const;

    // True when every table parsed cleanly and every language table has the same ids as the
    // English one (translations must not lose or invent strings); otherwise the first problem.
    bool Validate(std::string& firstProblem) const;

private:
    std::map<uint16_t, StringEntries> m_tables;
    std::vector<std::string> m_problems;  // in the order the tables were read
};

// Validates the tables compiled into the program (StringCatalog::Embedded().Validate).
bool ValidateStringTables(std::string& firstProblem);

}  // namespace zavro::strings
