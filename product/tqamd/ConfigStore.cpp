/*
 * Keeps each configuration document as a file in the configuration folder. A read decodes the
 * file's text from UTF-16LE or UTF-8; when no file exists, it returns a factory document built
 * from the binding's defaults. A write first checks the text with the matching binding. It then
 * stores the text as UTF-16LE with a byte-order mark through a temporary file that is renamed over
 * the target. Callers cannot write the active-protection and firewall documents; only the
 * service's own functions write them, and they write them whole.
 */
#include "ConfigStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ProductFolders.h"
#include "lmx/EmailAVConfig/EmailAVConfig.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/Serialization.h"
#include "lmx/ServiceConfig/ServiceConfig.h"
#include "lmx/SoftwareUpdateConfig/SoftwareUpdateConfig.h"
#include "lmx/XmlWriter.h"
#include "platform/ErrorCodes.h"
#include "platform/FileModes.h"
#include "platform/Utf.h"

using namespace zavro::platform;

namespace {

const char* FileName(ConfigKind kind) {
    switch (kind) {
        case ConfigKind::Service:
            return "ServiceConfig.xml";
        case ConfigKind::Scan:
            return "ScanConfig.xml";
        case ConfigKind::SoftwareUpdate:
            return "SoftwareUpdateConfig.xml";
        case ConfigKind::EmailAV:
            return "EMailAVConfig.xml";
        case ConfigKind::ActiveProtection:
            return "APConfig.xml";
        case ConfigKind::Firewall:
            return "FirewallConfig.xml";
    }
    // Reached only for a value outside the enumeration; ConfigFilePath then gives the folder
    // followed by a bare slash.
    return "";
}

// Who may read the file: the service configuration can hold the proxy's user name and password
// and is for root alone; the others are open to the product's programs (its window reads
// APConfig.xml).
mode_t FileMode(ConfigKind kind) {
    // 0600 lets only the owner read and write; 0644 lets every user read.
    return kind == ConfigKind::Service ? 0600 : 0644;
}

// Checks text with the document's binding, or (factory) writes the default document.
template <class Document>
bool Check(const std::u16string& text, std::string& error) {
    Document document;
    int code = 0;
    // Only Deserialize's result and its error text matter; the parsed document and the numeric
    // code are thrown away.
    return lmx::Deserialize(text, document, &code, &error);
}

template <class Document>
std::u16string Factory() {
    // Serializing a default-constructed document gives the binding's default values.
    std::u16string text;
    lmx::Serialize(Document(), text);
    return text;
}

// The service's own small documents, written whole.
std::u16string OwnDocument(const char* root, bool flagValue, const char* flagName) {
    std::string utf8;
    lmx::c_xml_writer writer(utf8);
    writer.start_tag_open(root);
    writer.attribute("SchemaVersion", std::string_view("4.0.0"));
    writer.attribute(flagName, flagValue);
    writer.start_tag_close_empty();
    std::u16string text = Utf8ToUtf16(utf8);
    // The text travels as UTF-16, so its declaration says so.
    const std::u16string from = u"encoding=\"UTF-8\"";
    // Only the first match is replaced; text without such a declaration stays as it is.
    if (size_t at = text.find(from); at != std::u16string::npos)
        text.replace(at, from.size(), u"encoding=\"UTF-16\"");
    return text;
}

std::u16string FactoryText(ConfigKind kind) {
    switch (kind) {
        case ConfigKind::Service:
            return Factory<TqXmlServiceConfig::CServiceConfig>();
        case ConfigKind::Scan:
            return Factory<TqXmlScanConfig::CScanConfig>();
        case ConfigKind::SoftwareUpdate:
            return Factory<TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig>();
        case ConfigKind::EmailAV:
            return Factory<TqXmlEmailAVConfig::CEmailConfig>();
        case ConfigKind::ActiveProtection:
            return OwnDocument("APConfig", false, "Enabled");
        case ConfigKind::Firewall:
            return OwnDocument("FirewallConfig", false, "SimpleMode");
    }
    return {};
}

std::u16string Decode(const std::string& bytes) {
    // A UTF-16LE byte-order mark decides first. Otherwise the bytes are taken as UTF-8, and a
    // leading three-byte UTF-8 mark is skipped; rfind from position 0 matches only at the start.
    if (StartsWithUtf16LeBom(bytes)) return Utf16LeBytesToText(bytes);
    size_t start = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    return Utf8ToUtf16(std::string_view(bytes).substr(start));
}

// Write to a temporary file beside the target, flush it to disk, then rename over the target.
HRESULT ReplaceFile(const std::string& path, const std::string& bytes, mode_t mode, std::string& error) {
    // The folder is everything before the last slash; Store passes only paths that ConfigFilePath
    // built as folder plus slash plus name.
    std::string folder = path.substr(0, path.rfind('/'));
    if (!CreateFolderTree(folder, kSharedFolderMode)) {
        error = "cannot create " + folder;
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }
    std::string temporary = path + ".tmp";
    // O_TRUNC drops any old content of the temporary file; the mode given here applies only when
    // open creates the file.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    // A temporary file left from an earlier attempt keeps its mode through open.
    if (fd >= 0 && ::fchmod(fd, mode) != 0) {
        // errno is saved across close, so the message names the fchmod failure rather than
        // close's.
        const int why = errno;
        ::close(fd);
        errno = why;
        fd = -1;
    }
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return E_ACCESSDENIED;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write is retried. A zero result or any other error ends the loop with
        // written short, which fails the check below.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // fsync comes before the rename so the renamed file already has its content on disk; close's
    // result counts as well.
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // The target is touched only by rename, so on any failure it keeps its old content and only
    // the temporary file is removed.
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
    return S_OK;
}

HRESULT Store(ConfigKind kind, const std::u16string& text, std::string& error) {
    std::string path = ConfigFilePath(kind);
    if (path.empty()) {
        error = "the configuration folder is unknown";
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }
    // The stored bytes carry a UTF-16LE mark, which Decode recognizes on the next read.
    return ReplaceFile(path, Utf16LeBytesWithBom(text), FileMode(kind), error);
}

}  // namespace

