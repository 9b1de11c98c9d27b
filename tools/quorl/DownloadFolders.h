#pragma once
// Where quorl downloads when no folder is given: never straight into the shared temporary
// folder, where another account could have made a file or folder of the package's name first
// (and where a process running as root must not download at all), but into a fresh folder of
// this process's own (mode 0700) below it.

#include <memory>
#include <optional>
#include <string>

#include "platform/PrivateTempFolder.h"

// A fresh folder for a package the user keeps: "quorl-download.XXXXXX" below the temporary folder.
// Nothing, with why, when none can be made.
std::optional<std::string> MakeKeptDownloadFolder(std::string& why);

// A fresh folder for packages that are applied and deleted within the command; it goes when the
// object goes. Nothing, with why, when none can be made.
std::unique_ptr<zavro::platform::PrivateTempFolder> MakePassingDownloadFolder(std::string& why);

// Whether path names a folder (a link to one counts).
bool IsFolder(const std::string& path);
