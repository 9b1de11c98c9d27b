/*
 * Starts Xvfb through a shell that execs it, reads the display number Xvfb reports into a file,
 * and keeps it as ":N" in m_display; Stop ends the server and clears that value. Every xdotool
 * call runs as a separate program with DISPLAY pointing at this server, so the test process's own
 * environment stays as it was. TypeKeys focuses the window before typing, and each step passes
 * xdotool's error output back when it fails.
 */
#include "VirtualDisplay.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "TempFolder.h"

namespace zavro::test {

bool VirtualDisplay::Start(const std::string& folder, std::string& error) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty() || FindProgram("xdotool").empty()) {
        error = "Xvfb or xdotool is not installed (Debian packages xvfb, xdotool; scripts/bootstrap)";
        return false;
    }
    // Xvfb writes the display number it chose to the descriptor -displayfd names; the shell hands
    // it a file and then becomes Xvfb, so stopping this process stops the server.
    const std::string numberFile = folder + "/xvfb.display";
    // Emptied first so that a number left by an earlier server in the same folder is not taken for
    // this one.
    WriteFile(numberFile, "");
    const std::string command =
        "exec '" + xvfb + "' -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>'" + numberFile + "'";
    if (!m_server.Start({"/bin/sh", "-c", command}, folder + "/xvfb.log")) {
        error = "Xvfb could not be started";
        return false;
    }
    for (int i = 0; i < 200; ++i) {
        const std::string number = ReadFile(numberFile);
        // The number is complete only once Xvfb ends it with a newline; for "99\n" the display
        // becomes ":99". 200 polls of 50 ms wait up to 10 s, and the loop stops early when the
        // shell or Xvfb has exited.
        if (number.find('\n') != std::string::npos) {
            m_display = ":" + number.substr(0, number.find('\n'));
            return true;
        }
        if (!m_server.IsRunning()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "Xvfb did not start: " + ReadFile(folder + "/xvfb.log");
    m_server.Stop();
    return false;
}

void VirtualDisplay::Stop() {
    m_server.Stop();
    m_display.clear();
}

ProgramOutput VirtualDisplay::Xdotool(const std::vector<std::string>& arguments) const {
    // env sets DISPLAY for the xdotool child alone.
    std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + m_display, "xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgramSeparately(argv);
}

std::vector<std::string> VirtualDisplay::VisibleWindowsOf(pid_t pid) const {
    std::vector<std::string> windows;
    std::istringstream lines(Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
    for (std::string line; std::getline(lines, line);) {
        // xdotool prints one window id per line; when nothing matches, the list is empty.
        if (!line.empty()) windows.push_back(line);
    }
    return windows;
}

bool VirtualDisplay::TypeKeys(const std::string& window, const std::vector<std::string>& keys,
                              std::string& error) const {
    // Without a window manager there is nothing to activate a window; focusing it is enough for
    // the keys that follow.
    ProgramOutput focus = Xdotool({"windowfocus", "--sync", window});
    if (focus.exitCode != 0) {
        error = "xdotool windowfocus: " + focus.err;
        return false;
    }
    // --delay 100 puts 100 ms between keys.
    std::vector<std::string> arguments{"key", "--delay", "100"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    const ProgramOutput typed = Xdotool(arguments);
    if (typed.exitCode != 0) {
        error = "xdotool key: " + typed.err;
        return false;
    }
    return true;
}

}  // namespace zavro::test
