// Signed sites: quorl-publish keygen and build --sign-key write minisign's files, the minisign
// tool accepts them, and nginx serves a manifest's signature at its query with &signature=1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "QuorlServiceSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSandbox.h"
#include "update/Minisign.h"

namespace zavro::test {
namespace {

// The three manifests the fixture catalog yields; the cross-signature check below takes entries 0
// and 2 from this list.
const std::vector<std::pair<std::string, std::string>> kFixtureManifests = {
    {"411", "Software"}, {"411", "ThreatDef"}, {"410", "Software"}};

class SignedSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty result means minisign was not found, and SetUp then stops before writing
        // anything.
        minisign = FindProgram("minisign");
        ASSERT_FALSE(minisign.empty()) << "the minisign tool is missing (scripts/bootstrap installs it)";
        std::filesystem::create_directories(m_packages);
        ASSERT_TRUE(WriteFile(m_packages + "/packages.ini", FixtureCatalog()));
        WriteFixturePackages(m_packages);
    }

    // minisign -V of a published manifest against a public key file.
    ProgramOutput VerifyWithTool(const std::string& manifest, const std::string& publicKey) {
        // minisign -V checks the file given with -m against the signature beside it, named with
        // ".minisig" appended, and exits 0 only when the signature holds.
        return RunProgramSeparately({minisign, "-V", "-p", publicKey, "-m", manifest});
    }

    TestSandbox m_sandbox;
    std::string m_packages = m_sandbox.scratch() + "/packages";
    std::string m_site = m_sandbox.scratch() + "/site";
    // Both key files sit in scratch, outside the site folder that gets published.
    std::string m_secretKey = m_sandbox.scratch() + "/site.sec";
    std::string m_publicKey = m_sandbox.scratch() + "/site.pub";
    std::string minisign;
};

