#pragma once
// The installer's log file read back for assertions: UTF-16LE with a byte-order mark, records
// ending in CR LF, fields separated by tabs.

#include <string>
#include <vector>

namespace zavro::test {

// The log file of a sandbox with the default company folder.
std::string SandboxLogFile(const std::string& sandboxRoot);

// The text after the byte-order mark as UTF-8; "<no BOM>" when the file does not start with one.
std::string ReadLogText(const std::string& path);

// Lines without their CR LF; an unterminated last line is marked "<unterminated>".
std::vector<std::string> LogLines(const std::string& text);

// The tab-separated fields of one line.
std::vector<std::string> LogFields(const std::string& line);

// The records of a log file, oldest first, each as its context and message joined by a blank
// ("CInstallZAVROApp::InitInstance: Thread UI language is now: 1033"); the header line and lines
// with too few fields are left out.
std::vector<std::string> LogRecords(const std::string& path);

}  // namespace zavro::test
