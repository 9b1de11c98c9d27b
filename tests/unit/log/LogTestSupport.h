#pragma once
// A fresh sandbox for each log test; the log file is read back with the shared helpers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/LogFileText.h"
#include "support/TestSandbox.h"

using namespace zavro::test;

class LogSandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<TestSandbox>();
        m_sandbox->SetEnv("XDG_DATA_HOME", std::nullopt);
        m_root = m_sandbox->root();
    }
    void TearDown() override { m_sandbox.reset(); }

    std::string LogFolder() const { return m_root + "/home/.local/share/Ostrel Software/AntiMalware/Logs"; }
    std::string LogFile() const { return SandboxLogFile(m_root); }

    std::unique_ptr<TestSandbox> m_sandbox;
    std::string m_root;
};
