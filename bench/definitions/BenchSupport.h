#pragma once
// What both definition benchmarks share: timing of child processes, medians, test data.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zavro::bench {

struct RunResult {
    bool ok = false;
    double seconds = 0;
};

// Waits for a child started at start; ok when it exited with 0.
RunResult WaitChild(pid_t pid, std::chrono::steady_clock::time_point start);

double Median(std::vector<double> values);

// Pseudo-random bytes, different for each seed: nothing a file system could shortcut.
std::string RandomBytes(size_t size, uint64_t seed);

int Fail(const std::string& message);

}  // namespace zavro::bench
