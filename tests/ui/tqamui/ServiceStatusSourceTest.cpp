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
