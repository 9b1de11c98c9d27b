/*
 * Helpers shared by both definition benchmarks: timing a forked child until it is reaped, the
 * median of a series of timings, seeded incompressible test data, and printing an error while
 * yielding exit status 1.
 */
#include "BenchSupport.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zavro::bench {

RunResult WaitChild(pid_t pid, std::chrono::steady_clock::time_point start) {
    RunResult result;
    int status = 0;
    // A failed fork (pid 0 or below) or a failed wait leaves ok false and seconds zero; a child
    // ended by a signal also counts as not ok.
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Takes the vector by value, so sorting leaves the caller's copy alone; {3,1,2} gives 2,
    // {4,1,3,2} gives (2+3)/2 = 2.5, and an empty vector gives 0.
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string RandomBytes(size_t size, uint64_t seed) {
    std::string bytes(size, '\0');
    // The seed is mixed into the start state. Each shift-and-xor step then yields 8 bytes, and the
    // last copy is cut to what remains, so size 10 writes 8 bytes and then 2.
    uint64_t state = 0x9E3779B97F4A7C15ull ^ (seed * 0xBF58476D1CE4E5B9ull);
    for (size_t i = 0; i < size; i += sizeof state) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + i, &state, std::min(sizeof state, size - i));
    }
    return bytes;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "bench-definitions: %s\n", message.c_str());
    return 1;
}

}  // namespace zavro::bench
