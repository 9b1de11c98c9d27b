// zavro-setup: the installer program.

#include <QApplication>
#include <cstdlib>

#include "app/InstallZAVROApp.h"
#include "app/WizardLauncher.h"
#include "log/ClientLog.h"
#include "wizard/InstallWizard.h"

namespace {
// Constructed before main and destroyed after it, so the log brackets the whole process.
CInstallZAVROApp theApp;

// Without any display the program still answers /H and writes its log: it runs on the
// offscreen platform and prints its messages instead of showing them.
// The GUI library's own notices belong in the installer's log, not on the user's terminal.
void LogQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const int32_t level = (type == QtCriticalMsg || type == QtFatalMsg) ? LOG_LEVEL_ERROR : LOG_LEVEL_VERBOSE;
    ClientLog(level, "InstallZAVRO", "Qt", "%s", message.toUtf8().constData());
}

void ChooseHeadlessPlatformWhenNeeded() {
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!hasDisplay && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
}  // namespace

int main(int argc, char* argv[]) {
    // Taken before the GUI library removes the options it knows from argv.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ChooseHeadlessPlatformWhenNeeded();
    qInstallMessageHandler(&LogQtMessage);
    QApplication application(argc, argv);
    zavro::app::SetWizardDialogFactory(&zavro::wizard::CreateInstallWizard);
    theApp.InitInstance(arguments);
    return theApp.ExitInstance();
}
