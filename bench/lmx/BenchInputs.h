#pragma once
// The large documents the benchmark parses, generated so that no file is kept for it.

#include <string>

namespace zavro::bench {

// A scan configuration with many schedules and paths, of roughly target_bytes.
std::string MakeLargeScanConfig(size_t target_bytes);
// A manifest with the given number of packages.
std::string MakeLargeManifest(int packages);

}  // namespace zavro::bench
