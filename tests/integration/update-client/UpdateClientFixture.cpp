/*
 * Builds the fixture for the update-client tests. A package catalog and deterministic package
 * files are written into the sandbox before the local service starts. Download and NextVersion
 * then call the libquorl C functions with UTF-16 copies of a Request and return what the call
 * wrote back. A ProgressRecorder inside each DownloadOutcome is the progress callback's user data,
 * so each outcome carries the progress calls of its own download. The manifest helpers read the
 * manifests under m_site, and ReplacePackageUrl rewrites and re-signs them.
 */
#include "UpdateClientFixture.h"

#include <algorithm>
#include <filesystem>

#include "platform/Utf.h"

namespace zavro::test {

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// Installer packages for product 411 (a full one from 5.0.0 and an incremental one from
// 5.1.0); a definition chain 0 -> 100 -> 101 -> 102 for product 411 listed in ascending
// order, and its two links for product 412 listed the other way round.
constexpr const char* kCatalog = R"(
[zavro-setup-5.1.0.bin]
product     = 411
package     = Software
version     = 5.1.0
min-version = 5.0.0
kind        = full

[zavro-setup-5.1.2.bin]
product     = 411
package     = Software
version     = 5.1.2
min-version = 5.1.0
kind        = incremental

[defs-100.bin]
product     = 411
package     = ThreatDef
version     = 100
min-version = 0
kind        = full

[defs-101.bin]
product     = 411
package     = ThreatDef
version     = 101
min-version = 100
kind        = incremental

[defs-102.bin]
product     = 411
package     = ThreatDef
version     = 102
min-version = 101
kind        = incremental

[reversed-defs-102.bin]
product     = 412
package     = ThreatDef
version     = 102
min-version = 101
kind        = incremental

[reversed-defs-101.bin]
product     = 412
package     = ThreatDef
version     = 101
min-version = 100
kind        = incremental
)";

// Each name is also a section header of kCatalog, so SetUp writes exactly the files the catalog
// lists.
struct FixtureFile {
    const char* name;
    size_t size;
};

// Sizes below, at and across the client's read sizes, and one of a single byte.
constexpr FixtureFile kFiles[] = {
    {"zavro-setup-5.1.0.bin", 200003}, {"zavro-setup-5.1.2.bin", 16384},
    {"defs-100.bin", 40000},           {"defs-101.bin", 1},
    {"defs-102.bin", 32768},           {"reversed-defs-102.bin", 5000},
    {"reversed-defs-101.bin", 7000},
};

std::u16string Wide(const std::string& text) {
    return Utf8ToUtf16(text);
}

}  // namespace

// Built from kCatalog on the first call; the returned reference stays valid for the rest of the
// run.
const std::string& FixtureCatalog() {
    static const std::string catalog = kCatalog;
    return catalog;
}

// Returns an empty string for a name not in kFiles. The name is folded into a 32-bit state byte by
// byte (xor, then multiply), and each output byte then comes from one multiply-add step, so two
// calls for one name give identical bytes.
std::string PackageBytes(const std::string& fileName) {
    for (const FixtureFile& file : kFiles) {
        if (fileName != file.name) continue;
        // Each file its own pseudo-random bytes, so a mix-up of files shows.
        uint32_t state = 2166136261u;
        for (unsigned char c : fileName) state = (state ^ c) * 16777619u;
        std::string bytes(file.size, '\0');
        for (char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            // The cast keeps the low 8 bits of state >> 16, that is bits 16 to 23 of the state.
            byte = static_cast<char>(state >> 16);
        }
        return bytes;
    }
    return {};
}

// The call is recorded before the cancel decision, so the cancelling call is itself in calls; a
// null flag is recorded as -1. With cancelAtCall = 3, calls 1 and 2 answer 1, and call 3 and every
// later call answer 0; with 0 or less every call answers 1.
uint8_t ProgressRecorder::Callback(void* userData, const char16_t* text, int32_t state, int32_t total,
                                   uint32_t current, int32_t* flag) {
    auto* recorder = static_cast<ProgressRecorder*>(userData);
    recorder->calls.push_back({Utf16ToUtf8(text), state, total, current, flag ? *flag : -1});
    const bool cancel =
        recorder->cancelAtCall > 0 && static_cast<int>(recorder->calls.size()) >= recorder->cancelAtCall;
    return cancel ? 0 : 1;
}

// Each ASSERT ends SetUp, and so the test, at the first failure. The catalog and every package
// file are on disk before m_service.Start runs, and Start's error text goes into the failure
// message.
void UpdateClientTest::SetUp() {
    std::filesystem::create_directories(m_packages);
    std::filesystem::create_directories(Downloads());
    ASSERT_TRUE(WriteFile(m_packages + "/packages.ini", FixtureCatalog()));
    for (const FixtureFile& file : kFiles)
        ASSERT_TRUE(WriteFile(m_packages + "/" + file.name, PackageBytes(file.name)));
    std::string error;
    ASSERT_TRUE(m_service.Start(error)) << error;
}

void UpdateClientTest::TearDown() {
    // Passes null to SetQuorlLoggingCallback so a callback set by one test is not left set for the
    // next.
    SetQuorlLoggingCallback(nullptr);
}

// For example, product 411 and "ThreatDef" give <site>/manifests/411/ThreatDef.xml.
std::string UpdateClientTest::ManifestFile(int32_t product, const std::string& package) const {
    return m_site + "/manifests/" + std::to_string(product) + "/" + package + ".xml";
}

std::string UpdateClientTest::PackageUrl(int32_t product, const std::string& package,
                                         const std::string& fileName) const {
    return m_service.Url("/packages/" + std::to_string(product) + "/" + package + "/" + fileName);
}

