// The bus policy the product package carries, on a bus that runs the distribution's system-bus
// configuration: root owns the name, calls everything and gets its events; another user may
// read the service's state and nothing else.

#include <gmock/gmock.h>

#include "OtherUserFixture.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

TEST_F(OtherUserTest, TheShippedPolicyLetsOthersOnlyRead) {
    if (!FileExists("/usr/share/dbus-1/system.conf")) GTEST_SKIP() << "needs the system bus configuration";
    ASSERT_TRUE(FileExists(BuildDir() + "/product-package/payload/system/com.ostrel.TQAM.conf"))
        << "the product package carries no bus policy";
    StartBus(SystemBusConfiguration());
    StartService();
    ExpectOthersOnlyRead();
}

}  // namespace
}  // namespace zavro::test
