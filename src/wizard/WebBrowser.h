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
    // Printing to a file writes it with the rights of the user the wizard works for.
    void PrintTo(QPrinter& printer) const;
    // The file printing to a file proposes: the document's title as a PDF in the user's documents
    // folder (the user who started an elevated wizard, not root).
    std::string ProposedPrintFile() const;

private:
    void KeepHeadingsModest();
};
