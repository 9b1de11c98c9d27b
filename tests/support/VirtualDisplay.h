#pragma once
// A private X display for a test that has to work a window the way a user would: Xvfb on a
// display number it picks itself, and xdotool to find a program's windows and type into them.
// Xvfb is stopped when the object goes away.

#include <sys/types.h>

#include <string>
#include <vector>

#include "ChildProcess.h"

namespace zavro::test {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts Xvfb with its files in folder; false with error when Xvfb or xdotool is missing or the
    // display does not come up.
    bool Start(const std::string& folder, std::string& error);
    void Stop();
    // ":N", for DISPLAY.
    const std::string& display() const { return m_display; }

    // The visible windows of a process (xdotool's window ids), newest last.
    std::vector<std::string> VisibleWindowsOf(pid_t pid) const;
    // Gives a window the keyboard focus and types the keys (xdotool key names, e.g. "space",
    // "Tab", "Return") into it. False with error when xdotool refused.
    bool TypeKeys(const std::string& window, const std::vector<std::string>& keys, std::string& error) const;

private:
    ProgramOutput Xdotool(const std::vector<std::string>& arguments) const;

    ChildProcess m_server;
    std::string m_display;
};

}  // namespace zavro::test
