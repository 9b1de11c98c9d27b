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
#include "support/ProductRegistration.h"
#include "support/QuorlService.h"
#include "support/RarWriter.h"
#include "support/Sanitizer.h"
#include "support/TestSandbox.h"
#include "tqte/DefinitionPackage.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// One software package 5.1.0, offered to clients at 5.0.0 or later.
constexpr const char* kCatalog = R"(
[zavro-setup-5.1.0.bin]
product     = 411
package     = Software
version     = 5.1.0
min-version = 5.0.0
kind        = full
)";

// Must equal the library's whole dynamic export list. The same names, in the same order, are
// looked up in HeaderServesCxxCallers.
const std::set<std::string> kApi = {
    "SetQuorlLoggingCallback",  "GetNextVersionNumber", "ProxyGetNextVersionNumber", "QuorlDownload",
    "QuorlProxyDownload",       "ThreatUpdate",         "ThreatUpdateViaProxy",      "FirewallUpdate",
    "QuorlLastTransferFailure", "QuorlLastFailure",     "QuorlDownloadPackage"};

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

// Splits on '\n'; a final newline yields no empty last line.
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
    // A varying byte pattern, so a truncated, padded or shifted copy would not match.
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
    // The client prints the version before comparing it, so the wrong expectation still produces
    // the version line that is checked below.
    const Case cases[] = {
        {"zavro-setup-5.1.0.bin", 0, "path: " + downloads + "/zavro-setup-5.1.0.bin\nbytes: 150001\n"},
        // The program really compares: a wrong expectation fails it.
        {"zavro-setup-9.9.9.bin", 1, "the version differs from the expected one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedVersion);
        const std::string outputFile = sandbox.scratch() + "/c-client.txt";
        // Removed so output from the previous case cannot satisfy this one.
        std::remove(outputFile.c_str());
        // The arguments follow the client's usage line: URL, download folder, expected version and
        // expected file.
        const int exitCode = RunProgram({QUORL_C_CLIENT, service.Url("/QUORL/quorl.aspx"), downloads,
                                         c.expectedVersion, packages + "/zavro-setup-5.1.0.bin"},
                                        outputFile);
        const std::string output = ReadFile(outputFile);
        EXPECT_EQ(exitCode, c.exitCode) << output;
        EXPECT_THAT(output, HasSubstr("version: zavro-setup-5.1.0.bin\n"));
        EXPECT_THAT(output, HasSubstr(c.output));
    }
}

// A definitions chain of the reference engine and a firewall archive, published for product 411.
void WriteDefinitionUpdates(const std::string& packages, const std::string& scratch) {
    std::string catalog;
    for (int32_t version = 100; version <= 102; ++version) {
        const bool full = version == 100;
        const std::string name = "defs-" + std::to_string(version) + ".tqd";
        const std::string source = scratch + "/sig.def";
        ASSERT_TRUE(WriteFile(source, "signatures " + std::to_string(version)));
        tqte::PackageWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(packages + "/" + name,
                                full ? tqte::PackageKind::Full : tqte::PackageKind::Incremental, version - 1,
                                version, 20261201, error))
            << error;
        ASSERT_TRUE(writer.AddFile("sig.def", source, error)) << error;
        ASSERT_TRUE(writer.Close(error)) << error;
        catalog += "[" + name +
                   "]\nproduct = 411\npackage = ThreatDef\nversion = " + std::to_string(version) +
                   "\nmin-version = " + std::to_string(full ? 0 : version - 1) +
                   "\nkind = " + (full ? "full" : "incremental") + "\n";
    }
    ASSERT_TRUE(WriteRarArchive(packages + "/firewall.rar", {{"rules.fw", "allow 443"}}));
    catalog +=
        "[firewall.rar]\nproduct = 411\npackage = SoftwareInstaller\nversion = 1\nmin-version = 0\nkind = "
        "full\n";
    ASSERT_TRUE(WriteFile(packages + "/packages.ini", catalog));
}

