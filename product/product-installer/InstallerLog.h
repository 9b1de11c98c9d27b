#pragma once
// The installer's own log, in the form the setup program searches after a failed installation:
// one line per step ("Action start", "Action ended ... Return value N."), and a failure as an
// "Error ..." line right before the "Return value 3." line that ends the failed step.

#include <cstdio>
#include <string>

namespace zavro::product {

// The log's path is the one the setup program searches (detection/InstallerLogScan.h).

class InstallerLog {
public:
    // Starts a new log at path, replacing an older one of ours: the setup program reports the
    // first failure it finds, which must be this run's. A link or another account's file at path
    // is left alone and no log is written (standard error says why).
    explicit InstallerLog(const std::string& path);
    ~InstallerLog();
    InstallerLog(const InstallerLog&) = delete;
    InstallerLog& operator=(const InstallerLog&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    const std::string& path() const { return m_path; }
    // Also echoed to standard output when set (interactive runs without /qn).
    void SetEcho(bool echo) { m_echo = echo; }

    void Line(const std::string& text);
    void ActionStart(const std::string& action);
    void ActionEnded(const std::string& action, int returnValue);
    // "Error <code>. <message>" followed by the failed step's "Return value 3.".
    void Error(const std::string& action, int code, const std::string& message);
    void Stop(int exitCode);

private:
    std::string m_path;
    FILE* m_file = nullptr;
    bool m_echo = false;
};

}  // namespace zavro::product
