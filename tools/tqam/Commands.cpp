/*
 * Runs tqam's commands against the product service. Each Run function checks its argument count
 * with Usage, calls one ClientUtils operation (or a watcher for scans and definition updates),
 * prints the result and returns 0, 1 or 2. On failure, Fail works out the most basic cause it can
 * find, from the bus down to the last service call. PrintDocument and StoreDocument move
 * configuration documents between the service and lmx text.
 */
#include "Commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EventWatch.h"
#include "Usage.h"
#include "lmx/Serialization.h"
#include "platform/HResult.h"
#include "platform/Utf.h"
#include "service/ClientUtils.h"
#include "service/ComBus.h"
#include "service/ServerConnection.h"
#include "service/ServiceExistsEvent.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Requires exactly count arguments; any other count prints the general usage, and callers then
// return kUsage.
bool Usage(const Arguments& arguments, size_t count) {
    if (arguments.size() == count) return true;
    PrintUsage();
    return false;
}

// Why the last operation failed, as far as the client can tell.
int Fail(const std::string& what) {
    // Causes are tested from the outermost layer in: the bus, then the service's presence, then
    // the last recorded call error, then the connection, so the reason named is the first one that
    // fails.
    std::string reason;
    const QDBusConnection bus = zavro::service::ServiceBus();
    if (!bus.isConnected())
        reason = zavro::service::ServiceBusDescription() +
                 " cannot be reached: " + bus.lastError().message().toStdString();
    else if (!OpenTQAMServiceExistsEvent())
        reason = "the product service is not running (com.ostrel.TQAM has no owner on " +
                 zavro::service::ServiceBusDescription() + ")";
    else if (const ServiceCallError& error = LastServiceCallError(); error.hr != 0)
        reason = error.where + " failed with " + zavro::platform::HResultText(error.hr) + " (" +
                 error.detail + ")";
    else if (CServerConnectionInstance::Current() && !CServerConnectionInstance::Current()->IsConnected())
        reason = "no connection to the product service";
    else
        reason = "the service's answer could not be used";
    std::fprintf(stderr, "tqam: %s failed: %s\n", what.c_str(), reason.c_str());
    return kFailed;
}

// Fetches a document with get, serializes it as UTF-8 to standard output, and adds a final newline
// only when the text lacks one; read or serialization failures go through Fail.
template <class Document>
int PrintDocument(bool (*get)(Document&), const char* label) {
    Document document;
    if (!get(document)) return Fail(std::string("reading the ") + label);
    std::string text;
    if (!lmx::SerializeUtf8(document, text)) return Fail(std::string("writing out the ") + label);
    std::fputs(text.c_str(), stdout);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
    return kOk;
}

// Reads the whole file in binary; an empty file gives empty bytes and true. Only a hard stream
// error (bad) counts as failure after the open.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return !in.bad();
}

template <class Document>
int StoreDocument(const std::string& path, bool (*set)(const Document&), const char* label) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        std::fprintf(stderr, "tqam: cannot read %s\n", path.c_str());
        return kFailed;
    }
    Document document;
    int code = 0;
    std::string error;
    bool ok;
    // Text beginning with a UTF-16LE byte order mark is converted to text first; anything else is
    // handed to the parser as raw bytes.
    if (zavro::platform::StartsWithUtf16LeBom(bytes)) {
        ok = lmx::Deserialize(zavro::platform::Utf16LeBytesToText(bytes), document, &code, &error);
    } else {
        ok = lmx::DeserializeBytes(std::string_view(bytes), document, &code, &error);
    }
    // A parse error is reported with the parser's code and message, and nothing is sent to the
    // service.
    if (!ok) {
        std::fprintf(stderr, "tqam: %s is not a valid %s (code %d): %s\n", path.c_str(), label, code,
                     error.c_str());
        return kFailed;
    }
    if (!set(document)) return Fail(std::string("storing the ") + label);
    std::printf("%s stored\n", label);
    return kOk;
}

// Turns a watcher's result into an exit status, printing the watcher's detail on failure.
int Watched(WatchResult result, const std::string& detail, const char* what) {
    if (result == WatchResult::Succeeded) return kOk;
    std::fprintf(stderr, "tqam: %s failed: %s\n", what, detail.c_str());
    return kFailed;
}

// Pulls the first --timeout N out of arguments (default 600 seconds) so the remaining count can be
// checked by Usage. N must parse with atoi to a positive number: "abc" and "0" are usage errors,
// and "30s" reads as 30.
int TimeoutOption(Arguments& arguments, int& seconds) {
    seconds = 600;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--timeout") continue;
        if (i + 1 >= arguments.size() || std::atoi(arguments[i + 1].c_str()) <= 0) {
            std::fprintf(stderr, "tqam: --timeout takes a number of seconds\n");
            PrintUsage();
            return kUsage;
        }
        seconds = std::atoi(arguments[i + 1].c_str());
        // Erases the option and its value; only the first --timeout is removed, so a second one
        // stays and fails the argument count.
        arguments.erase(arguments.begin() + static_cast<long>(i),
                        arguments.begin() + static_cast<long>(i) + 2);
        break;
    }
    return kOk;
}

}  // namespace

