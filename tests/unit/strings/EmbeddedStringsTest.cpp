// The tables compiled into the program: they must parse cleanly, and the texts other code
// relies on (constants sent to the update service, folder names, format strings) must be exact.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "strings/StringTable.h"

namespace zavro::strings {
namespace {

// Every test reads the same catalog returned by StringCatalog::Embedded().
const StringCatalog& Tables() {
    return StringCatalog::Embedded();
}

TEST(EmbeddedStrings, EveryTableParsesAndTranslationsMatchEnglish) {
    std::string problem;
    // On failure ValidateStringTables fills problem with a description, which the failure message
    // prints.
    EXPECT_TRUE(ValidateStringTables(problem)) << problem;
    const auto languages = Tables().Languages();
    // There must be the neutral table and at least one language, and Languages() must list the
    // neutral language first.
    ASSERT_GE(languages.size(), 2u);
    EXPECT_EQ(languages.front(), kNeutralLanguage);
}

TEST(EmbeddedStrings, QuotedTextsAreExact) {
    struct Case {
        uint16_t language;
        uint32_t id;
        const char* text;
    };
    // Language 0 holds constants such as version, folder and short language codes, and 1033 holds
    // English interface texts. Each text is compared byte for byte, so the tables must keep these
    // exact spellings.
    const Case cases[] = {
        {0, 158, "5.0.0"},
        {0, 160, "000"},
        {0, 161, "Software"},
        {0, 173, "ThreatDef"},
        {0, 172, "http://quorl.ostrel.com/QUORL/quorl.aspx"},
        {0, 168, "1440"},
        {0, 142, "Ostrel Software"},
        {0, 185, "Caldorn Software"},
        {0, 186, "Caldorn"},
        {0, 167, "Ostrel Software\\ZAVRO"},
        {0, 170, "Ostrel Software\\ZAVRO"},
        {0, 370, "Caldorn"},
        {0, 373, "CaldornBeta"},
        {0, 374, "EN"},
        {0, 375, "DE"},
        {0, 376, "IT"},
        {0, 377, "PT"},
        {1033, 57344, "ZAVRO Setup"},
        {1033, 146, "ZAVRO Halvex 2012"},
        {1033, 162, "ZAVRO Torvane 2012"},
        {1033, 174,
         "ZAVRO Setup was not able to initalize the Windows OLE library and cannot continue.\n\n"
         "Please contact technical support for guidence."},
        {1033, 379, "Are you sure you wish to cancel installing ZAVRO?"},
        {1033, 381, "Are you sure you wish to cancel updating ZAVRO?"},
        {1033, 382, "Close"},
        {1033, 187, "Return value 3."},
        {1033, 143,
         "The request to restart Windows was not successful.  ZAVRO will not be protecting your system "
         "until you manually restart your computer.\n\nThe following error message might aid in "
         "troubleshooting the problem:\n\n"},
        {1033, 393,
         "The installation of ZAVRO encountered an unknown problem and cannot continue.  Please contact "
         "Ostrel Technical Support for more guidance.  Please provide the following error code:  %d"},
        {1033, 403, "Your installation failed during installer download.\nPlease try again later."},
        {1033, 449,
         "The requested software could not be downloaded.  This can occur due to temporary problems. \n\n"
         "Please try again later and if the problem continues, contact Ostrel Technical Support."},
        {1033, 405, "Before continuing..."},
        {1033, 386, "Before continuing..."},
        {1033, 149, "Applying threat definitions..."},
    };
    // SCOPED_TRACE attaches language and id to any failure in this iteration. The ASSERT_NE ends
    // the test at the first missing entry, before a null text could be dereferenced.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " id " << c.id);
        const std::string* text = Tables().Find(c.language, c.id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, c.text);
    }
}

TEST(EmbeddedStrings, HelpTextDocumentsEveryOption) {
    const std::string* help = Tables().Find(1033, 144);
    ASSERT_NE(help, nullptr);
    // The help must begin with this sentence; rfind at position 0 only matches there.
    EXPECT_EQ(help->rfind("This program supports the following command-line parameters:", 0), 0u);
    // Each entry includes the newline before the option and the four-space indent of its
    // description. An option named only inside another option's text therefore does not count.
    // Some entries also fix the whole description line.
    const char* documented[] = {
        "\n/i <folder>\n    ",
        "\n/nl\n    ",
        "\n/proxyserver <address>\n    The address of a proxy server to use to connect to the internet.\n",
        "\n/proxyport <number>\n    The port number to use on the proxy server.\n",
        "\n/proxyuser <name>\n    ",
        "\n/proxypassword <password>\n    ",
        "\n/proxyauthtype <scheme>\n    ",
        "\n/sven <vendor>\n    ",
        "\n/sver <version>\n    ",
        "\n/page <number>\n    ",
        "\n/h, /?, --help\n    ",
        "\n/u\n    ",
        "\n/ns\n    ",
        "\n/finish\n    ",
        "\n/q\n    ",
    };
    for (const char* option : documented) {
        EXPECT_NE(help->find(option), std::string::npos) << option;
    }
}

// The printf conversions of a text, in order ("%%" is not one).
std::vector<std::string> Conversions(const std::string& text) {
    // The regex matches "%%", a printf conversion (flags, width, precision, l/ll/h, letter), or a
    // positional number such as "%1". For example, "%s and %%d at %5.2lf" yields {"%s", "%5.2lf"}.
    static const std::regex conversion("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(l|ll|h)?[a-zA-Z]|[0-9]+)");
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it) {
        // "%%" is matched so that its second % cannot start a conversion, and it is then dropped.
        if (it->str() != "%%") found.push_back(it->str());
    }
    return found;
}

// Texts filled in with printf or with a path in place of "%1": every language must keep exactly
// these placeholders, in this order, or the caller's arguments land in the wrong place.
TEST(EmbeddedStrings, FormatTextsKeepTheirPlaceholdersInEveryLanguage) {
    struct Case {
        uint32_t id;
        std::vector<std::string> conversions;
    };
    // Order counts as well as presence: 520 needs "%s" then "%d", so a translation that swaps them
    // fails.
    std::vector<Case> cases = {
        {183, {"%s", "%s"}}, {388, {"%s"}},       {391, {"%s"}},       {392, {"%s"}},       {393, {"%d"}},
        {394, {"%s"}},       {520, {"%s", "%d"}}, {524, {"%s"}},       {525, {"%s"}},       {526, {"%s"}},
        {527, {"%s"}},       {528, {"%s", "%s"}}, {529, {"%s", "%s"}}, {530, {"%s", "%s"}},
    };
    // Ids 61856 through 61870, fifteen texts, each need exactly one "%1".
    for (uint32_t id = 61856; id <= 61870; ++id) cases.push_back({id, {"%1"}});

    for (uint16_t language : Tables().Languages()) {
        // The neutral table holds constants, not these format texts; every other language, English
        // included, must have each id.
        if (language == kNeutralLanguage) continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "language " << language << " id " << c.id);
            const std::string* text = Tables().Find(language, c.id);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(Conversions(*text), c.conversions) << *text;
        }
    }
}

TEST(EmbeddedStrings, TheSiblingProductHasNoName) {
    // Its name is meant to come out empty in the upgrade notice.
    for (uint16_t language : Tables().Languages()) {
        // Find searches a single table, so this checks every table itself rather than the fallback
        // chain.
        EXPECT_EQ(Tables().Find(language, 387), nullptr) << language;
    }
}

}  // namespace
}  // namespace zavro::strings