std::string ConfigFilePath(ConfigKind kind) {
    std::string folder = ConfigurationFolder();
    return folder.empty() ? std::string() : folder + "/" + FileName(kind);
}

HRESULT ReadConfig(ConfigKind kind, std::u16string& text, std::string& error) {
    std::string path = ConfigFilePath(kind);
    // An unknown folder or missing file is not an error: the factory text comes back with S_OK,
    // just as a stored document would.
    if (path.empty() || ::access(path.c_str(), F_OK) != 0) {
        text = FactoryText(kind);
        return S_OK;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return E_ACCESSDENIED;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    text = Decode(bytes.str());
    return S_OK;
}

HRESULT WriteConfig(ConfigKind kind, const std::u16string& text, std::string& error) {
    // A kind outside the enumeration leaves valid false and ends with the generic error below.
    bool valid = false;
    switch (kind) {
        case ConfigKind::Service:
            valid = Check<TqXmlServiceConfig::CServiceConfig>(text, error);
            break;
        case ConfigKind::Scan:
            valid = Check<TqXmlScanConfig::CScanConfig>(text, error);
            break;
        case ConfigKind::SoftwareUpdate:
            valid = Check<TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig>(text, error);
            break;
        case ConfigKind::EmailAV:
            valid = Check<TqXmlEmailAVConfig::CEmailConfig>(text, error);
            break;
        case ConfigKind::ActiveProtection:
        case ConfigKind::Firewall:
            error = "the document is the service's own";
            return E_ACCESSDENIED;
    }
    if (!valid) {
        // A binding may refuse without giving a reason, so a generic message fills in.
        if (error.empty()) error = "the document is not valid";
        return E_INVALIDARG;
    }
    return Store(kind, text, error);
}

HRESULT WriteActiveProtectionConfig(bool enabled, std::string& error) {
    return Store(ConfigKind::ActiveProtection, OwnDocument("APConfig", enabled, "Enabled"), error);
}

HRESULT WriteFirewallDefaults(bool simpleMode, std::string& error) {
    return Store(ConfigKind::Firewall, OwnDocument("FirewallConfig", simpleMode, "SimpleMode"), error);
}
