// zavro-setup: the installer program.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppCommandLine.h"
#include "app/InstallZAVROApp.h"
#include "app/WizardLauncher.h"
#include "log/ClientLog.h"
#include "platform/PrivateTempFolder.h"
#include "wizard/InstallWizard.h"

namespace {
// Constructed before main and destroyed after it, so the log brackets the whole process.
CInstallZAVROApp theApp;

constexpr const char* kProgram = "zavro-setup";

// The GUI library's own notices belong in the installer's log, not on the user's terminal;
// only one that ends the program is shown there too, so that it never ends without a word.
void LogQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const int32_t level = (type == QtCriticalMsg || type == QtFatalMsg) ? LOG_LEVEL_ERROR : LOG_LEVEL_VERBOSE;
    const QByteArray text = message.toUtf8();
    ClientLog(level, "InstallZAVRO", "Qt", "%s", text.constData());
    if (type == QtFatalMsg) std::fprintf(stderr, "%s: %s\n", kProgram, text.constData());
}

// The display the environment names, as "NAME=value"; empty when it names none.
std::string NamedDisplay() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string(name) + "=" + value;
    }
    return {};
}

// The platforms the GUI library tries in turn. Without any display the program still answers
// /H and writes its log: it runs offscreen and prints its messages instead of showing them.
// With a display, offscreen comes last, so that a display that cannot be reached does not
// abort the library but lets the program say so. Empty when the user chose a platform.
std::string PlatformChoice(const std::string& display) {
    if (std::getenv("QT_QPA_PLATFORM")) return {};
    if (display.empty()) return "offscreen";
    return display.rfind("WAYLAND_DISPLAY=", 0) == 0 ? "wayland;xcb;offscreen" : "xcb;offscreen";
}
}  // namespace

int main(int argc, char* argv[]) {
    // Made while this is the only thread, as it changes TEMP for this process and what it starts.
    std::string privateTempProblem;
    const auto privateTemp = zavro::platform::PrivateTempFolderWhenElevated(&privateTempProblem);
    if (!privateTempProblem.empty())
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "main", "No private temporary folder can be made: %s.",
                  privateTempProblem.c_str());
    // Taken before the GUI library removes the options it knows from argv.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    qInstallMessageHandler(&LogQtMessage);

    // An installation without a window needs no display.
    const bool unattended = CAppCommandLine::AsksForUnattended(arguments);
    const std::string display = unattended ? std::string() : NamedDisplay();
    const std::string platform = unattended ? std::string("offscreen") : PlatformChoice(display);
    // Given as an option rather than through the environment, so programs started later (the
    // product installer, the product's window) choose for themselves.
    std::string platformOption = "-platform";
    std::vector<char*> qtArguments(argv, argv + argc);
    if (!platform.empty()) {
        qtArguments.push_back(platformOption.data());
        qtArguments.push_back(const_cast<char*>(platform.c_str()));
    }
    qtArguments.push_back(nullptr);
    int qtArgumentCount = static_cast<int>(qtArguments.size()) - 1;
    QApplication application(qtArgumentCount, qtArguments.data());

    const bool displayWanted = !display.empty() && !platform.empty();
    if (displayWanted && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "main", "Cannot connect to the display (%s).",
                  display.c_str());
        std::fprintf(
            stderr,
            "%s: cannot connect to the display (%s). Start it from a desktop session, or install without "
            "a window with /q (%s /h lists the options).\n",
            kProgram, display.c_str(), kProgram);
        return 1;
    }
    // Without a display the library runs offscreen, where a wizard would wait for ever unseen; tests
    // that want windows there choose the platform themselves.
    theApp.m_bNoDisplay = NamedDisplay().empty() && !std::getenv("QT_QPA_PLATFORM");
    zavro::app::SetWizardDialogFactory(&zavro::wizard::CreateInstallWizard);
    theApp.InitInstance(arguments);
    return theApp.ExitInstance();
}
