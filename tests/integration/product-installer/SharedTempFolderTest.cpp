// The product installer run by root whose temporary folder every account can write (/tmp, when
// root has no TEMP of its own): its log goes to root's own log folder, and what another account
// put at the log's name in the shared folder is neither followed nor changed.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ProductPackageSupport.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

TEST_F(ProductPackageTest, WithASharedTemporaryFolderRootLogsInItsOwnFolderAndLeavesPlantedNamesAlone) {
    std::string why;
    const auto account = SecondAccount(&why);
    if (!account) GTEST_SKIP() << why;
    const fs::path root = m_sandbox.root();
    const std::string temp = m_sandbox.SharedFolder("tmp");
    ASSERT_NE(temp, "");
    const std::string planted = temp + "/OstrelZAVROInstaller.log";
    const std::string victim = m_sandbox.scratch() + "/root-file";
    const std::string ownLog = root.string() + "/var/log/zavro/OstrelZAVROInstaller.log";

    struct Case {
        const char* name;
        std::function<bool()> plant;  // run as the account
        std::function<bool()> untouched;
    } cases[] = {
        {"a link to a file of root's", [&] { return ::symlink(victim.c_str(), planted.c_str()) == 0; },
         [&] { return fs::is_symlink(planted) && ReadFile(victim) == "root's file\n"; }},
        {"the account's own file",
         [&] {
             WriteFile(planted, "planted\n");
             return ::chmod(planted.c_str(), 0666) == 0;
         },
         [&] { return ReadFile(planted) == "planted\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(planted);
        fs::remove_all(root / "var/log");
        WriteFile(victim, "root's file\n");
        ASSERT_TRUE(DoAs(*account, c.plant));

        const auto run = Install(Package());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(c.untouched());
        EXPECT_NE(ReadFile(ownLog).find("MainEngineThread is returning 0"), std::string::npos);
        struct stat folder {};
        ASSERT_EQ(::lstat((root / "var/log/zavro").c_str(), &folder), 0);
        EXPECT_EQ(folder.st_uid, 0u);
        EXPECT_EQ(folder.st_mode & (S_IWGRP | S_IWOTH), 0u);
        EXPECT_EQ(Uninstall().exitCode, 0);
    }
}

}  // namespace
}  // namespace zavro::test
