// The published site served by nginx under the generated configuration, as the update client
// meets it: manifest queries, package downloads, plain queries and status reports.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "QuorlServiceSupport.h"
#include "lmx/QuorlManifest/ParseQuorlManifest.h"
#include "support/TestSandbox.h"

namespace zavro::test {
namespace {

// One package entry of a manifest as the fixture catalog should yield it; incremental is compared
// with IsIncrementalPackage as 0 or 1.
struct ExpectedPackage {
    std::string file;
    std::string minVersion;
    std::string version;
    int incremental;
    std::string type;
    std::string language;
    std::string typeData;
    std::string releaseDate;  // empty: the day of publishing
};

struct ExpectedManifest {
    std::string product;
    std::string package;
    std::vector<ExpectedPackage> packages;  // in catalog order
};

// What the fixture catalog says, manifest by manifest.
const std::vector<ExpectedManifest> kFixtureManifests = {
    {"411",
     "Software",
     {{"zavro-setup-5.1.0.bin", "5.0.0", "5.1.0", 0, "Software", "en", "", "2026-11-30"},
      {"zavro-setup-5.1.2.bin", "5.1.0", "5.1.2", 1, "Software", "en", "minOS=5.1;minID=100;maxID=900",
       "2026-12-01"}}},
    {"411",
     "ThreatDef",
     {{"defs-100.bin", "0", "100", 0, "ThreatDef", "all", "", ""},
      {"defs-101.bin", "100", "101", 1, "ThreatDef", "all", "", "2026-12-02"}}},
    {"410", "Software", {{"fennick-2.0.bin", "1.0", "2.0", 0, "SoftwareInstaller", "all", "", ""}}},
};

// Floors the system clock, which counts from the Unix epoch in UTC, to whole days and formats the
// result as YYYY-MM-DD; the ten characters and the terminator fit the buffer.
std::string TodayUtc() {
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    return text;
}

class QuorlServiceTest : public ::testing::Test {
protected:
    // Every test starts from the fixture catalog and its package files; the site folder is left
    // for the service or PublishSite to create.
    void SetUp() override {
        std::filesystem::create_directories(m_packages);
        ASSERT_TRUE(WriteFile(m_packages + "/packages.ini", FixtureCatalog()));
        WriteFixturePackages(m_packages);
    }

