#pragma once
// After a failed product installation: the line of the product installer's own log that explains
// the failure.

#include <cstdint>
#include <string>

// The folder of the product installer's log: the temporary folder (TEMP, TMPDIR, /tmp). For root,
// when other accounts can write there (/tmp, for root without a TEMP of its own), root's own
// /var/log/zavro instead (R/var/log/zavro in the sandbox; made when missing), which also outlives
// a restart. The installer and the setup program that started it, with the same TEMP, agree.
std::string InstallerLogFolder();

// Where the product installer writes its log for this package: InstallerLogFolder() with
// "OstrelZAVROInstaller.log" ("OstrelZAVROGildmarkInstaller.log" when the full edition is being
// installed), or "CaldornZAVROInstaller.log" for packages whose file name has the digit 4 after its
// first full stop (or as its first character when it has none). Always a full path: the installer
// runs in another current folder than the setup program that reads the log.
std::string InstallerLogPath(const std::string& packagePath, int32_t newProductCode);

// Reads the installer's log line by line for the failure marker (IDS_INSTALLER_FAILURE_MARKER of the
// language, "Return value 3." in English). At the first marker line, out becomes the nearest of the three
// lines before it that contains "Error", else the third one before it, and the result is true.
// False (out unchanged) when the log cannot be opened or has no marker line. A log that is not a
// private file (PrivateTempFolder.h: not a link, belongs to root or this user, in folders nobody
// else can change) is never read, here and in FullInstallerExitCode.
bool FindInstallerLogFailure(const std::string& packagePath, int32_t newProductCode, uint16_t language,
                             std::string& out);

// The same over a log file given by path and a marker.
bool FindFailureLine(const std::string& logPath, const std::string& marker, std::string& out);

// The product installer's whole exit code. This system passes on only the low eight bits of a
// process's exit status, so an installer ending with 3010 is seen ending with 194. Its log ends
// with "MainEngineThread is returning N": when the last such line's N has the low byte seen, N is
// the code; otherwise (no log, no such line, another run's log) the status as seen.
uint32_t FullInstallerExitCode(uint32_t status, const std::string& logPath);
