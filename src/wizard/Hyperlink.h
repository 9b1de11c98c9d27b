#pragma once
// CHyperlink: a text link. It follows its page's font (bold when the page's font is), underlines
// itself while the mouse is over it, shows the hand cursor and a tooltip, and sizes itself to its
// text with a 6-pixel margin. With an address it opens that address when clicked; without one it
// acts as a plain command button (clicked()). Space and Enter click it, as they click a button.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <string>

class CHyperlink : public QAbstractButton {
    Q_OBJECT
public:
    explicit CHyperlink(QWidget* parent = nullptr);

    // The address opened on a click; the prefix is put in front of it (pages give an empty one).
    void SetURL(const std::string& address) { m_strAddress = address; }
    void SetURLPrefix(const std::string& prefix) { m_strPrefix = prefix; }
    std::string URL() const { return m_strPrefix + m_strAddress; }
    void SetTooltip(const std::string& text);

    bool IsHighlighted() const { return m_bHover; }
    bool IsVisited() const { return m_bVisited; }
    // The colour the text is drawn in now.
    QColor CurrentColor() const;
    // Resizes the link to its text plus the margin, keeping its top-left corner.
    void SizeToContent();

    QSize sizeHint() const override;

    static constexpr int kMargin = 6;
    static inline const QColor kNormalColor = QColor(0, 0, 204);
    static inline const QColor kHighlightColor = QColor(0, 64, 255);
    static inline const QColor kVisitedColor = QColor(128, 0, 128);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnClicked();
    QFont PlainFont() const;

    std::string m_strAddress;
    std::string m_strPrefix;
    bool m_bHover = false;
    bool m_bVisited = false;
};
