#pragma once
// A fresh sandbox for each log test, and the log file read back as text.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Utf.h"

class LogSandboxTest : public ::testing::Test {
public:
    static std::vector<std::string> Fields(const std::string& line) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t pos; (pos = line.find('\t', start)) != std::string::npos; start = pos + 1) {
            fields.push_back(line.substr(start, pos - start));
        }
        fields.push_back(line.substr(start));
        return fields;
    }

protected:
    void SetUp() override {
        char pattern[] = "/tmp/zavro-log-test-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("ZAVRO_ROOT", m_root.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        unsetenv("ZAVRO_ROOT");
        std::filesystem::remove_all(m_root);
    }

    std::string LogFolder() const { return m_root + "/home/.local/share/Ostrel Software/AntiMalware/Logs"; }
    std::string LogFile() const { return LogFolder() + "/InstallZAVRO.csv"; }

    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The file after its byte-order mark, decoded from UTF-16LE.
    static std::string ReadLogText(const std::string& path) {
        const std::string bytes = ReadBytes(path);
        if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return "<no BOM>";
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return zavro::platform::Utf16ToUtf8(text);
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2) {
            lines.push_back(text.substr(start, pos - start));
        }
        if (start < text.size()) lines.push_back(text.substr(start) + "<unterminated>");
        return lines;
    }

    std::string m_root;
};