TEST(LibquorlC, CProgramUpdatesThreatAndFirewallDefinitions) {
    TestSandbox sandbox;
    const std::string packages = sandbox.scratch() + "/packages";
    const std::string downloads = sandbox.scratch() + "/downloads";
    const std::string firewall = sandbox.scratch() + "/firewall";
    std::filesystem::create_directories(packages);
    std::filesystem::create_directories(downloads);
    WriteDefinitionUpdates(packages, sandbox.scratch());
    // The definitions are expected to land in this registered folder's Definitions subfolder.
    ASSERT_TRUE(RegisterProductFolder(sandbox.root() + "/opt/ZAVRO"));
    QuorlService service(packages, sandbox.scratch() + "/site");
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;

    const std::string outputFile = sandbox.scratch() + "/c-definitions.txt";
    const int exitCode = RunProgram(
        {QUORL_C_DEFINITIONS, service.Url("/QUORL/quorl.aspx"), downloads, firewall, "102"}, outputFile);
    const std::string output = ReadFile(outputFile);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(output, "threat: 1 3\nversion: 102\nfirewall: 1 3\n");
    // The final sig.def comes from 102, so the whole chain up to the target was applied.
    EXPECT_EQ(ReadFile(sandbox.root() + "/opt/ZAVRO/Definitions/sig.def"), "signatures 102");
    EXPECT_EQ(ReadFile(firewall + "/rules.fw"), "allow 443");
}

TEST(LibquorlC, CProgramNeedsNothingButTheLibraryAndTheCRuntime) {
    ZAVRO_SKIP_WHEN_SANITIZED("every instrumented program also needs the sanitizer runtimes");
    // readelf -d lists each dependency as "Shared library: [name]".
    const std::string dynamic = CommandOutput("readelf -d '" QUORL_C_CLIENT "'");
    std::vector<std::string> needed;
    for (const std::string& line : Lines(dynamic)) {
        const size_t open = line.find("Shared library: [");
        if (open == std::string::npos) continue;
        // 17 is the length of "Shared library: [", so start is the first character of the name.
        const size_t start = open + 17;
        needed.push_back(line.substr(start, line.find(']', start) - start));
    }
    EXPECT_THAT(needed, UnorderedElementsAre(QUORL_LIBRARY_SONAME, "libc.so.6")) << dynamic;
}

TEST(LibquorlC, LibraryExportsExactlyTheApi) {
    // Each line of nm output is "address type name". Lines that do not split into three fields are
    // skipped.
    const std::string symbols = CommandOutput("nm -D --defined-only '" QUORL_LIBRARY "'");
    std::set<std::string> exported;
    for (const std::string& line : Lines(symbols)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) exported.insert(name);
    }
    EXPECT_EQ(exported, kApi) << symbols;
}

// RTLD_NOLOAD returns a handle only if the library is already loaded, and dlclose drops that extra
// reference again.
TEST(LibquorlC, HeaderServesCxxCallers) {
    // The C++ references resolve to the very functions the library exports by their C names.
    void* library = ::dlopen(QUORL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the test links libquorl.so, so it is loaded already";
    const std::vector<const void*> fromCxx = QuorlEntryPointsFromCxx();
    std::vector<const void*> byName;
    for (const char* name :
         {"SetQuorlLoggingCallback", "GetNextVersionNumber", "ProxyGetNextVersionNumber", "QuorlDownload",
          "QuorlProxyDownload", "ThreatUpdate", "ThreatUpdateViaProxy", "FirewallUpdate",
          "QuorlLastTransferFailure", "QuorlLastFailure", "QuorlDownloadPackage"}) {
        byName.push_back(::dlsym(library, name));
    }
    ::dlclose(library);
    // Vector equality also compares order, which matches that of QuorlEntryPointsFromCxx.
    EXPECT_EQ(fromCxx, byName);
}

}  // namespace
}  // namespace zavro::test