TEST_F(SignedSiteTest, EveryManifestIsSignedAndItsSignatureServedAtTheQueryWithSignature) {
    const ProgramResult keygen = RunBuiltProgram(
        "quorl-publish", {"keygen", "--secret-key", m_secretKey, "--public-key", m_publicKey});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.output;
    struct stat status {};
    ASSERT_EQ(::stat(m_secretKey.c_str(), &status), 0);
    // Masking with 0777 keeps only the permission bits; 0600 is read and write for the owner
    // alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the unencrypted secret key is for its owner only";
    std::string why;
    // why receives the parse failure text when no key comes back.
    const auto publicKey = update::ParseMinisignPublicKey(ReadFile(m_publicKey), &why);
    ASSERT_TRUE(publicKey) << why;

    // before and after bracket Start, so each signature timestamp checked below must come from
    // signing done during Start.
    const std::int64_t before = std::time(nullptr);
    QuorlService service(m_packages, m_site, {"--sign-key", m_secretKey});
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    const std::int64_t after = std::time(nullptr);

    for (const auto& [product, package] : kFixtureManifests) {
        SCOPED_TRACE(product + "/" + package);
        const std::string file = m_site + "/manifests/" + product + "/" + package + ".xml";
        const ProgramOutput byTool = VerifyWithTool(file, m_publicKey);
        EXPECT_EQ(byTool.exitCode, 0) << byTool.err;

        const std::string query = service.Query(product, package) + "&getmanifest=1";
        const HttpReply manifest = HttpGet(query);
        ASSERT_EQ(manifest.status, 200);
        // Signing adds a ".minisig" file but leaves the manifest's own answer identical to the
        // file on the site.
        EXPECT_EQ(manifest.body, ReadFile(file)) << "the manifest's request is unchanged";
        // signature=0 behaves as if the parameter were absent.
        EXPECT_EQ(HttpGet(query + "&signature=0").body, manifest.body);

        const HttpReply signature = HttpGet(query + "&signature=1");
        ASSERT_EQ(signature.status, 200);
        EXPECT_EQ(signature.contentType.rfind("text/plain", 0), 0u) << signature.contentType;
        EXPECT_EQ(signature.body, ReadFile(file + ".minisig"));
        // Checked again with the project's own verifier, which also yields the timestamp and
        // trusted comment for the checks that follow.
        const update::MinisignVerification verified =
            update::VerifyMinisign(manifest.body, signature.body, {*publicKey});
        ASSERT_TRUE(verified.valid) << verified.error;
        EXPECT_GE(verified.timestamp, before);
        EXPECT_LE(verified.timestamp, after);
        // The tab-delimited file item ties the signature to this product and package.
        EXPECT_NE(verified.trustedComment.find("\tfile:" + product + "/" + package + ".xml\t"),
                  std::string::npos)
            << verified.trustedComment;
        // One manifest's signature is not another's.
        const auto& [otherProduct, otherPackage] =
            product == "410" ? kFixtureManifests[0] : kFixtureManifests[2];
        // A 411 manifest is paired with 410/Software, and 410/Software with 411/Software, so the
        // other manifest always differs from this one and must not verify under this signature.
        EXPECT_FALSE(
            update::VerifyMinisign(HttpGet(service.Query(otherProduct, otherPackage) + "&getmanifest=1").body,
                                   signature.body, {*publicKey})
                .valid);
    }
    // A signature request for an unknown or path-like name gets 404, just as its manifest does.
    EXPECT_EQ(HttpGet(service.Query("411", "Unknown") + "&getmanifest=1&signature=1").status, 404);
    EXPECT_EQ(HttpGet(service.Query("411", "..") + "&getmanifest=1&signature=1").status, 404);
    // Plain queries stay plain.
    const HttpReply plain = HttpGet(service.Query("411", "Software") + "&signature=1");
    EXPECT_EQ(plain.status, 200);
    EXPECT_TRUE(plain.body.empty());

    // A second keygen never replaces a key.
    const std::string secretKeyText = ReadFile(m_secretKey);
    // The existing secret key makes keygen exit 1; the public key goes to a new path so that its
    // absence afterwards shows nothing was written.
    EXPECT_EQ(RunBuiltProgram("quorl-publish", {"keygen", "--secret-key", m_secretKey, "--public-key",
                                                m_sandbox.scratch() + "/other.pub"})
                  .exitCode,
              1);
    EXPECT_EQ(ReadFile(m_secretKey), secretKeyText);
    EXPECT_FALSE(FileExists(m_sandbox.scratch() + "/other.pub"));
}

TEST_F(SignedSiteTest, TheToolsKeySignsAndSigningStopsWhenTheKeyIsLeftOut) {
    // -W generates the key pair without a password.
    const ProgramOutput made =
        RunProgramSeparately({minisign, "-G", "-W", "-s", m_secretKey, "-p", m_publicKey});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string manifest = m_site + "/manifests/411/Software.xml";

    // A key that cannot sign refuses the build before anything is written.
    ASSERT_TRUE(WriteFile(m_sandbox.scratch() + "/broken.sec", "untrusted comment: x\nRWQAAEIy\n"));
    // The broken key file must fail the build with exit 1, and the manifests folder must never
    // appear.
    const ProgramResult refused = PublishSite(m_packages, m_site, "http://127.0.0.1:8080",
                                              {"--sign-key", m_sandbox.scratch() + "/broken.sec"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("cannot sign with"), std::string::npos) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(m_site + "/manifests"));

    const ProgramResult signedBuild =
        PublishSite(m_packages, m_site, "http://127.0.0.1:8080", {"--sign-key", m_secretKey});
    ASSERT_EQ(signedBuild.exitCode, 0) << signedBuild.output;
    const ProgramOutput byTool = VerifyWithTool(manifest, m_publicKey);
    EXPECT_EQ(byTool.exitCode, 0) << byTool.err;

    // Without the key the signatures go: a signature left beside a changed manifest would fail.
    const ProgramResult unsignedBuild =
        PublishSite(m_packages, m_site, "http://127.0.0.1:8080", {}, SiteSigning::Unsigned);
    ASSERT_EQ(unsignedBuild.exitCode, 0) << unsignedBuild.output;
    EXPECT_TRUE(FileExists(manifest));
    // Every manifest stays, but every .minisig beside one must be gone.
    for (const auto& [product, package] : kFixtureManifests)
        EXPECT_FALSE(FileExists(m_site + "/manifests/" + product + "/" + package + ".xml.minisig"));
}

