#pragma once
// tqam's commands. Each returns the exit status: 0 success, 1 failure (reason on standard
// error), 2 bad usage. A current service connection exists while they run.

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

int RunStatus(const Arguments& arguments);
int RunGetConfig(const Arguments& arguments);
int RunSetConfig(const Arguments& arguments);
int RunScan(const Arguments& arguments);
int RunApplyDefs(const Arguments& arguments);
int RunEnableAp(const Arguments& arguments);
int RunDefVersion(const Arguments& arguments);
int RunDefsFresh(const Arguments& arguments);
int RunResetFirewall(const Arguments& arguments);
int RunInstallFolder(const Arguments& arguments);
