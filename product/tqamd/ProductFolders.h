#pragma once
// Where the product keeps its files: the configuration folder below the common application
// data ("<CommonAppData>/Ostrel Software/AntiMalware"), the install folder (INSTALLDIR under
// HKLM "Software\VODUZad") and the definitions folder inside it.

#include <string>

// Empty when the common application-data folder cannot be determined.
std::string ConfigurationFolder();
// Empty when the product records no install folder.
std::string InstallFolder();
// "<install folder>/Definitions", empty without an install folder.
std::string DefinitionsFolder();
