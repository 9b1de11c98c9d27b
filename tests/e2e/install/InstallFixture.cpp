/*
 * Runs end-to-end installation tests inside a sandbox. Each test serves a publishing folder over a
 * local update service and writes the policy value that points the installer at it. It then runs
 * the setup program as a wizard or unattended, and inspects the log, files, registry and service
 * the run leaves. SetUp must run first: it fixes the environment and starts the private bus whose
 * address every later child inherits. One counter, m_runs, numbers the site folders, kept logs and
 * output files, so no two runs share a name. Service pids are noted after each run so TearDown can
 * stop every service started, even one a later update replaced.
 */
#include "InstallFixture.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/RunOnce.h"
#include "platform/Utf.h"
#include "support/BuildPaths.h"
#include "support/LogFileText.h"
#include "support/TempFolder.h"

namespace zavro::test {

namespace fs = std::filesystem;

namespace {

// Every wait of these tests: long enough for a slow, shared machine, short enough that a hang
// fails the test instead of holding up the whole run.
constexpr auto kRunLimit = std::chrono::seconds(90);

// PointAt writes the update service address as a value under this key, overwriting any earlier
// one.
constexpr const char* kPolicyKey = "HKLM\\Software\\Policies\\Ostrel Software\\ZAVRO";

// The section of packages.ini that describes the product package.
constexpr const char* kSoftwareSection = "[ZAVROSetup]";

// Splits on '\n' only: a final newline yields no empty last entry, a "\r" stays part of its line,
// and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The sections of packages.ini: the text before the first one, then one entry per section.
std::vector<std::string> IniSections(const std::string& ini) {
    // The first entry holds whatever precedes the first header, and is "" when the file starts
    // with one. Each line starting with '[' opens a new entry and every line keeps a newline, so
    // joining the entries gives the text back. Example: "a\n[X]\nb" gives {"a\n", "[X]\nb\n"}.
    std::vector<std::string> sections{""};
    for (const std::string& line : Lines(ini)) {
        if (!line.empty() && line[0] == '[') sections.emplace_back();
        sections.back() += line + "\n";
    }
    return sections;
}

// The program a running process executes, "" when it is gone.
std::string ProcessProgram(pid_t pid) {
    std::error_code ec;
    // The exe link under /proc is gone once the process is, so the error code, not an exception,
    // decides the result.
    const fs::path program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::string() : program.string();
}

// Alive and not a zombie waiting for its parent.
bool ProcessAlive(pid_t pid) {
    // Signal 0 only checks that the pid exists, which a zombie still passes, so its state letter
    // is read from the stat file as well.
    if (::kill(pid, 0) != 0) return false;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The stat line is "pid (name) state ...": the name may contain ')', so the last one is
    // searched, and the state letter sits two characters after it. An unreadable or short line
    // counts as alive.
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.size() < close + 3 || stat[close + 2] != 'Z';
}

// Matching the executable's file name means that a pid file naming a pid now used by another
// program does not count as the service.
bool IsService(pid_t pid) {
    const std::string program = ProcessProgram(pid);
    const std::string name = fs::path(program).filename().string();
    return name == "tqamd" || name.rfind("tqamd ", 0) == 0;  // also "tqamd (deleted)" after an upgrade
}

}  // namespace

void InstallFixture::SetUp() {
    m_sandbox = std::make_unique<TestSandbox>();
    // Cleared so that the caller's display, locale, fault injection and helper overrides cannot
    // steer the run; tests set the ones they need afterwards.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "ZAVRO_ELEVATE",
                             "ZAVRO_SYSTEMCTL", "ZAVRO_PRODUCT_OUTCOME", "TQAMD_FAULTS", "TQAMD_FAULTS_FILE",
                             "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        m_sandbox->SetEnv(name, std::nullopt);
    }
    // A fixed English locale keeps the program's messages comparable with the tests' expected
    // strings.
    m_sandbox->SetEnv("LANG", "en_US.UTF-8");
    m_sandbox->SetEnv("ZAVRO_EUID", "0");  // the administrator, as the installer needs
    // A restart is only ever recorded, never done.
    m_sandbox->SetEnv("ZAVRO_REBOOT", "echo restart >> '" + m_sandbox->scratch() + "/reboot'");
    std::string error;
    // The bus starts before its address goes into the environment that each later child inherits;
    // a failure here ends the test at once.
    ASSERT_TRUE(m_bus.Start(m_sandbox->scratch() + "/bus", error)) << error;
    m_sandbox->SetEnv("ZAVRO_SERVICE_BUS", m_bus.address());
}