// Takes the value of the first MD5 attribute; the offset 5 is the length of MD5 plus the equals
// sign and quote. For an attribute at start 10 whose value is "abc", the value begins at 15 and
// the closing quote is at 18, so the length is 18 - 10 - 5 = 3. With no attribute the result is
// empty; with an unclosed one it is everything after it.
std::string UpdateClientTest::ServedDigest(int32_t product, const std::string& package) const {
    const std::string manifest = ReadFile(ManifestFile(product, package));
    const size_t start = manifest.find("MD5=\"");
    if (start == std::string::npos) return {};
    const size_t end = manifest.find('"', start + 5);
    return manifest.substr(start + 5, end == std::string::npos ? std::string::npos : end - start - 5);
}

// Matches the whole URL="..." attribute built from PackageUrl, so only a package served at exactly
// that URL changes, and only at its first occurrence. The manifest is re-signed after it is
// written, because the edited text is what the service then serves.
void UpdateClientTest::ReplacePackageUrl(int32_t product, const std::string& package,
                                         const std::string& fileName, const std::string& newUrl) {
    const std::string file = ManifestFile(product, package);
    std::string manifest = ReadFile(file);
    const std::string oldAttribute = "URL=\"" + PackageUrl(product, package, fileName) + "\"";
    const size_t at = manifest.find(oldAttribute);
    ASSERT_NE(at, std::string::npos) << manifest;
    manifest.replace(at, oldAttribute.size(), "URL=\"" + newUrl + "\"");
    ASSERT_TRUE(WriteFile(file, manifest));
    ASSERT_TRUE(SignManifestFile(file));  // the publisher's own change
}

// Every UTF-16 copy stays in a local until the call returns, because only its c_str pointer is
// passed. The recorder inside outcome is the callback's user data, so its cancelAtCall is set
// before the call.
DownloadOutcome UpdateClientTest::Download(const Request& request, int cancelAtCall, const ProxyArgs* proxy,
                                           std::optional<std::string> downloadFolder, uint32_t pathChars) {
    DownloadOutcome outcome;
    outcome.progress.cancelAtCall = cancelAtCall;
    std::u16string path(pathChars, u'\x7F');  // not zeroed: the call must terminate what it writes
    const std::u16string url = Wide(BaseUrl()), package = Wide(request.package),
                         requestor = Wide(request.requestorVersion), site = Wide(request.siteId),
                         folder = Wide(downloadFolder.value_or(Downloads()));
    if (proxy) {
        const std::u16string host = Wide(proxy->host), user = Wide(proxy->user),
                             password = Wide(proxy->password);
        outcome.result =
            QuorlProxyDownload(host.c_str(), proxy->port, 1, nullptr, user.c_str(), password.c_str(),
                               url.c_str(), request.product, u"5.0.0", site.c_str(), u"", 0, u"Caldorn",
                               package.c_str(), u"EN", u"", requestor.c_str(), folder.c_str(), path.data(),
                               pathChars, &outcome.status, &ProgressRecorder::Callback, &outcome.progress);
    } else {
        outcome.result =
            QuorlDownload(url.c_str(), request.product, u"5.0.0", site.c_str(), u"", 0, u"Caldorn",
                          package.c_str(), u"EN", u"", requestor.c_str(), folder.c_str(), path.data(),
                          pathChars, &outcome.status, &ProgressRecorder::Callback, &outcome.progress);
    }
    // Read up to the first NUL. If the call wrote none, the u16string's own terminator after
    // pathChars characters ends the text, and the 0x7F fill shows up in outcome.path.
    outcome.path = Utf16ToUtf8(path.c_str());
    return outcome;
}

LookupOutcome UpdateClientTest::NextVersion(const Request& request, const ProxyArgs* proxy,
                                            uint32_t versionChars, const std::string& initialText) {
    LookupOutcome outcome;
    std::u16string buffer(versionChars, u'\0');
    const std::u16string initial = Wide(initialText);
    // At most versionChars - 1 characters are copied, so a zero always follows: "previous" into 8
    // characters leaves "previou". A test can then tell whether the call overwrote, cut or cleared
    // the text it was given.
    std::copy_n(initial.begin(), std::min<size_t>(initial.size(), versionChars - 1), buffer.begin());
    const std::u16string url = Wide(BaseUrl()), package = Wide(request.package),
                         requestor = Wide(request.requestorVersion), site = Wide(request.siteId);
    if (proxy) {
        const std::u16string host = Wide(proxy->host), user = Wide(proxy->user),
                             password = Wide(proxy->password);
        outcome.result = ProxyGetNextVersionNumber(
            host.c_str(), proxy->port, 0, u"", user.c_str(), password.c_str(), url.c_str(), request.product,
            u"5.0.0", site.c_str(), u"", 0, u"Caldorn", package.c_str(), u"EN", u"", requestor.c_str(),
            buffer.data(), versionChars, &outcome.status);
    } else {
        outcome.result = GetNextVersionNumber(url.c_str(), request.product, u"5.0.0", site.c_str(), u"", 0,
                                              u"Caldorn", package.c_str(), u"EN", u"", requestor.c_str(),
                                              buffer.data(), versionChars, &outcome.status);
    }
    // As in Download, the version is read up to its first NUL.
    outcome.version = Utf16ToUtf8(buffer.c_str());
    return outcome;
}

// The error_code form of directory_iterator gives no entries for a missing or unreadable folder
// instead of throwing, so the result is then empty. Sorting makes comparisons independent of
// directory order.
std::vector<std::string> UpdateClientTest::FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zavro::test