int RunStatus(const Arguments& arguments) {
    if (!Usage(arguments, 0)) return kUsage;
    const bool busReached = zavro::service::ServiceBus().isConnected();
    bool running = busReached && OpenTQAMServiceExistsEvent();
    // Running needs both the bus and the service's presence event; when the bus is unreachable the
    // state is reported as unknown rather than not running.
    std::printf("service: %s\n", running      ? "running"
                                 : busReached ? "not running"
                                              : "unknown (its bus cannot be reached)");
    // The connection was tried when tqam started; not again, so a hung service costs one time-out.
    bool alive = CServerConnectionInstance::Current()->IsConnected();
    std::printf("connection: %s\n", alive ? "alive" : "not connected");
    // A dead connection ends the report with a failure, since the lines after it need the service.
    if (!alive) return Fail("connecting to the product service");
    std::string folder;
    std::printf("install folder: %s\n",
                ClientUtils::GetServiceInstallFolder(folder) ? folder.c_str() : "(none)");
    std::string version, date;
    if (ClientUtils::GetLocalDefVersion(version, date))
        std::printf("definitions: version %s, date %s\n", version.c_str(),
                    date.empty() ? "(none)" : date.c_str());
    else
        std::printf("definitions: unknown\n");
    bool fresh = false;
    // When freshness cannot be read, its line is left out and the status still ends with 0.
    if (ClientUtils::AreDefsFresh(fresh)) std::printf("definitions fresh: %s\n", fresh ? "yes" : "no");
    return kOk;
}

int RunGetConfig(const Arguments& arguments) {
    if (!Usage(arguments, 1)) return kUsage;
    // software-update can be read here, but RunSetConfig has no entry for it.
    const std::string& kind = arguments[0];
    if (kind == "service") return PrintDocument(&ClientUtils::GetServiceProperties, "service config");
    if (kind == "scan") return PrintDocument(&ClientUtils::GetScanProperties, "scan config");
    if (kind == "software-update")
        return PrintDocument(&ClientUtils::GetSoftwareUpdateProperties, "software update config");
    if (kind == "email") return PrintDocument(&ClientUtils::GetEmailAvProperties, "emailav config");
    std::fprintf(stderr, "tqam: unknown configuration \"%s\"\n", kind.c_str());
    PrintUsage();
    return kUsage;
}

int RunSetConfig(const Arguments& arguments) {
    if (!Usage(arguments, 2)) return kUsage;
    const std::string& kind = arguments[0];
    if (kind == "service")
        return StoreDocument(arguments[1], &ClientUtils::SetServiceProperties, "service config");
    if (kind == "scan") return StoreDocument(arguments[1], &ClientUtils::SetScanProperties, "scan config");
    if (kind == "email")
        return StoreDocument(arguments[1], &ClientUtils::SetEmailAvProperties, "emailav config");
    std::fprintf(stderr, "tqam: cannot set the configuration \"%s\"\n", kind.c_str());
    PrintUsage();
    return kUsage;
}

int RunScan(const Arguments& given) {
    // A copy, because TimeoutOption erases from the list it is given.
    Arguments arguments = given;
    int seconds;
    if (TimeoutOption(arguments, seconds) != kOk || !Usage(arguments, 0)) return kUsage;
    std::string detail;
    return Watched(WatchScan(&ClientUtils::StartScan, seconds, detail), detail, "the scan");
}

int RunApplyDefs(const Arguments& given) {
    Arguments arguments = given;
    int seconds;
    if (TimeoutOption(arguments, seconds) != kOk || !Usage(arguments, 1)) return kUsage;
    std::string detail;
    // The service resolves the path on its own, from its own working folder.
    std::error_code error;
    // A relative package path is made absolute against tqam's working folder, so "defs.pkg" run
    // from /home/u becomes "/home/u/defs.pkg"; if that fails, the argument is passed as given.
    std::filesystem::path package = std::filesystem::absolute(arguments[0], error);
    return Watched(WatchDefinitions(error ? arguments[0] : package.string(), seconds, detail), detail,
                   "applying the definitions");
}

int RunEnableAp(const Arguments& arguments) {
    if (!Usage(arguments, 0)) return kUsage;
    if (!ClientUtils::ApEnableAp()) return Fail("enabling active protection");
    std::printf("active protection enabled\n");
    return kOk;
}

int RunDefVersion(const Arguments& arguments) {
    if (!Usage(arguments, 0)) return kUsage;
    std::string version, date;
    if (!ClientUtils::GetLocalDefVersion(version, date)) return Fail("reading the definitions version");
    // Version and date are printed on one line, separated by a space.
    std::printf("%s %s\n", version.c_str(), date.c_str());
    return kOk;
}

int RunDefsFresh(const Arguments& arguments) {
    if (!Usage(arguments, 0)) return kUsage;
    bool fresh = false;
    if (!ClientUtils::AreDefsFresh(fresh)) return Fail("asking whether the definitions are fresh");
    std::printf("%s\n", fresh ? "fresh" : "stale");
    return kOk;
}

int RunResetFirewall(const Arguments& arguments) {
    if (!Usage(arguments, 0)) return kUsage;
    if (!ClientUtils::ResetFirewallConfigDefaults()) return Fail("resetting the firewall");
    std::printf("firewall reset to its defaults (simple mode)\n");
    return kOk;
}

int RunInstallFolder(const Arguments& arguments) {
    if (!Usage(arguments, 0)) return kUsage;
    std::string folder;
    if (!ClientUtils::GetServiceInstallFolder(folder)) return Fail("reading the install folder");
    std::printf("%s\n", folder.c_str());
    return kOk;
}
