/*
 * Checks MakeStatusView, which turns a ProductStatus and a language identifier into the level and
 * the texts the window shows. A table of states is checked in English, the protected and missing
 * states are checked in four languages, and one case makes sure values containing "%1" or "%2" are
 * put in as written. The ProductStatus initialisers are positional: service running, active
 * protection, definitions version, definitions date, definitions up to date, last scan; product
 * name and version are set by field.
 */
#include <gtest/gtest.h>

#include "StatusViewModel.h"

namespace zavro::tqamui {
namespace {

// One row of the table: the status fed in and each text expected back, labelled by name through
// SCOPED_TRACE when a comparison fails.
struct Case {
    const char* name;
    ProductStatus status;
    StatusLevel level;
    const char* headline;
    const char* detail;
    const char* protection;
    const char* definitions;
    const char* lastScan;
};

TEST(StatusViewModelTest, SaysWhatTheStatusMeans) {
    // An empty date drops the "of <date>" part, giving "Version 101 – up to date"; an empty last
    // scan reads "No scan yet"; and when the first flag is false, every row reads "Unknown"
    // whatever other values came with it.
    const Case cases[] = {
        {"all well",
         {true, true, "101", "2026-12-12", true, "2026-12-12 13:40"},
         StatusLevel::Protected,
         "You are protected",
         "ZAVRO is watching over this computer.",
         "On",
         "Version 101 of 2026-12-12 \u2013 up to date",
         "2026-12-12 13:40"},
        {"protection off",
         {true, false, "101", "", true, ""},
         StatusLevel::AtRisk,
         "Your computer is at risk",
         "Active protection is off.",
         "Off",
         "Version 101 \u2013 up to date",
         "No scan yet"},
        {"stale definitions",
         {true, true, "99", "2026-01-02", false, ""},
         StatusLevel::AtRisk,
         "Your computer is at risk",
         "The threat definitions are out of date.",
         "On",
         "Version 99 of 2026-01-02 \u2013 out of date",
         "No scan yet"},
        {"no definitions",
         {true, true, "", "", false, ""},
         StatusLevel::AtRisk,
         "Your computer is at risk",
         "ZAVRO has no threat definitions yet.",
         "On",
         "None installed",
         "No scan yet"},
        // Values left over from an earlier reading mean nothing once the service is gone.
        {"service gone",
         {false, true, "101", "", true, "yesterday"},
         StatusLevel::ServiceMissing,
         "The ZAVRO service is not running",
         "Your computer is not protected. Start the service (tqamd) or reinstall ZAVRO.",
         "Unknown",
         "Unknown",
         "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1033 is the English (United States) language identifier, so every expected text here is
        // English.
        const StatusView view = MakeStatusView(c.status, 1033);
        EXPECT_EQ(view.level, c.level);
        EXPECT_EQ(view.headline, c.headline);
        EXPECT_EQ(view.detail, c.detail);
        EXPECT_EQ(view.protection, c.protection);
        EXPECT_EQ(view.definitions, c.definitions);
        EXPECT_EQ(view.lastScan, c.lastScan);
    }
}

// The same states for a German, Italian and Brazilian user: every line in their language.
TEST(StatusViewModelTest, SpeaksTheChosenLanguage) {
    struct LanguageCase {
        uint16_t language;
        const char* headline;
        const char* protection;
        const char* definitions;
        const char* lastScan;
        const char* product;
        const char* missingHeadline;
        const char* noVersion;
    };
    // 1031, 1040 and 1046 are the German, Italian and Brazilian Portuguese identifiers; 1033 ends
    // the list as the English reference.
    const LanguageCase cases[] = {
        {1031, "Sie sind geschützt", "Ein", "Version 101 vom 2026-12-12 \u2013 aktuell", "Noch kein Scan",
         "ZAVRO Halvex 2012, Version 5.1.0", "Der ZAVRO-Dienst wird nicht ausgeführt",
         "ZAVRO, Version unbekannt"},
        {1040, "Il computer è protetto", "Attiva", "Versione 101 del 2026-12-12 \u2013 aggiornate",
         "Nessuna scansione eseguita", "ZAVRO Halvex 2012, versione 5.1.0",
         "Il servizio ZAVRO non è in esecuzione", "ZAVRO, versione sconosciuta"},
        {1046, "Você está protegido", "Ativada", "Versão 101 de 2026-12-12 \u2013 atualizadas",
         "Nenhuma verificação realizada", "ZAVRO Halvex 2012, versão 5.1.0",
         "O serviço do ZAVRO não está em execução", "ZAVRO, versão desconhecida"},
        {1033, "You are protected", "On", "Version 101 of 2026-12-12 \u2013 up to date", "No scan yet",
         "ZAVRO Halvex 2012, version 5.1.0", "The ZAVRO service is not running", "ZAVRO, version unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The same all-well status for each language, with product name and version filled in so
        // the product line reads "<name>, <version word> <version>".
        ProductStatus status{true, true, "101", "2026-12-12", true, ""};
        status.productName = "ZAVRO Halvex 2012";
        status.productVersion = "5.1.0";
        StatusView view = MakeStatusView(status, c.language);
        EXPECT_EQ(view.headline, c.headline);
        EXPECT_EQ(view.protection, c.protection);
        EXPECT_EQ(view.definitions, c.definitions);
        EXPECT_EQ(view.lastScan, c.lastScan);
        EXPECT_EQ(view.product, c.product);

        // A default ProductStatus has the service not running and no product name or version, so
        // the headline is the service-missing one and the product line falls back to "ZAVRO" with
        // the language's unknown-version text.
        view = MakeStatusView(ProductStatus{}, c.language);
        EXPECT_EQ(view.headline, c.missingHeadline);
        EXPECT_EQ(view.product, c.noVersion);
    }
}

// A definitions date or product name that looks like a placeholder is shown as it is.
TEST(StatusViewModelTest, ValuesAreNeverReadAsPlaceholders) {
    // The fifth value is false, so the German text ends in "veraltet". If each value were inserted
    // and the result then searched again for placeholders, the version "%2" would itself be
    // replaced by the date; the expected strings require every value to appear exactly once, as
    // given.
    ProductStatus status{true, true, "%2", "%1", false, ""};
    status.productName = "%2%1";
    status.productVersion = "%1";
    const StatusView view = MakeStatusView(status, 1031);
    EXPECT_EQ(view.definitions, "Version %2 vom %1 \u2013 veraltet");
    EXPECT_EQ(view.product, "%2%1, Version %1");
}

}  // namespace
}  // namespace zavro::tqamui
