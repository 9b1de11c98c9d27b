#pragma once
// The update library's records reach the client log through this callback, which also keeps the
// last refusal of an untrusted manifest, so that the user is told why a download failed.

#include <cstdint>
#include <string>

extern "C" int32_t InstallerQuorlLogCallback(int32_t level, const char16_t* system, const char16_t* context,
                                             const char16_t* message);

// The last refusal since the previous call (empty when none), and forgets it.
std::string TakeManifestRefusal();
