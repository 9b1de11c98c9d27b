#pragma once
// The command line of quorl's next-version and download commands: the eleven request values
// of the update service with the installer's defaults, an optional proxy, and the download
// folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProxyOption {
    std::string host;
    int32_t port = 0;
    std::string user;
    std::string password;
};

struct ServiceOptions {
    std::string url;  // required
    int32_t product = 411;
    std::string appVersion = "5.0.0";
    std::string siteId = "000";
    std::string status;
    int32_t stage = 0;
    std::string vendor = "Caldorn";
    std::string packageName = "Software";
    std::string language = "EN";
    std::string userKey;
    std::string requestorVersion = "5.0.0";
    std::string folder;  // download only; empty: the temporary folder
    std::optional<ProxyOption> proxy;
    bool verbose = false;
};

// Reads the options; false with error set on bad usage. --folder is accepted only withFolder.
bool ParseServiceOptions(const std::vector<std::string>& arguments, bool withFolder, ServiceOptions& options,
                         std::string& error);
