/*
 * Builds one ProductStatus per Read. It reads the installed product first. Then, only while the
 * kept connection reports connected, it takes the definitions, their freshness and the last scan
 * from the service, and active protection from the service's configuration file. A source that
 * fails leaves its fields at their defaults, so the failure shows as empty or false.
 */
#include "ServiceStatusSource.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "detection/InstalledProgram.h"
#include "platform/KnownFolders.h"
#include "service/ClientUtils.h"
#include "service/ServerConnection.h"

namespace zavro::tqamui {

namespace {

// The file's text as UTF-8: UTF-16LE after a byte-order mark (as the service writes it), or
// UTF-8 already. Only ASCII matters for the attribute looked for.
std::string AsciiText(const std::string& bytes) {
    if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != 0xFF ||
        static_cast<uint8_t>(bytes[1]) != 0xFE) {
        return bytes;
    }
    std::string text;
    // Keeps the low byte of each code unit whose high byte is zero and drops the rest; a trailing
    // odd byte is ignored. FF FE 45 00 6E 00 gives "En".
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        if (bytes[i + 1] == 0) text.push_back(bytes[i]);
    }
    return text;
}

}  // namespace

bool ReadInstalledProduct(std::string& name, std::string& version) {
    for (const int32_t edition : {kProductCodeBasic, kProductCodeFull}) {
        CVInstalledProgram program;
        program.m_nProductCode = edition;
        if (GetZavroInstallInfo(program) && !program.m_strVersion.empty()) {
            name = program.m_strProductName;
            version = program.m_strVersion;
            return true;
        }
    }
    return false;
}

bool ActiveProtectionEnabled() {
    const auto common = platform::KnownFolderPath(platform::KnownFolder::CommonAppData);
    if (!common) return false;
    std::ifstream in(*common + "/Ostrel Software/AntiMalware/APConfig.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The match is case-sensitive, and the \b rejects longer names: AutoEnabled="1" and
    // Enabled="True" do not match, while Enabled = 'true' does. A missing file reads as empty
    // text, so nothing matches.
    static const std::regex kEnabled(R"(\bEnabled\s*=\s*["'](true|1)["'])");
    return std::regex_search(AsciiText(bytes.str()), kEnabled);
}

ServiceStatusSource::ServiceStatusSource() : m_connection(std::make_unique<CServerConnectionInstance>()) {}

ServiceStatusSource::~ServiceStatusSource() = default;

ProductStatus ServiceStatusSource::Read() {
    ProductStatus status;
    ReadInstalledProduct(status.productName, status.productVersion);
    CServerConnection::SynchronizeConnectionState(false);
    if (!m_connection->IsConnected()) return status;
    status.serviceRunning = true;
    std::string version, date;
    // A version of "0" counts as no definitions and leaves both fields empty.
    if (ClientUtils::GetLocalDefVersion(version, date) && version != "0") {
        status.definitionsVersion = version;
        status.definitionsDate = date;
    }
    bool fresh = false;
    if (ClientUtils::AreDefsFresh(fresh)) status.definitionsFresh = fresh;
    TqXmlScanConfig::CScanConfig scan;
    if (ClientUtils::GetScanProperties(scan)) status.lastScan = scan.LastScanDateTime();
    status.activeProtection = ActiveProtectionEnabled();
    return status;
}

}  // namespace zavro::tqamui
