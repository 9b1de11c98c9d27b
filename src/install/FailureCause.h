#pragma once
// What the user is told besides the message of a failed installation: why it failed, in plain
// words and one line, when that is known, and where the log with the details is.

#include <cstdint>
#include <string>

// Why the calling thread's last update operation failed ("Could not resolve host
// quorl.ostrel.com"), in the thread's user-interface language where the cause is about the
// network, in the update library's plain words otherwise (a refused manifest, a package that
// failed its digests, a full disk); empty when it did not fail.
std::string DownloadFailureCause();

// The product service is not running, in the language given.
std::string ServiceNotRunningCause(uint16_t language);

// The line naming the per-user log's file, in the language given; empty while there is no log.
std::string LogLocationText(uint16_t language);

// The message with the cause on a line of its own (the message alone when the cause is empty).
std::string WithCause(const std::string& message, const std::string& cause);
