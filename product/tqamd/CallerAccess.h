#pragma once
// Who may call which method of the service. Everyone may read its state (whether it runs, its
// install folder, the definitions' version and freshness, the scan configuration the product's
// window shows the last scan from); everything else changes the product, starts work, receives
// its events or reads a document that can hold credentials, and is only for root. The service
// checks this itself for every call, so a bus configuration that lets too much through does not
// open it; the bus policy that ships with it (com.ostrel.TQAM.conf) draws the same line.

#include <QDBusConnection>
#include <QDBusMessage>
#include <string>

// True when everyone may call method ("Object.Method", as the service names it in its log).
bool IsOpenToEveryone(const std::string& method);

// True when the sender of call may call method. Root may call everything, and so may the
// service's own user (a service that does not run as root, in a developer's sandbox, protects
// nothing from that user anyway). A sender whose user the bus cannot tell is refused.
// why says, for a refusal, who asked and what is missing.
bool CallerMayCall(const QDBusConnection& bus, const QDBusMessage& call, const std::string& method,
                   std::string& why);
