#pragma once
// Turns the product's status into what the window says: one overall state with a headline, and a
// line for each of protection, definitions and the last scan. No widgets here.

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
};

StatusView MakeStatusView(const ProductStatus& status);

}  // namespace zavro::tqamui
