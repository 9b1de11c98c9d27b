// The installation's steps run by hand, one command-line program after the other, as an
// administrator would without the setup program: quorl downloads the product package, the
// package installs silently, tqam gives the product its first configuration, quorl fetches the
// first definitions, tqam applies them and scans the running processes. Each step calls the
// service as often as the setup program does; the documents are edited in between with the
// setup program's own edits.

#include "HandRun.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "install/ConfigurationEdits.h"
#include "lmx/Serialization.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace zavro::bench {

namespace {

using Clock = std::chrono::steady_clock;

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

class HandSteps {
public:
    HandSteps(std::string url, std::string work) : m_url(std::move(url)), m_work(std::move(work)) {
        std::filesystem::create_directories(m_work + "/downloads");
    }

    bool Run(StepTimes& steps, std::string& error) {
        return Timed(steps, "download", [this] { return DownloadProduct(); }) &&
               Timed(steps, "install", [this] { return InstallProduct(); }) &&
               Timed(steps, "configuration", [this] { return Configure(); }) &&
               Timed(steps, "definitions download", [this] { return DownloadDefinitions(); }) &&
               Timed(steps, "apply",
                     [this] {
                         return Tqam({"apply-defs", m_definitions});
                     }) &&
               Timed(steps, "scan", [this] { return ScanRunningProcesses(); }) && Done(error);
    }

private:
    template <class Work>
    bool Timed(StepTimes& steps, const std::string& name, Work work) {
        if (Interrupted()) {
            m_error = "interrupted";
            return false;
        }
        const auto start = Clock::now();
        const bool ok = work();
        AddTo(steps, name, std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) m_error = name + ": " + m_error;
        return ok;
    }
    bool Done(std::string& error) {
        error = m_error;
        return m_error.empty();
    }

    bool Program(const std::vector<std::string>& argv, std::string* out = nullptr) {
        const bench::Timed run = RunTimed(argv);
        if (run.exitCode != 0) {
            m_error = argv[0] + " " + (argv.size() > 1 ? argv[1] : "") + " ended with " +
                      std::to_string(run.exitCode) + ": " + Trimmed(run.err.empty() ? run.out : run.err);
            return false;
        }
        if (out) *out = run.out;
        return true;
    }
    bool Tqam(const std::vector<std::string>& arguments, std::string* out = nullptr) {
        std::vector<std::string> argv{test::BuildProgram("tqam")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Program(argv, out);
    }

    // quorl download with the setup program's request values; the package's path.
    bool Download(const std::string& package, const std::string& requestorVersion, std::string& path) {
        std::string out;
        if (!Program(
                {test::BuildProgram("quorl"), "download", "--url", m_url, "--package", package, "--status",
                 "5", "--requestor-version", requestorVersion, "--folder", m_work + "/downloads"},
                &out)) {
            return false;
        }
        path = Trimmed(out);
        if (path.empty()) m_error = "the service offered no " + package + " package";
        return !path.empty();
    }
    bool DownloadProduct() { return Download("Software", "5.0.0", m_product); }
    bool DownloadDefinitions() { return Download("ThreatDef", "-2", m_definitions); }

    bool InstallProduct() {
        // The setup program makes the downloaded file executable before it starts it.
        ::chmod(m_product.c_str(), 0755);
        return Program({m_product, "-s", std::string("-vINSTALLDIR=\"") + kInstallDir + "\" /qn /norestart"});
    }

    // A document read from the service with tqam get-config.
    template <class Document>
    bool Get(const std::string& kind, Document& document) {
        std::string text;
        if (!Tqam({"get-config", kind}, &text)) return false;
        int code = 0;
        std::string problem;
        if (!lmx::DeserializeBytes(std::string_view(text), document, &code, &problem)) {
            m_error = "the " + kind + " document tqam printed does not read back (" + std::to_string(code) +
                      "): " + problem;
            return false;
        }
        return true;
    }
    // A document handed to the service with tqam set-config.
    template <class Document>
    bool Set(const std::string& kind, const Document& document) {
        std::string text;
        if (!lmx::SerializeUtf8(document, text)) {
            m_error = "cannot write out the " + kind + " document";
            return false;
        }
        const std::string file = m_work + "/" + kind + ".xml";
        if (!test::WriteFile(file, text)) {
            m_error = "cannot write " + file;
            return false;
        }
        return Tqam({"set-config", kind, file});
    }

    // The first configuration in the setup program's order: active protection, automatic
    // disposition, the scheduled scan, e-mail scanning, community sharing (off, as the setup
    // program leaves it until the user opts in). The firewall's simple mode belongs to another
    // product and is not set for this one.
    bool Configure() {
        if (!Tqam({"enable-ap"})) return false;

        TqXmlScanConfig::CScanConfig scan;
        if (!Get("scan", scan)) return false;
        SetAutoDisposition(scan);
        if (!Set("scan", scan) || !Get("scan", scan)) return false;
        SetDefaultScheduledScan(scan);
        if (!Set("scan", scan)) return false;

        TqXmlServiceConfig::CServiceConfig service;
        TqXmlEmailAVConfig::CEmailConfig email;
        if (!Get("service", service) || !Get("email", email)) return false;
        SetEmailScanningSwitch(service);
        SetEmailScanning(email);
        if (!Set("email", email) || !Set("service", service)) return false;

        if (!Get("service", service)) return false;
        SetRavenringOptIn(service, false);
        return Set("service", service);
    }

    // The scan of the running processes: its settings, the scan itself (tqam waits for its end
    // through the service's events), the settings put back.
    bool ScanRunningProcesses() {
        TqXmlScanConfig::CScanConfig scan;
        if (!Get("scan", scan)) return false;
        const bool restore = SetRunningProcessScan(scan);
        if (!Set("scan", scan) || !Tqam({"scan"})) return false;
        if (!restore) return true;
        RestoreManualScanResults(scan);
        return Set("scan", scan);
    }

    std::string m_url;
    std::string m_work;
    std::string m_product;
    std::string m_definitions;
    std::string m_error;
};

}  // namespace

bool RunByHand(const std::string& url, RoundMachine& machine, StepTimes& steps, std::string& error) {
    machine.SetEnv("ZAVRO_EUID", "0");
    HandSteps hand(url, machine.scratch() + "/hand");
    return hand.Run(steps, error);
}

}  // namespace zavro::bench
