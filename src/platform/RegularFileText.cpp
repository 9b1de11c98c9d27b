/*
 * Reads at most a given number of bytes from a path, giving nothing when it cannot be opened or is
 * not a regular file.
 */
#include "platform/RegularFileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zavro::platform {

std::optional<std::string> ReadRegularFileText(const std::string& path, size_t maxBytes) {
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a writer; the fstat
    // check below then rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text(maxBytes, '\0');
    size_t total = 0;
    while (total < maxBytes) {
        const ssize_t got = ::read(fd, text.data() + total, maxBytes - total);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    ::close(fd);
    // A read error or end of file keeps what was read before it, so the result can be shorter than
    // the cap without being a failure.
    text.resize(total);
    return text;
}

}  // namespace zavro::platform
