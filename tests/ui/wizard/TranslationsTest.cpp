// Every text the wizard shows exists in each of its languages, with the placeholders of the English
// text, so a translation can neither lose a message nor break one.

#include <QFile>

#include "WizardFixture.h"
#include "app/PagePictures.h"
#include "strings/MfcHelper.h"
#include "strings/TextFormat.h"
#include "wizard/DialogTexts.h"

namespace zavro::test {
namespace {

// The language's string ids the pages load (titles, notices, messages, file errors, stage texts).
constexpr uint32_t kPageStrings[] = {
    57344, 143,   145,   146,   148,   149,   150,   151,   152,   153,   156,   157,   159,
    162,   163,   164,   169,   171,   182,   183,   184,   379,   381,   382,   385,   386,
    388,   389,   390,   391,   392,   393,   394,   396,   397,   398,   399,   400,   401,
    402,   403,   405,   448,   449,   61856, 61857, 61858, 61859, 61860, 61861, 61862, 61863,
    61864, 61865, 61866, 61867, 61868, 61869, 61870, 560,   561,   562,
};
// Texts the user reads in full that every translation words differently from English.
constexpr uint32_t kTranslatedStrings[] = {560, 561, 562};
// Deployment constants the pages read from the language-neutral table.
constexpr uint32_t kNeutralStrings[] = {158, 168, 170, 172};

// Each English string must load, or the test stops at that id. Then every language, 1033 included,
// must load a non-empty text whose placeholder list equals the English one. The lists are compared
// in order, so swapping two placeholders in a translation fails just as dropping one does.
TEST(TranslationsTest, EveryPageStringExistsInEveryLanguageWithItsPlaceholders) {
    for (uint32_t id : kPageStrings) {
        std::string english;
        ASSERT_TRUE(LoadStringForLanguage(1033, id, english)) << id;
        for (uint32_t language : kLanguages) {
            std::string text;
            EXPECT_TRUE(LoadStringForLanguage(static_cast<uint16_t>(language), id, text))
                << "string " << id << " missing in " << language;
            EXPECT_FALSE(text.empty()) << id << " in " << language;
            EXPECT_EQ(zavro::strings::Placeholders(text), zavro::strings::Placeholders(english))
                << "string " << id << " in " << language << ": " << text;
        }
    }
    for (uint32_t id : kNeutralStrings) {
        std::string text;
        // Language 0 reads the language-neutral table.
        EXPECT_TRUE(LoadStringForLanguage(0, id, text)) << id;
    }
    // The sibling product's name is deliberately absent everywhere (its upgrade notice names nothing).
    for (uint32_t language : kLanguages) {
        std::string text;
        EXPECT_FALSE(LoadStringForLanguage(static_cast<uint16_t>(language), 387, text)) << language;
    }
}

TEST(TranslationsTest, MessagesAreTranslatedNotCopiedFromEnglish) {
    for (uint32_t id : kTranslatedStrings) {
        std::string english;
        ASSERT_TRUE(LoadStringForLanguage(1033, id, english)) << id;
        for (uint32_t language : kLanguages) {
            // English is the reference here and would always equal itself.
            if (language == 1033) continue;
            std::string text;
            ASSERT_TRUE(LoadStringForLanguage(static_cast<uint16_t>(language), id, text))
                << id << " " << language;
            // Only inequality is checked, so a translation that happens to match the English text
            // word for word is reported too.
            EXPECT_NE(text, english) << "string " << id << " in " << language << " is still English";
        }
    }
}

TEST(TranslationsTest, EveryLanguageHasTheDialogTextsOfTheEnglishTemplates) {
    zavro::app::InitializeUiResources();
    const auto& english = zavro::wizard::DialogTexts::ForLanguage(1033).Entries();
    // More than 40 English entries guard against a parse that yields an almost empty map, under
    // which the loops below would pass while checking nothing.
    ASSERT_GT(english.size(), 40u);
    for (uint32_t language : kLanguages) {
        // Each language's dialog texts are a resource file named by its id.
        QFile file(QStringLiteral(":/dialogs/%1.txt").arg(language));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no dialog texts for " << language;
        const QByteArray content = file.readAll();
        zavro::wizard::DialogTexts texts;
        std::string problem;
        EXPECT_TRUE(
            texts.Parse(std::string_view(content.constData(), static_cast<size_t>(content.size())), problem))
            << language << ": " << problem;
        for (const auto& [key, text] : english) {
            auto found = texts.Entries().find(key);
            // A missing key is recorded and the loop goes on, so one run lists every missing key
            // of every language.
            if (found == texts.Entries().end()) {
                ADD_FAILURE() << key << " missing in " << language;
                continue;
            }
            EXPECT_FALSE(found->second.empty()) << key << " in " << language;
            EXPECT_EQ(zavro::strings::Placeholders(found->second), zavro::strings::Placeholders(text))
                << key << " in " << language;
        }
        // In the reverse direction, any key that has no English template is reported, so stray or
        // misspelt keys cannot pass unnoticed.
        for (const auto& [key, text] : texts.Entries()) {
            EXPECT_TRUE(english.count(key))
                << key << " in " << language << " is not an English template text";
        }
    }
}

TEST(TranslationsTest, DialogTextFormatRefusesBrokenLines) {
    zavro::wizard::DialogTexts texts;
    std::string problem;
    EXPECT_FALSE(
        texts.Parse("# comment\n113.1\tOK\n113\tno control\n113.1016.tip\tTip\n113.5.x\tbad\n", problem));
    EXPECT_EQ(problem, "line 3: bad key 113");
    EXPECT_EQ(texts.Text(113, 1), "OK");
    EXPECT_EQ(texts.Tooltip(113, 1016), "Tip");
    EXPECT_EQ(texts.Entries().size(), 2u);
    // In the C++ source, \\n is a backslash followed by n in the input, and Parse turns it into a
    // newline. The carriage return ending a CRLF line does not become part of the text.
    EXPECT_TRUE(texts.Parse("111.1105\tnew \\nfeatures\r\n", problem));
    EXPECT_EQ(texts.Text(111, 1105), "new \nfeatures");
}

TEST(TextFormatTest, PlaceholdersAreFilledInOrderAndNeverReadFromValues) {
    using zavro::strings::FillPlaceholders;
    // Values fill the placeholders from left to right.
    EXPECT_EQ(FillPlaceholders("upgrade %s to %s", {"A", "B"}), "upgrade A to B");
    // %% yields one percent sign and takes no value.
    EXPECT_EQ(FillPlaceholders("code:  %d (100%%)", {"42"}), "code:  42 (100%)");
    // A value is inserted verbatim; its own %s and %d are not expanded.
    EXPECT_EQ(FillPlaceholders("from %s", {"%s%d"}), "from %s%d");
    // With too few values, the remaining placeholders stay as written.
    EXPECT_EQ(FillPlaceholders("from %s and %s", {"A"}), "from A and %s");
    // Placeholders lists %1 and %s in order of appearance and skips %%.
    EXPECT_EQ(zavro::strings::Placeholders("%1 was not found %s 100%%"),
              (std::vector<std::string>{"%1", "%s"}));
}

}  // namespace
}  // namespace zavro::test
