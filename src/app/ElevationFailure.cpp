/*
 * Turns an elevation error into an exit code and a localized text. A cancel gives the user-exit
 * status; every other case gives the install-failure status. Failed authentication gets its own
 * text, and so does a missing helper when no reason was given. Anything else gets a generic text
 * filled with the caller's reason or the system's message.
 */
#include "app/ElevationFailure.h"

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"

namespace zavro::app {

namespace {

// The system's text for the error, on one line.
std::string SystemText(uint32_t error) {
    std::string text = zavro::platform::FormatSystemMessage(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // An error the system has no text for, say 1234, reads "Error 1234.".
    return text.empty() ? "Error " + std::to_string(error) + "." : text;
}

}  // namespace

ElevationFailure DescribeElevationFailure(uint32_t error, const std::string& why) {
    using namespace zavro::platform;
    switch (error) {
        case ERROR_CANCELLED:
            return {ERROR_INSTALL_USEREXIT, MfcHelper::LoadText(IDS_ELEVATION_CANCELLED)};
        case ERROR_NOT_AUTHENTICATED:
            return {ERROR_INSTALL_FAILURE, MfcHelper::LoadText(IDS_ELEVATION_NOT_AUTHENTICATED)};
        case ERROR_FILE_NOT_FOUND:
            if (why.empty())
                return {ERROR_INSTALL_FAILURE, MfcHelper::LoadText(IDS_ELEVATION_HELPER_MISSING)};
            // With a reason given, file-not-found falls through to the generic text carrying that
            // reason.
            break;
        default:
            break;
    }
    return {ERROR_INSTALL_FAILURE, strings::FillPlaceholders(MfcHelper::LoadText(IDS_ELEVATION_FAILED),
                                                             {why.empty() ? SystemText(error) : why})};
}

}  // namespace zavro::app
