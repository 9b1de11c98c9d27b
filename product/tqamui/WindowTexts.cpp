/*
 * Holds every window text in a table indexed by the Text value and picks a column by LANGID. A
 * compile-time check ties the table to the enumeration, so a missing, extra or misplaced entry
 * fails the build instead of showing the wrong text. The second WindowText looks the pattern up,
 * then fills its %n place markers through QString::arg.
 */
#include "WindowTexts.h"

#include <QString>
#include <iterator>
#include <vector>

#include "platform/UiLanguage.h"

namespace zavro::tqamui {

namespace {

// One text in English, German, Italian and Brazilian Portuguese.
struct Translations {
    // This must equal the entry's index in kTexts; InTextOrder checks it.
    Text text;
    const char* english;
    const char* german;
    const char* italian;
    const char* portuguese;
};

// In the order of Text, one entry for each.
constexpr Translations kTexts[] = {
    {Text::ServiceMissingHeadline, "The ZAVRO service is not running",
     "Der ZAVRO-Dienst wird nicht ausgeführt", "Il servizio ZAVRO non è in esecuzione",
     "O serviço do ZAVRO não está em execução"},
    {Text::ServiceMissingDetail,
     "Your computer is not protected. Start the service (tqamd) or reinstall ZAVRO.",
     "Ihr Computer ist nicht geschützt. Starten Sie den Dienst (tqamd), oder installieren Sie ZAVRO neu.",
     "Il computer non è protetto. Avvii il servizio (tqamd) o reinstalli ZAVRO.",
     "Seu computador não está protegido. Inicie o serviço (tqamd) ou reinstale o ZAVRO."},
    {Text::Unknown, "Unknown", "Unbekannt", "Sconosciuto", "Desconhecido"},
    {Text::On, "On", "Ein", "Attiva", "Ativada"},
    {Text::Off, "Off", "Aus", "Disattivata", "Desativada"},
    {Text::NoDefinitions, "None installed", "Keine installiert", "Nessuna installata", "Nenhuma instalada"},
    {Text::DefinitionsVersion, "Version %1", "Version %1", "Versione %1", "Versão %1"},
    {Text::DefinitionsVersionOfDate, "Version %1 of %2", "Version %1 vom %2", "Versione %1 del %2",
     "Versão %1 de %2"},
    {Text::UpToDate, "%1 \u2013 up to date", "%1 \u2013 aktuell", "%1 \u2013 aggiornate",
     "%1 \u2013 atualizadas"},
    {Text::OutOfDate, "%1 \u2013 out of date", "%1 \u2013 veraltet", "%1 \u2013 non aggiornate",
     "%1 \u2013 desatualizadas"},
    {Text::NoScanYet, "No scan yet", "Noch kein Scan", "Nessuna scansione eseguita",
     "Nenhuma verificação realizada"},
    {Text::ProtectedHeadline, "You are protected", "Sie sind geschützt", "Il computer è protetto",
     "Você está protegido"},
    {Text::ProtectedDetail, "ZAVRO is watching over this computer.", "ZAVRO wacht über diesen Computer.",
     "ZAVRO protegge questo computer.", "O ZAVRO está protegendo este computador."},
    {Text::AtRiskHeadline, "Your computer is at risk", "Ihr Computer ist gefährdet",
     "Il computer è a rischio", "Seu computador está em risco"},
    {Text::ProtectionOffDetail, "Active protection is off.", "Der aktive Schutz ist ausgeschaltet.",
     "La protezione attiva è disattivata.", "A proteção ativa está desativada."},
    {Text::NoDefinitionsDetail, "ZAVRO has no threat definitions yet.",
     "ZAVRO verfügt noch über keine Bedrohungsdefinitionen.",
     "ZAVRO non dispone ancora delle definizioni delle minacce.",
     "O ZAVRO ainda não tem definições de ameaças."},
    {Text::DefinitionsOutOfDateDetail, "The threat definitions are out of date.",
     "Die Bedrohungsdefinitionen sind veraltet.", "Le definizioni delle minacce non sono aggiornate.",
     "As definições de ameaças estão desatualizadas."},
    {Text::ProtectionRow, "Active protection", "Aktiver Schutz", "Protezione attiva", "Proteção ativa"},
    {Text::DefinitionsRow, "Threat definitions", "Bedrohungsdefinitionen", "Definizioni delle minacce",
     "Definições de ameaças"},
    {Text::LastScanRow, "Last scan", "Letzter Scan", "Ultima scansione", "Última verificação"},
    {Text::CheckedAt, "Checked at %1", "Geprüft um %1", "Verificato alle %1", "Verificado às %1"},
    {Text::ProductVersion, "%1, version %2", "%1, Version %2", "%1, versione %2", "%1, versão %2"},
    {Text::VersionUnknown, "ZAVRO, version unknown", "ZAVRO, Version unbekannt",
     "ZAVRO, versione sconosciuta", "ZAVRO, versão desconhecida"},
};

constexpr bool InTextOrder() {
    // Entry i must carry the Text whose value is i, because WindowText indexes by that value.
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        if (static_cast<size_t>(kTexts[i].text) != i) return false;
    }
    // The count is measured against VersionUnknown, so an enumerator added after it needs this
    // line changed too.
    return std::size(kTexts) == static_cast<size_t>(Text::VersionUnknown) + 1;
}
static_assert(InTextOrder(), "every Text needs its entry, in the order of the enumeration");

}  // namespace

std::string WindowText(Text text, uint16_t language) {
    // Indexing is direct, which the static_assert above makes valid for every named Text.
    const Translations& entry = kTexts[static_cast<size_t>(text)];
    // Any language other than the three listed, English included, takes the English column.
    switch (language) {
        case platform::LANG_ID_GERMAN:
            return entry.german;
        case platform::LANG_ID_ITALIAN:
            return entry.italian;
        case platform::LANG_ID_PORTUGUESE_BRAZIL:
            return entry.portuguese;
        default:
            return entry.english;
    }
}

// A pattern given fewer values than it has markers keeps the extra markers as literal text, such
// as %2 when DefinitionsVersionOfDate gets one value.
std::string WindowText(Text text, uint16_t language, std::initializer_list<std::string> values) {
    // The language is chosen first, so the markers come from the translated pattern and may sit
    // elsewhere in the sentence.
    QString pattern = QString::fromStdString(WindowText(text, language));
    // Each value is converted from UTF-8 through fromStdString, and the result goes back to UTF-8
    // through toStdString.
    std::vector<QString> args;
    for (const auto& value : values) args.push_back(QString::fromStdString(value));
    // The multi-argument form fills every %n in one pass, so a value holding "%2" stays as it is.
    switch (args.size()) {
        // With no values, any %n stays in the pattern unreplaced.
        case 0:
            break;
        case 1:
            // One value replaces the lowest-numbered marker, which is %1 in these patterns: "%1 –
            // up to date" with "Version 7" gives "Version 7 – up to date".
            pattern = pattern.arg(args[0]);
            break;
        default:
            // Only the first two values are used, so a third would be dropped. ProductVersion with
            // "ZAVRO" and "2.1" gives "ZAVRO, version 2.1".
            pattern = pattern.arg(args[0], args[1]);
            break;
    }
    return pattern.toStdString();
}

}  // namespace zavro::tqamui
