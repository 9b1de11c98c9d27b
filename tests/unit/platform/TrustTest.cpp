// What a root process may trust: paths for code and configuration (no other account can replace
// any part of them) and the test switches (only in a sandbox root owns).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/TestSwitches.h"
#include "platform/TrustedPath.h"
#include "support/SecondAccount.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"

using namespace zavro::platform;
using zavro::test::TempFolder;

namespace {

struct PathCase {
    const char* name;
    const char* relative;  // below the test's root-owned folder; empty for the folder itself
    bool trusted;
};

class TrustedPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto account = zavro::test::SecondAccount(&m_why);
        if (!account) GTEST_SKIP() << m_why;
        m_account = *account;
        ::chmod(m_folder.path().c_str(), 0755);
        // owned/lib.so: root's own file in root's own folder.
        zavro::test::WriteFile(m_folder.Child("owned/lib.so"), "code");
        // open/lib.so: a folder every user may write to, so anyone can put a file of theirs in the
        // place of root's; sticky/lib.so: one with the sticky bit, where nobody can.
        zavro::test::WriteFile(m_folder.Child("open/lib.so"), "code");
        ::chmod(m_folder.Child("open").c_str(), 0777);
        zavro::test::WriteFile(m_folder.Child("sticky/lib.so"), "code");
        ::chmod(m_folder.Child("sticky").c_str(), 01777);
        // theirs/lib.so: the other account's folder.
        zavro::test::WriteFile(m_folder.Child("theirs/lib.so"), "code");
        zavro::test::GiveTo(m_account, m_folder.Child("theirs"));
        // their-file.so: the other account's file in root's folder.
        zavro::test::WriteFile(m_folder.Child("their-file.so"), "code");
        zavro::test::GiveTo(m_account, m_folder.Child("their-file.so"));
        // group-writable.so: writable by a group other than root's.
        zavro::test::WriteFile(m_folder.Child("group-writable.so"), "code");
        ::chown(m_folder.Child("group-writable.so").c_str(), 0, m_account.gid);
        ::chmod(m_folder.Child("group-writable.so").c_str(), 0664);
        // link.so: root's link in root's folder, to a file in the open folder.
        std::filesystem::create_symlink(m_folder.Child("open/lib.so"), m_folder.Child("link.so"));
        // their-link.so: the other account's link in the sticky folder to root's own file: they
        // can point it elsewhere at any time.
        std::filesystem::create_symlink(m_folder.Child("owned/lib.so"),
                                        m_folder.Child("sticky/their-link.so"));
        ::lchown(m_folder.Child("sticky/their-link.so").c_str(), m_account.uid, m_account.gid);
        // chain.so: root's link to that link.
        std::filesystem::create_symlink(m_folder.Child("sticky/their-link.so"), m_folder.Child("chain.so"));
        // relative.so: root's relative link with ".." to root's file.
        std::filesystem::create_symlink("../owned/lib.so", m_folder.Child("sticky/relative.so"));
        // good-link.so: a link to root's own file.
        std::filesystem::create_symlink(m_folder.Child("owned/lib.so"), m_folder.Child("good-link.so"));
    }

    TempFolder m_folder{"zavro-trust"};
    zavro::test::Account m_account;
    std::string m_why;
};

TEST_F(TrustedPathTest, OnlyPathsNoOtherAccountCanChangeAreTrusted) {
    const PathCase cases[] = {
        {"root's file in root's folders", "owned/lib.so", true},
        {"root's link to root's file", "good-link.so", true},
        {"root's file in a sticky folder", "sticky/lib.so", true},
        {"root's relative link to root's file", "sticky/relative.so", true},
        {"the other account's link to root's file", "sticky/their-link.so", false},
        {"root's link through the other account's link", "chain.so", false},
        {"a file in a folder every user may write", "open/lib.so", false},
        {"root's link into such a folder", "link.so", false},
        {"a file in the other account's folder", "theirs/lib.so", false},
        {"the other account's file", "their-file.so", false},
        {"a file another group may write", "group-writable.so", false},
        {"a file that does not exist", "owned/missing.so", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsTrustedPath(m_folder.Child(c.relative), &why), c.trusted) << c.name << ": " << why;
        if (!c.trusted) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
    std::string why;
    EXPECT_FALSE(IsTrustedPath("owned/lib.so", &why));
    EXPECT_NE(why.find("not an absolute path"), std::string::npos) << why;
    EXPECT_FALSE(IsTrustedPath("/tmp", &why)) << "the shared temporary folder itself";
}

TEST(TestSwitchesTest, HonouredOnlyInASandboxRootOwnsAlone) {
    zavro::test::TestSandbox sandbox;
    sandbox.SetEnv("ZAVRO_REBOOT", "true");
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
    ::chmod(sandbox.root().c_str(), 0755);
    EXPECT_EQ(TestSwitch("ZAVRO_REBOOT").value_or("(none)"), "true");
    EXPECT_FALSE(TestSwitch("ZAVRO_NOT_SET").has_value());

    ::chmod(sandbox.root().c_str(), 0777);
    EXPECT_FALSE(TestSwitch("ZAVRO_REBOOT").has_value()) << "a sandbox every user may write";
    ::chmod(sandbox.root().c_str(), 0755);

    if (auto account = zavro::test::SecondAccount()) {
        zavro::test::GiveTo(*account, sandbox.root());
        EXPECT_FALSE(TestSwitch("ZAVRO_REBOOT").has_value()) << "a sandbox another user owns";
        ::chown(sandbox.root().c_str(), 0, 0);
    }

    sandbox.SetEnv("ZAVRO_ROOT", std::nullopt);
    EXPECT_FALSE(TestSwitchesAllowed());
    EXPECT_FALSE(TestSwitch("ZAVRO_REBOOT").has_value()) << "the real system";
}

}  // namespace

namespace {

// The second account runs the build's programs also when the checkout is in a folder only root
// may enter, as in CI.
TEST(SecondAccountTest, RunsProgramsItCannotReachFromACopy) {
    auto account = zavro::test::SecondAccount();
    if (!account) GTEST_SKIP() << "no second account";
    TempFolder hidden("zavro-hidden");  // 0700, root's
    const std::string program = hidden.Child("bin/id");
    std::filesystem::copy_file("/usr/bin/id", program);
    const auto run = zavro::test::RunAs(*account, {program, "-u"}, {"ZAVRO_PROBE=1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::to_string(account->uid) + "\n");
}

}  // namespace
