#pragma once
// After a restart the installer continues on its finish page: a value of the user's RunOnce key
// starts it once at the next logon, and zavro-runonce, started by an autostart entry, runs it.

#include <string>

namespace zavro::app {

// The continuation's command line: the installer's path (without quotes) followed by " /Finish"
// and, in update mode, " /u". In update mode the product's folder is renamed from the former
// company name to the current one, and the installer may run from inside it: there every
// "Caldorn Software" becomes "Ostrel Software", or, when the path does not hold that, every
// "Caldorn" does.
std::string BuildContinuationCommand(const std::string& programPath, bool updateMode);

// Writes the continuation under the value name title (the application title) and makes sure the
// autostart entry will run it at the next logon. False when either cannot be written: a restart
// would then not continue the installation.
bool WriteRestartContinuation(const std::string& programPath, bool updateMode, const std::string& title);

}  // namespace zavro::app
