/*
 * Keeps the calling thread's failure record for an update operation. ForgetQuorlFailure starts an
 * operation, RecordQuorlFailure and RecordTransferCause keep only the first cause, and
 * LastQuorlFailure returns a copy. RecordTransferCause takes its cause from the HTTP layer's
 * transfer record, whose kinds are libquorl's failure numbers.
 */
#include "update/QuorlFailure.h"

#include <utility>

#include "http/TransferFailure.h"

namespace zavro::update {
namespace {

// There is one record per thread, so operations running on different threads never see each
// other's causes.
thread_local QuorlFailure t_failure;

// The transfer's kinds are handed on as libquorl's numbers.
using zavro::http::TransferFailureKind;
// These equalities let RecordTransferCause and QuorlLastTransferFailure cast a transfer kind
// straight to a QUORL_FAILURE_* value. Changing one enumeration without the other stops the build.
static_assert(static_cast<int32_t>(TransferFailureKind::None) == QUORL_FAILURE_NONE);
static_assert(static_cast<int32_t>(TransferFailureKind::NameNotResolved) == QUORL_FAILURE_NAME_NOT_RESOLVED);
static_assert(static_cast<int32_t>(TransferFailureKind::ConnectionRefused) ==
              QUORL_FAILURE_CONNECTION_REFUSED);
static_assert(static_cast<int32_t>(TransferFailureKind::CannotConnect) == QUORL_FAILURE_CANNOT_CONNECT);
static_assert(static_cast<int32_t>(TransferFailureKind::HttpStatus) == QUORL_FAILURE_HTTP_STATUS);
static_assert(static_cast<int32_t>(TransferFailureKind::TimedOut) == QUORL_FAILURE_TIMED_OUT);
static_assert(static_cast<int32_t>(TransferFailureKind::SecureConnection) == QUORL_FAILURE_SECURE_CONNECTION);
static_assert(static_cast<int32_t>(TransferFailureKind::ConnectionBroken) == QUORL_FAILURE_CONNECTION_BROKEN);
static_assert(static_cast<int32_t>(TransferFailureKind::Other) == QUORL_FAILURE_OTHER);
static_assert(static_cast<int32_t>(TransferFailureKind::FileWrite) == QUORL_FAILURE_LOCAL_FILE);

}  // namespace

void ForgetQuorlFailure() {
    t_failure = QuorlFailure{};
    // The transfer record is cleared as well, so RecordTransferCause cannot take a failure left
    // over from an earlier operation.
    zavro::http::ForgetTransferFailure();
}

void RecordQuorlFailure(int32_t kind, std::string target, std::string text) {
    // A cause already kept wins, so later failures it caused do not hide it.
    if (t_failure.kind != QUORL_FAILURE_NONE) return;
    t_failure.kind = kind;
    t_failure.target = std::move(target);
    t_failure.text = std::move(text);
}

void RecordTransferCause(const std::string& fallbackTarget, const std::string& fallbackText) {
    if (t_failure.kind != QUORL_FAILURE_NONE) return;
    const zavro::http::TransferFailure transfer = zavro::http::LastTransferFailure();
    // No transfer record means the request was refused before it was sent, so the caller's
    // fallback text becomes the cause.
    if (transfer.kind == zavro::http::TransferFailureKind::None) {
        RecordQuorlFailure(QUORL_FAILURE_OTHER, fallbackTarget, fallbackText);
        return;
    }
    t_failure.kind = static_cast<int32_t>(transfer.kind);
    t_failure.target = transfer.target;
    t_failure.httpStatus = transfer.status;
    t_failure.retryAfterSeconds = transfer.retryAfterSeconds;
    t_failure.text =
        transfer.kind == zavro::http::TransferFailureKind::HttpStatus ? transfer.reason : transfer.detail;
}

QuorlFailure LastQuorlFailure() {
    return t_failure;
}

}  // namespace zavro::update
