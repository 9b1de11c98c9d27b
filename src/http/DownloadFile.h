#pragma once
// The file a download writes into: opened never through a symbolic link and never anything but
// a regular file, or a file the caller keeps open, prepared for the bytes of one answer.

#include <cstdint>
#include <cstdio>
#include <string>

namespace zavro::http {

// Opens the download file for writing. Without createNew an existing file is emptied; with it
// the file must be new. Nothing, with errno set, on failure.
FILE* OpenDownloadFile(const std::string& path, bool createNew);

// Creates a new download file for writing and returns its descriptor: never through a link, and
// never a name that exists already. -1, with errno set, on failure.
int CreateDownloadFile(const std::string& path);

// A stream over a regular file the caller keeps open (fd stays the caller's to close), cut back
// to its first keepBytes bytes and positioned after them. Nothing, with errno set, on failure.
FILE* ReuseDownloadFile(int fd, uint64_t keepBytes);

// Why opening failed, in plain words.
const char* OpenFailureText(int openErrno);

}  // namespace zavro::http
