#include "InstallerLog.h"

#include <unistd.h>

#include <ctime>
#include <iostream>

#include "platform/SharedFolder.h"

namespace zavro::product {

namespace {

std::string Now(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

InstallerLog::InstallerLog(const std::string& path) : m_path(path) {
    // A fresh file, never through a link and never one someone else made: the folder may be shared.
    std::string why;
    const int fd = platform::CreateFreshFile(path, 0644, &why);
    if (fd >= 0) {
        m_file = ::fdopen(fd, "w");
        if (!m_file) ::close(fd);
    }
    if (!m_file) {
        std::cerr << "ZAVROSetup: the installation log is not written: "
                  << (why.empty() ? path + " cannot be opened" : why) << "\n";
        return;
    }
    Line("=== Logging started: " + Now("%m/%d/%Y  %H:%M:%S") + " ===");
}

InstallerLog::~InstallerLog() {
    if (m_file) std::fclose(m_file);
}

void InstallerLog::Line(const std::string& text) {
    if (m_echo) std::cout << text << std::endl;
    if (!m_file) return;
    std::fputs(text.c_str(), m_file);
    std::fputc('\n', m_file);
    // Flushed line by line: a crash or a kill still leaves everything up to that point readable.
    std::fflush(m_file);
}

void InstallerLog::ActionStart(const std::string& action) {
    Line("Action start " + Now("%H:%M:%S") + ": " + action + ".");
}

void InstallerLog::ActionEnded(const std::string& action, int returnValue) {
    Line("Action ended " + Now("%H:%M:%S") + ": " + action + ". Return value " + std::to_string(returnValue) +
         ".");
}

void InstallerLog::Error(const std::string& action, int code, const std::string& message) {
    Line("Error " + std::to_string(code) + ". " + message);
    ActionEnded(action, 3);
}

void InstallerLog::Stop(int exitCode) {
    Line("MainEngineThread is returning " + std::to_string(exitCode));
    Line("=== Logging stopped: " + Now("%m/%d/%Y  %H:%M:%S") + " ===");
}

}  // namespace zavro::product
