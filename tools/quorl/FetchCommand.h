#pragma once
// quorl fetch URL [--out FILE] [--proxy HOST[:PORT]] [--proxy-user U] [--proxy-password P] [--verbose]
// Without --out the body is printed (text mode); with it the body is saved to FILE.

#include <string>
#include <vector>

// Returns the process exit status: 0 on success, 1 when the request failed, 2 on bad usage.
int RunFetchCommand(const std::vector<std::string>& arguments);
