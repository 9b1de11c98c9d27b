/*
 * Prepares and inspects each service test's environment. SetUp starts a private bus and points the
 * environment at it, at the faults file, the definitions and the engine's call record. It also
 * clears the scripted engine's settings, registers the install folder and copies the scripted
 * engine there. Tests then call StartService, and TearDown kills tqamd and drops the client
 * logger. PumpUntil and Pump run the Qt event loop that carries the service's events to the
 * client, and Records parses the installer's log for message checks.
 */
#include "ServiceFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>
#include <thread>

#include "support/BuildPaths.h"
#include "support/LogFileText.h"
#include "support/ProductRegistration.h"
#include "support/ScriptedEngine.h"
#include "support/TempFolder.h"

namespace zavro::test {

namespace {

void EnsureApplication() {
    // These are static because QCoreApplication needs argc and argv to stay valid for its whole
    // life, which outlasts any single test.
    static int argc = 1;
    static char name[] = "service_integration_tests";
    static char* argv[] = {name, nullptr};
    // Created once per process and never deleted, so later tests reuse it.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

}  // namespace

ProgramOutput Tqam(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), BuildProgram("tqam"));
    return RunProgramSeparately(arguments);
}

void ServiceTest::SetUp() {
    EnsureApplication();
    std::string error;
    ASSERT_TRUE(m_bus.Start(m_sandbox.scratch() + "/bus", error)) << error;
    m_sandbox.SetEnv("ZAVRO_SERVICE_BUS", m_bus.address());
    m_sandbox.SetEnv("TQAMD_FAULTS", std::nullopt);
    // The faults file is named even while empty, so a test can change faults mid-run with
    // SetFaults.
    m_sandbox.SetEnv("TQAMD_FAULTS_FILE", m_sandbox.scratch() + "/faults");
    m_sandbox.SetEnv("LD_LIBRARY_PATH", std::nullopt);
    m_sandbox.SetEnv(kEngineDefinitions, DefinitionsFolder());
    m_sandbox.SetEnv(kEngineCalls, m_sandbox.scratch() + "/engine-calls");
    for (const char* name : {kEngineVersion, kEngineNewVersion, kEngineSteps, kEngineStepDelayMs,
                             kEngineErrorCode, kEngineErrorText})
        m_sandbox.SetEnv(name, std::nullopt);
    // The faults file must exist, empty, before tqamd starts.
    WriteFile(m_sandbox.scratch() + "/faults", "");
    std::filesystem::create_directories(DefinitionsFolder());
    ASSERT_TRUE(RegisterProductFolder(InstallFolder()));
    ASSERT_TRUE(InstallEngine(ScriptedEngineFolder() + "/libtqte.so"));
    m_log = std::make_unique<CClientLoggerInit>();
}

bool ServiceTest::InstallEngine(const std::string& library) const {
    std::error_code error;
    // overwrite_existing lets a test install another library over the scripted engine. A copy
    // failure comes back as false instead of an exception.
    std::filesystem::copy_file(library, InstallFolder() + "/libtqte.so",
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

void ServiceTest::TearDown() {
    // m_service is null when the test never started tqamd.
    if (m_service) m_service->Kill();
    m_log.reset();
}

void ServiceTest::StartService(const std::string& faults) {
    SetFaults(faults);
    m_service = std::make_unique<TqamdProcess>(m_sandbox.scratch() + "/tqamd.out");
    std::string error;
    ASSERT_TRUE(m_service->Start(error)) << error;
}

void ServiceTest::SetFaults(const std::string& faults) {
    WriteFile(m_sandbox.scratch() + "/faults", faults);
}

bool ServiceTest::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // At the limit the condition is asked once more, so a success that comes late still
        // counts.
        if (std::chrono::steady_clock::now() >= end) return done();
        // Each pass handles events for at most 20 ms and then delivers deferred deletes. This
        // frees objects scheduled with deleteLater while the test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ServiceTest::Pump(std::chrono::milliseconds duration) {
    // A condition that is never true makes PumpUntil run for the full duration.
    PumpUntil([] { return false; }, duration);
}

std::vector<LoggedRecord> ServiceTest::Records() const {
    std::vector<LoggedRecord> records;
    const auto lines = LogLines(ReadLogText(SandboxLogFile(m_sandbox.root())));
    // Starts at 1 to skip the log's own first record; lines with fewer than 8 fields are skipped.
    for (size_t i = 1; i < lines.size(); ++i) {
        auto fields = LogFields(lines[i]);
        if (fields.size() < 8) continue;
        std::string context = fields[6];
        // Drops the trailing colon so tests can compare against a bare name such as
        // "CTQScanControlEventsSinkDelegate::raw_ScanProgressStateCB".
        if (!context.empty() && context.back() == ':') context.pop_back();
        records.push_back({fields[0], context, fields[7]});
    }
    return records;
}

std::vector<std::string> ServiceTest::Messages() const {
    std::vector<std::string> messages;
    for (const auto& record : Records()) messages.push_back(record.message);
    return messages;
}

int ServiceTest::CountMessage(const std::string& message) const {
    int count = 0;
    // Only exact matches of the whole message are counted.
    for (const auto& record : Records()) count += record.message == message;
    return count;
}

std::string ServiceTest::ConfigFile(const std::string& name) const {
    return m_sandbox.root() + "/var/lib/Ostrel Software/AntiMalware/" + name;
}

}  // namespace zavro::test
