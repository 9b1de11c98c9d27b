#pragma once
// The process's module object while a service connection exists: the sink objects lock it for
// as long as they live, so that it is known when sinks still exist. There is at most one
// current module; it is the one constructed last and none once that one is gone.

#include <cstdint>

class CServerModule {
public:
    CServerModule();
    ~CServerModule();
    CServerModule(const CServerModule&) = delete;
    CServerModule& operator=(const CServerModule&) = delete;

    int32_t Lock() { return ++m_nLockCount; }
    int32_t Unlock() { return --m_nLockCount; }
    int32_t LockCount() const { return m_nLockCount; }

    static CServerModule* Current();

private:
    int32_t m_nLockCount = 0;
};
