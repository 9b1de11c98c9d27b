#pragma once
// A disk that fills for real: a tmpfs of a few pages, mounted in a mount namespace that belongs to
// one thread alone. Writes there fail with ENOSPC as on a full disk, while the rest of the test
// process and the system see nothing of it; the mount goes away with the thread. Needs root.

#include <cstddef>
#include <functional>
#include <string>

namespace zavro::test {

// Runs work on a new thread that sees a tmpfs of `bytes` (whole pages) at folder (created when
// missing) and waits for it. Empty when work ran; otherwise why the disk could not be made.
std::string RunOnSmallDisk(const std::string& folder, size_t bytes, const std::function<void()>& work);

}  // namespace zavro::test
