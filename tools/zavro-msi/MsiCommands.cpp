/*
 * Implements the zavro-msi command line over the installer-database functions. RunMsiCommand picks
 * the command from the first argument. ReadOptions parses the rest into Options, and Register,
 * List or Remove then call the database and report on out or err. Bad usage returns 2 with the
 * reason and the usage text. A database error returns 1 with the registry error's text, and
 * success returns 0.
 */
#include "MsiCommands.h"

#include <optional>
#include <ostream>

#include "platform/ErrorCodes.h"
#include "platform/InstallerDatabase.h"
#include "platform/LastError.h"
#include "platform/Registry.h"

namespace zavro::msi {

using namespace zavro::platform;

// This text is printed for --help and after every bad-usage reason.
const char* const kMsiUsage =
    "Usage: zavro-msi register --product-code GUID --upgrade-code GUID [--property NAME=VALUE]...\n"
    "   or: zavro-msi list\n"
    "   or: zavro-msi remove --product-code GUID\n"
    "   or: zavro-msi --help\n"
    "\n"
    "  register   records an installed product (replacing an earlier record of the same product code)\n"
    "  list       prints every installed product: its codes and its properties\n"
    "  remove     deletes the record of a product\n"
    "\n"
    "GUIDs are written in braces: {FA0F7527-B8F1-4541-A077-22F7B7829518}. Properties the setup\n"
    "program reads: ProductName, Publisher, VersionString, State, VersionMajor, VersionMinor,\n"
    "InstalledLanguage, InstallLocation. The database lives in the machine hive of the registry\n"
    "store (inside ZAVRO_ROOT when it is set).\n"
    "Exit codes: 0 done, 1 failed, 2 bad usage.\n";

namespace {

int BadUsage(std::ostream& err, const std::string& reason) {
    err << "zavro-msi: " << reason << "\n" << kMsiUsage;
    return 2;
}

// code is a registry status, which RegistryErrorText turns into words for the message.
int Failed(std::ostream& err, const std::string& what, uint32_t code) {
    err << "zavro-msi: " << what << ": " << platform::RegistryErrorText(code) << "\n";
    return 1;
}

// The optionals tell an absent code from a given one. The properties keep command-line order and
// may repeat.
struct Options {
    std::optional<std::string> productCode;
    std::optional<std::string> upgradeCode;
    std::vector<std::pair<std::string, std::string>> properties;
};

// Reads "--name value" pairs after the command; an empty reason means success.
std::string ReadOptions(const std::vector<std::string>& args, Options& options) {
    // Counting starts at 1 to skip the command word. Each option takes the next argument as its
    // value, so "--property --upgrade-code" takes "--upgrade-code" as the property text and fails
    // because it has no '='.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name != "--product-code" && name != "--upgrade-code" && name != "--property") {
            return "unknown option '" + name + "'";
        }
        if (i + 1 >= args.size()) return name + " needs a value";
        const std::string& value = args[++i];
        if (name == "--property") {
            const size_t eq = value.find('=');
            // The text is split at the first '=', so "A=b=c" gives name A and value "b=c". "=x" is
            // refused for its empty name, while "A=" is accepted with an empty value.
            if (eq == std::string::npos || eq == 0) return "--property wants NAME=VALUE, not '" + value + "'";
            options.properties.emplace_back(value.substr(0, eq), value.substr(eq + 1));
            continue;
        }
        if (!IsInstallerGuid(value)) return name + " wants a GUID in braces, not '" + value + "'";
        (name == "--product-code" ? options.productCode : options.upgradeCode) = value;
    }
    return {};
}

int Register(const Options& options, std::ostream& out, std::ostream& err) {
    if (!options.productCode || !options.upgradeCode) {
        return BadUsage(err, "register needs --product-code and --upgrade-code");
    }
    InstalledProduct product{*options.productCode, *options.upgradeCode, {}};
    for (const auto& [name, value] : options.properties) {
        // The upgrade code may only come through --upgrade-code. The check runs before anything is
        // registered, so a refused command changes nothing. A later duplicate property name
        // replaces the earlier value.
        if (name == kUpgradeCodeProperty) return BadUsage(err, "give the upgrade code with --upgrade-code");
        product.properties[name] = value;
    }
    const uint32_t rc = RegisterProduct(product);
    if (rc != ERROR_SUCCESS) return Failed(err, "cannot register " + product.productCode, rc);
    out << "Registered " << product.productCode << ".\n";
    return 0;
}

int List(std::ostream& out, std::ostream& err) {
    std::vector<InstalledProduct> products;
    // On a failed read, no products are printed at all.
    const uint32_t rc = ListProducts(products);
    if (rc != ERROR_SUCCESS) return Failed(err, "cannot read the installer database", rc);
    for (const InstalledProduct& product : products) {
        // Each product prints its code, then its upgrade code, then its properties in container
        // order, all indented under the code.
        out << product.productCode << "\n    UpgradeCode = " << product.upgradeCode << "\n";
        for (const auto& [name, value] : product.properties) out << "    " << name << " = " << value << "\n";
    }
    return 0;
}

int Remove(const Options& options, std::ostream& out, std::ostream& err) {
    // Any upgrade code or property is refused, so a register command line retyped as remove fails
    // instead of being partly obeyed.
    if (!options.productCode || options.upgradeCode || !options.properties.empty()) {
        return BadUsage(err, "remove takes --product-code only");
    }
    const uint32_t rc = UnregisterProduct(*options.productCode);
    if (rc != ERROR_SUCCESS) return Failed(err, "cannot remove " + *options.productCode, rc);
    out << "Removed " << *options.productCode << ".\n";
    return 0;
}

}  // namespace

int RunMsiCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return BadUsage(err, "a command is missing");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kMsiUsage;
        return 0;
    }
    Options options;
    // list is handled before option parsing because it takes no options, so any extra argument is
    // bad usage.
    if (command == "list") {
        if (args.size() > 1) return BadUsage(err, "list takes no options");
        return List(out, err);
    }
    if (command != "register" && command != "remove")
        return BadUsage(err, "unknown command '" + command + "'");
    // Parse errors are reported before the checks for missing codes in Register and Remove.
    if (const std::string reason = ReadOptions(args, options); !reason.empty()) return BadUsage(err, reason);
    return command == "register" ? Register(options, out, err) : Remove(options, out, err);
}

}  // namespace zavro::msi
