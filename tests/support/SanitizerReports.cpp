// Linked into every test program of the sanitized build. The programs a test starts (the setup
// program, the service, the tools, as root or as the second account) write their sanitizer reports
// into a folder of this test program's own; a report found there when a test ends fails that test,
// also when the program's exit status went unnoticed (a daemon stopped at the end, a program the test
// expected to fail anyway). The test program's own findings end it at once, as everywhere else.
// This holds for memory errors and leaks: gcc's combined runtime writes undefined-behaviour reports to
// standard error whatever log_path says, so such a finding shows as the program's end by SIGABRT.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zavro::test {

namespace {

class SanitizerReports : public testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const testing::UnitTest&) override {
        char folder[] = "/tmp/zavro-sanitizer.XXXXXX";
        if (!::mkdtemp(folder)) return;
        ::chmod(folder, 0755);
        m_folder = folder;
        // Programs running as the second account report here too.
        m_reports = m_folder + "/reports";
        if (::mkdir(m_reports.c_str(), 0700) != 0 || ::chmod(m_reports.c_str(), 01777) != 0) {
            m_reports.clear();
            return;
        }
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            AddOption(name, "log_path=" + m_reports + "/report:log_exe_name=1");
        // The second account reads the leak suppressions too, also when the checkout lies in a
        // folder only root may enter.
        const std::string suppressions = OptionValue(std::getenv("LSAN_OPTIONS"), "suppressions");
        const std::string copy = m_folder + "/leak-suppressions.txt";
        std::error_code ec;
        if (!suppressions.empty() && std::filesystem::copy_file(suppressions, copy, ec) &&
            ::chmod(copy.c_str(), 0644) == 0)
            AddOption("LSAN_OPTIONS", "suppressions=" + copy);
    }

    void OnTestProgramEnd(const testing::UnitTest&) override {
        if (m_folder.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // End events reach the listeners last-added first: this one runs before the printer reports
    // the result, so a failure added here shows in it.
    void OnTestEnd(const testing::TestInfo&) override { FailOnReports(); }
    void OnTestSuiteEnd(const testing::TestSuite&) override { FailOnReports(); }

private:
    // Of the options the variable holds, the later ones count.
    static void AddOption(const char* variable, const std::string& option) {
        const char* options = std::getenv(variable);
        const std::string before = options && *options ? std::string(options) + ":" : std::string();
        ::setenv(variable, (before + option).c_str(), 1);
    }

    static std::string OptionValue(const char* options, const std::string& name) {
        std::string value;
        std::istringstream list(options ? options : "");
        for (std::string option; std::getline(list, option, ':');) {
            if (option.rfind(name + "=", 0) == 0) value = option.substr(name.size() + 1);
        }
        return value;
    }

    void FailOnReports() {
        if (m_reports.empty()) return;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_reports, ec)) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            ADD_FAILURE() << "a program the test started reported a sanitizer finding ("
                          << entry.path().filename() << "):\n"
                          << text.str();
            std::filesystem::remove(entry.path(), ec);
        }
    }

    std::string m_folder;
    std::string m_reports;
};

const bool kRegistered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SanitizerReports);
    return true;
}();

}  // namespace

}  // namespace zavro::test
