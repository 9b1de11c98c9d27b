// The installer's test switches (the outcome it is told to end with, the program that stands in
// for systemctl) are taken only inside a sandbox root owns: in any other they change nothing.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ProductPackageSupport.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

TEST_F(ProductPackageTest, TestSwitchesWorkOnlyInASandboxRootOwns) {
    std::string why;
    const auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    const std::string calls = m_sandbox.scratch() + "/systemctl-calls";
    const std::string systemctl = m_sandbox.scratch() + "/systemctl";
    WriteFile(systemctl,
              "#!/bin/sh\necho \"$@\" >> '" + calls + "'\n[ \"$1\" = is-active ] && exit 3\nexit 0\n");
    ::chmod(systemctl.c_str(), 0755);
    m_sandbox.SetEnv("ZAVRO_SYSTEMCTL", systemctl);

    const std::string root = m_sandbox.root();
    struct Case {
        const char* sandbox;
        std::function<void()> arrange;
        bool honoured;
    } cases[] = {
        {"owned by root and closed to others", [] {}, true},
        {"writable by every user", [&] { ::chmod(root.c_str(), 0777); }, false},
        {"owned by another user", [&] { GiveTo(*account, root); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sandbox);
        std::filesystem::remove(calls);
        c.arrange();
        const auto run = Install(Package(), "fail");
        // Both end in failure: the injected one in root's sandbox; elsewhere the install folder, which
        // another account could change, is refused before any switch could count.
        EXPECT_EQ(run.exitCode, kStatusFailure) << LogText();
        EXPECT_EQ(FileExists(calls), c.honoured) << ReadFile(calls);
        const std::string line = ErrorBeforeReturnValue3(LogText());
        EXPECT_EQ(line.find("is not protected from other users") == std::string::npos, c.honoured) << line;
        ::chmod(root.c_str(), 0755);
        ASSERT_EQ(::chown(root.c_str(), 0, 0), 0);
        ExpectNothingInstalled();
    }
}

}  // namespace
}  // namespace zavro::test
