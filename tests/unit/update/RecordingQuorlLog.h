#pragma once
// Installs a logging callback that keeps the update client's records as "TAG|context|message".

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "QuorlLog.h"
#include "Utf.h"

class RecordingQuorlLog {
public:
    RecordingQuorlLog() {
        Records().clear();
        m_previous = SetQuorlLoggingCallback(&Record);
    }
    ~RecordingQuorlLog() { SetQuorlLoggingCallback(m_previous); }

    static std::vector<std::string>& Records() {
        static std::vector<std::string> records;
        return records;
    }

    // Each expected record appears, in this order (other records may stand between them).
    void ExpectInOrder(const std::vector<std::string>& expected) const {
        size_t position = 0;
        for (const std::string& record : expected) {
            bool found = false;
            for (; position < Records().size(); ++position) {
                if (Records()[position] == record) {
                    found = true;
                    ++position;
                    break;
                }
            }
            EXPECT_TRUE(found) << "missing in order: " << record << "\nrecorded:\n" << Joined();
            if (!found) return;
        }
    }

    bool Contains(const std::string& record) const {
        for (const auto& r : Records()) {
            if (r == record) return true;
        }
        return false;
    }

    std::string Joined() const {
        std::string text;
        for (const auto& r : Records()) text += r + "\n";
        return text;
    }

private:
    static int32_t Record(int32_t level, const char16_t* system, const char16_t* context, const char16_t* message) {
        static std::mutex lock;
        const char* tags[] = {"???", "ERR", "TRA", "VER"};
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(zavro::platform::Utf16ToUtf8(system), "QuorlDownload");
        Records().push_back(std::string(tags[level >= 1 && level <= 3 ? level : 0]) + "|" +
                            zavro::platform::Utf16ToUtf8(context) + "|" + zavro::platform::Utf16ToUtf8(message));
        return 0;
    }

    LoggingCallback m_previous = nullptr;
};
