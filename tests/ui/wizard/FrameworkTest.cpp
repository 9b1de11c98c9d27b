// The host and what every page shares: start pages, declining pages, Enter and Escape, the title,
// and every page in every language as a picture, with every text fitting its control.

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "WizardFixture.h"
#include "strings/MfcHelper.h"
#include "support/BuildPaths.h"
#include "wizard/Hyperlink.h"
#include "wizard/PageError.h"
#include "wizard/PageFinish.h"
#include "wizard/PopupRavenring.h"
#include "wizard/TransControl.h"

namespace zavro::test {
namespace {

using zavro::wizard::IDNO;
using zavro::wizard::IDYES;

// 0 picks the update page only in update mode. 1 gives welcome even in update mode. 2 to 8 name
// fixed pages. 9 and -1 fall back to welcome.
TEST(StartPageTest, CommandLineNumberSelectsThePage) {
    struct Case {
        int32_t number;
        bool update;
        uint32_t page;
    };
    const Case cases[] = {
        {0, false, IDD_PAGE_WELCOME},      {0, true, IDD_PAGE_UPDATE},    {1, true, IDD_PAGE_WELCOME},
        {2, false, IDD_PAGE_LICENSE},      {3, false, IDD_PAGE_PROGRESS}, {4, false, IDD_PAGE_RESTART},
        {5, false, IDD_PAGE_FINISH},       {6, false, IDD_PAGE_UPDATE},   {7, false, IDD_PAGE_ERROR},
        {8, false, IDD_PAGE_REQUIREMENTS}, {9, false, IDD_PAGE_WELCOME},  {-1, true, IDD_PAGE_WELCOME},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CInstallZAVRODlg::StartPageFor(c.number, c.update), c.page) << c.number << " " << c.update;
    }
}

// All pages are created when the wizard opens, but only the start page is visible.
TEST_F(WizardTest, PagesAreRegisteredInOrderAndTheStartPageIsShown) {
    PrepareApp();
    m_app->m_nStartPage = 7;
    OpenWizard();
    std::vector<uint32_t> ids;
    for (const auto& record : m_dialog->Pages()) {
        ids.push_back(record.id);
        EXPECT_TRUE(record.created);
        EXPECT_EQ(record.page->isVisible(), record.id == IDD_PAGE_ERROR) << record.id;
    }
    // Registration order: welcome, license, requirements, progress, restart, finish, update, error
    // (ids as in the screenshot names below).
    EXPECT_EQ(ids, (std::vector<uint32_t>{113, 103, 115, 104, 105, 106, 111, 114}));
    EXPECT_EQ(ActivePage(), IDD_PAGE_ERROR);
}

TEST_F(WizardTest, TitleNamesTheEdition) {
    PrepareApp();
    OpenWizard();
    EXPECT_EQ(m_dialog->windowTitle().toStdString(), "ZAVRO Halvex 2012");
    m_dialog.reset();
    // Product code 405 changes the edition in the title. The default gives Halvex.
    m_app->m_nNewProductCode = 405;
    OpenWizard();
    EXPECT_EQ(m_dialog->windowTitle().toStdString(), "ZAVRO Torvane 2012");
}

// With the update site reachable, the requirements page has nothing to show, declines activation
// and hands over to progress.
TEST_F(WizardTest, RequirementsWithNothingToSayPassesTheTurnToProgress) {
    SetUpdateSiteReachable(true);
    PrepareApp();
    OpenWizard();
    m_dialog->SetActivePage(IDD_PAGE_REQUIREMENTS);
    EXPECT_EQ(ActivePage(), IDD_PAGE_PROGRESS);
    EXPECT_FALSE(Page(IDD_PAGE_REQUIREMENTS)->isVisible());
    EXPECT_TRUE(Page(IDD_PAGE_PROGRESS)->isVisible());
    // An id that was never registered leaves nothing shown.
    m_dialog->SetActivePage(999);
    EXPECT_EQ(m_dialog->GetActivePage(), nullptr);
}

// Only welcome, license and error ask before cancelling, and a Yes on the error page ends with 0
// instead of 2. Progress and restart ignore Escape. Finish, update and requirements end at once.
TEST_F(WizardTest, EscapeAsksOnlyWherePagesAsk) {
    struct Case {
        uint32_t page;
        bool asks;   // the cancel question comes up
        int answer;  // the user's answer to it
        bool ends;   // the wizard ends
        int code;    // with this code
    };
    const Case cases[] = {
        {IDD_PAGE_WELCOME, true, IDNO, false, 0},   {IDD_PAGE_WELCOME, true, IDYES, true, 2},
        {IDD_PAGE_LICENSE, true, IDNO, false, 0},   {IDD_PAGE_LICENSE, true, IDYES, true, 2},
        {IDD_PAGE_ERROR, true, IDNO, false, 0},     {IDD_PAGE_ERROR, true, IDYES, true, 0},
        {IDD_PAGE_PROGRESS, false, 0, false, 0},    {IDD_PAGE_RESTART, false, 0, false, 0},
        {IDD_PAGE_FINISH, false, 0, true, 2},       {IDD_PAGE_UPDATE, false, 0, true, 2},
        {IDD_PAGE_REQUIREMENTS, false, 0, true, 0},
    };
    PrepareApp();
    m_app->m_bInternetReachable = false;  // the requirements page has a notice to show
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        m_messages.clear();
        // m_answers queues the button the next message box returns.
        if (c.asks) m_answers = {c.answer};
        OpenWizard();
        m_dialog->SetActivePage(c.page);
        ASSERT_EQ(ActivePage(), c.page);
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        ASSERT_EQ(m_messages.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(m_messages[0].text, "Are you sure you wish to cancel installing ZAVRO?");
            EXPECT_EQ(m_messages[0].buttons, zavro::wizard::MessageBoxButtons::YesNo);
            EXPECT_EQ(m_messages[0].icon, zavro::wizard::MessageBoxIcon::Question);
        }
        EXPECT_EQ(m_dialog->HasEnded(), c.ends);
        if (c.ends) {
            EXPECT_EQ(m_dialog->EndCode(), c.code);
        } else {
            EXPECT_EQ(ActivePage(), c.page);
        }
        // The close box takes the same way.
        if (!c.ends && !c.asks) {
            // On pages that ignore Escape, closing the window must also leave the dialog open and
            // visible.
            m_dialog->close();
            EXPECT_FALSE(m_dialog->HasEnded());
            EXPECT_TRUE(m_dialog->isVisible());
        }
        m_dialog.reset();
        // Set again for every case so that each requirements page has its notice.
        m_app->m_bInternetReachable = false;
    }
}

