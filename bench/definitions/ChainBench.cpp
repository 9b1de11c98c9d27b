// A chain of 20 incremental definitions packages published with quorl-publish, served by nginx
// and applied by ThreatUpdate with the reference engine, starting each round from version 100.

#include <quorl/quorl.h>

#include <cstdio>
#include <filesystem>

#include "BenchSupport.h"
#include "platform/Registry.h"
#include "platform/Utf.h"
#include "support/QuorlService.h"
#include "support/TempFolder.h"
#include "tqte/DefinitionPackage.h"
#include "tqte/DefinitionsInstaller.h"

namespace zavro::bench {

namespace {

// Three timed rounds. Each starts from the full package at version 100 and climbs through 20
// incrementals to version 120, on a full package of 16 files of 1 MiB.
constexpr int kRounds = 3;
constexpr int32_t kFirst = 100;
constexpr int32_t kIncrementals = 20;
constexpr size_t kFullFiles = 16;
constexpr size_t kFileBytes = 1024 * 1024;

struct Timeline {
    std::chrono::steady_clock::time_point start;
    double downloadedAt = 0;  // seconds until the engine was asked to apply
    // Holds the last state reported that was neither downloading nor applying; -1 means no such
    // report arrived.
    int32_t finalState = -1;
};

// Progress callback handed to ThreatUpdate with the Timeline as userData. Only the state is read,
// and the callback returns 1 on every call.
uint8_t Track(void* userData, const char16_t*, int32_t state, int32_t, uint32_t, int32_t*) {
    auto* timeline = static_cast<Timeline*>(userData);
    // The first APPLYING report stamps downloadedAt, and the zero test keeps later APPLYING
    // reports from moving it, so the split between downloading and applying is taken once per
    // round.
    if (state == QUORL_STATE_APPLYING && timeline->downloadedAt == 0) {
        timeline->downloadedAt =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - timeline->start).count();
    } else if (state != QUORL_STATE_DOWNLOADING && state != QUORL_STATE_APPLYING) {
        // Any other state overwrites finalState, so it ends up holding the last such report;
        // RunChainBench requires that report to be QUORL_STATE_SUCCEEDED.
        timeline->finalState = state;
    }
    return 1;
}

bool Pack(const std::string& path, tqte::PackageKind kind, int32_t version,
          const std::vector<std::string>& files, std::string& error) {
    tqte::PackageWriter writer;
    // Passes version - 1 alongside version, the same pair the catalog lists as min-version and
    // version for each incremental.
    if (!writer.Open(path, kind, version - 1, version, 20261201, error)) return false;
    for (const std::string& file : files) {
        // Only the file name goes into the package, so an incremental's base-N.def carries the
        // same name as the full package's file it replaces.
        if (!writer.AddFile(std::filesystem::path(file).filename().string(), file, error)) return false;
    }
    return writer.Close(error);
}

}  // namespace