void InstallFixture::TearDown() {
    // The wizard goes first, then every noted service, the update service, the bus and the
    // display. The sandbox goes last, as the display, bus and site folders lie in its scratch
    // folder.
    m_setup.reset();
    StopServices();
    m_quorl.reset();
    m_bus.Stop();
    m_display.reset();
    m_sandbox.reset();
}

std::string InstallFixture::BuildPackages() {
    return BuildDir() + "/packages";
}

// Everything except the catalog and the product package is copied, so the definitions come from
// the build while the caller supplies its own catalog and product package.
void InstallFixture::CopyPackagesBesideTheProduct(const std::string& packages) {
    for (const auto& entry : fs::directory_iterator(BuildPackages())) {
        const std::string name = entry.path().filename().string();
        if (name != "packages.ini" && name != "ZAVROSetup")
            fs::copy(entry.path(), packages + "/" + name, fs::copy_options::recursive);
    }
}

std::string InstallFixture::PackagesWithVersion(const std::string& version, const std::string& fileName) {
    const std::string payload = m_sandbox->scratch() + "/payload-" + version;
    const std::string packages = m_sandbox->scratch() + "/packages-" + version;
    // The build's payload is copied so that its package.ini can be edited without touching the
    // build.
    fs::copy(BuildDir() + "/product-package/payload", payload, fs::copy_options::recursive);
    fs::create_directories(packages);
    std::string ini = ReadFile(payload + "/package.ini");
    // Replaces the value of each "version = ..." line that follows a newline, keeping its
    // alignment spaces. "\nversion   = 5.1.0" with version "5.4.0" becomes "\nversion   = 5.4.0".
    ini = std::regex_replace(ini, std::regex("\nversion( *)= [^\n]*"), "\nversion$1= " + version);
    WriteFile(payload + "/package.ini", ini);
    // The edited payload is packed again with the build's product installer into the publishing
    // folder under fileName. A failing pack is reported, but the catalog is still written.
    const ProgramOutput packed = RunProgramSeparately(
        {BuildProgram("product-pack"), "--program", BuildDir() + "/product-package/product-installer",
         "--payload", payload, "--output", packages + "/" + fileName});
    EXPECT_EQ(packed.exitCode, 0) << packed.err;

    std::string catalog;
    // Only the product's section gets the new version, and its header becomes "[" + fileName + "]"
    // so the catalog names the repacked file. Every other section passes through unchanged.
    for (std::string section : IniSections(ReadFile(BuildPackages() + "/packages.ini"))) {
        if (section.rfind(kSoftwareSection, 0) == 0) {
            section =
                std::regex_replace(section, std::regex("\nversion( *)= [^\n]*"), "\nversion$1= " + version);
            section.replace(0, std::string(kSoftwareSection).size(), "[" + fileName + "]");
        }
        catalog += section;
    }
    WriteFile(packages + "/packages.ini", catalog);
    CopyPackagesBesideTheProduct(packages);
    return packages;
}

std::string InstallFixture::PackagesWithoutSoftware() {
    const std::string packages = m_sandbox->scratch() + "/packages-no-software";
    fs::create_directories(packages);
    std::string catalog;
    for (const std::string& section : IniSections(ReadFile(BuildPackages() + "/packages.ini"))) {
        // Every section but the product's is kept, including the text before the first header.
        if (section.rfind(kSoftwareSection, 0) != 0) catalog += section;
    }
    // Guards that no remaining section still declares the Software package, matched in the
    // catalog's own spacing.
    EXPECT_EQ(catalog.find("package      = Software"), std::string::npos) << catalog;
    WriteFile(packages + "/packages.ini", catalog);
    CopyPackagesBesideTheProduct(packages);
    return packages;
}

void InstallFixture::Serve(const std::string& packages, SiteSigning signing) {
    m_quorl.reset();
    // The earlier service is ended before the new one is made. Each service gets a fresh site
    // folder numbered by the shared counter, so a republished folder never mixes with an earlier
    // site.
    m_quorl =
        std::make_unique<QuorlService>(packages, m_sandbox->scratch() + "/site-" + std::to_string(++m_runs));
    if (signing == SiteSigning::Unsigned) m_quorl->PublishUnsigned();
    std::string error;
    ASSERT_TRUE(m_quorl->Start(error)) << error;
    ASSERT_NO_FATAL_FAILURE(PointAt(m_quorl->Url("/QUORL/quorl.aspx")));
}

