#pragma once
// The installation's steps run by hand with the command-line programs (HandRun.cpp).

#include <string>

#include "BenchSandbox.h"

namespace zavro::bench {

// One round on machine against the update service at url; steps gets the time of each step.
bool RunByHand(const std::string& url, RoundMachine& machine, StepTimes& steps, std::string& error);

}  // namespace zavro::bench
