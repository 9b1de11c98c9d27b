// The reference definitions engine (libtqte.so, loaded as its callers load it): packages
// applied in order into a staging folder and switched in as a whole, failures that leave the
// installed definitions untouched, and where the definitions live.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <quorl/tqte.h>

#include <filesystem>

#include "platform/DynamicLibrary.h"
#include "platform/Registry.h"
#include "platform/Utf.h"
#include "support/BuildPaths.h"
#include "support/ProductRegistration.h"
#include "support/TempFolder.h"
#include "support/TestSandbox.h"
#include "tqte/DefinitionPackage.h"
#include "tqte/DefinitionsLocation.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;
using tqte::PackageKind;

// Per-apply record that RecordProgress fills through the context pointer; each test owns one and
// passes its address to Apply, so separate calls never share progress or errors.
struct EngineCall {
    std::vector<std::pair<int32_t, int32_t>> progress;  // completed, total
    int32_t errorCode = 0;
    std::string errorText;
    int stopAfter = -1;  // answer zero once completed reaches this
    // Copied from each record by RecordProgress, so InstallChain can check that the engine hands
    // back the same pointer Apply passed in.
    void* context = nullptr;
};

// Progress callback given to the engine. An error record stores its code and UTF-8 text. A
// progress record is appended, and the answer turns 0 once completed reaches stopAfter. Example:
// with stopAfter 1 and two packages, it records (0,2) and answers 1, then records (1,2) and
// answers 0.
int32_t RecordProgress(TQCSUpdateProgress* record) {
    auto* call = static_cast<EngineCall*>(record->context);
    call->context = record->context;
    if (record->errorCode != 0) {
        call->errorCode = record->errorCode;
        call->errorText = platform::Utf16ToUtf8(record->errorText);
        // An error record still answers 1 like ordinary progress; the tests judge the failure from
        // Apply's return value and the stored code and text.
        return 1;
    }
    call->progress.emplace_back(record->completed, record->total);
    return call->stopAfter >= 0 && record->completed >= call->stopAfter ? 0 : 1;
}

// Every file of a folder as "name=content", sorted; the catalog by its first lines only.
std::vector<std::string> Contents(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error-code overload, a missing folder sets ec and yields no entries, so an absent
    // Definitions folder lists as empty instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory()) {
            // Folders are listed as name/ without descending into them, so a leftover staging
            // folder would appear as an extra entry in the product folder's listing.
            found.push_back(entry.path().filename().string() + "/");
            continue;
        }
        std::string content = ReadFile(entry.path().string());
        // Only the catalog text before the first line starting with file is kept, so comparisons
        // see its header, version and date but not the per-file lines after them. With no such
        // line, find gives npos and substr keeps the whole catalog.
        if (entry.path().filename() == "CatID.vdx") content = content.substr(0, content.find("\nfile"));
        found.push_back(entry.path().filename().string() + "=" + content);
    }
    // Sorting makes the listing independent of directory order, so ElementsAre and equality checks
    // can compare it.
    std::sort(found.begin(), found.end());
    return found;
}

