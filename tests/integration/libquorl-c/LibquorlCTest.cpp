// libquorl.so as a C component uses it: a plain C program built against quorl.h and the shared
// library only downloads and verifies a package from the published service; the library
// exports the API and nothing else.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "HeaderAsCxx.h"
#include "support/ChildProcess.h"
#include "support/QuorlService.h"
#include "support/TestSandbox.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

constexpr const char* kCatalog = R"(
[zavro-setup-5.1.0.bin]
product     = 411
package     = Software
version     = 5.1.0
min-version = 5.0.0
kind        = full
)";

const std::set<std::string> kApi = {"SetQuorlLoggingCallback", "GetNextVersionNumber",
                                    "ProxyGetNextVersionNumber", "QuorlDownload", "QuorlProxyDownload"};

// Standard output of a command line run by the shell.
std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(LibquorlC, CProgramDownloadsAndVerifiesAPackage) {
    TestSandbox sandbox;
    const std::string packages = sandbox.scratch() + "/packages";
    const std::string downloads = sandbox.scratch() + "/downloads";
    std::filesystem::create_directories(packages);
    std::filesystem::create_directories(downloads);
    ASSERT_TRUE(WriteFile(packages + "/packages.ini", kCatalog));
    std::string bytes(150001, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    ASSERT_TRUE(WriteFile(packages + "/zavro-setup-5.1.0.bin", bytes));
    QuorlService service(packages, sandbox.scratch() + "/site");
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;

    struct Case {
        std::string expectedVersion;
        int exitCode;
        std::string output;
    };
    const Case cases[] = {
        {"zavro-setup-5.1.0.bin", 0, "path: " + downloads + "/zavro-setup-5.1.0.bin\nbytes: 150001\n"},
        // The program really compares: a wrong expectation fails it.
        {"zavro-setup-9.9.9.bin", 1, "the version differs from the expected one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedVersion);
        const std::string outputFile = sandbox.scratch() + "/c-client.txt";
        std::remove(outputFile.c_str());
        const int exitCode = RunProgram({QUORL_C_CLIENT, service.Url("/QUORL/quorl.aspx"), downloads,
                                         c.expectedVersion, packages + "/zavro-setup-5.1.0.bin"},
                                        outputFile);
        const std::string output = ReadFile(outputFile);
        EXPECT_EQ(exitCode, c.exitCode) << output;
        EXPECT_THAT(output, HasSubstr("version: zavro-setup-5.1.0.bin\n"));
        EXPECT_THAT(output, HasSubstr(c.output));
    }
}

TEST(LibquorlC, CProgramNeedsNothingButTheLibraryAndTheCRuntime) {
    const std::string dynamic = CommandOutput("readelf -d '" QUORL_C_CLIENT "'");
    std::vector<std::string> needed;
    for (const std::string& line : Lines(dynamic)) {
        const size_t open = line.find("Shared library: [");
        if (open == std::string::npos) continue;
        const size_t start = open + 17;
        needed.push_back(line.substr(start, line.find(']', start) - start));
    }
    EXPECT_THAT(needed, UnorderedElementsAre(QUORL_LIBRARY_SONAME, "libc.so.6")) << dynamic;
}

TEST(LibquorlC, LibraryExportsExactlyTheApi) {
    const std::string symbols = CommandOutput("nm -D --defined-only '" QUORL_LIBRARY "'");
    std::set<std::string> exported;
    for (const std::string& line : Lines(symbols)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) exported.insert(name);
    }
    EXPECT_EQ(exported, kApi) << symbols;
}

TEST(LibquorlC, HeaderServesCxxCallers) {
    // The C++ references resolve to the very functions the library exports by their C names.
    void* library = ::dlopen(QUORL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the test links libquorl.so, so it is loaded already";
    const std::vector<const void*> fromCxx = QuorlEntryPointsFromCxx();
    std::vector<const void*> byName;
    for (const char* name : {"SetQuorlLoggingCallback", "GetNextVersionNumber", "ProxyGetNextVersionNumber",
                             "QuorlDownload", "QuorlProxyDownload"}) {
        byName.push_back(::dlsym(library, name));
    }
    ::dlclose(library);
    EXPECT_EQ(fromCxx, byName);
}

}  // namespace
}  // namespace zavro::test
