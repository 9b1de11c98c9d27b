#pragma once
// The update service's request address.

#include <string>

// The REG_SZ value "UpdateServiceURL" under HKLM "Software\Policies\Ostrel Software\ZAVRO" when an
// operator set one (a private mirror), else the string IDS_SERVICE_URL. Logs the address used.
std::string UpdateServiceAddress();
