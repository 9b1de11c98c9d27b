#pragma once
// The operating system's version numbers: on this system the kernel's major and minor number.

#include <string>

namespace zavro::platform {

struct SystemVersion {
    int major = 0;
    int minor = 0;
};

SystemVersion GetSystemVersion();

// "major.minor", as packages state their lowest supported system ("6.1").
std::string SystemVersionText();

}  // namespace zavro::platform
