/*
 * Helpers for the definitions tests. They write a package catalog and its files, start the served
 * site, and call ThreatUpdate or FirewallUpdate with fixed request values. Each call's return
 * value, status, progress states and last failure are gathered into an UpdateOutcome. The progress
 * callback records every state and can return 0 from a chosen applying call onward.
 */
#include "DefinitionsFixture.h"

#include <algorithm>
#include <filesystem>

#include "platform/Utf.h"

namespace zavro::test {

namespace {
// The update functions take char16_t strings, so UTF-8 test values are converted.
std::u16string Wide(const std::string& text) {
    return platform::Utf8ToUtf16(text);
}

// Each file adds a "[name]" header followed by its section text. packages.ini is rewritten on
// every call, so a republish replaces the previous catalog. A failing ASSERT returns only from
// this helper.
void WriteCatalog(const std::string& packages, const std::vector<PublishedFile>& files) {
    std::filesystem::create_directories(packages);
    std::string catalog;
    for (const PublishedFile& file : files) {
        catalog += "[" + file.name + "]\n" + file.section + "\n";
        ASSERT_TRUE(WriteFile(packages + "/" + file.name, file.bytes));
    }
    ASSERT_TRUE(WriteFile(packages + "/packages.ini", catalog));
}
}  // namespace

// Returns 1 except for applying calls once the count reaches cancelAtApplyingCall. With a value of
// 2, the first applying call returns 1 and every later one returns 0; a value of 0 never returns
// 0.
uint8_t UpdateProgressRecorder::Callback(void* userData, const char16_t*, int32_t state, int32_t, uint32_t,
                                         int32_t* flag) {
    auto* recorder = static_cast<UpdateProgressRecorder*>(userData);
    recorder->states.push_back(state);
    EXPECT_NE(flag, nullptr);
    if (state != QUORL_STATE_APPLYING) return 1;
    ++recorder->applyingCalls;
    return recorder->cancelAtApplyingCall > 0 && recorder->applyingCalls >= recorder->cancelAtApplyingCall
               ? 0
               : 1;
}

// The catalog is written before the service starts, and the logging callback is set only after the
// start succeeds.
void DefinitionsTest::Serve(const std::vector<PublishedFile>& files) {
    std::filesystem::create_directories(Downloads());
    WriteCatalog(m_packages, files);
    std::string error;
    ASSERT_TRUE(m_service.Start(error)) << error;
    SetQuorlLoggingCallback(&LogCollector::Callback);
}

void DefinitionsTest::Republish(const std::vector<PublishedFile>& files) {
    WriteCatalog(m_packages, files);
    // Publishes with the running service's URL, so Serve must have started the service first.
    const ProgramResult published = PublishSite(m_packages, m_site, m_service.Url(""));
    ASSERT_EQ(published.exitCode, 0) << published.output;
}

std::string UpdateOutcome::FailureText() const {
    return platform::Utf16ToUtf8(failure.text);
}

std::vector<std::string> DefinitionsTest::FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // The error_code overload turns a missing folder into an empty list instead of throwing; paths
    // are relative and sorted for stable comparison.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

UpdateOutcome DefinitionsTest::ThreatUpdateCall(int32_t product, int32_t forceFull,
                                                int32_t cancelAtApplyingCall,
                                                const std::string& definitionsFolder) {
    UpdateOutcome outcome;
    outcome.progress.cancelAtApplyingCall = cancelAtApplyingCall;
    // The converted strings are kept in locals so their c_str pointers stay valid for the whole
    // call.
    const std::u16string url = Wide(BaseUrl()), folder = Wide(Downloads()),
                         definitions = Wide(definitionsFolder);
    outcome.result = ThreatUpdate(url.c_str(), product, u"5.0.0", u"000", u"", 0, u"Caldorn", u"ThreatDef",
                                  u"EN", u"", folder.c_str(), definitions.c_str(), &outcome.status, forceFull,
                                  &UpdateProgressRecorder::Callback, &outcome.progress);
    // The size field is set to the full structure before QuorlLastFailure is called; reading right
    // after the update ties the failure to this call.
    outcome.failure.size = sizeof outcome.failure;
    QuorlLastFailure(&outcome.failure);
    return outcome;
}

UpdateOutcome DefinitionsTest::FirewallUpdateCall(int32_t product, const std::string& firewallFolder,
                                                  int32_t cancelAtApplyingCall,
                                                  const std::string& requestorVersion) {
    UpdateOutcome outcome;
    outcome.progress.cancelAtApplyingCall = cancelAtApplyingCall;
    const std::u16string url = Wide(BaseUrl()), downloads = Wide(Downloads()), folder = Wide(firewallFolder),
                         requestor = Wide(requestorVersion);
    outcome.result =
        FirewallUpdate(nullptr, 0, 0, nullptr, nullptr, nullptr, url.c_str(), product, u"5.0.0", u"000", u"",
                       0, u"Caldorn", u"SoftwareInstaller", requestor.c_str(), u"EN", u"", downloads.c_str(),
                       folder.c_str(), &outcome.status, &UpdateProgressRecorder::Callback, &outcome.progress);
    outcome.failure.size = sizeof outcome.failure;
    QuorlLastFailure(&outcome.failure);
    return outcome;
}

}  // namespace zavro::test
