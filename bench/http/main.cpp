// bench-http: downloads a 256 MiB file from nginx on loopback with TQPostURLSaveToFile and with
// `curl -s -o`, alternating, and prints the median time ratio; then shows that the peak
// resident memory of a download does not grow with the file's size (16 MiB against 256 MiB).
// Every download runs in a child process so that its peak memory is its own.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "http/TQAMInternetAccess.h"
#include "support/ChildProcess.h"
#include "support/NginxServer.h"
#include "support/TempFolder.h"

namespace {

using zavro::test::NginxServer;
using zavro::test::TempFolder;

// Five rounds, so each median is the third of five sorted values.
constexpr int kRounds = 5;
constexpr off_t kMiB = 1024 * 1024;

// Outcome of one child: whether it exited with 0, the wall seconds from before the fork to
// reaping, and its peak resident set in KiB.
struct RunResult {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

bool MakeSparseFile(const std::string& path, off_t size) {
    // O_TRUNC empties any earlier file, and ftruncate then extends it to size without writing
    // data, so it reads as zeros and takes almost no disk space on file systems with holes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

RunResult WaitChild(pid_t pid, std::chrono::steady_clock::time_point start) {
    int status = 0;
    rusage usage{};
    RunResult result;
    // wait4 reaps this child and fills in its rusage; if it fails, ok stays false and the figures
    // stay zero.
    if (::wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // ru_maxrss is in kilobytes on Linux and covers only the reaped child, which is why each
    // download runs in a child of its own.
    result.peakKiB = usage.ru_maxrss;
    return result;
}

RunResult DownloadWithLayer(const std::string& url, const std::string& out) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        uint32_t status = 0;
        // The child exits 0 only when TQPostURLSaveToFile reports success; status is not examined.
        const bool ok = TQAMInternetAccess::TQPostURLSaveToFile(url, nullptr, out, nullptr, &status);
        ::_exit(ok ? 0 : 1);
    }
    // A failed fork gives a default RunResult, whose ok is false.
    return pid > 0 ? WaitChild(pid, start) : RunResult{};
}

RunResult DownloadWithCurl(const std::string& curl, const std::string& url, const std::string& out) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    // curl's path doubles as its argv[0], and -s silences the progress output; exit code 127 marks
    // an exec that did not happen.
    if (pid == 0) {
        ::execl(curl.c_str(), curl.c_str(), "-s", "-o", out.c_str(), url.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid > 0 ? WaitChild(pid, start) : RunResult{};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Sorts its own copy. With five values it returns the third; with an even count it returns the
    // mean of the middle two.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
    // Loopback only, whatever the environment says about proxies.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    TempFolder folder("zavro-bench-http");
    const std::string www = folder.path() + "/www";
    std::filesystem::create_directories(www);
    // Both served files are sparse, so they take almost no disk space yet still download at full
    // length.
    if (!MakeSparseFile(www + "/big.bin", 256 * kMiB) || !MakeSparseFile(www + "/small.bin", 16 * kMiB)) {
        std::fprintf(stderr, "bench-http: cannot create the test files in %s\n", folder.path().c_str());
        return 1;
    }
    NginxServer nginx(www);
    if (!nginx.Start()) {
        std::fprintf(stderr, "bench-http: %s\n", nginx.Error().c_str());
        return 1;
    }
    const std::string curl = zavro::test::FindProgram("curl");
    if (curl.empty()) {
        std::fprintf(stderr, "bench-http: curl is not installed (scripts/bootstrap installs it)\n");
        return 1;
    }
    // Every download writes to the same out.bin, each overwriting the last.
    const std::string out = folder.path() + "/out.bin";
    const std::string bigUrl = nginx.Url("/big.bin");

    std::vector<double> layerTimes, curlTimes, ratios;
    for (int round = 1; round <= kRounds; ++round) {
        // The layer and curl alternate within each round, so slow spells of the machine fall on
        // both sides.
        const RunResult layer = DownloadWithLayer(bigUrl, out);
        const RunResult reference = DownloadWithCurl(curl, bigUrl, out);
        // A failed download on either side stops the benchmark, and the printed flags show which
        // side failed.
        if (!layer.ok || !reference.ok) {
            std::fprintf(stderr, "bench-http: round %d failed (layer %d, curl %d)\n", round, layer.ok,
                         reference.ok);
            return 1;
        }
        std::printf("round %d: TQPostURLSaveToFile %.3f s, curl -s -o %.3f s, ratio %.3f\n", round,
                    layer.seconds, reference.seconds, layer.seconds / reference.seconds);
        layerTimes.push_back(layer.seconds);
        curlTimes.push_back(reference.seconds);
        ratios.push_back(layer.seconds / reference.seconds);
    }
    // Throughput divides 256 MiB by the median time; 0.8 s, for example, gives 320 MiB/s.
    std::printf(
        "256 MiB download, median of %d rounds: TQPostURLSaveToFile %.3f s (%.0f MiB/s), curl -s -o %.3f s "
        "(%.0f MiB/s)\n",
        kRounds, Median(layerTimes), 256 / Median(layerTimes), Median(curlTimes), 256 / Median(curlTimes));
    std::printf("median ratio TQPostURLSaveToFile / curl: %.3f (goal: at most 1.1)\n", Median(ratios));

    // Downloads the small file and then the large one, each in a fresh child. If peak memory
    // tracked file size, the 240 MiB difference would show as growth; 9,000 against 9,100 KiB, for
    // example, prints a growth of 100 KiB.
    const RunResult small = DownloadWithLayer(nginx.Url("/small.bin"), out);
    const RunResult big = DownloadWithLayer(bigUrl, out);
    if (!small.ok || !big.ok) {
        std::fprintf(stderr, "bench-http: memory runs failed\n");
        return 1;
    }
    std::printf(
        "peak resident memory of a download: 16 MiB file %ld KiB, 256 MiB file %ld KiB (growth %ld KiB)\n",
        small.peakKiB, big.peakKiB, big.peakKiB - small.peakKiB);
    return 0;
}
