/*
 * A read-only HTML view that never follows links by itself. Navigate loads a resource or local
 * file into it, tones down the headings and returns to the start. Print lets the printer service
 * choose a device, proposing a PDF in the user's documents folder, before PrintTo prints the
 * document.
 */
#include "wizard/WebBrowser.h"

#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/DocumentsFolder.h"
#include "platform/InvokingUser.h"
#include "platform/UserFileIdentity.h"
#include "wizard/WizardServices.h"

CWebBrowser2::CWebBrowser2(QWidget* parent) : QTextBrowser(parent) {
    // Clicked links are not followed by the view; they only reach anchorClicked listeners.
    setOpenLinks(false);
    setFrameShape(QFrame::StyledPanel);
}

bool CWebBrowser2::Navigate(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    // E.g. "qrc:/licence.html" becomes ":/licence.html"; other addresses go through toLocalFile,
    // which yields an empty path, and so a failed open, for non-file URLs.
    QString path = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        return false;
    }
    setHtml(QString::fromUtf8(file.readAll()));
    KeepHeadingsModest();
    verticalScrollBar()->setValue(0);
    moveCursor(QTextCursor::Start);
    return true;
}

void CWebBrowser2::KeepHeadingsModest() {
    // The HTML reader enlarges headings on top of the document's own sizes; an agreement reads
    // better with headings just above the text.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0) continue;
        QTextCursor cursor(block);
        cursor.select(QTextCursor::BlockUnderCursor);
        QTextCharFormat format;
        // Removes the enlargement the HTML reader adds for h1 to h6; level 1 becomes 13 points,
        // deeper levels 11.
        format.setProperty(QTextFormat::FontSizeAdjustment, 0);
        format.setFontPointSize(level == 1 ? 13 : 11);
        format.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(format);
    }
}

std::string CWebBrowser2::ProposedPrintFile() const {
    QString name = documentTitle().trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // E.g. title "Terms/Use" gives "Terms-Use.pdf"; an empty or dot-led title gives "License.pdf".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) name = QStringLiteral("License");
    const std::string folder = zavro::platform::UserDocumentsFolder();
    if (folder.empty()) return {};
    return folder + "/" + name.toStdString() + ".pdf";
}

bool CWebBrowser2::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentTitle());
    if (!zavro::wizard::Services().choosePrinter(printer, this, ProposedPrintFile())) return false;
    PrintTo(printer);
    return true;
}

void CWebBrowser2::PrintTo(QPrinter& printer) const {
    if (printer.outputFileName().isEmpty()) {
        document()->print(&printer);
        return;
    }
    // A file is the user's: an elevated wizard writes it with the user's rights, never with root's.
    const zavro::platform::UserFileIdentity identity(zavro::platform::InvokingUser());
    // If switching to the user's identity fails, nothing is printed.
    if (identity) document()->print(&printer);
}
