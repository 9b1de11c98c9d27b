// A firewall archive of 64 MiB in 2,000 entries, extracted alternately by the firewall update's
// extraction and by `bsdtar -xf`, each into a fresh folder and each in a process of its own.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "BenchSupport.h"
#include "support/ChildProcess.h"
#include "support/RarWriter.h"
#include "update/FirewallArchive.h"

namespace zavro::bench {

namespace {
// Seven rounds make each median the fourth of seven sorted values, and 20 folders share the 2,000
// entries.
constexpr int kRounds = 7;
constexpr size_t kEntries = 2000;
constexpr size_t kFolders = 20;
constexpr size_t kArchiveBytes = 64 * 1024 * 1024;
}  // namespace

int RunExtractionBench(const std::string& scratch) {
    namespace fs = std::filesystem;
    const std::string bsdtar = test::FindProgram("bsdtar");
    if (bsdtar.empty()) return Fail("bsdtar is needed (scripts/bootstrap installs libarchive-tools)");

    std::vector<test::RarEntry> entries;
    for (size_t folder = 0; folder < kFolders; ++folder) {
        // Folder entries come first, ahead of the files placed in them.
        entries.push_back({"zone" + std::to_string(folder), {}, test::RarEntry::Kind::Folder});
    }
    // Integer division: 67,108,864 / 2,000 gives 33,554 bytes per entry, so the data falls a
    // little short of exactly 64 MiB.
    const size_t entryBytes = kArchiveBytes / kEntries;
    for (size_t i = 0; i < kEntries; ++i) {
        // Entry i lands in folder zone(i % 20) with a backslash as separator; entry 45, for
        // example, becomes zone5\rules-45.fw.
        entries.push_back({"zone" + std::to_string(i % kFolders) + "\\rules-" + std::to_string(i) + ".fw",
                           RandomBytes(entryBytes, i)});
    }
    const std::string archive = scratch + "/firewall.rar";
    if (!test::WriteRarArchive(archive, entries)) return Fail("cannot write " + archive);
    // Drops roughly 64 MiB of entry data before the rounds start forking children.
    entries.clear();

    std::vector<double> ours, peer, ratios;
    for (int round = 1; round <= kRounds; ++round) {
        const std::string oursFolder = scratch + "/ours", peerFolder = scratch + "/bsdtar";
        // Only the bsdtar folder is made beforehand, because -C changes into it; the extraction
        // gets oursFolder as it stands.
        fs::create_directories(peerFolder);
        auto start = std::chrono::steady_clock::now();
        pid_t pid = ::fork();
        // Each timer starts before its fork, so both sides pay for process creation. _exit ends
        // the child without running exit handlers or flushing the stdio buffers it inherited.
        if (pid == 0) ::_exit(update::ExtractFirewallArchive(archive, oursFolder) == 0 ? 0 : 1);
        const RunResult extracted = WaitChild(pid, start);

        start = std::chrono::steady_clock::now();
        pid = ::fork();
        // When execl fails, the child leaves with 127, which WaitChild reports as not ok.
        if (pid == 0) {
            ::execl(bsdtar.c_str(), "bsdtar", "-xf", archive.c_str(), "-C", peerFolder.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const RunResult tar = WaitChild(pid, start);
        // Counts files and folders alike below oursFolder, so a complete extraction yields 2,020
        // entries; bsdtar's result is judged by its exit status alone.
        const size_t files = std::distance(fs::recursive_directory_iterator(oursFolder), {});
        // Both folders are removed before the check, so each round starts without output from the
        // last one.
        fs::remove_all(oursFolder);
        fs::remove_all(peerFolder);
        if (!extracted.ok || !tar.ok || files != kEntries + kFolders) {
            return Fail("extraction round " + std::to_string(round) + " failed");
        }
        std::printf("round %d: FirewallUpdate extraction %.3f s, bsdtar -xf %.3f s, ratio %.3f\n", round,
                    extracted.seconds, tar.seconds, extracted.seconds / tar.seconds);
        ours.push_back(extracted.seconds);
        peer.push_back(tar.seconds);
        // The median of the per-round ratios is reported separately from the two medians, so each
        // round's time is compared with its own counterpart.
        ratios.push_back(extracted.seconds / tar.seconds);
    }
    std::printf(
        "firewall archive of 64 MiB in %zu entries, median of %d rounds: ours %.3f s, bsdtar %.3f s\n",
        kEntries, kRounds, Median(ours), Median(peer));
    std::printf("median ratio FirewallUpdate extraction / bsdtar -xf: %.3f (goal: at most 1.1)\n",
                Median(ratios));
    return 0;
}

}  // namespace zavro::bench
