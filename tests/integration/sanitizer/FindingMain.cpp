// Commits the sanitizer finding its argument names, then ends normally:
//   zavro-sanitizer-finding none|leak|overflow|undefined
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Out of the optimiser's sight, so that each finding really happens at run time.
char* volatile g_kept;
volatile int g_large = std::numeric_limits<int>::max();

}  // namespace

int main(int argc, char** argv) {
    const char* finding = argc > 1 ? argv[1] : "none";
    if (std::strcmp(finding, "leak") == 0) {
        g_kept = static_cast<char*>(std::malloc(64));
        g_kept = nullptr;
    } else if (std::strcmp(finding, "overflow") == 0) {
        char* block = static_cast<char*>(std::malloc(8));
        g_kept = block;
        std::printf("%d\n", g_kept[8]);
        std::free(block);
    } else if (std::strcmp(finding, "undefined") == 0) {
        const int large = g_large;
        std::printf("%d\n", large + 1);
    } else if (std::strcmp(finding, "none") != 0) {
        std::fprintf(stderr, "usage: zavro-sanitizer-finding none|leak|overflow|undefined\n");
        return 2;
    }
    return 0;
}
