#pragma once
// Turns the product's status into what the window says, in the window's language: one overall
// state with a headline, a line for each of protection, definitions and the last scan, and the
// installed product's name and version. No widgets here.

#include <cstdint>
#include <string>

#include "ProductStatus.h"

namespace zavro::tqamui {

enum class StatusLevel { Protected, AtRisk, ServiceMissing };

struct StatusView {
    StatusLevel level = StatusLevel::ServiceMissing;
    std::string headline;
    std::string detail;
    std::string protection;
    bool protectionGood = false;
    std::string definitions;
    bool definitionsGood = false;
    std::string lastScan;
    std::string product;
};

// language: a LANGID (1031, 1033, 1040, 1046).
StatusView MakeStatusView(const ProductStatus& status, uint16_t language);

}  // namespace zavro::tqamui
