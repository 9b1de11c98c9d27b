// bench-update: a 256 MiB package published with quorl-publish and served by nginx on loopback,
// fetched alternately with QuorlDownload (manifest, download, MD5 and SHA-256 checks) and with
// `curl -s -o FILE URL && md5sum FILE`; prints the median time ratio. Then shows that the peak
// resident memory of QuorlDownload does not grow with the package's size (16 MiB against
// 256 MiB). Every run is a child process of its own, so that its peak memory is its own.

#include <quorl/quorl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "support/ChildProcess.h"
#include "support/QuorlService.h"
#include "support/TempFolder.h"

namespace {

using zavro::test::QuorlService;
using zavro::test::TempFolder;
using zavro::test::WriteRandomFile;

// Number of timed rounds; being odd, it makes Median pick the middle value.
constexpr int kRounds = 5;
constexpr size_t kMiB = 1024 * 1024;

// Product 411 offers the large package, product 412 the small one.
constexpr const char* kCatalog = R"(
[zavro-setup-9.0.0.bin]
product     = 411
package     = Software
version     = 9.0.0
min-version = 5.0.0
kind        = full

[zavro-setup-9.0.1.bin]
product     = 412
package     = Software
version     = 9.0.1
min-version = 5.0.0
kind        = full
)";

