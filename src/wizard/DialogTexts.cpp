/*
 * Loads the dialog texts for each language from compiled-in resource files and serves them by
 * template and control id. ForLanguage reads and parses a language's file once and caches the
 * result. Parse checks each line's key and unescapes its text into a key-to-text map. Text and
 * Tooltip look entries up with keys built in the same form the file uses.
 */
#include "wizard/DialogTexts.h"

#include <QFile>
#include <map>
#include <mutex>

#include "app/PagePictures.h"
#include "strings/StringTableText.h"

namespace zavro::wizard {

namespace {

// Accepts one to five ASCII digits; a sign, a space or a sixth digit fails.
bool IsNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// "<template>.<control>" or "<template>.<control>.tip"
bool IsValidKey(std::string_view key) {
    const size_t dot = key.find('.');
    if (dot == std::string_view::npos || !IsNumber(key.substr(0, dot))) return false;
    std::string_view rest = key.substr(dot + 1);
    const size_t tip = rest.find('.');
    // Only a third part that is exactly "tip" is accepted: "113.1016.tip" passes, while
    // "113.1016.x" and "113.1016.tip.tip" fail.
    if (tip != std::string_view::npos) {
        if (rest.substr(tip + 1) != "tip") return false;
        rest = rest.substr(0, tip);
    }
    return IsNumber(rest);
}

// Builds the same form the file uses, so ids above 99999 give keys that no parsed entry can have.
std::string Key(uint32_t templateId, uint32_t controlId) {
    return std::to_string(templateId) + "." + std::to_string(controlId);
}

}  // namespace

bool DialogTexts::Parse(std::string_view text, std::string& problem) {
    problem.clear();
    size_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A '#' counts only as the first character; lines holding only spaces and tabs are skipped
        // like empty ones.
        if (line.empty() || line.front() == '#' || line.find_first_not_of(" \t") == std::string_view::npos)
            continue;

        std::string reason;
        const size_t tab = line.find('\t');
        std::string value;
        if (tab == std::string_view::npos) {
            reason = "expected <template id>.<control id><TAB><text>";
        } else if (!IsValidKey(line.substr(0, tab))) {
            reason = "bad key " + std::string(line.substr(0, tab));
        } else if (!strings::UnescapeTableText(line.substr(tab + 1), value, reason)) {
            // reason set
        } else {
            // A repeated key keeps the later text. Entries are added to what the map already holds
            // rather than replacing it.
            m_entries[std::string(line.substr(0, tab))] = std::move(value);
            continue;
        }
        // Only the first problem is reported, but parsing goes on, so later good lines are still
        // kept.
        if (problem.empty()) problem = "line " + std::to_string(lineNumber) + ": " + reason;
    }
    return problem.empty();
}

const DialogTexts& DialogTexts::ForLanguage(uint32_t language) {
    static std::mutex mutex;
    static std::map<uint32_t, DialogTexts> cache;
    std::lock_guard lock(mutex);
    auto found = cache.find(language);
    if (found != cache.end()) return found->second;
    app::InitializeUiResources();
    // The cache entry is made before the file is read. A language without a file, or with a faulty
    // one, therefore stays cached as whatever was parsed and is never read again. std::map keeps
    // the returned reference valid as later languages are added.
    DialogTexts& texts = cache[language];
    QFile file(QStringLiteral(":/dialogs/%1.txt").arg(language));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        std::string problem;
        texts.Parse(std::string_view(content.constData(), static_cast<size_t>(content.size())), problem);
    }
    return texts;
}

// Returns a copy; a missing entry and an entry with empty text both give an empty string.
std::string DialogTexts::Text(uint32_t templateId, uint32_t controlId) const {
    auto found = m_entries.find(Key(templateId, controlId));
    return found == m_entries.end() ? std::string() : found->second;
}

std::string DialogTexts::Tooltip(uint32_t templateId, uint32_t controlId) const {
    auto found = m_entries.find(Key(templateId, controlId) + ".tip");
    return found == m_entries.end() ? std::string() : found->second;
}

}  // namespace zavro::wizard
