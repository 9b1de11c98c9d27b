// The client uses a manifest only when a trusted key signed it, recently, and no earlier than the
// last one it accepted for that package; anything else is a failure that downloads nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "UpdateClientFixture.h"
#include "platform/Registry.h"
#include "support/RecordedLog.h"
#include "update/DefinitionChain.h"
#include "update/Minisign.h"
#include "update/QuorlLog.h"

namespace zavro::test {
namespace {

using platform::RegistryHive;
using platform::RegistryKey;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kPolicyKey = "Software\\Policies\\Ostrel Software\\ZAVRO";
constexpr int64_t kDay = 24 * 60 * 60;
const Request kRequest{"Software", "5.0.0"};

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

class ManifestTrustTest : public UpdateClientTest {
protected:
    void SetUp() override {
        UpdateClientTest::SetUp();
        SetQuorlLoggingCallback(&LogCollector::Callback);
    }

    std::string Manifest() const { return ManifestFile(kRequest.product, kRequest.package); }

    // Signs the served manifest with a key of its own, which nobody trusts unless a policy says so.
    update::MinisignPublicKey SignWithForeignKey() {
        const update::MinisignKeyPair pair = update::GenerateMinisignKeyPair();
        EXPECT_TRUE(
            WriteFile(Manifest() + ".minisig",
                      update::SignMinisign(ReadFile(Manifest()), pair.secretKey, Now(), "411/Software.xml")));
        return pair.publicKey;
    }

    void SetPolicy(const std::function<void(RegistryKey&)>& set) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, kPolicyKey, key), platform::ERROR_SUCCESS);
        set(key);
    }

    // A refused manifest: no download, no version, and the reason in the records.
    void ExpectRefused(const std::string& reason) {
        const DownloadOutcome download = Download(kRequest);
        EXPECT_EQ(download.result, 0);
        EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
        const LookupOutcome lookup = NextVersion(kRequest);
        EXPECT_EQ(lookup.result, 0);
        EXPECT_EQ(lookup.version, "");
        EXPECT_THAT(
            Messages(m_log.Records()),
            Contains(AllOf(HasSubstr("The update manifest (product 411, package Software) was refused"),
                           HasSubstr(reason), HasSubstr("Nothing was downloaded."))));
    }

    void EmptyDownloads() {
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
    }

    void ExpectDownloaded() {
        const DownloadOutcome download = Download(kRequest);
        EXPECT_EQ(download.result, 1);
        EXPECT_EQ(download.path, Downloads() + "/zavro-setup-5.1.0.bin");
    }

    LogCollector m_log;
};

TEST_F(ManifestTrustTest, AManifestTheTrustedKeyDidNotSignDownloadsNothing) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"no signature", [&] { std::filesystem::remove(Manifest() + ".minisig"); },
         "the update service sent no signature for it (HTTP status 404)"},
        {"foreign key", [&] { SignWithForeignKey(); }, "its signature does not hold"},
        {"changed after signing",
         [&] { ASSERT_TRUE(WriteFile(Manifest(), ReadFile(Manifest()) + "<!-- changed -->")); },
         "its signature does not hold"},
        {"signed two days ahead", [&] { ASSERT_TRUE(SignManifestFile(Manifest(), Now() + 2 * kDay)); },
         "seconds ahead of this computer's clock (more than a day); check the clock"},
        {"signed 31 days ago", [&] { ASSERT_TRUE(SignManifestFile(Manifest(), Now() - 31 * kDay)); },
         "days ago, more than the 30 days allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult published = PublishSite(m_packages, m_site, m_service.Url(""));
        ASSERT_EQ(published.exitCode, 0) << published.output;
        c.spoil();
        ExpectRefused(c.reason);
    }
    // Not one request for a package reached the service.
    EXPECT_FALSE(m_service.AccessLogContains("/packages/411/Software/"));
}

// The definitions chain fails on a manifest signed by another key, rather than finding nothing new.
TEST_F(ManifestTrustTest, TheDefinitionsChainFailsOnAnUntrustedManifest) {
    const update::MinisignKeyPair foreign = update::GenerateMinisignKeyPair();
    const std::string manifest = ManifestFile(411, "ThreatDef");
    ASSERT_TRUE(WriteFile(manifest + ".minisig", update::SignMinisign(ReadFile(manifest), foreign.secretKey,
                                                                      Now(), "411/ThreatDef.xml")));
    QuorlRequestParameters parameters{BaseUrl(), 411,         "5.0.0", "000", "",  0,
                                      "Caldorn", "ThreatDef", "EN",    "",    "-1"};
    uint32_t status = 0;
    std::string list;
    ProgressRecorder progress;
    // This call is the update code linked into the test, whose records go to their own callback.
    update::InstallQuorlLoggingCallback(&LogCollector::Callback);
    EXPECT_EQ(HttpManifestDownload(parameters, Downloads(), list, 8192, &status, &ProgressRecorder::Callback,
                                   &progress, nullptr),
              update::ChainOutcome::Failed);
    EXPECT_EQ(list, "");
    EXPECT_THAT(FolderEntries(Downloads()), IsEmpty());
    EXPECT_THAT(Messages(m_log.Records()),
                Contains(AllOf(HasSubstr("The update manifest (product 411, package ThreatDef) was refused"),
                               HasSubstr("its signature does not hold"))));
    update::InstallQuorlLoggingCallback(nullptr);
}

