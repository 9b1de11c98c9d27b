/*
 * Keeps one failure record per thread: recording replaces it, reading returns a copy, and
 * forgetting resets it to kind None. RecordFileFailure builds a FileWrite record from a path and
 * the system's words. TransferFailureKindOf maps the layer's HTTP error codes to the kinds callers
 * see.
 */
#include "http/TransferFailure.h"

#include <utility>

#include "http/HttpErrors.h"

namespace zavro::http {

namespace {
// Default-constructed on each thread, so a thread that never recorded anything reads kind None.
thread_local TransferFailure t_lastFailure;
}  // namespace

void RecordTransferFailure(TransferFailure failure) {
    t_lastFailure = std::move(failure);
}

void RecordFileFailure(const std::string& path, std::string detail) {
    TransferFailure failure;
    failure.kind = TransferFailureKind::FileWrite;
    failure.target = path;
    failure.detail = std::move(detail);
    RecordTransferFailure(std::move(failure));
}

TransferFailure LastTransferFailure() {
    return t_lastFailure;
}

void ForgetTransferFailure() {
    t_lastFailure = TransferFailure{};
}

TransferFailureKind TransferFailureKindOf(uint32_t httpError, bool connectionRefused) {
    switch (httpError) {
        case ERROR_HTTP_NAME_NOT_RESOLVED:
            return TransferFailureKind::NameNotResolved;
        case ERROR_HTTP_CANNOT_CONNECT:
            // One error code splits in two, depending on whether the peer refused the connection.
            return connectionRefused ? TransferFailureKind::ConnectionRefused
                                     : TransferFailureKind::CannotConnect;
        case ERROR_HTTP_TIMEOUT:
            return TransferFailureKind::TimedOut;
        case ERROR_HTTP_SECURE_FAILURE:
            return TransferFailureKind::SecureConnection;
        case ERROR_HTTP_CONNECTION_ERROR:
        case ERROR_HTTP_RESEND_REQUEST:
            return TransferFailureKind::ConnectionBroken;
        default:
            return TransferFailureKind::Other;
    }
}

}  // namespace zavro::http
