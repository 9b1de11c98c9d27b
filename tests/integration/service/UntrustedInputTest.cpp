// What reaches tqamd from places others control must not hold it: a definitions package that is
// a FIFO or a device, an engine that does not return, a program another user replaced by a FIFO
// while the scan reads the running programs, a program another user grew to terabytes.

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "OtherUserFixture.h"
#include "service/ClientUtils.h"
#include "service/ServerConnection.h"
#include "support/BuildPaths.h"
#include "support/ScriptedEngine.h"
#include "support/TempFolder.h"
#include "tqte/DefinitionPackage.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

ProgramOutput Tqam(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), BuildProgram("tqam"));
    return RunProgramSeparately(arguments);
}

// Polls until done() or about 20 s have passed; done()'s last answer.
bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

TEST_F(ServiceTest, ApplyingDefinitionsTakesOnlyARegularFile) {
    // The reference engine, which reads the package it is given.
    ASSERT_TRUE(InstallEngine(BuildDir() + "/lib/libtqte.so"));
    StartService();
    const std::string fifo = m_sandbox.scratch() + "/defs.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& offered : {fifo, std::string("/dev/zero")}) {
        const ProgramOutput run = Tqam({"apply-defs", offered, "--timeout", "20"});
        EXPECT_EQ(run.exitCode, 1) << offered;
        EXPECT_THAT(run.err, HasSubstr("is not a regular file")) << offered;
    }

    const std::string signatures = m_sandbox.scratch() + "/sig.def";
    ASSERT_TRUE(WriteFile(signatures, "signatures 100"));
    const std::string package = m_sandbox.scratch() + "/defs-100.tqd";
    tqte::PackageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(package, tqte::PackageKind::Full, 0, 100, 20261201, error)) << error;
    ASSERT_TRUE(writer.AddFile("sig.def", signatures, error)) << error;
    ASSERT_TRUE(writer.Close(error)) << error;
    const ProgramOutput applied = Tqam({"apply-defs", package, "--timeout", "60"});
    EXPECT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    EXPECT_THAT(Tqam({"def-version"}).out, HasSubstr("100"));
    EXPECT_EQ(m_service->Terminate(), 0) << m_service->Output();
}

TEST_F(ServiceTest, AStopSignalEndsTheServiceInTheMiddleOfAMerge) {
    // An engine that takes ten minutes before its first report.
    m_sandbox.SetEnv(kEngineStepDelayMs, "600000");
    StartService();
    const std::string package = m_sandbox.scratch() + "/defs.pkg";
    ASSERT_TRUE(WriteFile(package, "package"));
    {
        CServerConnectionInstance connection;
        ASSERT_TRUE(ClientUtils::ApplyThreatUpdate(package.c_str()));
    }
    ASSERT_TRUE(Eventually([&] {
        return ReadFile(m_sandbox.scratch() + "/engine-calls").find("apply") != std::string::npos;
    })) << "the engine was never asked";
    EXPECT_EQ(m_service->Terminate(), 0) << m_service->Output();
}