// Each test gets a fresh sandbox with the product folder registered and the engine's two exports
// resolved. m_sandbox is declared before m_product, so its root exists when m_product is
// initialised.
class DefinitionsEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterProductFolder(m_product + "/"));
        // The built library is loaded by its exact file path, with no name translation or search.
        ASSERT_TRUE(m_engine.LoadFile(BuildDir() + "/lib/libtqte.so")) << m_engine.Error();
        m_getVersion = m_engine.Resolve<int32_t (*)(char16_t*, int32_t)>("TQCSGetDefVersionW");
        m_apply = m_engine.Resolve<int32_t (*)(const char16_t*, TQCSProgressCallback, void*)>(
            "TQCSApplyDefinitionUpdateW");
        // A null pointer from either lookup ends SetUp here, so no test calls through an
        // unresolved export.
        ASSERT_TRUE(m_getVersion && m_apply);
    }

    // A package of the given files (name -> content) and removals.
    std::string Package(const std::string& fileName, PackageKind kind, int32_t from, int32_t version,
                        const std::vector<std::pair<std::string, std::string>>& files,
                        const std::vector<std::string>& removals = {}) {
        // Package content is first written to a source-<name> file in scratch, which the writer
        // then adds. Reusing a fileName such as inc-103 overwrites the earlier package. EXPECT
        // rather than ASSERT is used because gtest's ASSERT macros only work in functions
        // returning void.
        const std::string path = m_sandbox.scratch() + "/" + fileName;
        tqte::PackageWriter writer;
        std::string error;
        // The value after version is a base plus version modulo 20, so versions 100, 101 and 102
        // get base plus 0, 1 and 2. The catalog's date line after InstallChain matches the last
        // package, 102, with remainder 2.
        EXPECT_TRUE(
            writer.Open(path, kind, from, version, 20261201 + static_cast<uint32_t>(version % 20), error))
            << error;
        for (const auto& [name, content] : files) {
            const std::string source = m_sandbox.scratch() + "/source-" + name;
            EXPECT_TRUE(WriteFile(source, content));
            EXPECT_TRUE(writer.AddFile(name, source, error)) << error;
        }
        for (const std::string& name : removals) EXPECT_TRUE(writer.AddRemoval(name, error)) << error;
        EXPECT_TRUE(writer.Close(error)) << error;
        return path;
    }

    std::string Version() {
        // The zeroed 255-unit buffer keeps the result terminated. Before anything is installed,
        // the export is expected to answer 1 and report 0.
        char16_t buffer[255] = {};
        EXPECT_EQ(m_getVersion(buffer, 255), 1);
        return platform::Utf16ToUtf8(buffer);
    }

    int32_t Apply(const std::vector<std::string>& packages, EngineCall& call) {
        std::string list;
        // Package paths are joined with | into the single list the apply export takes. For
        // example, {x, y} becomes x|y, and one package has no separator.
        for (const std::string& package : packages) list += (list.empty() ? "" : "|") + package;
        const std::u16string wide = platform::Utf8ToUtf16(list);
        // RecordProgress receives &call back as the record's context on every callback.
        return m_apply(wide.c_str(), &RecordProgress, &call);
    }

    // Definitions 100 -> 101 -> 102.
    void InstallChain() {
        // A full package at 100 with a.def and b.def, an incremental from 100 that replaces b.def,
        // and one from 101 that adds c.def and removes a.def. Together they leave b.def=b101 and
        // c.def=c102 at version 102.
        EngineCall call;
        ASSERT_EQ(
            Apply({Package("full-100", PackageKind::Full, 0, 100, {{"a.def", "a100"}, {"b.def", "b100"}}),
                   Package("inc-101", PackageKind::Incremental, 100, 101, {{"b.def", "b101"}}),
                   Package("inc-102", PackageKind::Incremental, 101, 102, {{"c.def", "c102"}}, {"a.def"})},
                  call),
            1)
            << call.errorText;
        EXPECT_EQ(call.errorCode, 0);
        // There is one (0,3) record before any package, then one step per applied package, up to
        // (3,3).
        EXPECT_THAT(call.progress, ::testing::ElementsAre(std::pair(0, 3), std::pair(1, 3), std::pair(2, 3),
                                                          std::pair(3, 3)));
        // Proves the engine passes the caller's context pointer back unchanged.
        EXPECT_EQ(call.context, &call);
    }

    std::string Definitions() const { return m_product + "/Definitions"; }

    TestSandbox m_sandbox;
    // Initialised after m_sandbox because of declaration order, so the sandbox root it reads is
    // already set up.
    std::string m_product = m_sandbox.root() + "/opt/ZAVRO";
    platform::DynamicLibrary m_engine;
    int32_t (*m_getVersion)(char16_t*, int32_t) = nullptr;
    int32_t (*m_apply)(const char16_t*, TQCSProgressCallback, void*) = nullptr;
};

