// The licence page: the agreement of the user's language, printed through the print dialog.

#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include "WizardFixture.h"
#include "wizard/PageLicense.h"
#include "wizard/WebBrowser.h"

namespace zavro::test {
namespace {

// Letters, digits and single blanks only: typographic quotes and ligatures may come back from a
// PDF as other characters.
std::string Comparable(const QString& text) {
    QString kept;
    for (QChar c : text.normalized(QString::NormalizationForm_KC))
        kept += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(' ');
    return kept.simplified().toStdString();
}

std::string PdfText(const std::string& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    if (!process.waitForFinished(30000)) return {};
    return Comparable(QString::fromUtf8(process.readAllStandardOutput()));
}

class LicensePageTest : public WizardTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LicensePageTest, AgreementIsShownAndPrintsToPdf) {
    PrepareApp(GetParam());
    m_app->m_nStartPage = 2;
    OpenWizard();
    ASSERT_EQ(ActivePage(), IDD_PAGE_LICENSE);
    auto* page = static_cast<CPageLicense*>(Page(IDD_PAGE_LICENSE));
    const std::string shown = Comparable(page->Browser()->toPlainText());
    ASSERT_GT(shown.size(), 2000u);
    EXPECT_NE(shown.find("ZAVRO"), std::string::npos);
    EXPECT_EQ(page->Browser()->hasFocus(), true);

    const std::string pdf = m_sandbox->scratch() + "/agreement.pdf";
    int dialogs = 0;
    zavro::wizard::Services().choosePrinter = [&](QPrinter& printer, QWidget*) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    Click(1035);
    EXPECT_EQ(dialogs, 1);
    const std::string printed = PdfText(pdf);
    ASSERT_FALSE(printed.empty()) << "nothing printed to " << pdf;
    // The printed pages carry the agreement's text from its first words to its last.
    const std::string first = shown.substr(0, 40);
    const std::string last = shown.substr(shown.size() - 30);
    EXPECT_NE(printed.find(first), std::string::npos) << first << "\n" << printed.substr(0, 300);
    EXPECT_NE(printed.find(last), std::string::npos) << last;
}

INSTANTIATE_TEST_SUITE_P(Languages, LicensePageTest, ::testing::ValuesIn(kLanguages));

TEST_F(WizardTest, LicensePrintCancelledPrintsNothingAndEachVisitStartsAtTheTop) {
    PrepareApp();
    m_app->m_nStartPage = 2;
    OpenWizard();
    auto* page = static_cast<CPageLicense*>(Page(IDD_PAGE_LICENSE));
    bool asked = false;
    zavro::wizard::Services().choosePrinter = [&](QPrinter&, QWidget*) {
        asked = true;
        return false;
    };
    EXPECT_FALSE(page->Browser()->Print());
    EXPECT_TRUE(asked);

    QScrollBar* bar = page->Browser()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    m_dialog->SetActivePage(IDD_PAGE_WELCOME);
    m_dialog->SetActivePage(IDD_PAGE_LICENSE);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(CPageLicense::AgreementAddress(1033), "qrc:/license/1033.html");
    EXPECT_EQ(CPageLicense::AgreementAddress(1036), "qrc:/license/1033.html");
}

}  // namespace
}  // namespace zavro::test