int RunChainBench(const std::string& scratch) {
    namespace fs = std::filesystem;
    const std::string packages = scratch + "/packages", sources = scratch + "/sources",
                      downloads = scratch + "/downloads", product = scratch + "/root/opt/ZAVRO";
    for (const std::string& folder : {packages, sources, downloads, product}) fs::create_directories(folder);

    // The full package: 16 files of 1 MiB; each incremental replaces one and adds one.
    std::string catalog, error;
    std::vector<std::string> fullFiles;
    for (size_t i = 0; i < kFullFiles; ++i) {
        fullFiles.push_back(sources + "/base-" + std::to_string(i) + ".def");
        // Seeds run 1000 to 1015 here and 2101 to 2120 and 3101 to 3120 below, so every file is
        // generated from its own seed.
        if (!test::WriteFile(fullFiles.back(), RandomBytes(kFileBytes, 1000 + i)))
            return Fail("cannot write sources");
    }
    const std::string fullPackage = packages + "/defs-100.tqd";
    if (!Pack(fullPackage, tqte::PackageKind::Full, kFirst, fullFiles, error)) return Fail(error);
    catalog +=
        "[defs-100.tqd]\nproduct = 411\npackage = ThreatDef\nversion = 100\nmin-version = 0\nkind = full\n";
    for (int32_t version = kFirst + 1; version <= kFirst + kIncrementals; ++version) {
        // version % 16 picks the replaced file: 101 gives base-5, 111 gives base-15, 112 gives
        // base-0 and 120 gives base-8, so base-5 to base-8 change twice in the chain. The full
        // package was packed beforehand, so overwriting these sources leaves version 100
        // unchanged.
        const std::string changed = sources + "/base-" + std::to_string(version % kFullFiles) + ".def";
        const std::string added = sources + "/sig-" + std::to_string(version) + ".def";
        if (!test::WriteFile(changed, RandomBytes(kFileBytes, 2000 + version)) ||
            !test::WriteFile(added, RandomBytes(kFileBytes, 3000 + version))) {
            return Fail("cannot write sources");
        }
        const std::string name = "defs-" + std::to_string(version) + ".tqd";
        if (!Pack(packages + "/" + name, tqte::PackageKind::Incremental, version, {changed, added}, error)) {
            return Fail(error);
        }
        catalog += "[" + name +
                   "]\nproduct = 411\npackage = ThreatDef\nversion = " + std::to_string(version) +
                   "\nmin-version = " + std::to_string(version - 1) + "\nkind = incremental\n";
    }
    if (!test::WriteFile(packages + "/packages.ini", catalog)) return Fail("cannot write the catalog");

    platform::RegistryKey key;
    // Failing either to create the key or to set INSTALLDIR to the product folder aborts the
    // benchmark.
    if (platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, "Software\\VODUZad", key) != 0 ||
        key.SetString("INSTALLDIR", product) != 0) {
        return Fail("cannot record the product folder");
    }
    test::QuorlService service(packages, scratch + "/site");
    if (!service.Start(error)) return Fail(error);
    const std::u16string url = platform::Utf8ToUtf16(service.Url("/QUORL/quorl.aspx"));
    const std::u16string folder = platform::Utf8ToUtf16(downloads);

    std::vector<double> totals, perPackage, downloadTimes;
    for (int round = 1; round <= kRounds; ++round) {
        // Back to version 100, not timed.
        fs::remove_all(product + "/Definitions");
        // Each round removes the definitions and installs the full package directly, outside the
        // timed span, so ThreatUpdate starts every round from version 100 with the same 20-package
        // chain ahead.
        tqte::ApplyError applyError;
        if (!tqte::DefinitionsInstaller(product + "/Definitions").Apply({fullPackage}, {}, applyError)) {
            return Fail("cannot install version 100: " + applyError.text);
        }
        Timeline timeline;
        uint32_t status = 0;
        // start is taken just before the call, so seconds covers the whole ThreatUpdate run,
        // downloads and applying alike.
        timeline.start = std::chrono::steady_clock::now();
        const int32_t ok =
            ThreatUpdate(url.c_str(), 411, u"5.0.0", u"000", u"", 0, u"Caldorn", u"ThreatDef", u"EN", u"",
                         folder.c_str(), u"Definitions", &status, 0, &Track, &timeline);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - timeline.start).count();
        // The round passes only when the return value is 1 and the last reported state is
        // SUCCEEDED; status is used only in the message.
        if (ok != 1 || timeline.finalState != QUORL_STATE_SUCCEEDED) {
            return Fail("ThreatUpdate failed in round " + std::to_string(round) + ", status " +
                        std::to_string(status));
        }
        // Apply time is the total minus downloadedAt. For example, 4.0 s in total with downloads
        // done at 1.5 s gives 2.5 s of applying and 200 ms per package.
        std::printf("round %d: %d packages in %.3f s (downloads %.3f s, apply %.3f s), %.1f ms per package\n",
                    round, kIncrementals, seconds, timeline.downloadedAt, seconds - timeline.downloadedAt,
                    1000 * seconds / kIncrementals);
        totals.push_back(seconds);
        downloadTimes.push_back(timeline.downloadedAt);
        perPackage.push_back(1000 * seconds / kIncrementals);
    }
    // Each median is the middle value of its own series, so the printed figures can come from
    // different rounds.
    std::printf(
        "chain of %d incremental packages (2 MiB each, on 16 MiB of definitions) by ThreatUpdate from nginx, "
        "median of %d rounds: %.3f s, %.1f ms per package (downloads %.3f s)\n",
        kIncrementals, kRounds, Median(totals), Median(perPackage), Median(downloadTimes));
    return 0;
}

}  // namespace zavro::bench
