#pragma once
// The service's configuration documents, one XML file each in the configuration folder:
// ServiceConfig.xml, ScanConfig.xml, SoftwareUpdateConfig.xml, EMailAVConfig.xml, APConfig.xml
// and FirewallConfig.xml. A file exists only once the document has been written, so the
// installer can tell a product that was configured before. Files hold the text as it was given
// (UTF-16LE with a byte-order mark) and are replaced atomically; ServiceConfig.xml, which can
// hold the proxy's password, only root may read.

#include <string>

#include "platform/HResult.h"

enum class ConfigKind { Service, Scan, SoftwareUpdate, EmailAV, ActiveProtection, Firewall };

// The file's path, empty when the configuration folder is unknown.
std::string ConfigFilePath(ConfigKind kind);

// The stored text. Nothing stored gives the product's factory document; an empty stored file
// gives empty text. A failing HRESULT (and error) when the file cannot be read.
zavro::platform::HRESULT ReadConfig(ConfigKind kind, std::u16string& text, std::string& error);

// Checks the document with the product's bindings (E_INVALIDARG with the binding's error text
// when it is refused) and stores it.
zavro::platform::HRESULT WriteConfig(ConfigKind kind, const std::u16string& text, std::string& error);

// The active-protection and firewall documents belong to the service alone: it writes them
// whole. APConfig: Enabled; FirewallConfig: the defaults, in simple mode or not.
zavro::platform::HRESULT WriteActiveProtectionConfig(bool enabled, std::string& error);
zavro::platform::HRESULT WriteFirewallDefaults(bool simpleMode, std::string& error);
