#pragma once
// CPopupRavenring: the window that explains the community threat-sharing network Ravenring.

#include <QDialog>

class CInstallZAVROApp;
class QPlainTextEdit;

class CPopupRavenring : public QDialog {
    Q_OBJECT
public:
    CPopupRavenring(CInstallZAVROApp& app, QWidget* parent);
    QPlainTextEdit* Description() const { return m_pText; }

private:
    QPlainTextEdit* m_pText = nullptr;
};
