/*
 * Hosts a stack of pages in one dialog and switches which one is visible. AddPage creates and
 * initialises each page hidden. SetActivePage deactivates the current page and offers the turn to
 * the target, passing it along the stack whenever OnSetActive declines. Enter, Escape and the
 * dialog's OK are routed to the active page. DestroyPages gives each created page OnKillActive and
 * OnPageDestroying before deleting it.
 */
#include "wizard/StackedDialog.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <stdexcept>

#include "log/ClientLog.h"
#include "wizard/StackedPage.h"

TStackedDialog::TStackedDialog(QWidget* parent) : QDialog(parent) {}

TStackedDialog::~TStackedDialog() {
    DestroyPages();
}

void TStackedDialog::DestroyPages() {
    for (TStackedPageHelper& record : m_pages) {
        if (!record.created) continue;
        record.created = false;
        // Every created page gets OnKillActive, whether active or not, then OnPageDestroying,
        // before it is deleted.
        record.page->OnKillActive();
        record.page->OnPageDestroying();
        delete record.page;
        record.page = nullptr;
    }
    m_pages.clear();
}

void TStackedDialog::AddPage(uint32_t id) {
    // The record is listed before CreatePage runs; its page pointer stays null until creation
    // returns.
    m_pages.push_back(TStackedPageHelper{false, false, id, nullptr, this});
    TStackedPage* page = CreatePage(id);
    if (!page) throw std::invalid_argument("no page for template " + std::to_string(id));
    m_pages.back().page = page;
    page->setParent(this);
    page->OnInitDialog();
    page->move(0, 0);
    page->hide();
    page->setEnabled(true);
    page->OnPageCreated();
    // created is set only after OnPageCreated, so DestroyPages skips a page whose setup did not
    // finish.
    m_pages.back().created = true;
}

TStackedPageHelper* TStackedDialog::FindRecord(uint32_t id) {
    for (TStackedPageHelper& record : m_pages) {
        if (record.id == id) return &record;
    }
    return nullptr;
}

TStackedPageHelper* TStackedDialog::ActiveRecord() {
    for (TStackedPageHelper& record : m_pages) {
        if (record.active) return &record;
    }
    return nullptr;
}

TStackedPage* TStackedDialog::FindPage(uint32_t id) const {
    for (const TStackedPageHelper& record : m_pages) {
        if (record.id == id) return record.page;
    }
    return nullptr;
}

TStackedPage* TStackedDialog::GetActivePage() const {
    for (const TStackedPageHelper& record : m_pages) {
        if (record.active) return record.page;
    }
    return nullptr;
}

uint32_t TStackedDialog::GetActivePageId() const {
    for (const TStackedPageHelper& record : m_pages) {
        if (record.active) return record.id;
    }
    // 0 means that no page is active.
    return 0;
}

TStackedPageHelper* TStackedDialog::GetNextPage() {
    if (m_pages.empty()) return nullptr;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        // Wraps round: with three pages and the third active, the first is next.
        if (m_pages[i].active) return &m_pages[(i + 1) % m_pages.size()];
    }
    // With no active page, the first page is next.
    return &m_pages.front();
}

void TStackedDialog::SetActivePage(uint32_t id) {
    if (m_pages.empty()) return;
    // An unknown id deactivates the current page and shows none.
    Activate(FindRecord(id), 0);
}

void TStackedDialog::Activate(TStackedPageHelper* target, size_t declinedSoFar) {
    // The current page is fully deactivated before the target is tried, so only the target can be
    // active afterwards.
    if (TStackedPageHelper* current = ActiveRecord()) {
        current->page->OnKillActive();
        current->page->hide();
        current->page->OnShowWindow(false);
        current->active = false;
        OnPageChanged(current->id, false);
    }
    if (!target) return;
    target->page->update();
    // Marked active before OnSetActive so that, if it declines, GetNextPage starts from it and the
    // recursive call deactivates it as the current page.
    target->active = true;
    if (target->page->OnSetActive()) {
        target->page->show();
        target->page->raise();
        ClientLog(LOG_LEVEL_TRACE, "InstallZAVRO", "TStackedDialog::Activate", "Showing page %u",
                  static_cast<unsigned>(target->id));
        target->page->OnShowWindow(true);
        OnPageChanged(target->id, true);
        return;
    }
    // Every page declining would pass the turn round for ever; after a full round nothing is shown.
    if (declinedSoFar + 1 >= m_pages.size()) {
        // For example, with three pages all declining, the calls with 0 and 1 pass the turn on,
        // and the call with 2 stops because 3 >= 3.
        target->active = false;
        return;
    }
    Activate(GetNextPage(), declinedSoFar + 1);
}

void TStackedDialog::EndDialog(int code) {
    m_bEnded = true;
    // Keeps the end code on the dialog before done() closes it.
    m_nEndCode = code;
    done(code);
}

void TStackedDialog::OnOK() {
    if (TStackedPage* page = GetActivePage()) page->OnOK();
}

void TStackedDialog::OnCancel() {
    TStackedPage* page = GetActivePage();
    // Cancel reaches the page only when its QueryCancel allows it; otherwise Escape does nothing.
    if (page && page->QueryCancel()) page->OnCancel();
}

void TStackedDialog::keyPressEvent(QKeyEvent* event) {
    // Any modifier other than the keypad one leaves the key to QDialog.
    if (event->modifiers() & ~(Qt::KeypadModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A focused button is pressed, as on every dialog; otherwise Enter accepts the page.
            if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isVisible()) {
                button->click();
            } else {
                OnOK();
            }
            return;
        case Qt::Key_Escape:
            // Escape goes to OnCancel, not to QDialog's reject, so the active page's QueryCancel
            // decides whether anything happens.
            OnCancel();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
