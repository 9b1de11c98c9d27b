// The progress page while the installation runs and when its download fails: the wait cursor and
// no close box while it works, then the error page with the cause in plain words and the log.

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWindow>
#include <string>

#include "WizardFixture.h"
#include "log/ClientLogger.h"
#include "wizard/InstallZAVRODlg.h"

namespace zavro::test {
namespace {

struct LanguageCase {
    uint32_t language;
    const char* refused;       // the cause for a refused connection, up to the address
    const char* refusedAfter;  // and what follows the address on that line
    const char* logLine;       // the line naming the log, up to its path
};

class ProgressPageTest : public WizardTest, public ::testing::WithParamInterface<LanguageCase> {};

bool HasCloseBox(const QWidget& window) {
    return window.windowHandle() && window.windowHandle()->flags().testFlag(Qt::WindowCloseButtonHint);
}

TEST_P(ProgressPageTest, BusyWhileWorkingThenTheErrorPageTellsTheCauseAndTheLog) {
    PrepareApp(GetParam().language);
    m_app->m_nStartPage = 3;
    OpenWizard();
    ASSERT_EQ(ActivePage(), IDD_PAGE_PROGRESS);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(HasCloseBox(*m_dialog));

    // The update site's port refuses: the download fails, and the page moves on at its next picture.
    ASSERT_TRUE(QTest::qWaitFor([this] { return ActivePage() == IDD_PAGE_ERROR; }, 30000));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(HasCloseBox(*m_dialog));
    const std::string message = Page(IDD_PAGE_ERROR)->GetDlgItemText(1124);
    const size_t cause = message.find(std::string("\n") + GetParam().refused + "127.0.0.1:");
    ASSERT_NE(cause, std::string::npos) << message;
    const std::string causeLine = message.substr(cause + 1, message.find('\n', cause + 1) - cause - 1);
    EXPECT_TRUE(causeLine.ends_with(GetParam().refusedAfter)) << causeLine;
    const std::string log = CClientLogger::Instance()->LiveFilePath();
    EXPECT_TRUE(message.ends_with(std::string("\n\n") + GetParam().logLine + log)) << message;
    Screenshot("114-error-download-cause");
}

INSTANTIATE_TEST_SUITE_P(
    , ProgressPageTest,
    ::testing::Values(LanguageCase{1033, "Connection refused by ", "", "The log of this installation: "},
                      LanguageCase{1031, "", " hat die Verbindung abgelehnt",
                                   "Das Protokoll dieser Installation: "}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::to_string(info.param.language); });

}  // namespace
}  // namespace zavro::test
