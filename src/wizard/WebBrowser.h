#pragma once
// CWebBrowser2: the HTML view of the licence page. It loads documents from the program's own
// resources ("qrc:" addresses, the counterpart of the original "res:" protocol) and prints the shown
// document through the print dialog.

#include <QTextBrowser>
#include <string>

class QPrinter;

class CWebBrowser2 : public QTextBrowser {
    Q_OBJECT
public:
    explicit CWebBrowser2(QWidget* parent = nullptr);

    // Shows the document at the address from its start; false when it cannot be loaded.
    bool Navigate(const std::string& address);
    // Prints the shown document: the print dialog chooses the printer (or a PDF file); false when
    // the user cancelled.
    bool Print();
    // Prints the shown document on a printer that is already set up.
    void PrintTo(QPrinter& printer) const;

private:
    void KeepHeadingsModest();
};
