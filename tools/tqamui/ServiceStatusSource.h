#pragma once
// The status as the running product service gives it. "The service exists" means its bus name
// has an owner on the bus ZAVRO_SERVICE_BUS names (a sandbox's private bus), else the system bus.

#include "ProductStatus.h"

namespace zavro::tqamui {

class ServiceStatusSource : public StatusSource {
public:
    ProductStatus Read() override;
};

}  // namespace zavro::tqamui
