#pragma once
// What receives the service's events: plain interfaces that the progress page implements, and
// implementations that do nothing, to derive from when only a few events matter.

#include <cstdint>

class ITQScanControlEventsSinkImpl {
public:
    virtual ~ITQScanControlEventsSinkImpl() = default;
    virtual void ScanProgressStateCB(int32_t state, bool flag) = 0;
    virtual void ScanProgressDetailsCB(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5,
                                       int32_t v6, int32_t v7) = 0;
    // Nineteen values, in the order the service sends them.
    virtual void ScanProgressDetailsCB_Ex(const int32_t (&values)[19]) = 0;
    virtual void CleanerProgressCB(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4) = 0;
    virtual void ScanControlConfigChangeCB() = 0;
};

class ITQThreatDefinitionsEventsSinkImpl {
public:
    virtual ~ITQThreatDefinitionsEventsSinkImpl() = default;
    // status: 0 progress, 1, 6 or 99 failed, 2 complete, 3 nothing newer.
    virtual void ThreatDefMergeCB(int32_t reserved, int32_t status, int32_t count, int32_t index) = 0;
    virtual void ThreatDefinitionsConfigChangeCB() = 0;
    // Set *flag to ask the service to hold the update back; left alone, the update goes ahead.
    virtual void ThreatDefinitionsPreUpdateCB(bool* flag) = 0;
};

class CTQScanControlEventsSinkImpl : public ITQScanControlEventsSinkImpl {
public:
    void ScanProgressStateCB(int32_t, bool) override {}
    void ScanProgressDetailsCB(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t) override {}
    void ScanProgressDetailsCB_Ex(const int32_t (&)[19]) override {}
    void CleanerProgressCB(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void ScanControlConfigChangeCB() override {}
};

class CTQThreatDefinitionsEventsSinkImpl : public ITQThreatDefinitionsEventsSinkImpl {
public:
    void ThreatDefMergeCB(int32_t, int32_t, int32_t, int32_t) override {}
    void ThreatDefinitionsConfigChangeCB() override {}
    void ThreatDefinitionsPreUpdateCB(bool*) override {}
};
