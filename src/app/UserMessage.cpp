/*
 * Routes text for the user either to a modal Qt message box or, when HasDisplay finds no real
 * display, to a standard stream; PrintFailureLine writes one flattened line to standard error and
 * the log.
 */
#include "app/UserMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "log/ClientLog.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"

namespace zavro::app {

bool HasDisplay() {
    // A plain QCoreApplication, or no application object at all, fails the cast, so no window can
    // be made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void ShowUserMessage(const std::string& text, UserMessageIcon icon) {
    if (!HasDisplay()) {
        // Only the Exclamation icon writes to standard error; Question and Information go to
        // standard output, each followed by a newline and flushed.
        FILE* stream = icon == UserMessageIcon::Exclamation ? stderr : stdout;
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
        return;
    }
    const std::string title = MfcHelper::LoadText(IDS_APP_TITLE);
    QMessageBox box(icon == UserMessageIcon::Exclamation ? QMessageBox::Warning
                    : icon == UserMessageIcon::Question  ? QMessageBox::Question
                                                         : QMessageBox::Information,
                    QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
    // The box is kept on top, raised and activated, and exec blocks until the user presses OK.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.raise();
    box.activateWindow();
    box.exec();
}

void PrintFailureLine(const std::string& text, uint32_t exitCode) {
    std::string line = strings::FillPlaceholders(MfcHelper::LoadText(IDS_FAILURE_WITH_EXIT_STATUS),
                                                 {text, std::to_string(exitCode)});
    // One line: texts written for a message box may hold line breaks.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    // The program-name prefix is added here, not taken from the loaded text.
    std::fprintf(stderr, "zavro-setup: %s\n", line.c_str());
    std::fflush(stderr);
    ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "CInstallZAVROApp::InitInstance", "%s", line.c_str());
}

}  // namespace zavro::app
