// The licence page: the agreement of the user's language, printed through the print dialog.

#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "WizardFixture.h"
#include "wizard/PageLicense.h"
#include "wizard/WebBrowser.h"

namespace zavro::test {
namespace {

// Letters, digits and single blanks only: typographic quotes and ligatures may come back from a
// PDF as other characters.
std::string Comparable(const QString& text) {
    // NFKC first folds compatibility forms such as ligatures into plain letters. Every character
    // that is not an ASCII letter or digit then becomes a blank, and simplified() trims the ends
    // and collapses runs of blanks. So typographic quotes around ZAVRO and a comma after it leave
    // just ZAVRO.
    QString kept;
    for (QChar c : text.normalized(QString::NormalizationForm_KC))
        kept += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(' ');
    return kept.simplified().toStdString();
}

std::string PdfText(const std::string& pdf) {
    QProcess process;
    // Given "-" as its output file, pdftotext writes the extracted text to standard output.
    process.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    // A process that fails to start or runs past 30 seconds yields an empty string, which the
    // caller's ASSERT_FALSE(printed.empty()) reports.
    if (!process.waitForFinished(30000)) return {};
    return Comparable(QString::fromUtf8(process.readAllStandardOutput()));
}

// Each instance takes one language id from kLanguages through GetParam().
class LicensePageTest : public WizardTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LicensePageTest, AgreementIsShownAndPrintsToPdf) {
    PrepareApp(GetParam());
    // Start page 2 opens the wizard directly on the licence page, which the assertion below
    // confirms.
    m_app->m_nStartPage = 2;
    OpenWizard();
    ASSERT_EQ(ActivePage(), IDD_PAGE_LICENSE);
    auto* page = static_cast<CPageLicense*>(Page(IDD_PAGE_LICENSE));
    const std::string shown = Comparable(page->Browser()->toPlainText());
    // Over 2000 comparable characters means an empty or placeholder page fails here, and it keeps
    // the substr calls on both ends below in range.
    ASSERT_GT(shown.size(), 2000u);
    EXPECT_NE(shown.find("ZAVRO"), std::string::npos);
    EXPECT_EQ(page->Browser()->hasFocus(), true);

    const std::string pdf = m_sandbox->scratch() + "/agreement.pdf";
    int dialogs = 0;
    std::string proposed;
    // Takes the print dialog's place: it counts its calls, keeps the proposed file name and points
    // the printer at a PDF in the scratch folder. Returning true lets printing go on.
    zavro::wizard::Services().choosePrinter = [&](QPrinter& printer, QWidget*, const std::string& file) {
        ++dialogs;
        proposed = file;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    // Control 1035 must reach the print hook exactly once.
    Click(1035);
    EXPECT_EQ(dialogs, 1);
    // A file is proposed in the user's documents folder, named after the agreement.
    EXPECT_EQ(proposed.rfind(m_sandbox->root() + "/home/", 0), 0u) << proposed;
    EXPECT_EQ(proposed.substr(proposed.size() - 4), ".pdf") << proposed;
    const std::string printed = PdfText(pdf);
    ASSERT_FALSE(printed.empty()) << "nothing printed to " << pdf;
    // The printed pages carry the agreement's text from its first words to its last.
    const std::string first = shown.substr(0, 40);
    const std::string last = shown.substr(shown.size() - 30);
    EXPECT_NE(printed.find(first), std::string::npos) << first << "\n" << printed.substr(0, 300);
    EXPECT_NE(printed.find(last), std::string::npos) << last;
}

INSTANTIATE_TEST_SUITE_P(Languages, LicensePageTest, ::testing::ValuesIn(kLanguages));

// The proposed file is in the documents folder the user's desktop names, not in the home of the
// process (root's, for an elevated wizard).
TEST_F(WizardTest, LicensePrintProposesAFileInTheUsersDocuments) {
    const std::string home = m_sandbox->root() + "/home";
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/Dokumente");
    std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    PrepareApp(1031);
    m_app->m_nStartPage = 2;
    OpenWizard();
    auto* page = static_cast<CPageLicense*>(Page(IDD_PAGE_LICENSE));
    std::string proposed;
    zavro::wizard::Services().choosePrinter = [&](QPrinter&, QWidget*, const std::string& file) {
        proposed = file;
        return false;
    };
    // A hook returning false counts as cancelled, and Print reports false.
    EXPECT_FALSE(page->Browser()->Print());
    EXPECT_EQ(std::filesystem::path(proposed).parent_path(), home + "/Dokumente") << proposed;
    EXPECT_EQ(std::filesystem::path(proposed).extension(), ".pdf");
    // find returns the first match, so this holds only when .pdf occurs nowhere but at the end of
    // the name.
    EXPECT_EQ(proposed.find(".pdf"), proposed.size() - 4) << proposed;
}

TEST_F(WizardTest, LicensePrintCancelledPrintsNothingAndEachVisitStartsAtTheTop) {
    PrepareApp();
    m_app->m_nStartPage = 2;
    OpenWizard();
    auto* page = static_cast<CPageLicense*>(Page(IDD_PAGE_LICENSE));
    bool asked = false;
    zavro::wizard::Services().choosePrinter = [&](QPrinter&, QWidget*, const std::string&) {
        asked = true;
        return false;
    };
    EXPECT_FALSE(page->Browser()->Print());
    EXPECT_TRUE(asked);

    QScrollBar* bar = page->Browser()->verticalScrollBar();
    // The agreement must overflow the view; otherwise the value would already be 0 and the check
    // below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Leaving for the welcome page and coming back must scroll the agreement back to its top.
    m_dialog->SetActivePage(IDD_PAGE_WELCOME);
    m_dialog->SetActivePage(IDD_PAGE_LICENSE);
    EXPECT_EQ(bar->value(), 0);
    // 1036 resolves to the same resource address as 1033.
    EXPECT_EQ(CPageLicense::AgreementAddress(1033), "qrc:/license/1033.html");
    EXPECT_EQ(CPageLicense::AgreementAddress(1036), "qrc:/license/1033.html");
}

}  // namespace
}  // namespace zavro::test