TEST_F(WizardTest, CancelQuestionUsesTheUpdateWordingAndTheLanguage) {
    PrepareApp(1031);
    m_app->m_bUpdateMode = true;
    m_answers = {IDNO};
    OpenWizard();
    m_dialog->SetActivePage(IDD_PAGE_LICENSE);
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    ASSERT_EQ(m_messages.size(), 1u);
    std::string expected;
    // The expected text is loaded from the language's string table, so the test does not repeat
    // the translation.
    ASSERT_TRUE(LoadStringForLanguage(1031, 381, expected));
    EXPECT_EQ(m_messages[0].text, expected);
    EXPECT_FALSE(m_dialog->HasEnded());
}

TEST_F(WizardTest, EnterAcceptsThePageAndAFocusedLinkReactsToSpace) {
    SetUpdateSiteReachable(true);
    PrepareApp();
    OpenWizard();
    m_dialog->SetActivePage(IDD_PAGE_LICENSE);
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    EXPECT_EQ(ActivePage(), IDD_PAGE_PROGRESS);  // license → requirements, which declines

    m_dialog->SetActivePage(IDD_PAGE_ERROR);
    auto* support = Page(IDD_PAGE_ERROR)->Item<CHyperlink>(1122);
    ASSERT_NE(support, nullptr);
    support->setFocus();
    // Space on a focused link opens its address and marks it visited, which changes its colour.
    QTest::keyClick(support, Qt::Key_Space);
    ASSERT_EQ(m_openedAddresses.size(), 1u);
    EXPECT_EQ(m_openedAddresses[0], "http://www.ostrel.com/support/zavro");
    EXPECT_TRUE(support->IsVisited());
    EXPECT_EQ(support->CurrentColor(), CHyperlink::kVisitedColor);
}

TEST_F(WizardTest, LinksShowHandCursorTooltipAndUnderlineWhileHovered) {
    PrepareApp();
    OpenWizard();
    auto* link = Page(IDD_PAGE_WELCOME)->Item<CHyperlink>(1116);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->toolTip().toStdString(), "Click to view and print the license agreement");
    EXPECT_EQ(link->CurrentColor(), CHyperlink::kNormalColor);
    QTest::mouseMove(link, link->rect().center());
    // The enter event is sent explicitly, so the highlight does not depend on the move above
    // producing one.
    QEnterEvent enter(link->rect().center(), link->mapTo(m_dialog.get(), link->rect().center()),
                      link->mapToGlobal(link->rect().center()));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->IsHighlighted());
    EXPECT_EQ(link->CurrentColor(), CHyperlink::kHighlightColor);
    // The link is as wide as its text plus its margin.
    EXPECT_EQ(link->size(), link->sizeHint());
    // The width must match the text advance plus a margin on each side, within 1 pixel either way.
    EXPECT_GE(link->width(),
              link->fontMetrics().horizontalAdvance(link->text()) + 2 * CHyperlink::kMargin - 1);
    EXPECT_LE(link->width(),
              link->fontMetrics().horizontalAdvance(link->text()) + 2 * CHyperlink::kMargin + 1);
}

