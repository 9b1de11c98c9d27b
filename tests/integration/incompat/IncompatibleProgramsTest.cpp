// The reference incompatibility library against a sandbox (dpkg status file and file lists, files)
// and real processes of root and of a second account, and the product's loader that finds it and
// turns its answer into names.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "detection/IncompatibleLibrary.h"
#include "incompat/IncompatiblePrograms.h"
#include "incompat/PackageFiles.h"
#include "log/ClientLoggerInit.h"
#include "platform/Utf.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/LogFileText.h"
#include "support/PlantedLibrary.h"
#include "support/RecordedLog.h"
#include "support/SecondAccount.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::test;
using zavro::platform::Utf16ToUtf8;
using zavro::platform::Utf8ToUtf16;

constexpr const char* kDpkgStatus =
    "Package: clamav-daemon\n"
    "Status: install ok installed\n"
    "Version: 1.0.5\n"
    "\n"
    "Package: eea\n"
    "Status: deinstall ok config-files\n"
    "\n"
    "Package: coreutils\n"
    "Status: install ok installed\n";

std::string DataFile(const std::string& processName) {
    return "# fixture\n"
           "[ClamAV on-access scanner]\n package = clamav-daemon\n"
           "[ESET Endpoint Antivirus]\npackage = eea\npath = /opt/eset/eea\n"
           "[Fake Shield]\npackage = fake-shield\nprocess = " +
           processName +
           "\n"
           "[Sophos Anti-Virus]\npath = /opt/sophos-av\n"
           "[Absent]\npackage = nothing-here\nprocess = no-such-process-zz\npath = /nowhere\n";
}

class IncompatibleProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<TestSandbox>();
        const std::string root = m_sandbox->root();
        std::filesystem::create_directories(root + "/var/lib/dpkg");
        std::filesystem::create_directories(root + "/opt/sophos-av");
        ASSERT_TRUE(WriteFile(root + "/var/lib/dpkg/status", kDpkgStatus));
        // A running process with a name of its own: short enough that the system's 15-character
        // command name keeps the whole process id, so two tests running at once never match each
        // other's.
        m_processName = "zfshield" + std::to_string(::getpid());
        const std::string program = m_sandbox->scratch() + "/" + m_processName;
        std::filesystem::copy_file("/bin/sleep", program);
        // The product's package is unpacked but not configured, so only its running program tells.
        ASSERT_TRUE(
            WriteFile(root + "/var/lib/dpkg/status",
                      std::string(kDpkgStatus) + "\nPackage: fake-shield\nStatus: install ok unpacked\n"));
        m_packageFiles = {"/.", m_sandbox->scratch(), program};
        ASSERT_TRUE(WriteList());
        ASSERT_TRUE(m_process.Start({program, "60"}, m_sandbox->scratch() + "/sleep.out"));
        m_dataFile = m_sandbox->scratch() + "/incompats.dat";
        ASSERT_TRUE(WriteFile(m_dataFile, DataFile(m_processName)));
    }
    void TearDown() override {
        m_process.Stop();
        m_sandbox.reset();
    }

    struct Library {
        void* handle = nullptr;
        decltype(&CheckForIncompatibles) check = nullptr;
        decltype(&SetIncompatLoggingCallback) setCallback = nullptr;
        ~Library() {
            if (handle) dlclose(handle);
        }
    };

    static void Open(Library& library) {
        library.handle =
            dlopen((BuildDir() + "/lib/libIncompatiblePrograms.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library.handle, nullptr) << dlerror();
        library.check =
            reinterpret_cast<decltype(library.check)>(dlsym(library.handle, "CheckForIncompatibles"));
        library.setCallback = reinterpret_cast<decltype(library.setCallback)>(
            dlsym(library.handle, "SetIncompatLoggingCallback"));
        ASSERT_TRUE(library.check && library.setCallback);
    }

    // dpkg's file list of the product's package, as an architecture-qualified package has it.
    bool WriteList() {
        const std::string info = m_sandbox->root() + "/var/lib/dpkg/info";
        std::filesystem::create_directories(info);
        std::string text;
        for (const std::string& file : m_packageFiles) text += file + "\n";
        return WriteFile(info + "/fake-shield:amd64.list", text);
    }

    std::unique_ptr<TestSandbox> m_sandbox;
    std::vector<std::string> m_packageFiles;
    ChildProcess m_process;
    std::string m_processName;
    std::string m_dataFile;
};

TEST_F(IncompatibleProgramsTest, FindsPackagesProcessesAndPathsInDataFileOrder) {
    Library library;
    Open(library);
    LogCollector log;
    library.setCallback(&LogCollector::Callback);
    std::vector<char16_t> buffer(4096, u'x');
    EXPECT_EQ(library.check(Utf8ToUtf16(m_dataFile).c_str(), buffer.data(), 4096) & 0xFF, 1);
    EXPECT_EQ(Utf16ToUtf8(buffer.data()), "ClamAV on-access scanner;Fake Shield;Sophos Anti-Virus");
    EXPECT_TRUE(HasMessage(log.Records(), "Found Fake Shield: process " + m_processName +
                                              " is running (process " + std::to_string(m_process.pid()) +
                                              " of uid 0, " + m_sandbox->scratch() + "/" + m_processName +
                                              " of package fake-shield)."));

    // Names that do not fit whole are left out, the rest still reported.
    EXPECT_EQ(library.check(Utf8ToUtf16(m_dataFile).c_str(), buffer.data(), 30) & 0xFF, 1);
    EXPECT_EQ(Utf16ToUtf8(buffer.data()), "ClamAV on-access scanner");
    library.setCallback(nullptr);
}

TEST_F(IncompatibleProgramsTest, NothingFoundOrUnreadableDataGivesFalse) {
    Library library;
    Open(library);
    LogCollector log;
    library.setCallback(&LogCollector::Callback);
    m_process.Stop();
    std::filesystem::remove_all(m_sandbox->root() + "/opt/sophos-av");
    ASSERT_TRUE(WriteFile(m_sandbox->root() + "/var/lib/dpkg/status",
                          "Package: coreutils\nStatus: install ok installed\n"));
    std::vector<char16_t> buffer(4096, u'x');
    EXPECT_EQ(library.check(Utf8ToUtf16(m_dataFile).c_str(), buffer.data(), 4096) & 0xFF, 0);
    EXPECT_EQ(buffer[0], u'\0');

    const std::string bad = m_sandbox->scratch() + "/bad.dat";
    ASSERT_TRUE(WriteFile(bad, "[A]\ncolour = red\n"));
    EXPECT_EQ(library.check(Utf8ToUtf16(bad).c_str(), buffer.data(), 4096) & 0xFF, 0);
    EXPECT_TRUE(HasMessage(log.Records(), "Cannot read the incompatibility data: " + bad +
                                              ":2: unknown sign \"colour\" (package, process or path)"));
    library.setCallback(nullptr);
}

TEST_F(IncompatibleProgramsTest, ShippedDataFileIsReadable) {
    Library library;
    Open(library);
    LogCollector log;
    library.setCallback(&LogCollector::Callback);
    std::vector<char16_t> buffer(4096, u'x');
    // The sandbox holds the ClamAV package and the Sophos folder.
    EXPECT_EQ(
        library.check(Utf8ToUtf16(BuildDir() + "/lib/incompats.dat").c_str(), buffer.data(), 4096) & 0xFF, 1);
    EXPECT_EQ(Utf16ToUtf8(buffer.data()), "ClamAV on-access scanner;Sophos Anti-Virus");
    for (const LogRecord& record : log.Records()) EXPECT_NE(record.level, 1) << record.message;
    library.setCallback(nullptr);
}

// A process of a product's name counts only when the system runs the product's own program file: an
// ordinary user's copy of the name (here the very file of the package) and root running a file of
// no package are ignored, each with a record of why; a file an upgrade replaced still counts.
TEST_F(IncompatibleProgramsTest, ProcessCountsOnlyWhenTheSystemRunsTheProductsOwnFile) {
    std::string why;
    const auto account = SecondAccount(&why);
    ASSERT_TRUE(account) << why;
    m_process.Stop();
    // Programs the second account can reach as well.
    TempFolder programs("zavro-incompat", "/tmp");
    ::chmod(programs.path().c_str(), 0755);
    const auto copy = [&](const std::string& folder) {
        const std::string path = programs.Child(folder + "/" + m_processName);
        ::chmod(std::filesystem::path(path).parent_path().c_str(), 0755);
        std::filesystem::copy_file("/bin/sleep", path);
        ::chmod(path.c_str(), 0755);
        return path;
    };
    const std::string packaged = copy("sbin");
    const std::string replaced = copy("replaced");
    const std::string foreign = copy("local");
    m_packageFiles.insert(m_packageFiles.end(), {packaged, replaced});
    ASSERT_TRUE(WriteList());

    struct Case {
        const char* name;
        std::string program;
        bool asSecondAccount;
        bool removeAfterStart;
        bool found;
    };
    const std::vector<Case> cases = {
        {"root runs the package's file", packaged, false, false, true},
        {"root runs the package's file that an upgrade replaced", replaced, false, true, true},
        {"root runs a file of no package", foreign, false, false, false},
        {"the second account runs the package's file", packaged, true, false, false},
    };
    Library library;
    Open(library);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess process;
        const std::vector<std::string> argv = {c.program, "60"};
        ASSERT_TRUE(process.Start(c.asSecondAccount ? CommandAs(*account, argv) : argv,
                                  m_sandbox->scratch() + "/case.out"));
        ASSERT_TRUE(process.WaitUntilItRuns(c.program));
        if (c.removeAfterStart) std::filesystem::remove(c.program);

        LogCollector log;
        library.setCallback(&LogCollector::Callback);
        std::vector<char16_t> buffer(4096, u'x');
        library.check(Utf8ToUtf16(m_dataFile).c_str(), buffer.data(), 4096);
        library.setCallback(nullptr);
        const std::string names = Utf16ToUtf8(buffer.data());
        EXPECT_EQ(names.find("Fake Shield") != std::string::npos, c.found) << names;

        const std::string ids = "process " + std::to_string(process.pid()) + " of uid " +
                                std::to_string(c.asSecondAccount ? account->uid : 0);
        const std::string ignored = "Ignored process " + m_processName + " for Fake Shield: " + ids;
        if (c.found) {
            EXPECT_TRUE(HasMessage(log.Records(), "Found Fake Shield: process " + m_processName +
                                                      " is running (" + ids + ", " + c.program +
                                                      " of package fake-shield)."))
                << testing::PrintToString(Messages(log.Records()));
        } else if (c.asSecondAccount) {
            EXPECT_TRUE(HasMessage(log.Records(),
                                   ignored + " is an ordinary user's process, not one the system runs."))
                << testing::PrintToString(Messages(log.Records()));
        } else {
            EXPECT_TRUE(HasMessage(log.Records(), ignored + ": its program file " + c.program +
                                                      " is not the product's (package fake-shield)."))
                << testing::PrintToString(Messages(log.Records()));
        }
        process.Stop();
    }
}

