#include "wizard/WebBrowser.h"

#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QTextDocument>

#include "wizard/WizardServices.h"

CWebBrowser2::CWebBrowser2(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setFrameShape(QFrame::StyledPanel);
}

bool CWebBrowser2::Navigate(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    QString path = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        return false;
    }
    setHtml(QString::fromUtf8(file.readAll()));
    verticalScrollBar()->setValue(0);
    moveCursor(QTextCursor::Start);
    return true;
}

bool CWebBrowser2::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentTitle());
    if (!zavro::wizard::Services().choosePrinter(printer, this)) return false;
    PrintTo(printer);
    return true;
}

void CWebBrowser2::PrintTo(QPrinter& printer) const {
    document()->print(&printer);
}