// A signature proves who signed, not what was asked: the vendor's manifest for another product or
// package, however validly signed, is no answer to this request.
TEST_F(ManifestTrustTest, ASignatureAnswersOnlyTheQuestionItNames) {
    const std::string signedAt = "timestamp:" + std::to_string(Now());
    struct Case {
        const char* name;
        std::string comment;
        const char* reason;
    };
    const Case cases[] = {
        {"another product's manifest", signedAt + "\tfile:412/Software.xml\thashed",
         "its signature was made for file 412/Software.xml, not for the file asked (411/Software.xml)"},
        {"another package's manifest", signedAt + "\tfile:411/Legacy.xml", "made for file 411/Legacy.xml"},
        {"signed before signatures named the product", signedAt + "\tfile:Software.xml\thashed",
         "the publisher must sign it again (quorl-publish resign)"},
        {"no file named", signedAt + "\thashed", "does not say what it answers"},
        {"another language", signedAt + "\tfile:411/Software.xml\tlanguage:DE", "made for language DE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SignManifestFileWithComment(Manifest(), c.comment));
        ExpectRefused(c.reason);
    }
    EXPECT_FALSE(m_service.AccessLogContains("/packages/411/Software/"));

    // The fields in any order, with further fields that match the request.
    ASSERT_TRUE(SignManifestFileWithComment(Manifest(),
                                            "language:EN\tfile:411/Software.xml\t" + signedAt + "\tstage:0"));
    ExpectDownloaded();
}

// The rollback record is kept per question; the record of earlier versions, per product and
// package, still holds every question of that package back.
TEST_F(ManifestTrustTest, TheRecordOfEarlierVersionsStillCounts) {
    RegistryKey accepted;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine,
                                  "Software\\Ostrel Software\\ZAVRO\\Update\\AcceptedManifests", accepted),
              platform::ERROR_SUCCESS);
    ASSERT_EQ(accepted.SetQWord("411/Software", static_cast<uint64_t>(Now() - 60)), platform::ERROR_SUCCESS);
    ASSERT_TRUE(SignManifestFile(Manifest(), Now() - 3600));
    ExpectRefused("before the manifest accepted earlier");
    EmptyDownloads();
    ASSERT_TRUE(SignManifestFile(Manifest(), Now()));
    ExpectDownloaded();
}

TEST_F(ManifestTrustTest, AnOlderManifestThanTheOneAcceptedIsRefused) {
    const int64_t accepted = Now() - 60;
    ASSERT_TRUE(SignManifestFile(Manifest(), accepted));
    ExpectDownloaded();
    EmptyDownloads();
    // The same manifest again is fine; one signed before it is a rollback.
    ExpectDownloaded();
    EmptyDownloads();
    ASSERT_TRUE(SignManifestFile(Manifest(), accepted - kDay));
    ExpectRefused("before the manifest accepted earlier");
}

TEST_F(ManifestTrustTest, PoliciesAddKeysAllowUnsignedManifestsAndSetTheAge) {
    // A private mirror's key, listed after another key.
    const update::MinisignPublicKey mirror = SignWithForeignKey();
    const std::string other = update::MinisignPublicKeyFileText(update::GenerateMinisignKeyPair().publicKey);
    auto line = [](const std::string& fileText) { return fileText.substr(fileText.find('\n') + 1); };
    SetPolicy([&](RegistryKey& key) {
        key.SetString("UpdatePublicKey", line(other) + ";" + line(update::MinisignPublicKeyFileText(mirror)));
    });
    ExpectDownloaded();
    EmptyDownloads();

    // An old signature, with the age check off.
    ASSERT_TRUE(SignManifestFile(Manifest(), Now() - 90 * kDay));
    SetPolicy([](RegistryKey& key) { key.SetDWord("MaxManifestAgeDays", 0); });
    RegistryKey::DeleteTree(RegistryHive::LocalMachine, "Software\\Ostrel Software\\ZAVRO\\Update");
    ExpectDownloaded();
    EmptyDownloads();

    // No signature, for a legacy service: used, with a warning.
    std::filesystem::remove(Manifest() + ".minisig");
    SetPolicy([](RegistryKey& key) { key.SetDWord("AllowUnsignedUpdates", 1); });
    ExpectDownloaded();
    EXPECT_THAT(
        Messages(m_log.Records()),
        Contains(AllOf(HasSubstr("Warning: the update manifest (product 411, package Software) is used "
                                 "although the update service sent no signature"),
                       HasSubstr("AllowUnsignedUpdates"))));
}

