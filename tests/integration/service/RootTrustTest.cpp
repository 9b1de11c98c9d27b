// What tqamd, running as root, takes from its surroundings: the definitions engine only from the
// product's install folder when no other account can change it, never by name from the library
// path; the injected faults only inside a sandbox root owns.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "OtherUserFixture.h"
#include "support/BuildPaths.h"
#include "support/ScriptedEngine.h"
#include "support/TempFolder.h"
#include "support/TqamdProcess.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;

TEST_F(OtherUserTest, RootLoadsOnlyAnEngineNoOtherAccountCanChange) {
    const std::string engine = InstallFolder() + "/libtqte.so";
    const std::string calls = m_sandbox.scratch() + "/engine-calls";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* refusal;  // nullptr: the engine is loaded
    } cases[] = {
        {"in root's own folder", [] {}, nullptr},
        {"in a folder every user may write", [&] { ::chmod(InstallFolder().c_str(), 0777); },
         "can be written by every user"},
        {"belonging to another user", [&] { GiveTo(*m_account, engine); }, "belongs to user"},
        {"only on the library path",
         [&] {
             std::filesystem::remove(engine);
             m_sandbox.SetEnv("LD_LIBRARY_PATH", ScriptedEngineFolder());
         },
         "does not exist"},
    };
    for (const Case& c : cases) {
        ::chmod(InstallFolder().c_str(), 0755);
        ASSERT_TRUE(InstallEngine(ScriptedEngineFolder() + "/libtqte.so"));
        ASSERT_EQ(::chown(engine.c_str(), 0, 0), 0);
        m_sandbox.SetEnv("LD_LIBRARY_PATH", std::nullopt);
        WriteFile(calls, "");
        c.arrange();
        StartService();
        const ProgramOutput version = Tqam({"def-version"});
        if (c.refusal) {
            EXPECT_EQ(version.exitCode, 1) << c.name;
            EXPECT_THAT(version.err, HasSubstr(c.refusal)) << c.name;
            EXPECT_EQ(ReadFile(calls), "") << c.name << ": the engine was loaded";
        } else {
            EXPECT_EQ(version.exitCode, 0) << c.name << ": " << version.err;
            EXPECT_THAT(version.out, HasSubstr("41")) << c.name;
        }
        m_service->Kill();
    }
}

TEST_F(OtherUserTest, FaultsAreTakenOnlyFromASandboxRootOwns) {
    const std::string root = m_sandbox.root();
    m_sandbox.SetEnv("TQAMD_FAULTS", "fail:Service.GetInstallFolder=0x80004005");
    // In root's own sandbox: one fault from the variable, one from the file it names.
    StartService("fail:ThreatDefinitions.GetDefFreshness=0x80004005");
    const ProgramOutput folder = Tqam({"install-folder"});
    const ProgramOutput fresh = Tqam({"defs-fresh"});
    EXPECT_EQ(folder.exitCode, 1) << folder.err;
    EXPECT_EQ(fresh.exitCode, 1) << fresh.err;
    EXPECT_THAT(folder.err + fresh.err, HasSubstr("0x80004005"));
    m_service->Kill();

    // In a sandbox another account can change, the service takes nothing from its surroundings:
    // neither the faults nor the sandbox's private bus (it turns to the system bus instead).
    struct Case {
        const char* sandbox;
        std::function<void()> arrange;
    } cases[] = {
        {"writable by every user", [&] { ::chmod(root.c_str(), 0777); }},
        {"owned by another user", [&] { GiveTo(*m_account, root); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        TqamdProcess service(m_sandbox.scratch() + "/tqamd-untrusted.out");
        std::string error;
        EXPECT_FALSE(service.Start(error)) << c.sandbox << ": served on the sandbox's bus";
        const ProgramOutput asked = Tqam({"install-folder"});
        EXPECT_NE(asked.exitCode, 0) << c.sandbox;
        EXPECT_THAT(asked.err, ::testing::Not(HasSubstr("0x80004005"))) << c.sandbox;
        service.Kill();
        ::chmod(root.c_str(), 0755);
        ASSERT_EQ(::chown(root.c_str(), 0, 0), 0);
    }
}

}  // namespace
}  // namespace zavro::test
