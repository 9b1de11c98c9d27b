#pragma once
// The texts of the wizard's dialog templates, per language: resources/dialogs/<LANGID>.txt, one entry
// a line "<template id>.<control id>[.tip]<TAB><text>" (the escapes of the string tables).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zavro::wizard {

class DialogTexts {
public:
    // Parses a file's text; false with the first problem ("line N: reason") when a line is malformed
    // (the good lines are kept).
    bool Parse(std::string_view text, std::string& problem);

    // The compiled-in texts of a language; empty when the program has none for it.
    static const DialogTexts& ForLanguage(uint32_t language);

    // The control's text (or its tooltip); empty when the file has none.
    std::string Text(uint32_t templateId, uint32_t controlId) const;
    std::string Tooltip(uint32_t templateId, uint32_t controlId) const;

    // Every entry by its key ("113.1001", "113.1016.tip").
    const std::map<std::string, std::string>& Entries() const { return m_entries; }

private:
    std::map<std::string, std::string> m_entries;
};

}  // namespace zavro::wizard
