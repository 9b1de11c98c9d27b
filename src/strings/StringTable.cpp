/*
 * Builds one catalog of parsed string tables keyed by language, collecting problems while parsing
 * instead of stopping. The constructor runs each embedded table text through ParseStringTableText
 * and keeps whatever entries parsed, and Embedded holds the single shared catalog. Lookups go
 * through Find, which FindWithFallback repeats for three languages. Validate first reports any
 * recorded parse problem, then compares each translated table's ids with the English table.
 */
#include "strings/StringTable.h"

namespace zavro::strings {

namespace {

std::string TableName(uint16_t language) {
    return language == kNeutralLanguage ? std::string("neutral") : std::to_string(language);
}

// The first id of one table that the other lacks, described; empty when there is none.
std::string FirstIdMissingFrom(const StringEntries& from, uint16_t fromLanguage, const StringEntries& in,
                               uint16_t inLanguage) {
    // The map is ordered by id, so the lowest missing id is the one reported.
    for (const auto& entry : from) {
        if (!in.count(entry.first)) {
            return "string table " + TableName(inLanguage) + " lacks id " + std::to_string(entry.first) +
                   " of table " + TableName(fromLanguage);
        }
    }
    return {};
}

}  // namespace

StringCatalog::StringCatalog(std::span<const resources::EmbeddedStringTable> tables) {
    for (const auto& table : tables) {
        // A second table for the same language is skipped and the first one is kept.
        if (m_tables.count(table.language)) {
            m_problems.push_back("string table " + TableName(table.language) + " exists twice");
            continue;
        }
        StringEntries entries;
        StringTableProblem problem;
        if (!ParseStringTableText(table.text, entries, problem)) {
            m_problems.push_back("string table " + TableName(table.language) + " line " +
                                 std::to_string(problem.line) + ": " + problem.reason);
        }
        // A table with bad lines is still stored with the lines that parsed, so lookups keep
        // working while Validate reports the problem.
        m_tables.emplace(table.language, std::move(entries));
    }
}

const StringCatalog& StringCatalog::Embedded() {
    // A function-local static is initialized once, and concurrent first calls wait for that
    // initialization.
    static const StringCatalog catalog(resources::EmbeddedStringTables());
    return catalog;
}

const std::string* StringCatalog::Find(uint16_t language, uint32_t id) const {
    const auto table = m_tables.find(language);
    if (table == m_tables.end()) return nullptr;
    const auto entry = table->second.find(id);
    // An empty entry cannot be loaded as a string, so it counts as missing.
    if (entry == table->second.end() || entry->second.empty()) return nullptr;
    return &entry->second;
}

const std::string* StringCatalog::FindWithFallback(uint16_t language, uint32_t id) const {
    // Falling back entry by entry: neutral constants share id blocks with translated texts.
    for (uint16_t candidate : {language, kNeutralLanguage, kFallbackLanguage}) {
        if (const std::string* text = Find(candidate, id)) return text;
    }
    return nullptr;
}

std::vector<uint16_t> StringCatalog::Languages() const {
    std::vector<uint16_t> languages;
    for (const auto& table : m_tables) languages.push_back(table.first);
    return languages;
}

bool StringCatalog::Validate(std::string& firstProblem) const {
    if (!m_problems.empty()) {
        firstProblem = m_problems.front();
        return false;
    }
    const auto english = m_tables.find(kFallbackLanguage);
    if (english == m_tables.end()) {
        firstProblem = "there is no string table " + TableName(kFallbackLanguage);
        return false;
    }
    // Languages are visited in ascending order, so the lowest failing language is reported.
    // Example: English ids {1, 2} and table 1031 ids {1, 3} give "string table 1031 lacks id 2 of
    // table 1033", because the ids English has are checked before the extra ones.
    for (const auto& [language, entries] : m_tables) {
        if (language == kNeutralLanguage || language == kFallbackLanguage) continue;
        std::string missing = FirstIdMissingFrom(english->second, kFallbackLanguage, entries, language);
        if (missing.empty())
            missing = FirstIdMissingFrom(entries, language, english->second, kFallbackLanguage);
        if (!missing.empty()) {
            firstProblem = std::move(missing);
            return false;
        }
    }
    firstProblem.clear();
    return true;
}

bool ValidateStringTables(std::string& firstProblem) {
    return StringCatalog::Embedded().Validate(firstProblem);
}

}  // namespace zavro::strings
