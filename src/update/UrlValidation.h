#pragma once
// The check a package URL must pass before anything is downloaded from it.

#include <string>

#include "platform/HResult.h"

// S_OK for an absolute http or https URL with a host; S_FALSE for anything else.
zavro::platform::HRESULT IsValidURL(const std::string& url);
