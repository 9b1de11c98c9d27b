#pragma once
// What the product's window shows, as read from the product service.

#include <string>

namespace zavro::tqamui {

struct ProductStatus {
    bool serviceRunning = false;

    // The values below mean something only while the service runs.
    bool activeProtection = false;
    std::string definitionsVersion;  // empty when the product has no definitions yet
    std::string definitionsDate;     // as the service gives it, may be empty
    bool definitionsFresh = false;
    std::string lastScan;  // empty when no scan has run
    // The installed product as the installer database records it, service or not; empty when none is.
    std::string productName;
    std::string productVersion;
};

// Where the window gets its values; read on the user-interface thread every few seconds.
class StatusSource {
public:
    virtual ~StatusSource() = default;
    virtual ProductStatus Read() = 0;
};

}  // namespace zavro::tqamui
