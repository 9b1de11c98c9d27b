#pragma once
// The named event "Global\TQAMServiceExistsEvent", by which the product service announces that
// it runs. On our bus it exists exactly while the service's bus name has an owner; like the
// event, it is only ever looked at, never created or waited on by the client.

inline constexpr const char* kTQAMServiceExistsEvent = "Global\\TQAMServiceExistsEvent";

// Whether the event could be opened now (the name has an owner). Bounded by the bus's answer.
bool OpenTQAMServiceExistsEvent();
