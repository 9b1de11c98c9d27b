#pragma once
// The file a download writes into: opened never through a symbolic link and never anything but
// a regular file, or a file the caller keeps open, prepared for the bytes of one answer. Bytes go
// to the file with plain write calls, never through a buffer: a byte counted as written is in the
// file, and a failure is seen by the write that caused it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zavro::http {

// Opens the download file for writing and returns its descriptor. Without createNew an existing
// file is emptied; with it the file must be new. -1, with errno set, on failure.
int OpenDownloadFile(const std::string& path, bool createNew);

// Creates a new download file for writing and returns its descriptor: never through a link, and
// never a name that exists already. -1, with errno set, on failure.
int CreateDownloadFile(const std::string& path);

enum class KeptPrefix {
    Kept,     // the file holds exactly keepBytes bytes now, and the next write follows them
    Shorter,  // the file holds fewer bytes than that; it is left as it is
    Failed,   // errno tells why
};

// Cuts a regular file the caller keeps open back to its first keepBytes bytes and positions it
// after them. A file that holds fewer is never extended: the gap would read as zeros.
KeptPrefix KeepDownloadPrefix(int fd, uint64_t keepBytes);

// Writes size bytes at the file's position; written receives how many reached the file, all of
// them on success. False, with errno set, when a write failed (a full disk: ENOSPC).
bool WriteDownloadBytes(int fd, const char* data, size_t size, size_t& written);

// The size of the open file; -1, with errno set, when it cannot be told.
int64_t DownloadFileSize(int fd);

// Why opening failed, in plain words.
const char* OpenFailureText(int openErrno);

}  // namespace zavro::http