void InstallFixture::PointAt(const std::string& url) {
    // "/f" overwrites an existing value; the address is written whether or not anything serves it.
    const ProgramOutput set =
        Tool("zavro-reg", {"add", kPolicyKey, "/v", "UpdateServiceURL", "/d", url, "/f"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
}

std::string InstallFixture::ServedUrl(const std::string& path) const {
    // Empty until Serve has run.
    return m_quorl ? m_quorl->Url(path) : std::string();
}

std::string InstallFixture::LogFile() const {
    return SandboxLogFile(m_sandbox->root());
}

void InstallFixture::UseVirtualDisplay() {
    // From here on every RunWizard shows the wizard on this display through xcb instead of
    // offscreen; the display lives until TearDown.
    m_display = std::make_unique<VirtualDisplay>();
    std::string error;
    const std::string folder = m_sandbox->scratch() + "/display";
    fs::create_directories(folder);
    ASSERT_TRUE(m_display->Start(folder, error)) << error;
}

void InstallFixture::KeepEarlierLog() {
    // Each run gets a log of its own; the earlier one stays in the scratch folder.
    const std::string log = SandboxLogFile(m_sandbox->root());
    // Records() and RunWizard's page watch read the log at its fixed path, so moving it keeps an
    // earlier run's "Showing page" records from ending the next wizard at once. With m_runs at 3
    // the log is renamed with the suffix "-4.csv".
    if (FileExists(log)) {
        std::error_code ec;
        fs::rename(log, m_sandbox->scratch() + "/InstallZAVRO-" + std::to_string(++m_runs) + ".csv", ec);
    }
}

Ending InstallFixture::Run(RunMode mode, const std::vector<std::string>& arguments) {
    KeepEarlierLog();
    Ending ending;
    if (mode == RunMode::Wizard) {
        // "/PAGE 3" starts the wizard on its progress page, so nothing needs a click before the
        // installation runs; the caller's arguments follow.
        std::vector<std::string> argv{BuildProgram("zavro-setup"), "/PAGE", "3"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ending = RunWizard(argv);
    } else {
        ending = RunQuiet(arguments);
    }
    // Noted after every run, so StopServices also stops a service whose pid file a later run
    // rewrote.
    NoteService();
    return ending;
}

Ending InstallFixture::RunContinuation() {
    using namespace zavro::platform;
    RegistryKey key;
    std::string commandLine;
    // With no RunOnce key or value, the test fails without running anything, and the returned
    // Ending keeps page 0.
    if (RegistryKey::Open(RegistryHive::CurrentUser, kRunOnceKeyPath, key) != 0 ||
        key.QueryString(kContinuationName, commandLine) != 0) {
        ADD_FAILURE() << "no restart continuation to run";
        return {};
    }
    // Once, as the next logon runs it.
    EXPECT_EQ(key.DeleteValue(kContinuationName), 0u);
    KeepEarlierLog();
    // The stored command line is split into arguments, and the wizard it starts is watched like
    // any other.
    const Ending ending = RunWizard(SplitCommandLine(commandLine));
    NoteService();
    return ending;
}

Ending InstallFixture::RunWizard(const std::vector<std::string>& argv) {
    // Only one wizard runs at a time: an earlier one is stopped before the environment changes.
    CloseWizard();
    if (m_display) {
        m_sandbox->SetEnv("QT_QPA_PLATFORM", "xcb");
        m_sandbox->SetEnv("DISPLAY", m_display->display());
        // On a display Qt's accessibility asks for the session bus. Without one libdbus would fork
        // and start a bus daemon of its own from the wizard, which allocates between fork and exec:
        // under the sanitizers' allocator that can hang the child for good. A desktop has a session
        // bus; the private bus stands in for it.
        m_sandbox->SetEnv("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
    } else {
        // Without a display the wizard renders offscreen and gets no session bus address.
        m_sandbox->SetEnv("QT_QPA_PLATFORM", "offscreen");
        m_sandbox->SetEnv("DISPLAY", std::nullopt);
        m_sandbox->SetEnv("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    }
    m_setup = std::make_unique<ChildProcess>();
    // The output file takes the shared counter, e.g. wizard-5.out, so a later run never overwrites
    // it.
    const std::string output = m_sandbox->scratch() + "/wizard-" + std::to_string(++m_runs) + ".out";
    Ending ending;
    if (!m_setup->Start(argv, output)) {
        ADD_FAILURE() << "zavro-setup could not be started";
        return ending;
    }
    // Each poll rescans the whole current log, so an end page counts even when it showed between
    // polls. The static regex is built once for all calls.
    static const std::regex showing("Showing page ([0-9]+)$");
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& record : Records()) {
            std::smatch match;
            if (!std::regex_search(record, match, showing)) continue;
            const int page = std::stoi(match[1]);
            // Only the restart, finish and error pages end the watch; any other page means the run
            // is still going.
            if (page == kPageRestart || page == kPageFinish || page == kPageError) {
                ending.page = page;
                return ending;
            }
        }
        // A wizard that exits before an end page fails the test with its exit status, its output
        // and the log, and page stays 0.
        if (!m_setup->IsRunning()) {
            ADD_FAILURE() << "the wizard ended (status " << m_setup->Wait() << ") before an end page showed\n"
                          << ReadFile(output) << RecordsText();
            return ending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // After kRunLimit the wizard is left up; the next run or TearDown closes it.
    ADD_FAILURE() << "no end page within " << kRunLimit.count() << " s\n"
                  << ReadFile(output) << RecordsText();
    return ending;
}

Ending InstallFixture::RunQuiet(const std::vector<std::string>& arguments) {
    // The quiet run inherits neither display variable.
    m_sandbox->SetEnv("QT_QPA_PLATFORM", std::nullopt);
    m_sandbox->SetEnv("DISPLAY", std::nullopt);
    std::vector<std::string> argv{BuildProgram("zavro-setup"), "/Q"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string stem = m_sandbox->scratch() + "/quiet-" + std::to_string(++m_runs);
    ChildProcess setup;
    Ending ending;
    // Standard output and error go to separately numbered files, e.g. quiet-2.out and quiet-2.err.
    if (!setup.Start(argv, stem + ".out", stem + ".err")) {
        ADD_FAILURE() << "zavro-setup could not be started";
        return ending;
    }
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (setup.IsRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // On timeout the program is stopped and only its output is kept; exitCode stays -1, which the
    // tests read as "did not end".
    if (setup.IsRunning()) {
        setup.Stop();
        ADD_FAILURE() << "zavro-setup /Q did not end within " << kRunLimit.count() << " s\n"
                      << ReadFile(stem + ".out") << RecordsText();
        ending.output = ReadFile(stem + ".out");
        return ending;
    }
    ending.exitCode = setup.Wait();
    ending.output = ReadFile(stem + ".out");
    ending.errors = ReadFile(stem + ".err");
    // Every line: "[   0.61 s] text", the seconds since the installation started, never decreasing.
    // A line without its stamp is kept whole, so that the tests' comparisons show it.
    static const std::regex stamped(R"(^\[ *([0-9]+\.[0-9]{2}) s\] (.+)$)");
    // "[  12.40 s] Installing..." gives 12.40 and "Installing...". The regex needs exactly two
    // decimals, so "[1.5 s] x" is kept whole. Each stamp must be at least the one before, and the
    // first is compared with 0.
    double previous = 0;
    for (const std::string& line : Lines(ending.output)) {
        std::smatch match;
        if (!std::regex_match(line, match, stamped)) {
            ending.lines.push_back(line);
            continue;
        }
        const double seconds = std::stod(match[1]);
        EXPECT_GE(seconds, previous) << ending.output;
        previous = seconds;
        ending.lines.push_back(match[2]);
    }
    return ending;
}

bool InstallFixture::TypeIntoWizardUntilItEnds(const std::vector<std::string>& keys, std::string& error) {
    // Needs both a virtual display and a running wizard; the offscreen platform has no window to
    // type into.
    if (!m_display || !m_setup) {
        error = "no wizard on a virtual display";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (m_setup->IsRunning() && std::chrono::steady_clock::now() < deadline) {
        // Nothing is typed until a window of the wizard's pid shows; the loop waits in 100 ms
        // steps.
        const std::vector<std::string> windows = m_display->VisibleWindowsOf(m_setup->pid());
        if (windows.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // Keys go to the last visible window. After typing, the wizard has up to 10 s to end; if
        // it is still up, the outer loop types the same keys again, as when the page was not ready
        // for them.
        if (!m_display->TypeKeys(windows.back(), keys, error)) return false;
        const auto typed = std::chrono::steady_clock::now();
        while (m_setup->IsRunning() && std::chrono::steady_clock::now() - typed < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // True only when the wizard ended within kRunLimit; a typing failure has already returned with
    // the display's error.
    if (m_setup->IsRunning()) {
        error = "the wizard is still up " + std::to_string(kRunLimit.count()) + " s after the keys";
        return false;
    }
    return true;
}

void InstallFixture::CloseWizard() {
    // Stop comes before reset, so the process has ended before its handle is dropped.
    if (!m_setup) return;
    m_setup->Stop();
    m_setup.reset();
}

ProgramOutput InstallFixture::Tool(const std::string& name, const std::vector<std::string>& arguments) const {
    // The program is taken from the build by name; its exit code, standard output and error come
    // back in ProgramOutput.
    std::vector<std::string> argv{BuildProgram(name)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgramSeparately(argv);
}

std::vector<std::string> InstallFixture::Records() const {
    // Reads only the current log at the sandbox's path; logs moved away by KeepEarlierLog are not
    // included.
    return LogRecords(SandboxLogFile(m_sandbox->root()));
}

std::string InstallFixture::RecordsText() const {
    std::string text = "the installer's log:\n";
    for (const std::string& record : Records()) text += "  " + record + "\n";
    return text;
}

std::string InstallFixture::RecordContaining(const std::string& text) const {
    for (const std::string& record : Records()) {
        // The first matching record in log order; "" when none matches, which is what the tests
        // compare against.
        if (record.find(text) != std::string::npos) return record;
    }
    return {};
}

std::string InstallFixture::InstallDir() const {
    return m_sandbox->root() + "/opt/Ostrel Software/ZAVRO";
}

std::string InstallFixture::ConfigFolder() const {
    return m_sandbox->root() + "/var/lib/Ostrel Software/AntiMalware";
}

std::string InstallFixture::TemporaryFolder() const {
    return m_sandbox->root() + "/tmp";
}

std::vector<std::string> InstallFixture::PrivateTemporaryFolders() const {
    std::vector<std::string> folders;
    std::error_code ec;
    // A missing temporary folder yields an empty list instead of an exception; names starting with
    // "zavro-setup." count as private folders.
    for (const auto& entry : fs::directory_iterator(TemporaryFolder(), ec)) {
        if (entry.path().filename().string().rfind("zavro-setup.", 0) == 0) folders.push_back(entry.path());
    }
    return folders;
}

std::string InstallFixture::ProductInstallerLog() const {
    // Taken from the first private folder holding the log. That folder disappears when the setup
    // program ends, so this is empty after a finished run.
    for (const std::string& folder : PrivateTemporaryFolders()) {
        if (FileExists(folder + "/OstrelZAVROInstaller.log"))
            return ReadFile(folder + "/OstrelZAVROInstaller.log");
    }
    return {};
}

std::string InstallFixture::ProductInstallerError() const {
    std::string previous;
    // The lines "Error 1603. ..." then "Return value 3." yield "Error 1603. ...". With no such
    // line, or when it is the first line, the result is "".
    for (const std::string& line : Lines(ProductInstallerLog())) {
        if (line.find("Return value 3.") != std::string::npos) return previous;
        previous = line;
    }
    return {};
}

std::string InstallFixture::ConfigDocument(const std::string& name) const {
    const std::string bytes = ReadFile(ConfigFolder() + "/" + name);
    // Text without the little-endian UTF-16 byte order mark FF FE is returned unchanged, so an
    // empty or missing file gives "".
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return bytes;
    std::u16string text;
    // Pairs after the mark are read low byte first: FF FE 41 00 42 00 gives "AB". An odd last byte
    // is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return zavro::platform::Utf16ToUtf8(text);
}

std::optional<std::string> InstallFixture::InstalledVersion() const {
    const ProgramOutput list = Tool("zavro-msi", {"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    bool ours = false;
    for (const std::string& line : Lines(list.out)) {
        // Each unindented line starts a product's entry, and only the entry whose header equals
        // kProductCode is read. That header followed by "    VersionString = 5.1.0" yields
        // "5.1.0"; another product's VersionString is skipped.
        if (!line.empty() && line[0] != ' ') ours = line == kProductCode;
        const std::string prefix = "    VersionString = ";
        if (ours && line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    }
    return std::nullopt;
}

std::optional<pid_t> InstallFixture::RunningService() const {
    // A missing pid file reads as "" and means no service.
    const std::string text = ReadFile(m_sandbox->root() + "/run/tqamd.pid");
    if (text.empty()) return std::nullopt;
    // atol gives 0 for text that is not a number, which is rejected here along with negative
    // values. A pid file naming a dead or reused pid also yields nullopt.
    const pid_t pid = static_cast<pid_t>(std::atol(text.c_str()));
    if (pid <= 0 || !ProcessAlive(pid) || !IsService(pid)) return std::nullopt;
    return pid;
}

void InstallFixture::NoteService() {
    // A set, so noting the same service after several runs keeps one entry.
    if (const auto pid = RunningService()) m_servicePids.insert(*pid);
}

void InstallFixture::StopServices() {
    // The service running now is noted too, even if it started outside Run.
    NoteService();
    for (const pid_t pid : m_servicePids) {
        // Pids whose process is gone, or which now run another program, are skipped.
        if (!ProcessAlive(pid) || !IsService(pid)) continue;
        ::kill(pid, SIGTERM);
        // SIGTERM gets up to 50 waits of 100 ms, 5 s in all, before SIGKILL. The name is checked
        // again so that a pid reused meanwhile is not killed.
        for (int i = 0; i < 50 && ProcessAlive(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (ProcessAlive(pid) && IsService(pid)) ::kill(pid, SIGKILL);
    }
    // Cleared so that a SetUp following this TearDown in the same test starts with no pids.
    m_servicePids.clear();
}

void InstallFixture::ExpectNothingInstalled() const {
    // The installer makes the install folder before the product installer runs in it; a failed
    // installation leaves that folder empty, but no file.
    const std::string opt = m_sandbox->root() + "/opt";
    // Directories alone pass; any other entry below /opt fails the test with its path.
    if (fs::exists(opt)) {
        for (const auto& entry : fs::recursive_directory_iterator(opt)) {
            if (!entry.is_directory()) ADD_FAILURE() << "installed: " << entry.path();
        }
    }
    // The registry query must fail, that is, the product's registration key must be absent.
    EXPECT_FALSE(Tool("zavro-reg", {"query", "HKLM\\Software\\VODUZad"}).exitCode == 0)
        << "the product is registered";
    EXPECT_FALSE(RunningService()) << "the service runs";
}

void InstallFixture::ExpectProductInstalled(const std::string& version) const {
    // The incompatibility library shares Definitions/ with the definitions engine, which must leave it
    // there when it applies the first definitions.
    for (const char* file : {"tqamd", "tqam", "tqamui", "libtqte.so", "ZAVROUninstall",
                             "Definitions/libIncompatiblePrograms.so", "Definitions/incompats.dat"}) {
        // Each file is checked below the install folder, and a failure names the missing one.
        EXPECT_TRUE(FileExists(InstallDir() + "/" + file)) << file;
    }
    // Read from the installer database listing, so a product that is not registered compares as
    // nullopt.
    EXPECT_EQ(InstalledVersion(), version);
    EXPECT_TRUE(RunningService()) << "the product service does not run";
}

void InstallFixture::ExpectNoInstallerLeftInDownloads() const {
    std::error_code ec;
    // Iteration takes an error code and stops at the first error, so a missing temporary folder
    // checks nothing; otherwise every entry at any depth is checked.
    for (auto it = fs::recursive_directory_iterator(TemporaryFolder(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Any name beginning with the product package's file name fails, including a versioned one
        // such as "ZAVROSetup-5.4.0".
        EXPECT_NE(it->path().filename().string().rfind("ZAVROSetup", 0), 0u)
            << "the downloaded installer was left behind: " << it->path();
    }
}

bool InstallFixture::RestartAsked() const {
    // The reboot command set in SetUp appends "restart" to this file, so its existence means the
    // command ran at least once.
    return FileExists(m_sandbox->scratch() + "/reboot");
}

}  // namespace zavro::test
