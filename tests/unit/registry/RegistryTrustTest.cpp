// The machine hive decides what a root process installs and from where: a hive another account
// could replace or change is refused before it is opened, and the store never makes one.

#include <sys/stat.h>

#include <functional>

#include "RegistrySandbox.h"
#include "platform/ErrorCodes.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/ScopedUmask.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"

using namespace zavro::platform;

namespace {

namespace fs = std::filesystem;

// Only the permission and special bits are kept, so the file type never enters a comparison. A
// failed stat is reported with its path and yields 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The tool is the built zavro-reg, run as a separate process with the given arguments after its
// own path.
zavro::test::ProgramOutput Reg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{zavro::test::BuildProgram("zavro-reg")};
    argv.insert(argv.end(), args.begin(), args.end());
    return zavro::test::RunProgramSeparately(argv);
}

class RegistryTrust : public RegistrySandbox {
protected:
    // A machine hive with one value, its connection closed; the -wal and -shm files stay.
    void MakeMachineHive() {
        // The value is written on its own thread, so its connection has closed before the test
        // changes modes or owners.
        OnOwnThread([] {
            RegistryKey key;
            ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\VODUZad", key),
                      ERROR_SUCCESS);
            ASSERT_EQ(key.SetString("INSTALLDIR", "/opt/Ostrel Software/ZAVRO"), ERROR_SUCCESS);
        });
    }
};

TEST_F(RegistryTrust, RootToolUnderAnOpenUmaskMakesAHiveOnlyRootCanChange) {
    {
        // With umask 0, creation modes pass straight through, so any group or other write bit the
        // store asks for would show up in the checks below. The umask applies only inside this
        // block.
        const zavro::test::ScopedUmask open(0);
        const auto run = Reg({"add", "HKLM\\Software\\VODUZad", "/v", "INSTALLDIR", "/d", "/opt/x"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const std::string file = HiveFile(RegistryHive::LocalMachine);
    const std::string folder = fs::path(file).parent_path().string();
    // Every level, from var/lib/zavro down to the -wal and -shm files, must lack group and other
    // write bits.
    for (const std::string& path : {root() + "/var/lib/zavro", folder, file, file + "-wal", file + "-shm"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ModeOf(path) & (S_IWGRP | S_IWOTH), 0u);
    }
    // The exact modes are also pinned: 0755 for the folder and 0644 for the hive file.
    EXPECT_EQ(ModeOf(folder), 0755u);
    EXPECT_EQ(ModeOf(file), 0644u);
}

TEST_F(RegistryTrust, AHiveOthersCanChangeIsRefusedBeforeItIsOpened) {
    std::string why;
    // SecondAccount may yield nothing and put the reason in why. The ownership cases are then left
    // out and the test skips at the end, after the other cases have run.
    const auto account = zavro::test::SecondAccount(&why);
    const std::string file = HiveFile(RegistryHive::LocalMachine);
    const std::string folder = fs::path(file).parent_path().string();
    struct Case {
        std::string part;
        bool giveToAccount;  // else: opened to every user
    };
    // Each part is in turn made writable by every user (mode 0777). With a second account, the
    // file and the folder are also each given to that account.
    std::vector<Case> cases = {
        {file, false}, {file + "-wal", false}, {file + "-shm", false}, {folder, false}};
    if (account) {
        cases.push_back({file, true});
        cases.push_back({folder, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part + (c.giveToAccount ? " given to the second account" : " open to every user"));
        // A fresh hive for each case keeps an earlier case's modes and owners from carrying over.
        fs::remove_all(folder);
        MakeMachineHive();
        // The part must exist; the -wal and -shm cases rely on the closed connection having left
        // those files in place.
        ASSERT_TRUE(fs::exists(c.part));
        if (c.giveToAccount) {
            ASSERT_TRUE(zavro::test::GiveTo(*account, c.part));
        } else {
            ASSERT_EQ(::chmod(c.part.c_str(), 0777), 0);
        }
        const std::string before = zavro::test::ReadFile(file);
        const std::string walBefore = zavro::test::ReadFile(file + "-wal");

        const auto run = Reg({"query", "HKLM\\Software\\VODUZad"});
        EXPECT_EQ(run.exitCode, 1);
        // The expected reason names the changed part and either the owning uid or that every user
        // can write it.
        const std::string problem =
            c.part + (c.giveToAccount ? " belongs to user " + std::to_string(account->uid)
                                      : std::string(" can be written by every user"));
        EXPECT_NE(run.err.find("The registry hive " + file + " is not used: " + problem), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("INSTALLDIR"), std::string::npos) << run.out;

        // An in-process Create is refused with ERROR_ACCESS_DENIED, and RegistryRefusal() holds
        // the same reason as the tool's message.
        OnOwnThread([&] {
            RegistryKey key;
            EXPECT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\Other", key),
                      ERROR_ACCESS_DENIED);
            EXPECT_NE(RegistryRefusal().find(problem), std::string::npos) << RegistryRefusal();
        });
        // Unchanged bytes in both the main file and its log back the claim that the hive is
        // refused before it is opened.
        EXPECT_EQ(zavro::test::ReadFile(file), before) << "the refused hive was changed";
        EXPECT_EQ(zavro::test::ReadFile(file + "-wal"), walBefore) << "the refused hive's log was changed";
    }
    // The skip is reported last, so the cases that could run still count.
    if (!account) GTEST_SKIP() << "the cases of the second account did not run: " << why;
}

}  // namespace
