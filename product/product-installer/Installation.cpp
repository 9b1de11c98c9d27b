/*
 * Runs one installation as a series of named steps held by an Installer object. The payload and
 * its package.ini are found first so that the log can be named, and then a lock is taken.
 * CheckPackage, CostFinalize, StageFiles, StopServices, InstallFiles, WriteRegistryValues,
 * StartServices and InstallFinalize each run through Step, which logs the step and turns a false
 * result or an exception into a logged error. The first two steps change nothing, so their failure
 * only stops the log. A later failure goes through Fail, whose Rollback reads the flags the steps
 * set to decide what to take back.
 */
#include "Installation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "FileTransaction.h"
#include "InstallFolderCheck.h"
#include "InstallerLog.h"
#include "PackageFormat.h"
#include "PackageInfo.h"
#include "PayloadReader.h"
#include "ProductLayout.h"
#include "ProductRegistration.h"
#include "RegistrySnapshot.h"
#include "ServiceControl.h"
#include "SystemFiles.h"
#include "detection/InstallerLogScan.h"
#include "platform/InstanceLock.h"
#include "platform/KnownFolders.h"
#include "platform/TestSwitches.h"

namespace zavro::product {

namespace fs = std::filesystem;

namespace {

// What the test hook asks for.
struct Outcome {
    // Set only by the value "restart"; Run then exits with kExitRestartRequired after a complete
    // installation.
    bool restart = false;
    std::string failAt;   // an action name; empty: no injected failure
    std::string problem;  // an unusable value
};

// Empty text or "success" keeps the defaults, and "fail" targets InstallFinalize.
// "fail:StartServices" gives failAt "StartServices" by cutting the five characters of "fail:". A
// bare "fail:" or any other text fills problem, which CheckPackage reports once the log is open.
Outcome ReadOutcome() {
    Outcome outcome;
    const std::string text = platform::TestSwitch("ZAVRO_PRODUCT_OUTCOME").value_or("");
    if (text.empty() || text == "success") return outcome;
    if (text == "restart") {
        outcome.restart = true;
    } else if (text == "fail") {
        outcome.failAt = "InstallFinalize";
    } else if (text.rfind("fail:", 0) == 0 && text.size() > 5) {
        outcome.failAt = text.substr(5);
    } else {
        outcome.problem = "ZAVRO_PRODUCT_OUTCOME=" + text + " is not one of restart, fail, fail:<Action>";
    }
    return outcome;
}

// Installs the program part of the package as the uninstaller.
bool WriteUninstaller(const std::string& packagePath, const PayloadLocation& location,
                      const std::string& target, std::string& error) {
    // Copies the first location.offset bytes of the package, everything before the payload, in
    // chunks of at most 64 KiB: an offset of 200000 takes three full chunks and one of 3392 bytes.
    std::ifstream in(packagePath, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(1 << 16);
    uint64_t left = location.offset;
    while (in && out && left > 0) {
        const auto want = static_cast<std::streamsize>(std::min<uint64_t>(left, buffer.size()));
        in.read(buffer.data(), want);
        out.write(buffer.data(), in.gcount());
        left -= static_cast<uint64_t>(in.gcount());
        // A read that returns nothing means the package ended early; left then stays above zero
        // and the check below reports it.
        if (in.gcount() == 0) break;
    }
    out.close();
    std::error_code ec;
    // Mode 0755: only the owner can change the uninstaller, and everyone can run it.
    fs::permissions(target,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    // out is tested after close, so a write that only fails when flushed still counts as a
    // failure.
    if (left != 0 || !out || ec) {
        error = "cannot write the uninstaller " + target;
        return false;
    }
    return true;
}

// Keeps what the steps learned and changed, so that Rollback takes back only what was actually
// done.
class Installer {
public:
    Installer(const InstallerCommandLine& commandLine, const std::string& packagePath)
        : m_commandLine(commandLine), m_packagePath(packagePath) {}

    int Run();

private:
    bool Step(const char* action, const std::function<bool(std::string&)>& body);
    void Rollback();
    int Fail();

    const InstallerCommandLine& m_commandLine;
    std::string m_packagePath;
    std::optional<InstallerLog> m_log;
    Outcome m_outcome;
    PayloadLocation m_location;
    PackageInfo m_info;
    ProductLayout m_layout;
    std::optional<FileTransaction> m_files;
    RegistrySnapshot m_registry;
    bool m_registryWritten = false;
    std::optional<ServiceControl> m_service;
    bool m_oldServiceWasRunning = false;
    bool m_newServiceStarted = false;
    bool m_serviceStartAttempted = false;
};

// The injected failure is checked only after the body succeeded, so the step's own changes are
// already made and must be undone by the rollback.
bool Installer::Step(const char* action, const std::function<bool(std::string&)>& body) {
    m_log->ActionStart(action);
    std::string error;
    bool ok = false;
    try {
        ok = body(error);
    } catch (const std::exception& e) {
        // A step that throws fails like any other, so that everything before it is undone.
        error = e.what();
    }
    if (ok && m_outcome.failAt == action) {
        ok = false;
        error =
            "The installation was stopped as ZAVRO_PRODUCT_OUTCOME asked, at " + std::string(action) + ".";
    }
    if (!ok) {
        m_log->Error(action, kExitInstallFailure, "ZAVRO could not be installed: " + error);
        return false;
    }
    m_log->ActionEnded(action, 1);
    return true;
}

void Installer::Rollback() {
    m_log->Line("Rollback: undoing the installation.");
    std::string error;
    // The new service goes first, before its files and registration are taken away from under it.
    if (m_serviceStartAttempted && m_service) {
        // Also a start that failed half-way (a unit enabled but not running) is taken back.
        m_log->Line("Rollback: stopping the new service.");
        if (!m_service->Remove(error)) m_log->Line("Rollback: " + error);
    }
    if (m_registryWritten && !m_registry.Restore(error)) m_log->Line("Rollback: " + error);
    // Undo puts the old install folder and system files back; only after that is the unit
    // forgotten and the previous service started, so it runs from its own files again.
    if (m_files && !m_files->Undo(error)) m_log->Line("Rollback: " + error);
    if (m_serviceStartAttempted && m_service) m_service->ForgetUnit();
    // Started again only when StopServices found it running and the package names a service.
    if (m_oldServiceWasRunning && m_service && !m_info.service.empty()) {
        bool started = false;
        m_log->Line("Rollback: starting the previous service again.");
        if (!m_service->Start(m_info.service, started, error)) m_log->Line("Rollback: " + error);
    }
    m_log->Line("Rollback: done.");
}

// Reached only from failures after CostFinalize; the product name falls back to ZAVRO when
// package.ini gave none.
int Installer::Fail() {
    Rollback();
    m_log->Line("Product: " + (m_info.productName.empty() ? std::string("ZAVRO") : m_info.productName) +
                " -- Installation failed.");
    m_log->Stop(kExitInstallFailure);
    return kExitInstallFailure;
}

int Installer::Run() {
    // Find the payload and its description before the log opens: the log's name depends on the
    // product the package carries.
    std::string packageError;
    const PayloadState state = LocatePayload(m_packagePath, m_location, packageError);
    if (state == PayloadState::Absent) {
        packageError =
            m_packagePath + " carries no product (an incomplete download, or the bare installer program)";
    }
    std::string packageIni;
    // Any state other than Present leaves m_info empty with productId 0, so CheckPackage fails and
    // reports packageError.
    if (state == PayloadState::Present) {
        if (ReadPackageIni(m_packagePath, m_location, packageIni, packageError)) {
            // A package.ini that does not parse leaves no product id: CheckPackage then fails.
            if (!ParsePackageInfo(packageIni, m_info, packageError)) m_info = PackageInfo{};
        }
    }
    // Where the setup program will look for it: the temporary folder, made when missing.
    platform::KnownFolderPath(platform::KnownFolder::Temp, true);
    m_log.emplace(::InstallerLogPath(m_packagePath, m_info.productId));
    m_log->SetEcho(!m_commandLine.silent);
    m_log->Line("Package: " + m_packagePath);
    m_outcome = ReadOutcome();

    uint32_t lockError = 0;
    // Taken after the log opens so that a refusal is logged; the lock stays held until Run
    // returns, covering every step and any rollback.
    const auto lock = platform::InstanceLock::Acquire(kInstallerLockName, &lockError);
    if (!lock) {
        m_log->Error(
            "InstallValidate", kExitAlreadyRunning,
            lockError == platform::ERROR_ALREADY_EXISTS
                ? "Another installation or removal of ZAVRO is in progress; try again when it has ended."
                : "The installer's lock cannot be taken (error " + std::to_string(lockError) + ").");
        m_log->Stop(kExitAlreadyRunning);
        return kExitAlreadyRunning;
    }

    // A bad test switch value is checked first, so it is never reported as a package error.
    if (!Step("CheckPackage", [&](std::string& error) {
            if (!m_outcome.problem.empty()) {
                error = m_outcome.problem;
                return false;
            }
            error = packageError;
            if (m_info.productId == 0) return false;
            m_log->Line("Product: " + m_info.productName + " " + m_info.version + " (" + m_info.productCode +
                        ")");
            return true;
        })) {
        m_log->Stop(kExitInstallFailure);
        return kExitInstallFailure;
    }

    if (!Step("CostFinalize", [&](std::string& error) {
            const auto given = m_commandLine.properties.find("INSTALLDIR");
            std::string installDir;
            if (!ResolveInstallDir(given == m_commandLine.properties.end() ? "" : given->second, installDir,
                                   error)) {
                return false;
            }
            // Entries closed to others are logged even when the folder is then refused.
            const InstallFolderCheck folder = CheckInstallFolder(installDir);
            for (const std::string& path : folder.repaired)
                m_log->Line("Closed to other users what an earlier run left open: " + path);
            if (!folder.protectedFolder) {
                error = folder.error;
                return false;
            }
            m_layout = MakeProductLayout(installDir);
            m_log->Line("INSTALLDIR = " + m_layout.installDir);
            return true;
        })) {
        m_log->Stop(kExitInstallFailure);
        return kExitInstallFailure;
    }
    // Made only once the layout is known; from here on a failure goes through Fail.
    m_service.emplace(m_layout, [this](const std::string& line) { m_log->Line(line); });
    m_files.emplace(m_layout);

    uint64_t installedBytes = 0;
    const bool ok =
        Step("StageFiles",
             [&](std::string& error) {
                 std::string ini;
                 // The payload, the uninstaller in staging/files, the unit and bus policy in
                 // staging/system, and the old folder's own data are all built in staging first.
                 // && stops at the first failure.
                 return m_files->Prepare(error) &&
                        ExtractPayload(m_packagePath, m_location, m_files->staging(), ini, error) &&
                        WriteUninstaller(m_packagePath, m_location,
                                         m_files->staging() + "/files/" + kUninstallerName, error) &&
                        PrepareSystemFiles(m_files->staging() + "/system", m_layout, error) &&
                        m_files->CarryOverProductData(installedBytes, error);
             }) &&
        Step("StopServices",
             [&](std::string&) {
                 // Never fails the step; it only records whether Rollback must start the old
                 // service again.
                 m_oldServiceWasRunning = m_service->Stop();
                 if (m_oldServiceWasRunning)
                     m_log->Line("The running service of the installed product was stopped.");
                 return true;
             }) &&
        Step("InstallFiles", [&](std::string& error) { return m_files->Apply(error); }) &&
        Step("WriteRegistryValues",
             [&](std::string& error) {
                 // Set before the call, so that values written by a call that then fails are still
                 // restored.
                 m_registryWritten = true;
                 return RegisterProduct(m_info, m_layout, installedBytes, m_registry, error);
             }) &&
        Step("StartServices",
             [&](std::string& error) {
                 if (m_info.service.empty()) {
                     m_log->Line("The package carries no service; nothing to start.");
                     return true;
                 }
                 // Set before Start for the same reason: a start that fails half-way is removed by
                 // Rollback.
                 m_serviceStartAttempted = true;
                 return m_service->Start(m_info.service, m_newServiceStarted, error);
             }) &&
        Step("InstallFinalize", [&](std::string&) { return true; });
    if (!ok) return Fail();
    // The saved old files are dropped only after every step succeeded; from here on nothing is
    // undone.
    m_files->Commit();

    const int exitCode = m_outcome.restart ? kExitRestartRequired : kExitSuccess;
    if (m_outcome.restart) m_log->Line("The machine needs a restart to finish the installation.");
    m_log->Line("Product: " + m_info.productName + " -- Installation completed successfully.");
    m_log->Stop(exitCode);
    return exitCode;
}

}  // namespace

int RunInstallation(const InstallerCommandLine& commandLine, const std::string& packagePath) {
    return Installer(commandLine, packagePath).Run();
}

}  // namespace zavro::product
