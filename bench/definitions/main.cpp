// bench-definitions: the definition updates' speed. First a firewall archive of 64 MiB in
// 2,000 entries extracted by the firewall update against `bsdtar -xf` (goal: median ratio at
// most 1.1), then a chain of 20 incremental definitions packages applied by ThreatUpdate with
// the reference engine, printed with its time per package.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "platform/ProcessInfo.h"
#include "support/TempFolder.h"

namespace zavro::bench {
int RunExtractionBench(const std::string& scratch);
int RunChainBench(const std::string& scratch);
}  // namespace zavro::bench

int main(int, char** argv) {
    // ThreatUpdate finds the reference engine (build/lib/libtqte.so) on the library path, which
    // the loader reads at start: start again with it set.
    const std::filesystem::path program = zavro::platform::ProgramPath();
    const std::string engineFolder = (program.parent_path().parent_path() / "lib").string();
    const char* path = std::getenv("LD_LIBRARY_PATH");
    if (!path || std::string(path).find(engineFolder) == std::string::npos) {
        const std::string value = engineFolder + (path && *path ? ":" + std::string(path) : "");
        ::setenv("LD_LIBRARY_PATH", value.c_str(), 1);
        ::execv(program.c_str(), argv);
        return zavro::bench::Fail("cannot start again with the engine on the library path");
    }

    zavro::test::TempFolder folder("zavro-bench-definitions");
    // A sandbox of its own and loopback only, whatever the environment says about proxies.
    ::setenv("ZAVRO_ROOT", (folder.path() + "/root").c_str(), 1);
    ::setenv("TEMP", (folder.path() + "/root").c_str(), 1);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    std::filesystem::create_directories(folder.path() + "/root");
    std::filesystem::create_directories(folder.path() + "/extraction");
    std::filesystem::create_directories(folder.path() + "/chain");

    if (const int failed = zavro::bench::RunExtractionBench(folder.path() + "/extraction")) return failed;
    std::filesystem::remove_all(folder.path() + "/extraction");
    return zavro::bench::RunChainBench(folder.path() + "/chain");
}
