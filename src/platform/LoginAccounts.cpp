#include "platform/LoginAccounts.h"

#include <charconv>
#include <sstream>

#include "platform/RegularFileText.h"

namespace zavro::platform {

namespace {

// login.defs is a few kilobytes; a file larger than this is not read past it.
constexpr size_t kLoginDefsBytes = 256 * 1024;

}  // namespace

uid_t FirstLoginUid(const std::string& loginDefs) {
    const std::optional<std::string> text = ReadRegularFileText(loginDefs, kLoginDefsBytes);
    if (!text) return kDefaultFirstLoginUid;
    uid_t first = kDefaultFirstLoginUid;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        std::string value;
        // "UID_MIN <number>"; a commented line starts with "#" and so names something else.
        if (!(words >> name >> value) || name != "UID_MIN") continue;
        unsigned long number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // Root's own 0 cannot start the login range.
        if (error != std::errc() || end != value.data() + value.size() || number == 0 ||
            number > static_cast<unsigned long>(static_cast<uid_t>(-1) - 1)) {
            continue;
        }
        first = static_cast<uid_t>(number);
    }
    return first;
}

}  // namespace zavro::platform
