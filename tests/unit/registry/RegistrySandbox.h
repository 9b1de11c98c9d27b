#pragma once
// Every registry test runs in a fresh ZAVRO_ROOT, so both hives start out missing.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "Registry.h"
#include "RegistryStore.h"

// Runs work on a thread of its own: its connections close when it ends, so everything it wrote
// is in the hive's main file afterwards.
inline void OnOwnThread(const std::function<void()>& work) {
    std::thread(work).join();
}

class RegistrySandbox : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/zavro-registry-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_root = folder;
        ::setenv("ZAVRO_ROOT", m_root.c_str(), 1);
    }

    void TearDown() override {
        zavro::platform::SetRegistryBusyTimeout(m_defaultBusyTimeout);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
        ::unsetenv("ZAVRO_ROOT");
    }

    const std::string& root() const { return m_root; }

    static std::string HiveFile(zavro::platform::RegistryHive hive) {
        return zavro::platform::RegistryHiveFile(hive);
    }

private:
    std::string m_root;
    int m_defaultBusyTimeout = zavro::platform::RegistryBusyTimeout();
};