TEST_F(DefinitionsEngineTest, BringsDefinitionsFromNothingThroughAChain) {
    EXPECT_EQ(Version(), "0");
    // No Definitions folder exists until the first successful apply creates it.
    EXPECT_FALSE(fs::exists(Definitions()));
    InstallChain();
    EXPECT_EQ(Version(), "102");
    EXPECT_THAT(Contents(Definitions()),
                ::testing::ElementsAre("CatID.vdx=TQTE-CATALOG 1\nversion 102\ndate 2026-12-03", "b.def=b101",
                                       "c.def=c102"));
    // Nothing of the work is left beside the definitions.
    EXPECT_THAT(Contents(m_product), ::testing::ElementsAre("Definitions.lock=", "Definitions/"));
}

TEST_F(DefinitionsEngineTest, AFailedApplyLeavesTheDefinitionsAsTheyWere) {
    struct Case {
        const char* what;
        std::function<std::vector<std::string>()> packages;
        int32_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"damaged package",
         [&] {
             const std::string p =
                 Package("inc-103", PackageKind::Incremental, 102, 103, {{"d.def", "d103"}});
             std::string bytes = ReadFile(p);
             // Flipping one bit near the end of the package must be caught by its checksum and
             // reported as corrupt.
             bytes[bytes.size() - 2] ^= 1;
             WriteFile(p, bytes);
             return std::vector<std::string>{p};
         },
         TQCS_ERROR_DEFINITIONS_CORRUPT, "checksum does not match"},
        {"second package of a list does not follow the first",
         [&] {
             // Each package is valid alone, but the second starts from 104 while the first leaves
             // 103, so the list breaks the chain and neither package may stay applied.
             return std::vector<std::string>{
                 Package("inc-103", PackageKind::Incremental, 102, 103, {{"d.def", "d103"}}),
                 Package("inc-105", PackageKind::Incremental, 104, 105, {{"d.def", "d105"}})};
         },
         TQCS_ERROR_DEFINITIONS_CORRUPT,
         "applies to definitions version 104, but the definitions are at version 103"},
        {"removes a file the definitions lack",
         [&] {
             // Removes x.def, which the installed chain never contained.
             return std::vector<std::string>{
                 Package("inc-103", PackageKind::Incremental, 102, 103, {}, {"x.def"})};
         },
         TQCS_ERROR_DEFINITIONS_CORRUPT, "removes the file x.def"},
        {"not a package",
         [&] {
             WriteFile(m_sandbox.scratch() + "/junk", "junk");
             return std::vector<std::string>{m_sandbox.scratch() + "/junk"};
         },
         TQCS_ERROR_DEFINITIONS_CORRUPT, "is not a definitions package"},
        {"definitions cannot be locked",
         [&] {
             // Replacing the lock file with a folder of the same name makes the lock impossible to
             // take. Among these cases, only this one is reported as TQCS_ERROR_COPY_FAILED. It
             // runs last, so the lock folder it leaves affects no other case.
             fs::remove(m_product + "/Definitions.lock");
             fs::create_directory(m_product + "/Definitions.lock");
             return std::vector<std::string>{
                 Package("inc-103", PackageKind::Incremental, 102, 103, {{"d.def", "d"}})};
         },
         TQCS_ERROR_COPY_FAILED, "cannot be locked"},
    };
    // All cases run against the same version-102 set. Each builds its packages only when called
    // inside the loop, after InstallChain.
    InstallChain();
    const auto before = Contents(Definitions());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineCall call;
        // Each failure returns 0 and reports through the callback. It must leave the same files,
        // version 102 and no staging folder.
        EXPECT_EQ(Apply(c.packages(), call), 0);
        EXPECT_EQ(call.errorCode, c.code);
        EXPECT_THAT(call.errorText, ::testing::HasSubstr(c.text));
        EXPECT_EQ(Contents(Definitions()), before);
        EXPECT_EQ(Version(), "102");
        EXPECT_FALSE(fs::exists(Definitions() + ".staging"));
    }
}

