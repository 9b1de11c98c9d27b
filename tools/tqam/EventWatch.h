#pragma once
// Waiting for long work on the service: the scan and definitions events are printed as they
// arrive, and the wait ends at the final event, when the service goes away, or at the time-out.

#include <string>

#include "service/SinkImplementations.h"

enum class WatchResult { Succeeded, Failed, ServiceLost, TimedOut };

// Starts the work through start() after advising a sink, then runs the event loop until the
// work ends. detail receives the reason of a failure.
WatchResult WatchScan(bool (*start)(), int timeoutSeconds, std::string& detail);
WatchResult WatchDefinitions(const std::string& package, int timeoutSeconds, std::string& detail);
