#pragma once
// Test switches: environment variables through which tests stand in for what one machine cannot
// do for real (a restart, a password dialog, an installer outcome, a service fault). They are
// honoured only inside a ZAVRO_ROOT sandbox, so that on a real system no variable a user can set
// changes what the program does; a root process honours them only in a sandbox root owns.

#include <optional>
#include <string>

namespace zavro::platform {

// True when the program works inside a sandbox it may take test switches from: ZAVRO_ROOT is set
// and, for a process running as root, names a folder owned by root that no other user can write.
bool TestSwitchesAllowed();

// True when ZAVRO_ROOT names a folder a root process may work in: one owned by root that no other
// user can write. A process about to start a root process checks it before handing the sandbox on.
bool SandboxFitForRoot();

// The switch's value when it is set, not empty and test switches are allowed; else nothing.
std::optional<std::string> TestSwitch(const char* name);

// The private bus the product service is on (ZAVRO_SERVICE_BUS), empty for the system bus. An
// ordinary user's own business anywhere; a process running as root takes it only inside a sandbox
// it may take test switches from, lest it ask someone else's service what to load or trust.
std::string ServiceBusAddress();

}  // namespace zavro::platform
