#pragma once
// Controls drawn over the page picture.
//
// CButton is the wizard's push button. CTransControl<T> makes a control paint over its page's
// picture without a box of its own: Qt composes child widgets over their parent's painting, so the
// control only has to leave its background unpainted, and the picture is never captured or copied.
// IsTransparent() is how a page tells such a control from the others (they get a plain background).

#include <QCheckBox>
#include <QPushButton>

class CButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { Primary, Secondary };
    explicit CButton(QWidget* parent = nullptr, Kind kind = Kind::Secondary);
    Kind ButtonKind() const { return m_kind; }
    // Width for the text (and at least minimumWidth), for pages that place buttons by their text.
    int PreferredWidth(int minimumWidth) const;

private:
    Kind m_kind;
};

class CTransControlBase {
public:
    virtual ~CTransControlBase() = default;
    static bool IsTransparent(const QWidget* control) {
        return dynamic_cast<const CTransControlBase*>(control);
    }
};

template <class T>
class CTransControl : public T, public CTransControlBase {
public:
    template <class... Args>
    explicit CTransControl(Args&&... args) : T(std::forward<Args>(args)...) {
        this->setAutoFillBackground(false);
        this->setAttribute(Qt::WA_NoSystemBackground);
        this->setAttribute(Qt::WA_TranslucentBackground);
    }
};