TEST_F(DefinitionsEngineTest, DamagedDefinitionsTakeOnlyAFullPackage) {
    InstallChain();
    // Changing an installed file makes the definitions fail their check, so an incremental package
    // is refused with a message naming b.def.
    ASSERT_TRUE(WriteFile(Definitions() + "/b.def", "tampered"));
    EngineCall incremental;
    EXPECT_EQ(Apply({Package("inc-103", PackageKind::Incremental, 102, 103, {{"d.def", "d"}})}, incremental),
              0);
    EXPECT_EQ(incremental.errorCode, TQCS_ERROR_DEFINITIONS_CORRUPT);
    EXPECT_THAT(incremental.errorText, ::testing::HasSubstr("b.def differs"));

    EngineCall full;
    // A full package is still accepted, even going back from 102 to 100, and it replaces the whole
    // set: b.def, absent from it, is gone afterwards.
    EXPECT_EQ(Apply({Package("full-100", PackageKind::Full, 0, 100, {{"a.def", "fresh"}})}, full), 1)
        << full.errorText;
    EXPECT_EQ(Version(), "100");
    EXPECT_EQ(ReadFile(Definitions() + "/a.def"), "fresh");
    EXPECT_FALSE(fs::exists(Definitions() + "/b.def"));
}

// The product keeps its incompatibility library in the same folder: no update removes it, and
// it does not make the definitions look damaged.
TEST_F(DefinitionsEngineTest, FilesThatAreNoDefinitionsOutliveEveryUpdate) {
    // The folder starts with only a file no catalog lists, and the first full package must be
    // applied over it.
    fs::create_directories(Definitions());
    ASSERT_TRUE(WriteFile(Definitions() + "/incompats.dat", "list"));
    EngineCall first;
    EXPECT_EQ(Apply({Package("full-100", PackageKind::Full, 0, 100, {{"a.def", "a"}})}, first), 1)
        << first.errorText;
    EngineCall incremental;
    EXPECT_EQ(Apply({Package("inc-101", PackageKind::Incremental, 100, 101, {{"b.def", "b"}})}, incremental),
              1)
        << incremental.errorText;
    EngineCall full;
    // A second full package replaces the set, so a.def and b.def go while incompats.dat stays.
    EXPECT_EQ(Apply({Package("full-102", PackageKind::Full, 0, 102, {{"c.def", "c"}})}, full), 1)
        << full.errorText;
    EXPECT_EQ(Version(), "102");
    EXPECT_EQ(ReadFile(Definitions() + "/incompats.dat"), "list");
    EXPECT_FALSE(fs::exists(Definitions() + "/a.def")) << "definitions of the replaced set go";
    EXPECT_EQ(ReadFile(Definitions() + "/c.def"), "c");
}

TEST_F(DefinitionsEngineTest, AStopKeepsThePackagesAppliedSoFar) {
    EngineCall call;
    // RecordProgress answers 0 on the record with completed 1, after the first package. The call
    // still returns 1, the full 100 stays installed, and the incremental that would change a.def
    // is never applied.
    call.stopAfter = 1;
    EXPECT_EQ(Apply({Package("full-100", PackageKind::Full, 0, 100, {{"a.def", "a"}}),
                     Package("inc-101", PackageKind::Incremental, 100, 101, {{"a.def", "b"}})},
                    call),
              1);
    EXPECT_THAT(call.progress, ::testing::ElementsAre(std::pair(0, 2), std::pair(1, 2)));
    EXPECT_EQ(Version(), "100");
    EXPECT_EQ(ReadFile(Definitions() + "/a.def"), "a");
}

TEST_F(DefinitionsEngineTest, DefinitionsLiveInTheInstalledProductOrBesideTheEngine) {
    // With the product registered, a null anchor resolves to the registered product's Definitions
    // folder.
    EXPECT_EQ(tqte::DefinitionsFolder(nullptr), Definitions());
    // Deleting the registry tree removes the registration; 0 is the result expected for success.
    ASSERT_EQ(platform::RegistryKey::DeleteTree(platform::RegistryHive::LocalMachine, "Software\\VODUZad"),
              0u);
    // An address inside this test program. Without a registration, the folder is expected beside
    // the program holding that address, read here through /proc/self/exe.
    static const int anchor = 0;
    const std::string beside = fs::canonical("/proc/self/exe").parent_path().string() + "/Definitions";
    EXPECT_EQ(tqte::DefinitionsFolder(&anchor), beside);
}

}  // namespace
}  // namespace zavro::test