// A caller without rights (the setup program in update mode) cannot read the program file of root's
// process: the process still counts on its account, with a record that its package was not checked.
TEST_F(IncompatibleProgramsTest, CallerWithoutRightsCountsTheSystemsProcessUnchecked) {
    std::string why;
    const auto account = SecondAccount(&why);
    ASSERT_TRUE(account) << why;
    TempFolder readable("zavro-incompat", "/tmp");
    ::chmod(readable.path().c_str(), 0755);
    const std::string dataFile = readable.Child("incompats.dat");
    ASSERT_TRUE(
        WriteFile(dataFile, "[Fake Shield]\npackage = fake-shield\nprocess = " + m_processName + "\n"));
    ::chmod(dataFile.c_str(), 0644);
    Library library;
    Open(library);
    const std::string expected =
        "Found Fake Shield: process " + m_processName + " is running (process " +
        std::to_string(m_process.pid()) +
        " of uid 0; its program file cannot be read without rights, so the package was "
        "not checked (no ordinary user can start a process as this account)).";
    EXPECT_TRUE(DoAs(*account, [&] {
        LogCollector log;
        library.setCallback(&LogCollector::Callback);
        std::vector<char16_t> buffer(4096, u'x');
        const uint8_t found = library.check(Utf8ToUtf16(dataFile).c_str(), buffer.data(), 4096);
        library.setCallback(nullptr);
        return (found & 0xFF) == 1 && Utf16ToUtf8(buffer.data()) == "Fake Shield" &&
               HasMessage(log.Records(), expected);
    }));
}

