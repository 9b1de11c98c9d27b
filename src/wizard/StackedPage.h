#pragma once
// TStackedPage: the base of every wizard page. A page is a complete child window of the host with
// its own controls, created once and shown only while it is the active page. Controls are found by
// their template control ids, as the pages' logic names them.

#include <QFont>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CInstallZAVROApp;
class CHyperlink;
class QLabel;
class TStackedDialog;

class TStackedPage : public QWidget {
    Q_OBJECT
public:
    // The page's size: every page covers the host's whole client area.
    static constexpr int kWidth = 675;
    static constexpr int kHeight = 525;

    TStackedPage(uint32_t templateId, CInstallZAVROApp& app);
    ~TStackedPage() override;

    uint32_t TemplateId() const { return m_nTemplateId; }
    CInstallZAVROApp& App() const { return m_app; }
    TStackedDialog* Host() const;

    // Framework initialisation and the page's own; the result is not used (a page that sets its own
    // focus returns false).
    virtual bool OnInitDialog();
    virtual void OnOK() {}
    // Ends the host with IDCANCEL.
    virtual void OnCancel();
    virtual void OnPageCreated() {}
    virtual void OnPageDestroying() {}
    // Told when the host shows (true) or hides (false) the page.
    virtual void OnShowWindow(bool /*show*/) {}
    // False declines the activation; the host then passes the turn to the next page.
    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }
    // Asks the cancel question (the updating wording in update mode); false keeps the wizard open.
    virtual bool QueryCancel();

    // The control with this template id; null when the page has none.
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    // The text of a label, button, link or edit (plain text; empty for other controls).
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text);

    // The three fonts of every page: 12-point text, 13-point bold titles, 10-point small print.
    const QFont& RegularFont() const { return m_fontRegular; }
    const QFont& TitleFont() const { return m_fontTitle; }
    const QFont& SmallFont() const { return m_fontSmall; }
    bool HasBackgroundPicture() const { return !m_background.isNull(); }

protected:
    // A string of the application's language; empty when the language has none.
    std::string LoadString(uint32_t id) const;
    // The template's text (or tooltip) for a control, in the application's language.
    std::string TemplateText(int controlId) const;
    std::string TemplateTooltip(int controlId) const;

    // Registers a control under its template id and gives it the template's text and tooltip.
    void RegisterControl(int id, QWidget* control);
    QLabel* AddStatic(int id, const QRect& geometry, bool wordWrap = true);
    QLabel* AddPicture(int id, const QRect& geometry);
    CHyperlink* AddLink(int id, const QPoint& topLeft);
    // Puts a picture into a picture control (an empty image clears it).
    static void SetPicture(QLabel* control, const QImage& picture);
    // Puts the named picture into the control when the page is first shown, unless the page has
    // put another one there by then; pictures of pages not yet seen cost start-up nothing.
    void SetPictureWhenShown(QLabel* control, const std::string& name);
    // Buttons of the footer, right-aligned from the page's right margin, the last one rightmost.
    void PlaceFooterButtons(std::initializer_list<QWidget*> buttons);

    void EndHost(int code);
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

    static constexpr int kMargin = 40;
    static constexpr int kFooterTop = 466;
    static constexpr int kButtonHeight = 38;

private:
    uint32_t m_nTemplateId;
    CInstallZAVROApp& m_app;
    std::map<int, QWidget*> m_controls;
    QFont m_fontRegular;
    QFont m_fontTitle;
    QFont m_fontSmall;
    QImage m_background;
    std::vector<std::pair<QLabel*, std::string>> m_pendingPictures;
};
