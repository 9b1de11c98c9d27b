#pragma once
// The per-user folder of the product's files: <application data>/<company>/AntiMalware[/<subfolder>].

#include <string>

namespace ClientUtils {

// Computes the folder, creating it along the way. The company comes from the machine
// registry (Software\VODUZad, Company), "Ostrel Software" when it cannot be read.
// False when the application-data folder cannot be determined.
bool DetermineCsidlFilePath(const std::string& subfolder, std::string& path);

}  // namespace ClientUtils
