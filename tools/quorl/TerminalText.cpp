/*
 * Maps an update-client error record to a terminal line by its leading text. Library-load and
 * firewall-download records become fixed sentences, the status record is cut down to its number,
 * and transport-call records are dropped. Any other record is shown unchanged.
 */
#include "TerminalText.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> TerminalText(std::string_view record, std::string_view detail) {
    if (StartsWith(record, "Unable to load the library tqte.dll.")) {
        std::string text = "the definitions engine libtqte.so could not be loaded";
        if (!detail.empty()) text += " (" + std::string(detail) + ")";
        return text + "; no definitions were applied";
    }
    if (StartsWith(record, "Download of a threat defs file failed.")) {
        return std::string("the firewall definitions could not be downloaded; nothing was applied");
    }
    constexpr std::string_view kStatusRecord = "Status code [";
    if (StartsWith(record, kStatusRecord)) {
        const std::string_view rest = record.substr(kStatusRecord.size());
        // From "Status code [404] ..." this yields "...HTTP status 404"; without a ']' everything
        // after the bracket is kept.
        return "the server answered with HTTP status " + std::string(rest.substr(0, rest.find(']')));
    }
    // The transport's own calls and error numbers: the record that follows them names the reason.
    if (Contains(record, "WinHttp") || Contains(record, "GetLastError")) return std::nullopt;
    return std::string(record);
}
