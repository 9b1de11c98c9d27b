// libquorl's proxy entry points through a real tinyproxy on loopback, with and without basic
// authentication.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "UpdateClientFixture.h"
#include "platform/Utf.h"
#include "support/TinyproxyServer.h"

namespace zavro::test {
namespace {

using platform::Utf8ToUtf16;
using ::testing::HasSubstr;

// With "5.1.2" already installed nothing is newer, yet the lookup still reports success and HTTP
// 200, and the 260-character buffer keeps the "previous" text it was given.
TEST_F(UpdateClientTest, ProxyLookupFindsTheVersionAndKeepsTheBufferWhenNothingIsNewer) {
    TinyproxyServer proxy;
    ASSERT_TRUE(proxy.Start()) << proxy.Error();
    const ProxyArgs args{proxy.Address(), proxy.Port(), "", ""};

    const LookupOutcome found = NextVersion({"Software", "5.1.0"}, &args, 260, "previous");
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.version, "zavro-setup-5.1.2.bin");

    const LookupOutcome none = NextVersion({"Software", "5.1.2"}, &args, 260, "previous");
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.status, 200u);
    EXPECT_EQ(none.version, "previous");

    // The query string in tinyproxy's log shows the second lookup really went through the proxy.
    EXPECT_THAT(proxy.Log(), HasSubstr("requestorpackageversion=5.1.2"));
}

TEST_F(UpdateClientTest, ProxyLookupReadsTheBufferNoFurtherThanItsSize) {
    TinyproxyServer proxy;
    ASSERT_TRUE(proxy.Start()) << proxy.Error();
    // The buffer ends where a page that may not be touched begins, and holds no terminator.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Two pages are mapped, and the second is made inaccessible below, so any read or write past
    // the buffer faults at once.
    void* pages = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(::mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    constexpr uint32_t kChars = 8;
    // The buffer is the last 8 char16_t of the first page, ending exactly at the guard page.
    auto* buffer = reinterpret_cast<char16_t*>(static_cast<char*>(pages) + page) - kChars;
    // copy writes all 8 characters and no terminator, so the client can only find the end by the
    // size it is passed.
    std::u16string(u"previous").copy(buffer, kChars);

    const std::u16string url = Utf8ToUtf16(BaseUrl()), host = Utf8ToUtf16(proxy.Address());
    uint32_t status = 0;
    const int32_t result = ProxyGetNextVersionNumber(
        host.c_str(), proxy.Port(), 0, nullptr, u"", u"", url.c_str(), 411, u"5.0.0", u"000", u"", 0,
        u"Caldorn", u"Software", u"EN", u"", u"5.1.2", buffer, kChars, &status);
    EXPECT_EQ(result, 1);
    // Seven characters plus a terminator fill all 8 slots; building the string reads up to that
    // terminator, which must lie inside the buffer or the guard page faults.
    EXPECT_EQ(std::u16string(buffer), u"previou");  // kept, cut to the buffer
    ::munmap(pages, 2 * page);
}

TEST_F(UpdateClientTest, ProxyDownloadSendsCredentialsWhenAsked) {
    TinyproxyServer proxy(ProxyCredentials{"zavro", "s3cret"});
    ASSERT_TRUE(proxy.Start()) << proxy.Error();

    const ProxyArgs good{proxy.Address(), proxy.Port(), "zavro", "s3cret"};
    const DownloadOutcome outcome = Download({"Software", "5.0.0"}, 0, &good);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_TRUE(ReadFile(outcome.path) == PackageBytes("zavro-setup-5.1.0.bin"));
    EXPECT_THAT(proxy.Log(), HasSubstr("zavro-setup-5.1.0.bin"));

    // Same proxy and user with the wrong password; the proxy refuses, so the status is not 200.
    const ProxyArgs wrong{proxy.Address(), proxy.Port(), "zavro", "wrong"};
    const DownloadOutcome refused = Download({"Software", "5.1.0"}, 0, &wrong);
    EXPECT_EQ(refused.result, 0);
    EXPECT_NE(refused.status, 200u);
    // Only the file from the first, authenticated download is there; the refused one added
    // nothing.
    EXPECT_EQ(FolderEntries(Downloads()), std::vector<std::string>{"zavro-setup-5.1.0.bin"});
}

}  // namespace
}  // namespace zavro::test
