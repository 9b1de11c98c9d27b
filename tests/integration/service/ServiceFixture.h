#pragma once
// A test's product service: a fresh sandbox, a private bus, tqamd on it (started by the test,
// with the faults it asks for), the scripted definitions engine in the product's install folder,
// the installer's log, and the event loop the client needs for the service's events.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/ClientLoggerInit.h"
#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/TestSandbox.h"
#include "support/TqamdProcess.h"

namespace zavro::test {

struct LoggedRecord {
    std::string level;  // "ERR ", "TRA ", "VER "
    std::string context;
    std::string message;
};

// Runs build/bin/tqam with the arguments to its end, in this process's environment (its bus).
ProgramOutput Tqam(std::vector<std::string> arguments);

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts tqamd with faults (TQAMD_FAULTS syntax); fails the test when it does not come up.
    void StartService(const std::string& faults = {});
    // Faults changed while tqamd runs.
    void SetFaults(const std::string& faults);

    // Runs the event loop until done() or the time is up; done()'s last answer.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Runs the event loop for a while.
    static void Pump(std::chrono::milliseconds duration);

    // The installer's log so far, without the log's own first record.
    std::vector<LoggedRecord> Records() const;
    std::vector<std::string> Messages() const;
    int CountMessage(const std::string& message) const;

    std::string ConfigFile(const std::string& name) const;
    // The product's install folder, where tqamd loads its engine from.
    std::string InstallFolder() const { return m_sandbox.root() + "/opt/ZAVRO"; }
    std::string DefinitionsFolder() const { return InstallFolder() + "/Definitions"; }
    // Puts library in the install folder as the product's engine (the scripted one at first).
    bool InstallEngine(const std::string& library) const;

    TestSandbox m_sandbox;
    PrivateBus m_bus;
    std::unique_ptr<TqamdProcess> m_service;
    std::unique_ptr<CClientLoggerInit> m_log;
};

}  // namespace zavro::test
