#pragma once
// TStackedDialog: the wizard's host, a dialog that shows one page at a time. Pages move the wizard
// on by asking the host to activate another page by its id; a page that declines passes the turn to
// the next page in registration order. Enter goes to the active page's OnOK (or clicks the focused
// button), Escape and the close box to its QueryCancel and then its OnCancel.

#include <QDialog>
#include <cstdint>
#include <vector>

#include "wizard/StackedPageHelper.h"

class TStackedPage;

class TStackedDialog : public QDialog {
    Q_OBJECT
public:
    explicit TStackedDialog(QWidget* parent = nullptr);
    ~TStackedDialog() override;

    // Registers and creates a page; pages are placed at the top-left corner of the client area.
    void AddPage(uint32_t id);
    // Makes the page with this id the visible one (declining pages pass the turn on).
    void SetActivePage(uint32_t id);
    // The record after the active one, wrapping to the first; the first when none is active; null
    // when no page is registered.
    TStackedPageHelper* GetNextPage();
    TStackedPage* GetActivePage() const;
    uint32_t GetActivePageId() const;
    TStackedPage* FindPage(uint32_t id) const;
    const std::vector<TStackedPageHelper>& Pages() const { return m_pages; }

    // Ends the modal loop with the code (0, 1 restart page, 2 IDCANCEL, 1019 elevated relaunch).
    void EndDialog(int code);
    bool HasEnded() const { return m_bEnded; }
    int EndCode() const { return m_nEndCode; }

    // Enter and Escape, as the keyboard and the close box reach them.
    void OnOK();
    void OnCancel();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    virtual TStackedPage* CreatePage(uint32_t id) = 0;
    virtual void OnPageChanged(uint32_t /*id*/, bool /*active*/) {}
    void keyPressEvent(QKeyEvent* event) override;
    // Deletes every created page (host destruction); also run by the destructor.
    void DestroyPages();

private:
    void Activate(TStackedPageHelper* target, size_t declinedSoFar);
    TStackedPageHelper* FindRecord(uint32_t id);
    TStackedPageHelper* ActiveRecord();

    std::vector<TStackedPageHelper> m_pages;
    bool m_bEnded = false;
    int m_nEndCode = 0;
};
