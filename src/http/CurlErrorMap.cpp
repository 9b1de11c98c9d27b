/*
 * Maps libcurl result codes to the HTTP layer's ERROR_HTTP_* codes, gives those codes short plain
 * messages, and picks out the libcurl codes that mean a connection was dropped under a request.
 * Several libcurl codes fold into one layer code, so the layer reports broad categories such as
 * name resolution, connection loss or TLS failure. Codes not listed become
 * ERROR_HTTP_INTERNAL_ERROR in HttpErrorFromCurl and "the request failed" in DescribeHttpError.
 */
#include "http/CurlErrorMap.h"

#include "http/HttpErrors.h"

namespace zavro::http {

uint32_t HttpErrorFromCurl(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            // Zero is the layer's no-error value, the same value CurlSession::Succeed stores.
            return 0;
        case CURLE_OUT_OF_MEMORY:
            return ERROR_HTTP_OUT_OF_MEMORY;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_HTTP_UNRECOGNIZED_SCHEME;
        case CURLE_URL_MALFORMAT:
            return ERROR_HTTP_INVALID_URL;
        // A proxy name that cannot be resolved is reported in the same way as a server name.
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return ERROR_HTTP_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_HTTP_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_HTTP_TIMEOUT;
        case CURLE_ABORTED_BY_CALLBACK:
            return ERROR_HTTP_OPERATION_CANCELLED;
        case CURLE_TOO_MANY_REDIRECTS:
            return ERROR_HTTP_REDIRECT_FAILED;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        // A body shorter than announced, and HTTP/2 stream or framing failures, count as a lost
        // connection rather than a bad answer.
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return ERROR_HTTP_CONNECTION_ERROR;
        // Certificate and TLS failures of every kind collapse into one code. Any finer detail
        // stays in libcurl's error text.
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return ERROR_HTTP_SECURE_FAILURE;
        default:
            // Any code without a case of its own lands here, including ones that describe a local
            // setup problem.
            return ERROR_HTTP_INTERNAL_ERROR;
    }
}

const char* DescribeHttpError(uint32_t error) {
    switch (error) {
        case ERROR_HTTP_OUT_OF_MEMORY:
            return "out of memory";
        case ERROR_HTTP_TIMEOUT:
            return "the server did not answer in time, or sent too slowly";
        case ERROR_HTTP_INVALID_URL:
            return "the URL is not valid";
        case ERROR_HTTP_UNRECOGNIZED_SCHEME:
            return "the URL or a redirect names a scheme that is not allowed (http or https; https only to "
                   "https)";
        case ERROR_HTTP_NAME_NOT_RESOLVED:
            return "the server's name could not be resolved";
        case ERROR_HTTP_OPERATION_CANCELLED:
            return "the transfer was cancelled";
        case ERROR_HTTP_CANNOT_CONNECT:
            return "could not connect to the server";
        case ERROR_HTTP_CONNECTION_ERROR:
            return "the connection was closed or reset before the answer was complete";
        // HttpErrorFromCurl never returns this code. CurlSession::TransferError produces it when a
        // reused connection closed before any answer arrived.
        case ERROR_HTTP_RESEND_REQUEST:
            return "the connection was closed under the request";
        // A missing status or proxy-authentication header is described with the same words as a
        // malformed answer.
        case ERROR_HTTP_HEADER_NOT_FOUND:
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return "the server's answer is not valid HTTP";
        case ERROR_HTTP_REDIRECT_FAILED:
            return "too many redirects";
        case ERROR_HTTP_SECURE_FAILURE:
            return "the secure connection failed (certificate or TLS)";
        default:
            return "the request failed";
    }
}

bool IsDroppedConnection(CURLcode code) {
    // Only these three codes count. Partial bodies and HTTP/2 errors are left out, so a transfer
    // lost after the answer began is not taken as a dropped kept-alive connection.
    return code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR;
}

}  // namespace zavro::http
