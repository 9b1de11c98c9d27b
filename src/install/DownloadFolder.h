#pragma once
// Where the download workers put packages, and making sure that folder exists and is theirs alone.

#include <string>

// Expands %NAME% references of source into out; false (logged, out empty) when the expansion
// fails or needs more than 260 characters. Names are looked up in upper case; the result keeps its
// case, as paths on this system are case-sensitive.
bool ResolveEnvironmentAbrev(const std::string& source, std::string& out);

// The temporary folder followed by "/Downloads". When TEMP is not set the platform's temporary
// folder is used; when the expansion fails the result is "/Downloads".
std::string GetDownloadFolder();

// Makes sure a directory exists, creating missing parents. False when it cannot be made, or when
// the path names something that is not a directory (last error ERROR_FILE_EXISTS).
bool EnsureDirectory(std::string path);

// Makes the download folder ready: created with mode 0700 when missing (missing parents as
// EnsureDirectory makes them). One that exists must be a folder, not a link, that belongs to this
// process's user; write access for others is taken away from it. Every folder above it must be safe
// from other users too (see TrustedPath.h), so nobody else can swap what is downloaded there. False,
// with why in plain words, otherwise: a folder another user made first is never used.
bool PrepareDownloadFolder(std::string folder, std::string& why);
