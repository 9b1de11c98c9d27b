// zavro-doc, run as a program on our fixture documents.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "LmxTestSupport.h"

namespace {

struct RunResult {
    int exit_code = -1;
    std::string output;
};

// Runs the program through the shell with stderr merged into stdout and reads everything until end
// of data; the arguments go to the shell unquoted, so it splits them on spaces. The exit code
// stays -1 when popen fails or the program does not exit normally, for example when a signal ends
// it.
RunResult RunZavroDoc(const std::string& arguments) {
    const std::string command = std::string(ZAVRO_DOC_PROGRAM) + " " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Each test gets its own temporary folder, made in SetUp and removed with all its contents in
// TearDown.
class ZavroDoc : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array, and the
        // folder name is read back from it.
        char pattern[] = "/tmp/zavro-doc-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::string path = dir_ + "/" + name;
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string dir_;
};

TEST_F(ZavroDoc, ChecksAndRewritesEveryDocumentType) {
    const struct {
        const char* type;
        const char* fixture;
    } cases[] = {{"ServiceConfig", "ServiceConfig-utf16.xml"},
                 {"ScanConfig", "ScanConfig.xml"},
                 {"SoftwareUpdateConfig", "SoftwareUpdateConfig.xml"},
                 {"EmailConfig", "EmailConfig.xml"},
                 {"Quorl", "Quorl.xml"}};
    for (const auto& c : cases) {
        const std::string fixture = lmx::test::FixturePath(c.fixture);
        const RunResult check = RunZavroDoc(std::string("check ") + c.type + " " + fixture);
        EXPECT_EQ(check.exit_code, 0) << c.type << "\n" << check.output;
        // A valid document makes check print exactly "code 0" and nothing else.
        EXPECT_EQ(check.output, "code 0\n") << c.type;

        // The rewritten document checks again and rewrites to the same text.
        const RunResult first = RunZavroDoc(std::string("write ") + c.type + " " + fixture);
        ASSERT_EQ(first.exit_code, 0) << c.type << "\n" << first.output;
        // rfind(..., 0) == 0 is a prefix test: the rewritten text starts with the UTF-8
        // declaration followed directly by the root element, even for the UTF-16 fixture.
        EXPECT_EQ(first.output.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<", 0), 0u) << c.type;
        const std::string rewritten = WriteFile(std::string(c.type) + ".xml", first.output);
        // Writing the rewritten text again must give identical output, so one pass of write
        // already reaches its final form.
        const RunResult second = RunZavroDoc(std::string("write ") + c.type + " " + rewritten);
        ASSERT_EQ(second.exit_code, 0) << c.type;
        EXPECT_EQ(second.output, first.output) << c.type;
    }
}

TEST_F(ZavroDoc, ReportsTheCodeAndErrorText) {
    // Check reports code 10 with the error text, the item, the program file and program line, then
    // the XML line, which here is 3; it exits 1, and write also exits 1 and prints no document.
    const std::string bad =
        WriteFile("bad.xml", "<ScanConfig>\n<KnownApps/>\n<IgnoredThreats/></ScanConfig>");
    const RunResult check = RunZavroDoc("check ScanConfig " + bad);
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.output.rfind("code 10\nError: Bad end of element\nItem: IgnoredThreats\n"
                                 "Program file: ScanConfig\\ScanConfig\nProgram line: ",
                                 0),
              0u)
        << check.output;
    EXPECT_NE(check.output.find("XML line: 3\n"), std::string::npos);

    const RunResult write = RunZavroDoc("write ScanConfig " + bad);
    EXPECT_EQ(write.exit_code, 1);
    EXPECT_EQ(write.output.find("<?xml"), std::string::npos);
}

TEST_F(ZavroDoc, ConfigurationInUtf16DeclaringUtf8FailsAsTheProgramWould) {
    // UTF-16 bytes under a declaration that claims UTF-8 must be rejected with code 15.
    std::string bytes = lmx::test::Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><EmailConfig/>");
    const RunResult check = RunZavroDoc("check EmailConfig " + WriteFile("e.xml", bytes));
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.output.rfind("code 15\n", 0), 0u) << check.output;
}

TEST_F(ZavroDoc, UsageErrorsAndHelp) {
    // Exit code 2 marks usage errors, here no arguments and an unknown type, while --help exits 0
    // and begins with the usage line.
    EXPECT_EQ(RunZavroDoc("").exit_code, 2);
    EXPECT_EQ(RunZavroDoc("check Nope " + lmx::test::FixturePath("Quorl.xml")).exit_code, 2);
    const RunResult help = RunZavroDoc("--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.output.rfind("Usage: zavro-doc check|write TYPE FILE\n", 0), 0u) << help.output;
}

TEST_F(ZavroDoc, FilesThatAreNoDocumentEndWithAPlainMessage) {
    // resize_file makes a sparse file of (32 << 20) + 1 = 33554433 bytes, one over the limit,
    // without writing its contents.
    std::filesystem::resize_file(WriteFile("huge.xml", "<Quorl/>"), (32u << 20) + 1);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir_ + "/missing.xml", "No such file or directory"},
        {dir_, "a folder, not a document"},
        {"/dev/zero", "larger than 32 MiB, more than any document holds"},
        {dir_ + "/huge.xml", "larger than 32 MiB, more than any document holds"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"check", "write"}) {
            const RunResult run = RunZavroDoc(std::string(command) + " Quorl " + c.path);
            EXPECT_EQ(run.exit_code, 1) << c.path;
            EXPECT_EQ(run.output, "zavro-doc: cannot read " + c.path + ": " + c.reason + "\n");
        }
    }
    // Just below the limit the file is read.
    std::string padded = "<Quorl/>";
    // Exactly 32 << 20 bytes, with spaces after the root element, is still read and checks
    // cleanly.
    padded.resize(32u << 20, ' ');
    EXPECT_EQ(RunZavroDoc("check Quorl " + WriteFile("big.xml", padded)).output, "code 0\n");
}

}  // namespace
