#pragma once
// quorl next-version and quorl download: the update service's version lookup and package
// download through libquorl's C interface, as other product components call it.

#include <string>
#include <vector>

// Each returns the process exit status: 0 on success (also when nothing newer is offered),
// 1 when the operation failed, 2 on bad usage.
int RunNextVersionCommand(const std::vector<std::string>& arguments);
int RunDownloadCommand(const std::vector<std::string>& arguments);
