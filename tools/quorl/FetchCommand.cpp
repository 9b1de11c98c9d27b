/*
 * Runs quorl fetch: ParseFetchOptions turns the arguments into FetchOptions, then RunFetchCommand
 * makes one transfer through TQAMInternetAccess. The transfer either reads the body into memory
 * and writes it to standard output, or saves it to the --out file. Progress goes through CHelperCB
 * to PrintProgress, and --verbose installs PrintLogRecord as the log callback before the transfer.
 * The outcome line goes to standard error, so standard output carries only the body.
 */
#include "FetchCommand.h"

#include <cstdio>
#include <optional>

#include "ConsoleOutput.h"
#include "http/TQAMInternetAccess.h"
#include "update/HelperCB.h"
#include "update/QuorlLog.h"

namespace {

struct FetchOptions {
    std::string url;
    std::string outFile;
    std::optional<InternetProxySettings> proxy;
    bool verbose = false;
};

// "host:port" or "host"; the port is whatever follows the last colon.
InternetProxySettings ProxyFromText(const std::string& text) {
    InternetProxySettings proxy;
    proxy.Enabled = true;
    const size_t colon = text.rfind(':');
    // A ']' after the last colon means that colon sits inside a bracketed IPv6 address:
    // "[::1]:3128" splits into "[::1]" and "3128", while "[::1]" stays whole with no port.
    if (colon != std::string::npos && text.find(']', colon) == std::string::npos) {
        proxy.Address = text.substr(0, colon);
        proxy.Port = text.substr(colon + 1);
    } else {
        proxy.Address = text;
    }
    return proxy;
}

bool ParseFetchOptions(const std::vector<std::string>& arguments, FetchOptions& options) {
    std::string user;
    std::string password;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as the option's value and advances i past it; false when the
        // option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) return false;
            out = arguments[++i];
            return true;
        };
        std::string proxyText;
        if (argument == "--out") {
            if (!value(options.outFile)) return false;
        } else if (argument == "--proxy") {
            if (!value(proxyText)) return false;
            options.proxy = ProxyFromText(proxyText);
        } else if (argument == "--proxy-user") {
            if (!value(user)) return false;
        } else if (argument == "--proxy-password") {
            if (!value(password)) return false;
        } else if (argument == "--verbose" || argument == "-v") {
            options.verbose = true;
        } else if (options.url.empty() && !argument.starts_with("--")) {
            options.url = argument;
        } else {
            return false;
        }
    }
    // Credentials are attached after the loop, so --proxy-user may come before or after --proxy.
    if (options.proxy) {
        options.proxy->UserName = user;
        options.proxy->Password = password;
    } else if (!user.empty() || !password.empty()) {
        return false;  // credentials without a proxy would be silently ignored
    }
    return !options.url.empty();
}

}  // namespace

int RunFetchCommand(const std::vector<std::string>& arguments) {
    FetchOptions options;
    if (!ParseFetchOptions(arguments, options)) {
        std::fprintf(stderr,
                     "usage: quorl fetch URL [--out FILE] [--proxy HOST:PORT] [--proxy-user USER]"
                     " [--proxy-password PASSWORD] [--verbose]\n");
        return 2;
    }
    if (options.verbose) zavro::update::InstallQuorlLoggingCallback(&PrintLogRecord);

    CHelperCB callback(u"", 0, &PrintProgress, nullptr);
    const InternetProxySettings* proxy = options.proxy ? &*options.proxy : nullptr;
    uint32_t status = 0;
    bool ok = false;
    if (options.outFile.empty()) {
        std::string body;
        ok = TQAMInternetAccess::TQPostURLReadResult(options.url, proxy, &callback, body, &status);
        EndProgressLine();
        std::fwrite(body.data(), 1, body.size(), stdout);
    } else {
        ok = TQAMInternetAccess::TQPostURLSaveToFile(options.url, proxy, options.outFile, &callback, &status);
        EndProgressLine();
    }
    std::fprintf(stderr, "quorl: %s, status %u\n", ok ? "success" : "failed", status);
    return ok ? 0 : 1;
}
