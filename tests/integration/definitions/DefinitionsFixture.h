#pragma once
// The definition updates against the reference update service: a sandbox, a packages folder
// published with quorl-publish and served by nginx, and calls of libquorl's C interface.

#include <gtest/gtest.h>
#include <quorl/quorl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/QuorlService.h"
#include "support/RecordedLog.h"
#include "support/TestSandbox.h"

namespace zavro::test {

// What a progress function was told, and when it answers zero.
struct UpdateProgressRecorder {
    std::vector<int32_t> states;       // one per call
    int32_t cancelAtApplyingCall = 0;  // 1 = the first call with state 1; 0 = never
    int applyingCalls = 0;

    int32_t FinalState() const { return states.empty() ? -1 : states.back(); }
    static uint8_t Callback(void* userData, const char16_t* text, int32_t state, int32_t total,
                            uint32_t current, int32_t* flag);
};

struct UpdateOutcome {
    int32_t result = -1;
    uint32_t status = 12345;  // a value the call must overwrite
    UpdateProgressRecorder progress;
    QuorlFailureInfo failure{};  // what QuorlLastFailure told right after the call
    std::string FailureText() const;
};

// One package file of a catalog: its section and its bytes.
struct PublishedFile {
    std::string name;
    std::string section;  // the catalog lines below the [name] header
    std::string bytes;
};

class DefinitionsTest : public ::testing::Test {
protected:
    void TearDown() override { SetQuorlLoggingCallback(nullptr); }

    // Publishes the files and starts the service.
    void Serve(const std::vector<PublishedFile>& files);
    // Publishes again into the running service's site.
    void Republish(const std::vector<PublishedFile>& files);

    std::string BaseUrl() const { return m_baseUrl.empty() ? m_service.Url("/QUORL/quorl.aspx") : m_baseUrl; }
    std::string Downloads() const {
        return m_downloads.empty() ? m_sandbox.scratch() + "/downloads" : m_downloads;
    }
    static std::vector<std::string> FolderEntries(const std::string& folder);

    UpdateOutcome ThreatUpdateCall(int32_t product, int32_t forceFull = 0, int32_t cancelAtApplyingCall = 0,
                                   const std::string& definitionsFolder = "Definitions");
    UpdateOutcome FirewallUpdateCall(int32_t product, const std::string& firewallFolder,
                                     int32_t cancelAtApplyingCall = 0,
                                     const std::string& requestorVersion = "-1");

    TestSandbox m_sandbox;
    std::string m_packages = m_sandbox.scratch() + "/packages";
    std::string m_site = m_sandbox.scratch() + "/site";
    QuorlService m_service{m_packages, m_site};
    LogCollector m_log;
    std::string m_baseUrl;    // another service than the published site, when set
    std::string m_downloads;  // another download folder, when set
};

}  // namespace zavro::test
