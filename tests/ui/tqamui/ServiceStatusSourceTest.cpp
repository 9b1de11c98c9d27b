// The window's values as the real product service gives them, on a private bus.

#include <gtest/gtest.h>

#include "ServiceStatusSource.h"
#include "TestApplication.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"
#include "support/TqamdProcess.h"

namespace zavro::tqamui {
namespace {

TEST(ServiceStatusSourceTest, ReadsTheRunningServiceAndNoticesItsEnd) {
    App();
    test::TestSandbox sandbox;
    test::PrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(sandbox.scratch(), error)) << error;
    sandbox.SetEnv("ZAVRO_SERVICE_BUS", bus.address());

    ServiceStatusSource source;
    EXPECT_FALSE(source.Read().serviceRunning);
    EXPECT_EQ(source.Read().productVersion, "");  // nothing installed yet

    // The product installer records the edition in the installer database; the window names it
    // even while the service is not running.
    const auto registered = test::RunProgramSeparately(
        {test::BuildProgram("zavro-msi"), "register", "--product-code",
         "{0C4B9E21-7D3A-4F55-8B1E-2A6C9D0E4F37}", "--upgrade-code", "{FA0F7527-B8F1-4541-A077-22F7B7829518}",
         "--property", "ProductName=ZAVRO Halvex 2012", "--property", "VersionString=5.1.0"});
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    EXPECT_EQ(source.Read().productName, "ZAVRO Halvex 2012");
    EXPECT_EQ(source.Read().productVersion, "5.1.0");

    test::TqamdProcess service(sandbox.scratch() + "/tqamd.out");
    ASSERT_TRUE(service.Start(error)) << error;
    ProductStatus status = source.Read();
    EXPECT_TRUE(status.serviceRunning) << service.Output();
    EXPECT_FALSE(status.activeProtection);
    EXPECT_EQ(status.definitionsVersion, "");  // no definitions yet

    const auto enabled = test::RunProgramSeparately({test::BuildProgram("tqam"), "enable-ap"});
    ASSERT_EQ(enabled.exitCode, 0) << enabled.err;
    EXPECT_TRUE(source.Read().activeProtection);

    ASSERT_EQ(service.Terminate(), 0);
    EXPECT_FALSE(source.Read().serviceRunning);
}

}  // namespace
}  // namespace zavro::tqamui
