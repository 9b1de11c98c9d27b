/*
 * Works out the OS name and the service pack and keeps each in a process-wide cache. The name is
 * guarded by a mutex, and the service pack is an atomic where -1 means not yet known. Both read
 * HKLM's CurrentVersion key through the platform registry layer. A missing key or value is silent;
 * any other error is logged and set as the last error. ResetMachineProbeCaches clears both caches,
 * so the next calls read again.
 */
#include "update/MachineProbes.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "update/OsRelease.h"
#include "update/QuorlLog.h"

using namespace zavro::update;

namespace {

using namespace zavro::platform;

constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr size_t kProductNameChars = 2048;

std::mutex g_osNameLock;
std::string g_osName;
std::atomic<int32_t> g_servicePack{-1};

// Only the space character is encoded: "Windows 10 Pro" becomes "Windows%2010%20Pro", while tabs
// pass through unchanged.
std::string ReplaceSpaces(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

// The ProductName our registry holds; empty when it holds none or cannot be read.
std::string ProductNameFromRegistry() {
    RegistryKey key;
    uint32_t error = RegistryKey::Open(RegistryHive::LocalMachine, kCurrentVersionKey, key);
    if (error != ERROR_SUCCESS) {
        if (error != ERROR_FILE_NOT_FOUND) {
            QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "GetOSName",
                     "Error %d reading key HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion",
                     static_cast<int>(error));
            SetLastError(error);
        }
        return {};
    }
    std::string productName;
    error = key.QueryString("ProductName", productName, kProductNameChars);
    if (error != ERROR_SUCCESS) {
        if (error != ERROR_FILE_NOT_FOUND) {
            QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "GetOSName", "Error %d reading value ProductName",
                     static_cast<int>(error));
            SetLastError(error);
        }
        return {};
    }
    return productName;
}

int32_t ServicePackFromRegistry() {
    RegistryKey key;
    uint32_t error = RegistryKey::Open(RegistryHive::LocalMachine, kCurrentVersionKey, key);
    std::string version;
    if (error == ERROR_SUCCESS) error = key.QueryString("CSDVersion", version);
    if (error != ERROR_SUCCESS) {
        if (error != ERROR_FILE_NOT_FOUND) {
            QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "GetServicePack", "GetVersionEx() returned error %d",
                     static_cast<int>(error));
            SetLastError(error);
        }
        return 0;
    }
    // "Service Pack 3": the number at the end.
    size_t start = version.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(version[start - 1]))) --start;
    // At most nine digits are kept, so the value fits int32_t. "Service Pack 3" gives 3, and a
    // CSDVersion without trailing digits gives 0.
    const std::string digits = version.substr(start, 9);
    return digits.empty() ? 0 : static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
}

}  // namespace

std::string zavro::update::OSNameFromProductName(std::string_view productName) {
    constexpr std::string_view kPrefix = "Microsoft";
    // For example, "Microsoft Windows 7 Ultimate " becomes "Windows%207%20Ultimate". "Ubuntu
    // Linux" comes back unchanged, space included.
    if (!productName.starts_with(kPrefix)) return std::string(productName);
    std::string_view rest = productName.substr(kPrefix.size());
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!rest.empty() && isSpace(rest.back())) rest.remove_suffix(1);
    while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
    return ReplaceSpaces(rest);
}

std::string GetOSName() {
    std::lock_guard<std::mutex> lock(g_osNameLock);
    // An empty result is not cached, so a failed lookup is tried again on the next call.
    if (!g_osName.empty()) return g_osName;
    const std::string productName = ProductNameFromRegistry();
    if (!productName.empty()) {
        g_osName = OSNameFromProductName(productName);
    } else {
        // For os-release names the outer ReplaceSpaces does the encoding, because
        // OSNameFromProductName returns names without the prefix unchanged.
        g_osName = ReplaceSpaces(OSNameFromProductName(ReadOsPrettyName()));
    }
    return g_osName;
}

int32_t GetServicePack() {
    // Concurrent first calls may each read the registry; each stores what it read, and the last
    // store wins.
    int32_t cached = g_servicePack.load();
    if (cached != -1) return cached;
    cached = ServicePackFromRegistry();
    // A failed read yields 0, which is cached as well, unlike an empty OS name.
    g_servicePack.store(cached);
    return cached;
}

void zavro::update::ResetMachineProbeCaches() {
    std::lock_guard<std::mutex> lock(g_osNameLock);
    g_osName.clear();
    g_servicePack.store(-1);
}