// "Nothing newer" is an empty answer; with a trusted key it counts only with a signature made for
// that product and package, or anyone on the way could keep a machine from its updates for ever.
TEST_F(ManifestTrustTest, AnEmptyAnswerCountsAsNothingNewerOnlyWhenSignedForThisPackage) {
    const Request withdrawn{"Software", "5.0.0", 412};
    const ProgramResult published =
        PublishSite(m_packages, m_site, m_service.Url(""),
                    {"--nothing-newer", "412/Software", "--nothing-newer", "413/Software"});
    ASSERT_EQ(published.exitCode, 0) << published.output;
    const std::string answer = ManifestFile(412, "Software");
    ASSERT_TRUE(std::filesystem::exists(answer));
    EXPECT_EQ(ReadFile(answer), "");

    // Signed for this product and package: nothing to do, and success.
    DownloadOutcome download = Download(withdrawn);
    EXPECT_EQ(download.result, 1);
    EXPECT_EQ(download.path, "");
    EXPECT_THAT(
        Messages(m_log.Records()),
        Contains(HasSubstr("The empty answer (nothing newer) for product 412, package Software is signed "
                           "by a trusted key")));

    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"no signature", [&] { std::filesystem::remove(answer + ".minisig"); },
         "it is empty (\"nothing newer\") and the update service sent no signature for it (HTTP status 404)"},
        {"another product's signature",
         [&] {
             std::filesystem::copy_file(ManifestFile(413, "Software") + ".minisig", answer + ".minisig",
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "its signature was made for file 413/Software.xml, not for the file asked (412/Software.xml)"},
        {"a manifest's signature, for a manifest with packages",
         [&] {
             std::filesystem::copy_file(Manifest() + ".minisig", answer + ".minisig",
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "its signature does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        download = Download(withdrawn);
        EXPECT_EQ(download.result, 0) << "a failure, not \"nothing newer\"";
        EXPECT_EQ(download.path, "");
        EXPECT_THAT(
            Messages(m_log.Records()),
            Contains(AllOf(HasSubstr("The update manifest (product 412, package Software) was refused"),
                           HasSubstr(c.reason))));
    }

    // A legacy service that signs nothing: allowed by policy, with a warning.
    std::filesystem::remove(answer + ".minisig");
    SetPolicy([](RegistryKey& key) { key.SetDWord("AllowUnsignedUpdates", 1); });
    download = Download(withdrawn);
    EXPECT_EQ(download.result, 1);
    EXPECT_THAT(
        Messages(m_log.Records()),
        Contains(AllOf(HasSubstr("Warning: the update manifest (product 412, package Software) is used "
                                 "although it is empty"),
                       HasSubstr("AllowUnsignedUpdates"))));
}

// The definitions chain, too, fails on an unsigned empty answer rather than finding nothing new.
TEST_F(ManifestTrustTest, TheDefinitionsChainFailsOnAnUnsignedEmptyAnswer) {
    const std::string manifest = ManifestFile(411, "ThreatDef");
    ASSERT_TRUE(WriteFile(manifest, ""));
    std::filesystem::remove(manifest + ".minisig");
    QuorlRequestParameters parameters{BaseUrl(), 411,         "5.0.0", "000", "",  0,
                                      "Caldorn", "ThreatDef", "EN",    "",    "-1"};
    uint32_t status = 0;
    std::string list;
    ProgressRecorder progress;
    update::InstallQuorlLoggingCallback(&LogCollector::Callback);
    EXPECT_EQ(HttpManifestDownload(parameters, Downloads(), list, 8192, &status, &ProgressRecorder::Callback,
                                   &progress, nullptr),
              update::ChainOutcome::Failed);
    EXPECT_EQ(list, "");
    EXPECT_THAT(Messages(m_log.Records()),
                Contains(AllOf(HasSubstr("The update manifest (product 411, package ThreatDef) was refused"),
                               HasSubstr("it is empty"))));
    update::InstallQuorlLoggingCallback(nullptr);
}

}  // namespace
}  // namespace zavro::test
