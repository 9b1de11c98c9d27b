#pragma once
// What the update client tells the service about the machine: the OS name and the service
// pack. Both are worked out once per process (an empty OS name is tried again next time).
//
// The OS name is the registry's ProductName under HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion"
// when our registry holds one, else the PRETTY_NAME of os-release with spaces as "%20".
// The service pack is the number in that key's CSDVersion ("Service Pack 3"), else 0.

#include <cstdint>
#include <string>
#include <string_view>

std::string GetOSName();
int32_t GetServicePack();

namespace zavro::update {

// A name beginning with "Microsoft" loses that word and the white space around the rest, and
// its spaces become "%20"; any other name is returned unchanged.
std::string OSNameFromProductName(std::string_view productName);

// Forgets both cached values, so that the next call asks the system again.
void ResetMachineProbeCaches();

}  // namespace zavro::update