// Every visible text of the page fits its control: labels need no more height than they have,
// buttons and links no more width.
void ExpectTextsFit(const TStackedPage& page, const std::string& where) {
    // isVisibleTo(&page) judges visibility within the page, so it works whatever the page's own
    // state. Labels without text are skipped.
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
        // Wrapped labels are measured at their current width. Unwrapped ones use their size hint,
        // and their width is checked too.
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_LE(needed, label->height()) << where << ": " << label->objectName().toStdString() << " \""
                                           << label->text().toStdString() << "\"";
        if (!label->wordWrap()) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << where;
        }
        // No label may reach past the page's fixed width.
        EXPECT_LE(label->geometry().right(), TStackedPage::kWidth) << where;
    }
    for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&page) || button->text().isEmpty()) continue;
        EXPECT_LE(button->sizeHint().width(), button->width())
            << where << ": " << button->objectName().toStdString() << " \"" << button->text().toStdString()
            << "\"";
        // Buttons must also stay within the page horizontally.
        EXPECT_GE(button->geometry().left(), 0) << where;
        EXPECT_LE(button->geometry().right(), TStackedPage::kWidth) << where;
    }
}

// Parameterised by language code. The instantiation below runs it for each entry of kLanguages.
class EveryPageTest : public WizardTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(EveryPageTest, EveryPageIsDrawnWithItsTextsFitting) {
    PrepareApp(GetParam());
    // These flags give the requirements page an upgrade notice, a list of incompatible programs
    // and an internet notice, so its texts can all be measured.
    m_app->m_bUpgrade = true;
    m_app->m_nInstalledProductCode = 411;
    m_app->m_bIncompatiblesFound = true;
    m_app->m_lstIncompatibles = {"Fabrikam Antivirus 2011", "Northwind Security Suite"};
    m_app->m_bInternetReachable = false;
    OpenWizard();
    auto visit = [&](uint32_t page, const std::string& name) {
        // 0 keeps the current page. visit then checks the fit and saves a screenshot under the
        // given name.
        if (page) m_dialog->SetActivePage(page);
        ASSERT_NE(m_dialog->GetActivePage(), nullptr) << name;
        ExpectTextsFit(*m_dialog->GetActivePage(), std::to_string(GetParam()) + " " + name);
        Screenshot(name);
    };
    visit(0, "113-welcome");
    // m_folderChoices queues the folder that the folder choice returns for the click below.
    m_folderChoices = {m_sandbox->scratch() + "/Apps"};
    Click(1019);
    visit(0, "113-welcome-folder");
    visit(IDD_PAGE_LICENSE, "103-license");
    visit(IDD_PAGE_REQUIREMENTS, "115-requirements-upgrade");
    visit(IDD_PAGE_REQUIREMENTS, "115-requirements-programs");
    visit(IDD_PAGE_REQUIREMENTS, "115-requirements-internet");
    m_app->m_bDowngrade = true;
    // Setting downgrade between visits gives the requirements page a further notice for its last
    // visit.
    visit(IDD_PAGE_REQUIREMENTS, "115-requirements-downgrade");
    visit(IDD_PAGE_PROGRESS, "104-progress");
    visit(IDD_PAGE_RESTART, "105-restart");
    visit(IDD_PAGE_FINISH, "106-finish");
    visit(IDD_PAGE_UPDATE, "111-update");
    visit(IDD_PAGE_ERROR, "114-error");
    std::string title, line, message;
    // Loads the error page's download-error texts from the language's string table. The return
    // values are not checked.
    LoadStringForLanguage(static_cast<uint16_t>(GetParam()), 448, title);
    LoadStringForLanguage(static_cast<uint16_t>(GetParam()), 402, line);
    LoadStringForLanguage(static_cast<uint16_t>(GetParam()), 449, message);
    static_cast<CPageError*>(Page(IDD_PAGE_ERROR))->SetTexts(title, line, message);
    visit(IDD_PAGE_ERROR, "114-error-download");

    // The Ravenring popup is not a wizard page, so it is shown, grabbed and saved separately. Its
    // description must exceed 200 characters.
    CPopupRavenring popup(*m_app, m_dialog.get());
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const QString file = QString::fromStdString(BuildDir() + "/screenshots/" + std::to_string(GetParam()) +
                                                "/110-ravenring.png");
    EXPECT_TRUE(popup.grab().save(file));
    EXPECT_GT(popup.Description()->toPlainText().size(), 200);
}

// Creates one EveryPageTest instance per language in kLanguages.
INSTANTIATE_TEST_SUITE_P(Languages, EveryPageTest, ::testing::ValuesIn(kLanguages));

}  // namespace
}  // namespace zavro::test
