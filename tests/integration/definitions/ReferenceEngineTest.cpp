// The reference engine end to end: quorl threat-update and firewall-update, run from the shell
// as a support engineer would, bring a product's definitions from nothing to the newest
// version through a published chain, and repair damaged definitions with a full update.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "DefinitionsFixture.h"
#include "support/BuildPaths.h"
#include "support/ProductRegistration.h"
#include "support/RarWriter.h"
#include "tqte/DefinitionPackage.h"
#include "tqte/DefinitionsCatalog.h"

namespace zavro::test {
namespace {

using ::testing::HasSubstr;

class ReferenceEngineTest : public DefinitionsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterProductFolder(m_product));
        // quorl finds the reference engine on the library path, as the product's programs do.
        m_sandbox.SetEnv("LD_LIBRARY_PATH", BuildDir() + "/lib");
    }

    // defs-N: full 100, then incrementals up to last, each adding sig-N.def.
    std::vector<PublishedFile> Chain(int32_t last) {
        std::vector<PublishedFile> files;
        for (int32_t version = 100; version <= last; ++version) {
            const bool full = version == 100;
            const std::string name = "defs-" + std::to_string(version) + ".tqd";
            const std::string source = m_sandbox.scratch() + "/sig-" + std::to_string(version) + ".def";
            EXPECT_TRUE(WriteFile(source, "signatures " + std::to_string(version)));
            tqte::PackageWriter writer;
            std::string error;
            const std::string path = m_sandbox.scratch() + "/" + name;
            EXPECT_TRUE(writer.Open(path, full ? tqte::PackageKind::Full : tqte::PackageKind::Incremental,
                                    version - 1, version, 20261201, error));
            EXPECT_TRUE(writer.AddFile("sig-" + std::to_string(version) + ".def", source, error)) << error;
            EXPECT_TRUE(writer.Close(error)) << error;
            files.push_back({name,
                             "product = 411\npackage = ThreatDef\nversion = " + std::to_string(version) +
                                 "\nmin-version = " + std::to_string(full ? 0 : version - 1) +
                                 "\nkind = " + (full ? "full" : "incremental") + "\n",
                             ReadFile(path)});
        }
        return files;
    }

    ProgramResult Quorl(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = arguments;
        all.insert(all.end(), {"--url", BaseUrl(), "--download-folder", Downloads()});
        return RunBuiltProgram("quorl", all);
    }

    int32_t InstalledVersion() {
        tqte::DefinitionsCatalog catalog;
        return tqte::ReadCatalog(Definitions(), catalog) == tqte::CatalogState::Valid ? catalog.version : -1;
    }
    std::string Definitions() const { return m_product + "/Definitions"; }

    std::string m_product = m_sandbox.root() + "/opt/ZAVRO";
};

TEST_F(ReferenceEngineTest, QuorlBringsDefinitionsFromNothingToTheNewest) {
    Serve(Chain(103));
    const ProgramResult first = Quorl({"threat-update"});
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_THAT(first.output, HasSubstr("state 3 (updated)\nstatus 200\n"));
    EXPECT_THAT(first.output, HasSubstr("quorl: applied 4 of 4 packages"));
    EXPECT_EQ(InstalledVersion(), 103);
    EXPECT_TRUE(FileExists(Definitions() + "/CatID.vdx"));
    EXPECT_EQ(ReadFile(Definitions() + "/sig-101.def"), "signatures 101");
    EXPECT_THAT(FolderEntries(Downloads()), ::testing::IsEmpty());

    const ProgramResult again = Quorl({"threat-update"});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_THAT(again.output, HasSubstr("state 4 (nothing newer)"));

    // Damaged definitions: the next incremental is refused, a full update repairs them.
    Republish(Chain(104));
    ASSERT_TRUE(WriteFile(Definitions() + "/sig-102.def", "tampered"));
    const ProgramResult repaired = Quorl({"threat-update"});
    EXPECT_EQ(repaired.exitCode, 0) << repaired.output;
    EXPECT_THAT(repaired.output, HasSubstr("state 3 (updated)"));
    EXPECT_EQ(InstalledVersion(), 104);
    EXPECT_EQ(ReadFile(Definitions() + "/sig-102.def"), "signatures 102");
    EXPECT_TRUE(m_service.AccessLogContains("updateResult=the%20installed%20definitions%20are%20damaged"));
}

TEST_F(ReferenceEngineTest, QuorlFillsAFirewallFolderFromAPublishedArchive) {
    Serve({{"firewall-1.rar",
            "product = 411\npackage = SoftwareInstaller\nversion = 1\nmin-version = 0\nkind = full\n",
            BuildRarArchive({{"rules.fw", "allow 443"}, {"zones/lan.zone", "10.0.0.0/8"}})}});
    const std::string folder = m_sandbox.scratch() + "/firewall";
    const ProgramResult result = Quorl({"firewall-update", "--folder", folder});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, HasSubstr("state 3 (updated)\nstatus 200\n"));
    EXPECT_EQ(ReadFile(folder + "/zones/lan.zone"), "10.0.0.0/8");

    // Nothing published for the product: the service answers 404, which is a failed update with
    // its cause, never "nothing newer".
    const ProgramResult unanswered = Quorl({"threat-update", "--product", "499"});
    EXPECT_EQ(unanswered.exitCode, 1) << unanswered.output;
    EXPECT_THAT(unanswered.output, HasSubstr("state 7 (failed)\nstatus 404\n"));
    EXPECT_THAT(unanswered.output, HasSubstr("quorl: cause: the service answered 404 Not Found"));

    // Without the engine beside libquorl.so or on the library path the threat update cannot start:
    // a copy of the library alone, found first through the library path.
    m_sandbox.SetEnv("LD_LIBRARY_PATH", QuorlLibraryWithoutEngine(m_sandbox.scratch() + "/lonely-lib"));
    const ProgramResult noEngine = Quorl({"threat-update", "--verbose"});
    EXPECT_EQ(noEngine.exitCode, 1) << noEngine.output;
    EXPECT_THAT(noEngine.output,
                HasSubstr("Unable to load the library tqte.dll. Updates will not be applied."));
    EXPECT_THAT(noEngine.output, HasSubstr("state 7 (failed)\nstatus 0\n"));

    const ProgramResult usage = Quorl({"firewall-update"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_THAT(usage.output, HasSubstr("--folder is required"));
    const ProgramResult requestor = Quorl({"threat-update", "--requestor-version", "5"});
    EXPECT_EQ(requestor.exitCode, 2);
    EXPECT_THAT(requestor.output, HasSubstr("the definitions engine supplies the version"));
}

}  // namespace
}  // namespace zavro::test
