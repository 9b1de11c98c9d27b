#pragma once
// --uninstall: stops the service and removes the product's files and registrations.

namespace zavro::product {

// Exit status 0 when the product is gone, 1 when it was not installed or something stayed (the
// reason on standard error).
int RunUninstallation(bool purge);

}  // namespace zavro::product
