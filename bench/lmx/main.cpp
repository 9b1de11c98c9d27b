// bench-lmx: parses a large scan configuration and a 20,000-package manifest with our binding
// and with `xmllint --noout`, and prints the throughput of each in MB/s.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "BenchInputs.h"
#include "lmx/Binding.h"
#include "lmx/QuorlManifest/QuorlManifest.h"
#include "lmx/ScanConfig/ScanConfig.h"

// The process environment, passed to posix_spawnp so that xmllint sees the same environment, PATH
// included.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Best of several runs, in seconds: the figure least disturbed by other work on the machine.
double BestOf(int runs, const std::function<bool()>& once) {
    // Starts above any real time so the first run always replaces it.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        // A single failed run discards the timings and returns -1, which Report prints as a
        // failure instead of a rate.
        if (!once()) return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

bool RunXmllint(const std::string& path) {
    const char* argv[] = {"xmllint", "--noout", path.c_str(), nullptr};
    pid_t pid;
    // posix_spawnp looks xmllint up on PATH. A failed spawn, a failed wait or a non-zero exit all
    // return false, which Report shows as not available.
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class Document>
bool ParseWithLmx(const std::string& xml) {
    Document document;
    // Each call builds a fresh document, so every timed run includes construction as well as the
    // parse; an unmarshal_memory result of 0 is taken as success.
    return lmx::unmarshal_memory(xml.data(), xml.size(), document) == 0;
}

void Report(const char* name, const std::string& xml, const std::string& path,
            const std::function<bool()>& ours) {
    // Megabytes here are 10^6 bytes, so the rates printed are decimal MB/s.
    const double megabytes = static_cast<double>(xml.size()) / 1e6;
    const double lmx_seconds = BestOf(10, ours);
    // Fewer runs than for lmx because each one starts a process and reads the file from disk, and
    // both costs are part of the time.
    const double xmllint_seconds = BestOf(5, [&] { return RunXmllint(path); });
    std::printf("%-34s %8.2f MB\n", name, megabytes);
    if (lmx_seconds < 0)
        std::printf("  lmx       parse failed\n");
    else
        std::printf("  lmx       %10.1f MB/s  (%.2f ms)\n", megabytes / lmx_seconds, lmx_seconds * 1e3);
    if (xmllint_seconds < 0)
        std::printf("  xmllint   not available (package libxml2-utils)\n");
    else
        std::printf("  xmllint   %10.1f MB/s  (%.2f ms, process start included)\n",
                    megabytes / xmllint_seconds, xmllint_seconds * 1e3);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/bench-lmx-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("bench-lmx: mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    // 4 << 20 is 4,194,304 bytes, the target that MakeLargeScanConfig overshoots by at most one
    // schedule.
    const std::string scan = zavro::bench::MakeLargeScanConfig(4 << 20);
    const std::string manifest = zavro::bench::MakeLargeManifest(20000);
    const std::string scan_path = dir / "ScanConfig.xml", manifest_path = dir / "Quorl.xml";
    // The files hold the same bytes as the in-memory strings, so both parsers read identical
    // input. Each stream is a temporary and is closed at the end of its statement, before xmllint
    // runs.
    std::ofstream(scan_path, std::ios::binary) << scan;
    std::ofstream(manifest_path, std::ios::binary) << manifest;

    Report("ScanConfig (schedules and paths)", scan, scan_path,
           [&] { return ParseWithLmx<TqXmlScanConfig::CScanConfig>(scan); });
    Report("Quorl manifest (20,000 packages)", manifest, manifest_path,
           [&] { return ParseWithLmx<TqXmlQuorlManifest::CQuorl>(manifest); });

    // Removes the mkdtemp folder and both files.
    std::filesystem::remove_all(dir);
    return 0;
}