// dpkg's lists name a file under either merged-/usr name, for the package in either list form;
// nothing that is not a package name reaches a path.
TEST_F(IncompatibleProgramsTest, PackageListsNameFilesUnderBothMergedUsrNames) {
    const std::string info = m_sandbox->root() + "/var/lib/dpkg/info";
    ASSERT_TRUE(
        WriteFile(info + "/scanner.list", "/.\n/sbin/scannerd\n/usr/bin/scanctl\n/lib/scanner/helper\n"));
    ASSERT_TRUE(WriteFile(info + "/other:i386.list", "/usr/libexec/other/otherd\n"));
    ASSERT_TRUE(WriteFile(m_sandbox->root() + "/var/lib/dpkg/secret.list", "/usr/bin/planted\n"));
    struct Case {
        const char* package;
        const char* file;
        bool ships;
    };
    const std::vector<Case> cases = {
        {"scanner", "/usr/sbin/scannerd", true},
        {"scanner", "/sbin/scannerd", true},
        {"scanner", "/bin/scanctl", true},
        {"scanner", "/usr/lib/scanner/helper", true},
        {"scanner", "/usr/bin/scannerd", false},
        {"scanner", "/usr/local/sbin/scannerd", false},
        {"other", "/usr/libexec/other/otherd", true},
        {"other", "/libexec/other/otherd", false},
        {"../secret", "/usr/bin/planted", false},
        {"missing", "/usr/sbin/scannerd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(incompat::PackageShipsFile(c.package, c.file), c.ships) << c.package << " " << c.file;
    }
}

// Without administrator rights (a setup program in update mode) the loader tries the install folder,
// ./Definitions, then the library search; each finds its own data file.
TEST_F(IncompatibleProgramsTest, LoaderFindsTheLibraryAndItsDataFile) {
    m_sandbox->SetEnv("ZAVRO_EUID", "1000");
    const std::string install = m_sandbox->scratch() + "/install";
    std::filesystem::create_directories(install + "/Definitions");
    std::filesystem::copy_file(BuildDir() + "/lib/libIncompatiblePrograms.so",
                               install + "/Definitions/libIncompatiblePrograms.so");
    ASSERT_TRUE(WriteFile(install + "/Definitions/incompats.dat", DataFile(m_processName)));
    ASSERT_TRUE(WriteFile(install + "/incompats.dat", "[Only Beside]\npath = /opt/sophos-av\n"));
    const auto folder = [&](std::string& out) {
        out = install;
        return true;
    };
    const std::string previous = std::filesystem::current_path();
    {
        CClientLoggerInit logInit;
        std::filesystem::current_path(install);
        std::list<std::string> list{"Norton 360"};
        EXPECT_TRUE(ClientUtils::CheckForIncompatibles(list, folder));
        EXPECT_EQ(list, (std::list<std::string>{"Norton 360", "ClamAV on-access scanner", "Fake Shield",
                                                "Sophos Anti-Virus"}));

        // The product's copy is found by its full path from any current folder.
        std::filesystem::current_path(m_sandbox->scratch());  // no Definitions folder here
        list.clear();
        EXPECT_TRUE(ClientUtils::CheckForIncompatibles(list, folder));
        EXPECT_EQ(list.size(), 3u);

        // Without it, the library found by name reads the data file beside the install folder.
        std::filesystem::remove(install + "/Definitions/libIncompatiblePrograms.so");
        list.clear();
        EXPECT_TRUE(ClientUtils::CheckForIncompatibles(list, folder));
        EXPECT_EQ(list, (std::list<std::string>{"Only Beside"}));
        std::filesystem::current_path(previous);
    }
    const std::string text = ReadLogText(SandboxLogFile(m_sandbox->root()));
    EXPECT_NE(
        text.find("\tInstallZAVRO\tClientUtils::CheckForIncompatibles:\tLoad of dll "
                  "[./Definitions/libIncompatiblePrograms.so] failed. We will now check for the dll in the "
                  "install dir. [Error 126, The specified module could not be found.].\r\n"),
        std::string::npos)
        << text;
    // The library's own lines reach the installer's log through the callback.
    EXPECT_NE(
        text.find(
            "\tIncompatiblePrograms\tCheckForIncompatibles:\tFound Only Beside: /opt/sophos-av exists."),
        std::string::npos)
        << text;
}

// With administrator rights the library comes from the product's install folder or from nowhere:
// not from ./Definitions of the current folder, not by name (the build's copy could be found so
// here), and not from an install folder another account can change.
TEST_F(IncompatibleProgramsTest, ElevatedLoaderTakesTheLibraryOnlyFromTheInstallFolder) {
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
    const std::string cwd = m_sandbox->scratch() + "/cwd";
    ASSERT_TRUE(PlantLibrary(cwd + "/Definitions/libIncompatiblePrograms.so"));
    ASSERT_TRUE(WriteFile(cwd + "/Definitions/incompats.dat", DataFile(m_processName)));
    const std::string installed = m_sandbox->scratch() + "/installed";
    std::filesystem::create_directories(installed + "/Definitions");
    std::filesystem::copy_file(BuildDir() + "/lib/libIncompatiblePrograms.so",
                               installed + "/Definitions/libIncompatiblePrograms.so");
    ASSERT_TRUE(WriteFile(installed + "/Definitions/incompats.dat", DataFile(m_processName)));
    struct Case {
        const char* name;
        std::string installFolder;  // empty: the service cannot tell
        bool found;
    };
    std::vector<Case> cases = {{"no install folder known", "", false},
                               {"root's install folder", installed, true}};
    std::string why;
    auto account = SecondAccount(&why);
    const std::string theirs = m_sandbox->scratch() + "/theirs";
    if (account) {
        ASSERT_TRUE(PlantLibrary(theirs + "/Definitions/libIncompatiblePrograms.so", *account));
        GiveTo(*account, theirs, true);
        cases.push_back({"an install folder the other account owns", theirs, false});
    }
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(cwd);
    {
        CClientLoggerInit logInit;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::list<std::string> list;
            EXPECT_EQ(ClientUtils::CheckForIncompatibles(list,
                                                         [&c](std::string& out) {
                                                             out = c.installFolder;
                                                             return !out.empty();
                                                         }),
                      c.found);
            EXPECT_EQ(list.size(), c.found ? 3u : 0u);
            EXPECT_FALSE(WasLoaded(cwd + "/Definitions/libIncompatiblePrograms.so"));
            if (account) {
                EXPECT_FALSE(WasLoaded(theirs + "/Definitions/libIncompatiblePrograms.so"));
            }
        }
    }
    std::filesystem::current_path(previous);
    EXPECT_NE(
        ReadLogText(SandboxLogFile(m_sandbox->root()))
            .find("\tClientUtils::CheckForIncompatibles:\tLoad of dll [libIncompatiblePrograms.so] from the "
                  "product's install folder failed. Cannot check for incompatible programs."),
        std::string::npos);
}

}  // namespace