// A process of the second account that runs until it is killed.
class AccountProcess {
public:
    AccountProcess(const Account& account, const std::string& program, const std::string& pidFile) {
        DoAs(account, [&] {
            const pid_t child = ::fork();
            if (child == 0) {
                ::setsid();
                ::execl(program.c_str(), program.c_str(), "600", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            return child > 0 && WriteFile(pidFile, std::to_string(child));
        });
        const std::string text = ReadFile(pidFile);
        m_pid = text.empty() ? -1 : std::stoi(text);
    }
    ~AccountProcess() {
        if (m_pid > 0) ::kill(m_pid, SIGKILL);
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

TEST_F(OtherUserTest, AProgramReplacedByAFifoDoesNotHoldTheScan) {
    // The second account runs a program of its own, deletes it and leaves a FIFO where the
    // process list now says the program was.
    const std::string folder = m_sandbox.scratch() + "/account";
    fs::create_directories(folder);
    const std::string program = folder + "/sleeper";
    fs::copy_file("/bin/sleep", program);
    ASSERT_TRUE(GiveTo(*m_account, folder, true));
    OpenToAccount(folder);
    ::chmod(program.c_str(), 0755);
    AccountProcess sleeper(*m_account, program, folder + "/pid");
    ASSERT_GT(sleeper.pid(), 0);
    const std::string exe = "/proc/" + std::to_string(sleeper.pid()) + "/exe";
    ASSERT_TRUE(Eventually([&] {
        std::error_code error;
        return fs::read_symlink(exe, error) == program;
    }));
    ASSERT_TRUE(DoAs(*m_account, [&] {
        return ::unlink(program.c_str()) == 0 && ::mkfifo((program + " (deleted)").c_str(), 0644) == 0;
    }));

    StartService();
    const ProgramOutput scan = Tqam({"scan", "--timeout", "60"});
    EXPECT_EQ(scan.exitCode, 0) << scan.out << scan.err;
    EXPECT_THAT(scan.out, HasSubstr("scan state 107 (final)"));
    EXPECT_EQ(m_service->Terminate(), 0) << m_service->Output();
}

// A program of the second account that is a copy of sleep grown to 8 TiB of holes: reading it
// through takes far longer than any scan may.
class HugeProgramTest : public OtherUserTest {
protected:
    void StartHugeProgram() {
        const std::string folder = m_sandbox.scratch() + "/account";
        fs::create_directories(folder);
        m_program = folder + "/huge-sleeper";
        fs::copy_file("/bin/sleep", m_program);
        ASSERT_EQ(::truncate(m_program.c_str(), off_t{8} << 40), 0);
        ASSERT_TRUE(GiveTo(*m_account, folder, true));
        OpenToAccount(folder);
        ::chmod(m_program.c_str(), 0755);
        m_sleeper = std::make_unique<AccountProcess>(*m_account, m_program, folder + "/pid");
        ASSERT_GT(m_sleeper->pid(), 0);
        const std::string exe = "/proc/" + std::to_string(m_sleeper->pid()) + "/exe";
        ASSERT_TRUE(Eventually([&] {
            std::error_code error;
            return fs::read_symlink(exe, error) == m_program;
        }));
    }

    // True when tqamd has a huge program open: this one, or that of a test running beside this
    // one, which the scan may come to first.
    bool ServiceReadsAHugeProgram() const {
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(m_service->pid()) + "/fd", error)) {
            std::error_code ignored;
            if (fs::read_symlink(entry.path(), ignored).filename() == fs::path(m_program).filename())
                return true;
        }
        return false;
    }

    std::string m_program;
    std::unique_ptr<AccountProcess> m_sleeper;
};

TEST_F(HugeProgramTest, TheScanSkipsItWithinItsLimitsAndTakesTheNextScan) {
    ASSERT_NO_FATAL_FAILURE(StartHugeProgram());
    struct Case {
        const char* maxBytes;
        std::optional<std::string> maxMs;
        const char* why;
    };
    const Case cases[] = {
        {"67108864", std::nullopt, "8796093022208 bytes, more than the 67108864 bytes read of one file"},
        // No size limit it would meet: the time given to one file ends its reading.
        {"17592186044416", "300", "reading it took longer than 300 ms, the time given to one file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        m_sandbox.SetEnv("TQAMD_SCAN_FILE_MAX_BYTES", c.maxBytes);
        m_sandbox.SetEnv("TQAMD_SCAN_FILE_MAX_MS", c.maxMs);
        StartService();
        const ProgramOutput scan = Tqam({"scan", "--timeout", "60"});
        EXPECT_EQ(scan.exitCode, 0) << scan.out << scan.err;
        EXPECT_THAT(scan.out, HasSubstr("scan state 107 (final)"));
        EXPECT_THAT(scan.out, ContainsRegex("unreadable, [1-9][0-9]* skipped")) << "the summary counts it";
        EXPECT_THAT(m_service->Output(), HasSubstr("tqamd: scan skipped " + m_program + ": " + c.why));
        const ProgramOutput next = Tqam({"scan", "--timeout", "60"});
        EXPECT_EQ(next.exitCode, 0) << "the next scan is taken: " << next.out << next.err;
        EXPECT_EQ(m_service->Terminate(), 0) << m_service->Output();
    }
}

TEST_F(HugeProgramTest, AStopSignalEndsTheServiceInTheMiddleOfReadingIt) {
    ASSERT_NO_FATAL_FAILURE(StartHugeProgram());
    // Limits it does not meet: only the stop can end its reading.
    m_sandbox.SetEnv("TQAMD_SCAN_FILE_MAX_BYTES", "17592186044416");
    m_sandbox.SetEnv("TQAMD_SCAN_FILE_MAX_MS", "3600000");
    StartService();
    {
        CServerConnectionInstance connection;
        ASSERT_TRUE(ClientUtils::StartScan());
    }
    ASSERT_TRUE(Eventually([&] { return ServiceReadsAHugeProgram(); })) << m_service->Output();
    EXPECT_EQ(m_service->Terminate(), 0) << m_service->Output();
}

}  // namespace
}  // namespace zavro::test