// ok stays false unless the child was reaped and exited with 0. On Linux, peakKiB holds ru_maxrss,
// which the kernel reports in kilobytes.
struct RunResult {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

// wait4 reaps this one child and fills usage with that child's own resources. A failed fork (pid
// <= 0) or a failed wait returns the default result with ok false. The time runs from before the
// fork, so it includes the process start.
RunResult WaitChild(pid_t pid, std::chrono::steady_clock::time_point start) {
    RunResult result;
    int status = 0;
    rusage usage{};
    if (pid <= 0 || ::wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.peakKiB = usage.ru_maxrss;
    return result;
}

// QuorlDownload of product's Software package into folder; the child fails unless a verified
// file was reported.
RunResult RunQuorlDownload(const std::string& baseUrl, int32_t product, const std::string& folder) {
    // The UTF-16 conversions happen before the fork, so the child only makes the call and exits.
    const std::u16string url = zavro::platform::Utf8ToUtf16(baseUrl);
    const std::u16string wideFolder = zavro::platform::Utf8ToUtf16(folder);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    // The child exits 0 only when QuorlDownload returned 1 and wrote a non-empty path. _exit ends
    // it without running exit handlers or flushing stdio buffers copied from the parent.
    if (pid == 0) {
        char16_t path[4096] = {};
        uint32_t status = 0;
        const int32_t ok =
            QuorlDownload(url.c_str(), product, u"5.0.0", u"000", u"", 0, u"Caldorn", u"Software", u"EN", u"",
                          u"5.0.0", wideFolder.c_str(), path, 4096, &status, nullptr, nullptr);
        ::_exit(ok == 1 && path[0] != u'\0' ? 0 : 1);
    }
    return WaitChild(pid, start);
}

RunResult RunCurlAndMd5sum(const std::string& url, const std::string& file) {
    // The paths are wrapped in single quotes for sh. md5sum's output is discarded, so only its
    // exit status counts, and curl's failure stops the chain through &&.
    const std::string command = "curl -s -o '" + file + "' '" + url + "' && md5sum '" + file + "' >/dev/null";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    // Exit code 127 is reached only when execl itself fails, and WaitChild then reports the run as
    // failed.
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return WaitChild(pid, start);
}

// The argument is taken by value and sorted. An even count averages the middle two, e.g. {1, 2, 3,
// 4} gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "bench-update: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main() {
    TempFolder folder("zavro-bench-update");
    // A sandbox of its own and loopback only, whatever the environment says about proxies.
    ::setenv("ZAVRO_ROOT", (folder.path() + "/root").c_str(), 1);
    ::setenv("TEMP", (folder.path() + "/root").c_str(), 1);
    // Without proxy variables, curl's requests to the loopback service go direct; the sandbox
    // variables above are set before any child is forked, so every child inherits them.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);

    const std::string packages = folder.path() + "/packages";
    const std::string downloads = folder.path() + "/downloads";
    std::filesystem::create_directories(packages);
    std::filesystem::create_directories(downloads);
    std::filesystem::create_directories(folder.path() + "/root");
    // The catalog names both files; 256 MiB and 16 MiB of random data make the two products'
    // packages.
    if (!zavro::test::WriteFile(packages + "/packages.ini", kCatalog) ||
        !WriteRandomFile(packages + "/zavro-setup-9.0.0.bin", 256 * kMiB) ||
        !WriteRandomFile(packages + "/zavro-setup-9.0.1.bin", 16 * kMiB)) {
        return Fail("cannot create the packages in " + packages);
    }
    // Checked before the service starts, so a missing tool fails fast.
    if (zavro::test::FindProgram("curl").empty() || zavro::test::FindProgram("md5sum").empty()) {
        return Fail("curl and md5sum are needed (scripts/bootstrap installs curl)");
    }
    QuorlService service(packages, folder.path() + "/site");
    std::string error;
    if (!service.Start(error)) return Fail(error);
    const std::string baseUrl = service.Url("/QUORL/quorl.aspx");
    const std::string bigUrl = service.Url("/packages/411/Software/zavro-setup-9.0.0.bin");
    // The name under which the product 411 package is removed after each QuorlDownload round.
    const std::string quorlFile = downloads + "/zavro-setup-9.0.0.bin";
    const std::string curlFile = downloads + "/curl.bin";

    std::vector<double> quorlTimes, curlTimes, ratios;
    for (int round = 1; round <= kRounds; ++round) {
        // The two fetches alternate within each round. Each file is removed right after its run,
        // so the next run downloads afresh and the folder never holds more than one large file.
        const RunResult quorl = RunQuorlDownload(baseUrl, 411, downloads);
        std::filesystem::remove(quorlFile);
        const RunResult curl = RunCurlAndMd5sum(bigUrl, curlFile);
        std::filesystem::remove(curlFile);
        if (!quorl.ok || !curl.ok) {
            return Fail("round " + std::to_string(round) + " failed (QuorlDownload " +
                        std::to_string(quorl.ok) + ", curl " + std::to_string(curl.ok) + ")");
        }
        // The ratio is taken per round, and the median of these ratios is printed, which can
        // differ from the ratio of the two medians printed below it.
        std::printf("round %d: QuorlDownload %.3f s, curl + md5sum %.3f s, ratio %.3f\n", round,
                    quorl.seconds, curl.seconds, quorl.seconds / curl.seconds);
        quorlTimes.push_back(quorl.seconds);
        curlTimes.push_back(curl.seconds);
        ratios.push_back(quorl.seconds / curl.seconds);
    }
    // Throughput is 256 MiB divided by the median seconds, e.g. 0.8 s gives 320 MiB/s.
    std::printf(
        "256 MiB package, median of %d rounds: QuorlDownload %.3f s (%.0f MiB/s), curl -s -o + md5sum %.3f s "
        "(%.0f MiB/s)\n",
        kRounds, Median(quorlTimes), 256 / Median(quorlTimes), Median(curlTimes), 256 / Median(curlTimes));
    std::printf("median ratio QuorlDownload / (curl + md5sum): %.3f (goal: at most 0.70)\n", Median(ratios));

    // The small package is fetched before the big one, each in a child of its own, so the
    // difference of the two ru_maxrss figures shows how peak memory changes with package size.
    const RunResult small = RunQuorlDownload(baseUrl, 412, downloads);
    const RunResult big = RunQuorlDownload(baseUrl, 411, downloads);
    if (!small.ok || !big.ok) return Fail("the memory runs failed");
    // The parent's own peak is printed beside the children's, as the figure of the process they
    // were forked from.
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    std::printf(
        "peak resident memory of QuorlDownload: 16 MiB package %ld KiB, 256 MiB package %ld KiB "
        "(growth %ld KiB; the forking bench process itself peaked at %ld KiB)\n",
        small.peakKiB, big.peakKiB, big.peakKiB - small.peakKiB, self.ru_maxrss);
    return 0;
}
