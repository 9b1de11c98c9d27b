#pragma once
// The machine's login accounts, as useradd numbers them: login.defs sets where their user ids
// begin (UID_MIN). Below lie root and the system accounts that packages make for their services;
// an ordinary user can start no process as one of those.

#include <sys/types.h>

#include <string>

namespace zavro::platform {

inline constexpr uid_t kDefaultFirstLoginUid = 1000;

// UID_MIN of the login.defs file at path (the machine's own by default: the accounts are the
// machine's even inside a sandbox); kDefaultFirstLoginUid when the file cannot be read or does not
// set a valid value.
uid_t FirstLoginUid(const std::string& loginDefs = "/etc/login.defs");

}  // namespace zavro::platform