    TestSandbox m_sandbox;
    std::string m_packages = m_sandbox.scratch() + "/packages";
    std::string m_site = m_sandbox.scratch() + "/site";
};

TEST_F(QuorlServiceTest, ManifestQueryAnswersEachManifestWhosePackagesDownloadIntact) {
    QuorlService service(m_packages, m_site);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    // Read once before the checks, so an entry dated on the day of publishing can match either
    // this day or the day at check time if the run crosses midnight UTC.
    const std::string dayBefore = TodayUtc();

    for (const ExpectedManifest& expected : kFixtureManifests) {
        SCOPED_TRACE(expected.product + "/" + expected.package);
        // Adding getmanifest=1 asks for the manifest; the same query without it gets an empty
        // answer, as a later test checks.
        const HttpReply reply = HttpGet(service.Query(expected.product, expected.package) + "&getmanifest=1");
        ASSERT_EQ(reply.status, 200);
        // rfind at position 0 is a starts-with test, so a charset after text/xml still passes.
        EXPECT_EQ(reply.contentType.rfind("text/xml", 0), 0u) << reply.contentType;
        // A body above 32767 bytes would be more than the client reads, and that is the limit the
        // publisher refuses to exceed.
        EXPECT_LE(reply.body.size(), 32767u);

        TqXmlQuorlManifest::CQuorl manifest;
        int code = -1;
        std::string errorText;
        ASSERT_TRUE(TqXmlQuorlManifest::ParseQuorlManifest(manifest, reply.body.c_str(), &code, &errorText))
            << code << " " << errorText << "\n"
            << reply.body;
        // Asserting the count first keeps item(i) below within range.
        ASSERT_EQ(manifest.QuorlPackage().size(), expected.packages.size());

        for (size_t i = 0; i < expected.packages.size(); ++i) {
            const ExpectedPackage& want = expected.packages[i];
            const TqXmlQuorlManifest::CQuorlPackage& got = manifest.QuorlPackage().item(i);
            SCOPED_TRACE(want.file);
            const std::string bytes = ReadFile(m_packages + "/" + want.file);
            EXPECT_EQ(got.MinVersion(), want.minVersion);
            EXPECT_EQ(got.PackageVersion(), want.version);
            EXPECT_EQ(got.IsIncrementalPackage(), want.incremental);
            // Md5Hex gives upper case, so with no --md5-case option the manifest must carry the
            // same upper-case digits.
            EXPECT_EQ(got.MD5(), Md5Hex(bytes));
            EXPECT_EQ(got.FileSize(), static_cast<int32_t>(bytes.size()));
            EXPECT_EQ(got.QuorlPackageType().PackageType(), want.type);
            EXPECT_EQ(got.QuorlPackageType().Language(), want.language);
            EXPECT_EQ(got.QuorlPackageType().PackageTypeData(), want.typeData);
            if (want.releaseDate.empty()) {
                EXPECT_TRUE(got.ReleaseDate() == dayBefore || got.ReleaseDate() == TodayUtc())
                    << got.ReleaseDate();
            } else {
                EXPECT_EQ(got.ReleaseDate(), want.releaseDate);
            }
            // This is asserted before downloading, so a wrong URL stops this entry rather than
            // fetching some other address.
            ASSERT_EQ(got.URL(), service.Url("/packages/" + expected.product + "/" + expected.package + "/" +
                                             want.file));

            const HttpReply download = HttpGet(got.URL());
            EXPECT_EQ(download.status, 200);
            // Compared with == so that a mismatch reports the file name instead of printing both
            // binary bodies.
            EXPECT_TRUE(download.body == bytes) << "the served package differs from " << want.file;
        }
    }
}

TEST_F(QuorlServiceTest, PlainQueriesAndStatusReportsAnswerEmptyAndAreLogged) {
    QuorlService service(m_packages, m_site);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;

    const std::string plain = service.Query("411", "ThreatDef");
    // The report message is percent-encoded, with its "&" written as %26, so the whole text stays
    // one updateResult value instead of starting a new parameter.
    const std::string report = plain + "&updateResult=Definitions%20update%20failed%20%26%20rolled%20back";
    for (const std::string& url : {plain, report}) {
        SCOPED_TRACE(url);
        const HttpReply reply = HttpGet(url);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "");
        // The log holds the request URI: the URL without its scheme and authority.
        const std::string uri = url.substr(url.find("/QUORL/"));
        // The log line is matched with the URI as it was sent, escapes included, followed by the
        // 200 status nginx answered with.
        EXPECT_TRUE(service.AccessLogContains("\"GET " + uri + "\" 200"));
    }
}

TEST_F(QuorlServiceTest, ManifestQueryForUnknownOrUnsafeNamesIsNotFound) {
    QuorlService service(m_packages, m_site);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;

    struct Case {
        std::string product;
        std::string package;
    };
    const Case cases[] = {
        {"411", "Unknown"},            // a package name nobody published
        {"412", "Software"},           // a product nobody published
        {"411", ""},                   // no package name
        {"..", "Software"},            // a way out of the manifests folder
        {"411", ".."},                 // the same through the package name
        {"411", "../410/Software"},    // another product's manifest through a path
        {"411", "%2e%2e%2fSoftware"},  // the same, escaped
        {"411", "Software.xml"},       // the file name rather than the package name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product + "/" + c.package);
        // Each case must get 404, whether the name is unknown, empty or a path, plain or escaped.
        const HttpReply reply = HttpGet(service.Query(c.product, c.package) + "&getmanifest=1");
        EXPECT_EQ(reply.status, 404);
        // A 404 body must not carry any manifest text either.
        EXPECT_EQ(reply.body.find("<Quorl"), std::string::npos);
    }
    // Manifests are reached only through the query.
    EXPECT_EQ(HttpGet(service.Url("/manifests/411/Software.xml")).status, 404);
}

TEST_F(QuorlServiceTest, RepublishingWithdrawsWhatTheCatalogNoLongerLists) {
    // PublishSite runs the publisher directly; no service is started in this test.
    ASSERT_EQ(PublishSite(m_packages, m_site, "http://127.0.0.1:8080").exitCode, 0);
    ASSERT_TRUE(FileExists(m_site + "/manifests/411/Software.xml"));

    // Keep only the definitions, with lower-case digests this time.
    const std::string catalog = FixtureCatalog();
    // The slice runs from the first definitions header up to the fennick header, so it relies on
    // those two headers coming in that order in the fixture catalog; everything outside the slice
    // is dropped.
    const size_t definitions = catalog.find("[defs-100.bin]");
    const size_t fennick = catalog.find("[fennick-2.0.bin]");
    ASSERT_TRUE(WriteFile(m_packages + "/packages.ini", catalog.substr(definitions, fennick - definitions)));
    const ProgramResult republished =
        PublishSite(m_packages, m_site, "http://127.0.0.1:8080", {"--md5-case", "lower"});
    ASSERT_EQ(republished.exitCode, 0) << republished.output;

    EXPECT_FALSE(FileExists(m_site + "/manifests/411/Software.xml"));
    EXPECT_FALSE(FileExists(m_site + "/manifests/410/Software.xml"));
    // The withdrawn packages' folders go too, not just their files.
    EXPECT_FALSE(std::filesystem::exists(m_site + "/packages/411/Software"));
    EXPECT_FALSE(std::filesystem::exists(m_site + "/packages/410"));
    EXPECT_EQ(ReadFile(m_site + "/packages/411/ThreatDef/defs-101.bin"),
              ReadFile(m_packages + "/defs-101.bin"));

    TqXmlQuorlManifest::CQuorl manifest;
    const std::string text = ReadFile(m_site + "/manifests/411/ThreatDef.xml");
    ASSERT_TRUE(TqXmlQuorlManifest::ParseQuorlManifest(manifest, text.c_str()));
    ASSERT_EQ(manifest.QuorlPackage().size(), 2u);
    // Md5Hex yields upper case, so its digits are lowered before comparing with item(1), the
    // defs-101.bin entry.
    std::string lower = Md5Hex(ReadFile(m_packages + "/defs-101.bin"));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(manifest.QuorlPackage().item(1).MD5(), lower);
    // Nothing but the published files (the manifest, its signature, two packages): no temporary
    // names left behind.
    size_t files = 0;
    // Counts regular files only, so directories left in the tree do not add to the count.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_site))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);
}

}  // namespace
}  // namespace zavro::test
