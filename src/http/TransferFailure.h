#pragma once
// Why the calling thread's last request failed, as far as the transfer knows it, for a caller
// that tells the user in plain words (the log has the details). Kept per thread: a request runs
// synchronously on the thread that asked for it.

#include <cstdint>
#include <string>

namespace zavro::http {

// The values are libquorl's QUORL_FAILURE_* values (quorl/quorl.h), which callers see.
enum class TransferFailureKind : int32_t {
    None = 0,
    NameNotResolved = 1,    // target: the host name
    ConnectionRefused = 2,  // target: host:port; nothing listens there
    CannotConnect = 3,      // target: host:port
    HttpStatus = 4,         // status and reason: the final answer; target: the URL asked for
    TimedOut = 5,           // target: the host
    SecureConnection = 6,   // target: the host; certificate or TLS
    ConnectionBroken = 7,   // target: the host; closed before the answer was complete
    Other = 8,              // target: the host; detail: libcurl's words
    // QUORL_FAILURE_LOCAL_FILE. target: the download file; detail: the system's words ("No space
    // left on device")
    FileWrite = 12,
};

struct TransferFailure {
    TransferFailureKind kind = TransferFailureKind::None;
    std::string target;
    uint32_t status = 0;
    std::string reason;              // the status line's reason phrase ("Not Found")
    uint32_t retryAfterSeconds = 0;  // the wait the answer asked for (Retry-After), 0 when none
    std::string detail;
};

void RecordTransferFailure(TransferFailure failure);
// A download that failed on its file, not on the network; detail in the system's words.
void RecordFileFailure(const std::string& path, std::string detail);
// The last failure recorded on this thread since ForgetTransferFailure (kind None: none).
TransferFailure LastTransferFailure();
void ForgetTransferFailure();

// The kind for one of the layer's HTTP error codes (HttpErrors.h).
TransferFailureKind TransferFailureKindOf(uint32_t httpError, bool connectionRefused);

}  // namespace zavro::http