// resign gives every manifest a fresh signature with the question it answers, and only when the
// present signature holds under the key: a manifest changed on the site is never blessed anew.
TEST_F(SignedSiteTest, ResignRenewsTheSignaturesOfUnchangedManifestsOnly) {
    ASSERT_EQ(
        RunBuiltProgram("quorl-publish", {"keygen", "--secret-key", m_secretKey, "--public-key", m_publicKey})
            .exitCode,
        0);
    std::string why;
    const auto publicKey = update::ParseMinisignPublicKey(ReadFile(m_publicKey), &why);
    ASSERT_TRUE(publicKey) << why;
    // The secret key is parsed here so the test can write old-style signatures itself with
    // SignMinisign.
    const auto secretKey = update::ParseMinisignSecretKey(ReadFile(m_secretKey), &why);
    ASSERT_TRUE(secretKey) << why;
    const ProgramResult built =
        PublishSite(m_packages, m_site, "http://127.0.0.1:8080", {"--sign-key", m_secretKey});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // A site signed before signatures named the product, a month ago.
    const std::int64_t monthAgo = std::time(nullptr) - 30 * 24 * 3600;
    for (const auto& [product, package] : kFixtureManifests) {
        const std::string file = m_site + "/manifests/" + product + "/" + package + ".xml";
        ASSERT_TRUE(WriteFile(file + ".minisig",
                              update::SignMinisign(ReadFile(file), *secretKey, monthAgo, package + ".xml")));
    }

    // A timestamp at or after this one proves each signature was made by this resign run.
    const std::int64_t before = std::time(nullptr);
    const ProgramResult resigned =
        RunBuiltProgram("quorl-publish", {"resign", "--site", m_site, "--sign-key", m_secretKey});
    ASSERT_EQ(resigned.exitCode, 0) << resigned.output;
    for (const auto& [product, package] : kFixtureManifests) {
        SCOPED_TRACE(product + "/" + package);
        const std::string file = m_site + "/manifests/" + product + "/" + package + ".xml";
        const auto verified =
            update::VerifyMinisign(ReadFile(file), ReadFile(file + ".minisig"), {*publicKey});
        ASSERT_TRUE(verified.valid) << verified.error;
        EXPECT_GE(verified.timestamp, before);
        // For 411/Software this is "timestamp:<seconds>\tfile:411/Software.xml\thashed", with the
        // product now named.
        EXPECT_EQ(verified.trustedComment, "timestamp:" + std::to_string(verified.timestamp) +
                                               "\tfile:" + product + "/" + package + ".xml\thashed");
        EXPECT_EQ(VerifyWithTool(file, m_publicKey).exitCode, 0);
    }

    // A manifest changed on the site since: nothing is re-signed, and the changed one is named.
    const std::string changed = m_site + "/manifests/411/ThreatDef.xml";
    // Appending an XML comment changes the manifest's bytes, so its present signature no longer
    // verifies.
    ASSERT_TRUE(WriteFile(changed, ReadFile(changed) + "<!-- slipped in -->"));
    // Saved to show the refusal is all or nothing: an unchanged manifest's signature must stay as
    // it was.
    const std::string signatureBefore = ReadFile(m_site + "/manifests/411/Software.xml.minisig");
    const ProgramResult refused =
        RunBuiltProgram("quorl-publish", {"resign", "--site", m_site, "--sign-key", m_secretKey});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find(changed + ": its present signature does not hold under this key"),
              std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("nothing was re-signed"), std::string::npos) << refused.output;
    EXPECT_EQ(ReadFile(m_site + "/manifests/411/Software.xml.minisig"), signatureBefore);
}

}  // namespace
}  // namespace zavro::test
