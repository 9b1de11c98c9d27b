#pragma once
// quorl threat-update and quorl firewall-update: the definition updates of libquorl's C
// interface, as the product's components call them.

#include <string>
#include <vector>

// Each returns the process exit status: 0 on success (also when nothing newer is offered),
// 1 when the update failed or was cancelled, 2 on bad usage.
int RunThreatUpdateCommand(const std::vector<std::string>& arguments);
int RunFirewallUpdateCommand(const std::vector<std::string>& arguments);

// The synopses and help of both commands, for quorl --help.
void PrintDefinitionsHelp();
