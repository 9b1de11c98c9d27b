#pragma once
// Reading a small text file that someone else may have put in place: only a regular file, opened
// without waiting (a FIFO in its place cannot hold the caller up), and never more than a cap.

#include <cstddef>
#include <optional>
#include <string>

namespace zavro::platform {

// The first maxBytes of the file at path; nullopt when it cannot be opened or is not a regular file.
std::optional<std::string> ReadRegularFileText(const std::string& path, size_t maxBytes);

}  // namespace zavro::platform
