/*
 * Sets up the service tests that need a second, ordinary account beside root. SetUp finds that
 * account or skips the test, and StartBus swaps the fixture's bus for one that account can reach.
 * TqamAsAccount and TqamAsRoot run the tqam client under either identity. ExpectOthersOnlyRead
 * prepares root-only commands with RootOnlyCommands and snapshots the service's files with
 * StateOnDisk. It then checks that the account's calls are refused and change nothing, that
 * reading commands work for it, and that root's runs do change the snapshot. OpenToAccount loosens
 * permissions along a path so the account can reach files root made.
 */
#include "OtherUserFixture.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/BuildPaths.h"
#include "support/ScriptedEngine.h"
#include "support/TempFolder.h"

namespace zavro::test {

namespace fs = std::filesystem;

void OtherUserTest::SetUp() {
    ServiceTest::SetUp();
    // A fatal failure in the base setup leaves no bus or engine to build on, so stop before
    // looking for the account.
    if (HasFatalFailure()) return;
    std::string why;
    m_account = SecondAccount(&why);
    // With no second account on this machine the test is skipped rather than failed, carrying the
    // reason SecondAccount gave.
    if (!m_account) GTEST_SKIP() << why;
    // Pins the scripted engine's version so the def-version reading command can expect "41" in its
    // output.
    m_sandbox.SetEnv(kEngineVersion, "41");
}

void OtherUserTest::StartBus(const std::string& configuration) {
    // The fixture's bus is stopped first so the new one takes its place. ZAVRO_SERVICE_BUS then
    // names the new address for every later client and service started from this process.
    m_bus.Stop();
    const std::string folder = m_sandbox.scratch() + "/shared-bus";
    std::string error;
    ASSERT_TRUE(m_bus.StartWithConfiguration(folder, configuration, error)) << error;
    m_sandbox.SetEnv("ZAVRO_SERVICE_BUS", m_bus.address());
    // The socket sits under the scratch folder, so the path to it is opened for the second account
    // to connect.
    OpenToAccount(folder + "/socket");
}

void OtherUserTest::OpenToAccount(const std::string& path) const {
    // Every component of path whose text is at least as long as the scratch folder's parent gets
    // opened. For top "/t/s" and path "/t/s/x/shared-bus/socket", that is socket, shared-bus, x
    // and /t/s; the loop stops at "/t".
    const std::string top = fs::path(m_sandbox.scratch()).parent_path().string();
    for (fs::path part = path; part.string().size() >= top.size(); part = part.parent_path()) {
        struct stat st {};
        // Folders get 0755 so others can enter and list them, and files get 0644 so others can
        // read them. A component that does not exist is skipped, and chmod's result is not
        // checked.
        if (::stat(part.c_str(), &st) == 0) ::chmod(part.c_str(), S_ISDIR(st.st_mode) ? 0755 : 0644);
    }
}

ProgramOutput OtherUserTest::TqamAsAccount(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{BuildProgram("tqam")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Dereferencing m_account holds because SetUp skips the test when no account was found.
    return RunAs(*m_account, argv);
}

ProgramOutput OtherUserTest::TqamAsRoot(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{BuildProgram("tqam")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Runs under this process's own identity and environment, including the bus set in
    // ZAVRO_SERVICE_BUS.
    return RunProgramSeparately(argv);
}

std::vector<std::vector<std::string>> OtherUserTest::RootOnlyCommands() {
    const std::string folder = m_sandbox.scratch() + "/offered";
    fs::create_directories(folder);
    std::vector<std::vector<std::string>> commands;
    // Documents the service would take: its own, as root reads them.
    for (const char* kind : {"scan", "service", "email"}) {
        // Each document is fetched from the running service as root, so set-config gets one the
        // service produced itself. Root's later run in ExpectOthersOnlyRead is what applies it.
        const ProgramOutput document = TqamAsRoot({"get-config", kind});
        EXPECT_EQ(document.exitCode, 0) << document.err;
        const std::string file = folder + "/" + kind + ".xml";
        WriteFile(file, document.out);
        // Root wrote the file, so it must be opened for the second account. Otherwise the refusal
        // could come from the unreadable file rather than from the service.
        OpenToAccount(file);
        commands.push_back({"set-config", kind, file});
    }
    const std::string package = folder + "/defs.pkg";
    // The package only has to exist and be readable by the second account.
    WriteFile(package, "package");
    OpenToAccount(package);
    commands.push_back({"apply-defs", package, "--timeout", "20"});
    commands.push_back({"scan", "--timeout", "60"});
    commands.push_back({"enable-ap"});
    commands.push_back({"reset-firewall"});
    // get-config for these kinds counts as root-only, unlike get-config scan, which
    // ReadingCommands lists as open to the account.
    for (const char* kind : {"service", "software-update", "email"}) commands.push_back({"get-config", kind});
    return commands;
}

const std::vector<std::pair<std::vector<std::string>, std::string>>& OtherUserTest::ReadingCommands() {
    // Each entry pairs tqam's arguments with a substring its output must contain; "41" matches the
    // engine version SetUp sets.
    static const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
        {{"status"}, "connection: alive"}, {{"install-folder"}, "/opt/ZAVRO"},      {{"def-version"}, "41"},
        {{"defs-fresh"}, "stale"},         {{"get-config", "scan"}, "<ScanConfig"},
    };
    return commands;
}

void OtherUserTest::ExpectOthersOnlyRead() {
    // The list is built once and then run both by the account and by root, so both runs use the
    // same files.
    const auto rootOnly = RootOnlyCommands();
    const auto before = StateOnDisk();
    for (const auto& command : rootOnly) {
        const ProgramOutput run = TqamAsAccount(command);
        // Each refusal must exit with 1 and print the refusal code on stderr; the failure message
        // names the command and its last argument.
        EXPECT_EQ(run.exitCode, 1) << command[0] << " " << command.back() << ": " << run.out << run.err;
        EXPECT_THAT(run.err, ::testing::HasSubstr("0x80070005")) << command[0] << " " << command.back();
    }
    // Compared before root runs anything, so any difference here comes from the account's refused
    // calls.
    EXPECT_EQ(StateOnDisk(), before) << "a refused call changed what the service keeps";
    for (const auto& [command, expected] : ReadingCommands()) {
        const ProgramOutput run = TqamAsAccount(command);
        EXPECT_EQ(run.exitCode, 0) << command.back() << ": " << run.err;
        EXPECT_THAT(run.out, ::testing::HasSubstr(expected)) << command.back();
    }
    // Root's runs come after the reading checks, because they apply documents, a package and a
    // scan, and so change the state.
    for (const auto& command : rootOnly) {
        const ProgramOutput run = TqamAsRoot(command);
        EXPECT_EQ(run.exitCode, 0) << command[0] << " " << command.back() << ": " << run.err;
        if (command[0] == "scan") {
            EXPECT_THAT(run.out, ::testing::HasSubstr("scan state 107 (final)"));
        }
    }
    EXPECT_NE(StateOnDisk(), before) << "root's calls should have changed it";

    // On disk, too, the service configuration (it can hold the proxy's password) is root's alone,
    // while the product's window still reads whether active protection is on.
    OpenToAccount(fs::path(ConfigFile("ServiceConfig.xml")).parent_path());
    const auto readable = [&](const std::string& name) {
        const std::string path = ConfigFile(name);
        // DoAs runs the access check under the second account's identity.
        return DoAs(*m_account, [&] { return ::access(path.c_str(), R_OK) == 0; });
    };
    EXPECT_FALSE(readable("ServiceConfig.xml"));
    EXPECT_TRUE(readable("APConfig.xml"));
}

std::map<std::string, std::string> OtherUserTest::StateOnDisk() const {
    std::map<std::string, std::string> state;
    const std::string config = m_sandbox.root() + "/var/lib/Ostrel Software/AntiMalware";
    for (const std::string& folder : {config, DefinitionsFolder()}) {
        std::error_code error;
        // A missing folder or a failed step sets error and ends that walk without throwing,
        // leaving whatever was gathered so far.
        for (auto it = fs::recursive_directory_iterator(folder, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            // The service's log records every call, refused ones too.
            if (it->path() == config + "/Logs") it.disable_recursion_pending();
            // Keys are full paths, so a file that is added, removed or edited makes two snapshots
            // compare unequal.
            if (it->is_regular_file()) state[it->path().string()] = ReadFile(it->path().string());
        }
    }
    // The engine's record of its calls: reading the version adds lines too, applying adds these.
    std::istringstream calls(ReadFile(m_sandbox.scratch() + "/engine-calls"));
    int applies = 0;
    // rfind at position 0 is a prefix test. Only lines starting with "apply" are counted, since
    // version reads also add lines and would make every snapshot differ.
    for (std::string line; std::getline(calls, line);) applies += line.rfind("apply", 0) == 0;
    state["engine applies"] = std::to_string(applies);
    return state;
}

std::string SystemBusConfiguration() {
    std::string text = ReadFile("/usr/share/dbus-1/system.conf");
    text =
        std::regex_replace(text, std::regex("<listen>[^<]*</listen>"), "<listen>unix:dir=@SOCKET@</listen>");
    for (const char* drop :
         {"<user>[^<]*</user>", "<fork/>", "<pidfile>[^<]*</pidfile>", "<servicehelper>[^<]*</servicehelper>",
          "<includedir>[^<]*</includedir>", "<include ignore_missing=\"yes\">[^<]*</include>"})
        text = std::regex_replace(text, std::regex(drop), "");
    const std::string policy = "<include>" + BuildDir() +
                               "/product-package/payload/system/com.ostrel.TQAM.conf</include>\n</busconfig>";
    // The product package's policy is inserted just before the closing tag, and the inserted text
    // closes the document again.
    return std::regex_replace(text, std::regex("</busconfig>"), policy);
}

std::string OpenBusConfiguration() {
    return PrivateBusConfiguration(true);
}

}  // namespace zavro::test
