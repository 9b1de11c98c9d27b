// Which bus the product service is looked for on: a root process takes the private bus that
// ZAVRO_SERVICE_BUS names only inside a sandbox root owns, so that nobody can hand the setup program
// a service of their own to ask what to load and trust.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ServiceFixture.h"
#include "service/ComBus.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

TEST_F(ServiceTest, ARootProcessTakesThePrivateBusOnlyInASandboxRootOwns) {
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
    StartService();
    QString privateOwner;
    ASSERT_EQ(zavro::service::NameOwner(QString::fromLatin1(kTQAMBusName), privateOwner),
              zavro::platform::S_OK);

    TempFolder folder;
    std::vector<std::pair<const char*, std::optional<std::string>>> elsewhere = {
        {"the real system", std::nullopt}};
    if (auto account = SecondAccount()) {
        std::filesystem::create_directories(folder.Child("theirs"));
        GiveTo(*account, folder.Child("theirs"));
        elsewhere.push_back({"a sandbox the other account owns", folder.Child("theirs")});
    }
    for (const auto& [name, root] : elsewhere) {
        SCOPED_TRACE(name);
        m_sandbox.SetEnv("ZAVRO_ROOT", root);
        // The system bus, which this machine may or may not have: the private bus's service is not there.
        QString owner;
        zavro::service::NameOwner(QString::fromLatin1(kTQAMBusName), owner);
        EXPECT_NE(owner, privateOwner);
    }
    m_sandbox.SetEnv("ZAVRO_ROOT", m_sandbox.root());
    QString owner;
    EXPECT_EQ(zavro::service::NameOwner(QString::fromLatin1(kTQAMBusName), owner), zavro::platform::S_OK);
    EXPECT_EQ(owner, privateOwner);
}

}  // namespace
}  // namespace zavro::test
