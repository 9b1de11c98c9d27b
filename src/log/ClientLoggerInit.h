#pragma once
// Brackets logging: construction creates or reconfigures the log and writes its first record,
// destruction writes the last record and ends the log for the whole process.

#include <string>

class CClientLoggerInit {
public:
    CClientLoggerInit();
    ~CClientLoggerInit();
    CClientLoggerInit(const CClientLoggerInit&) = delete;
    CClientLoggerInit& operator=(const CClientLoggerInit&) = delete;

    static constexpr const char* kBaseName = "InstallZAVRO";
};
