// Linked into every test program of the sanitized build. The programs a test starts (the setup
// program, the service, the tools, as root or as the second account) write their sanitizer reports
// into a folder of this test program's own; a report found there when a test ends fails that test,
// also when the program's exit status went unnoticed (a daemon stopped at the end, a program the test
// expected to fail anyway). The test program's own findings end it at once, as everywhere else.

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
        // Programs running as the second account report here too.
        ::chmod(folder, 01777);
        m_folder = folder;
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const char* options = std::getenv(name);
            std::string value = options && *options ? std::string(options) + ":" : std::string();
            ::setenv(name, (value + "log_path=" + m_folder + "/report").c_str(), 1);
        }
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
    void FailOnReports() {
        if (m_folder.empty()) return;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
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
};

const bool kRegistered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SanitizerReports);
    return true;
}();

}  // namespace

}  // namespace zavro::test
