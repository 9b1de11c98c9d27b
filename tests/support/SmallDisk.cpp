#include "support/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace zavro::test {

std::string RunOnSmallDisk(const std::string& folder, size_t bytes, const std::function<void()>& work) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string failure;
    std::thread thread([&] {
        // A mount namespace is a property of each thread: this one gets its own copy.
        if (::unshare(CLONE_NEWNS) != 0) {
            failure = std::string("unshare: ") + std::strerror(errno);
            return;
        }
        // Mounts made here must not spread back to the namespace the thread came from.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure = std::string("making the mounts private: ") + std::strerror(errno);
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            failure = "mounting a tmpfs at " + folder + ": " + std::strerror(errno);
            return;
        }
        work();
    });
    thread.join();
    return failure;
}

}  // namespace zavro::test
