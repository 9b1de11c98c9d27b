// build/packages is what quorl-publish needs to make the update site.

#include <filesystem>

#include "ProductPackageSupport.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

// Builds an update site from build/packages with quorl-publish and checks the product manifest and
// the copied package.
TEST(BuildPackagesTest, PublishesWithQuorlPublish) {
    TestSandbox sandbox;
    const std::string site = sandbox.scratch() + "/site";
    const auto run =
        RunProgramSeparately({BuildProgram("quorl-publish"), "build", "--packages", BuildDir() + "/packages",
                              "--site", site, "--base-url", "http://127.0.0.1:8080/"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The manifest and package paths on the site are under 411, and the package's URL is the base
    // URL followed by that path.
    const std::string manifest = ReadFile(site + "/manifests/411/Software.xml");
    EXPECT_NE(manifest.find(R"(PackageVersion="5.1.0")"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("http://127.0.0.1:8080/packages/411/Software/ZAVROSetup"), std::string::npos);
    // A machine without the product asks with 5.0.0; the package must be offered to it.
    EXPECT_NE(manifest.find(R"(MinVersion="0")"), std::string::npos);
    // The published package must be an exact byte copy of the built one.
    EXPECT_EQ(ReadFile(site + "/packages/411/Software/ZAVROSetup"),
              ReadFile(BuildDir() + "/packages/ZAVROSetup"));
    // The definitions manifest is checked only when the build produced a ThreatDef-100 package;
    // without it, this part is skipped.
    if (fs::exists(BuildDir() + "/packages/ThreatDef-100")) {
        const std::string defs = ReadFile(site + "/manifests/411/ThreatDef.xml");
        EXPECT_NE(defs.find(R"(PackageVersion="100")"), std::string::npos) << defs;
        EXPECT_NE(defs.find(R"(IsIncrementalPackage="0")"), std::string::npos) << defs;
    }
}

}  // namespace
}  // namespace zavro::test
