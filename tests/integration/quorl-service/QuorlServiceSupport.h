#pragma once
// The service tests' fixture catalog and packages, and plain HTTP requests to the service.

#include <string>
#include <vector>

#include "support/QuorlService.h"

namespace zavro::test {

// The fixture catalog of the service tests.
std::string FixtureCatalog();

// Writes the package files the fixture catalog lists into folder (sizes chosen around the
// client's 16 KiB read size) and returns the file names.
std::vector<std::string> WriteFixturePackages(const std::string& folder);

// The MD5 digest of bytes as 32 upper-case hexadecimal digits.
std::string Md5Hex(const std::string& bytes);

struct HttpReply {
    long status = 0;  // 0 when the request failed
    std::string contentType;
    std::string body;
};

// A plain GET through libcurl, never through a proxy.
HttpReply HttpGet(const std::string& url);

}  // namespace zavro::test
