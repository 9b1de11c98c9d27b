#pragma once
// The update client's records, caught through its logging callback, as "TAG|context|message".

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/RecordedLog.h"
#include "update/QuorlLog.h"

class RecordingQuorlLog {
public:
    // The installer returns the callback it was given, so the one in place is asked first.
    RecordingQuorlLog() : m_previous(zavro::update::QuorlLoggingCallback()) {
        zavro::update::InstallQuorlLoggingCallback(&zavro::test::LogCollector::Callback);
    }
    ~RecordingQuorlLog() { zavro::update::InstallQuorlLoggingCallback(m_previous); }

    // "TAG|context|message" per record, in order.
    std::vector<std::string> Records() const {
        const char* tags[] = {"???", "ERR", "TRA", "VER"};
        std::vector<std::string> records;
        for (const auto& r : m_collector.Records()) {
            EXPECT_EQ(r.system, "QuorlDownload");
            records.push_back(std::string(tags[r.level >= 1 && r.level <= 3 ? r.level : 0]) + "|" +
                              r.context + "|" + r.message);
        }
        return records;
    }

    // Each expected record appears, in this order (other records may stand between them).
    void ExpectInOrder(const std::vector<std::string>& expected) const {
        const auto records = Records();
        size_t position = 0;
        for (const std::string& record : expected) {
            while (position < records.size() && records[position] != record) ++position;
            EXPECT_LT(position, records.size()) << "missing in order: " << record << "\nrecorded:\n"
                                                << Joined();
            if (position == records.size()) return;
            ++position;
        }
    }

    bool Contains(const std::string& record) const {
        const auto records = Records();
        return std::find(records.begin(), records.end(), record) != records.end();
    }

    std::string Joined() const {
        std::string text;
        for (const auto& r : Records()) text += r + "\n";
        return text;
    }

private:
    zavro::test::LogCollector m_collector;
    LoggingCallback m_previous = nullptr;
};
