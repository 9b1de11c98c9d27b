#pragma once
// Every registry test runs in a fresh ZAVRO_ROOT, so both hives start out missing.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "support/TestSandbox.h"

// Runs work on a thread of its own: its connections close when it ends, so everything it wrote
// is in the hive's main file afterwards.
inline void OnOwnThread(const std::function<void()>& work) {
    std::thread(work).join();
}

class RegistrySandbox : public ::testing::Test {
protected:
    void SetUp() override { m_sandbox = std::make_unique<zavro::test::TestSandbox>(); }

    void TearDown() override {
        zavro::platform::SetRegistryBusyTimeout(m_defaultBusyTimeout);
        m_sandbox.reset();
    }

    const std::string& root() const { return m_sandbox->root(); }

    static std::string HiveFile(zavro::platform::RegistryHive hive) {
        return zavro::platform::RegistryHiveFile(hive);
    }

private:
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    int m_defaultBusyTimeout = zavro::platform::RegistryBusyTimeout();
};
