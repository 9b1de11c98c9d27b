// The reminder key of update mode: snoozing, the prompt mark, "Ask Me Later" and "Update Now".

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/ReminderKey.h"
#include "platform/ErrorCodes.h"
#include "support/TestSandbox.h"

namespace {

using namespace zavro::app;

using namespace zavro::platform;

class RemindersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        // Every test starts with the reminder key created under the current user inside a fresh
        // sandbox. Values written through m_key are the ones the reminder functions read.
        ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, kReminderKeyPath, m_key), ERROR_SUCCESS);
    }
    void TearDown() override { m_sandbox.reset(); }
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    RegistryKey m_key;
};

// Snoozing holds while the stored QWORD time is at or after now. A DWORD or a string never counts,
// even when it holds a later time. QWord(-5) is a huge unsigned value, but read as signed it is
// -5, which lies before now.
TEST_F(RemindersTest, SnoozingUntilAndIncludingTheStoredSecond) {
    const int64_t now = 1'800'000'000;
    EXPECT_FALSE(IsSnoozing(now));  // nothing stored
    const struct {
        RegistryValue value;
        bool snoozing;
    } cases[] = {
        {RegistryValue::QWord(now), true},
        {RegistryValue::QWord(now + 1), true},
        {RegistryValue::QWord(now - 1), false},
        {RegistryValue::QWord(static_cast<uint64_t>(-5)), false},  // compared as a signed time
        {RegistryValue::DWord(static_cast<uint32_t>(now + 100)), false},
        {RegistryValue::String("1900000000"), false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(m_key.SetValue(kRemindTimeValue, c.value), ERROR_SUCCESS);
        EXPECT_EQ(IsSnoozing(now), c.snoozing) << c.value.type;
    }
    // ClearReminder returns true only when it removed a stored value, so the second call finds
    // nothing and returns false.
    EXPECT_TRUE(ClearReminder());
    EXPECT_FALSE(ClearReminder());
    EXPECT_FALSE(IsSnoozing(now));
}

TEST_F(RemindersTest, AskMeLaterStoresTheTimeAndAnswersThePrompt) {
    const int64_t now = 1'800'000'000;
    MarkPromptShown();
    EXPECT_TRUE(IsPromptShown());
    // The interval is read as minutes: "1440" gives 1440 × 60 = 86400 seconds, stored as now +
    // 86400. The same call also marks the prompt as answered, which IsPromptShown then reports as
    // not shown.
    EXPECT_EQ(RemindLater("1440", now), now + 86400);
    uint64_t stored = 0;
    ASSERT_EQ(m_key.QueryQWord(kRemindTimeValue, stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, static_cast<uint64_t>(now + 86400));
    uint32_t shown = 0;
    ASSERT_EQ(m_key.QueryDWord(kPromptShownValue, shown), ERROR_SUCCESS);
    EXPECT_EQ(shown, kPromptAnswered);
    EXPECT_FALSE(IsPromptShown());
    EXPECT_TRUE(IsSnoozing(now + 86400));
    // The stored second itself still snoozes; one second later does not.
    EXPECT_FALSE(IsSnoozing(now + 86401));

    // Zero, empty, non-digit, trailing garbage, negative and leading-space intervals all throw.
    // The check below shows that none of them wrote a value first.
    for (const char* bad : {"0", "", "abc", "12x", "-5", " 60"}) {
        EXPECT_THROW(RemindLater(bad, now), std::invalid_argument) << bad;
    }
    ASSERT_EQ(m_key.QueryQWord(kRemindTimeValue, stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, static_cast<uint64_t>(now + 86400));  // untouched by the bad intervals
}

TEST_F(RemindersTest, PromptTestAndUpdateNow) {
    EXPECT_FALSE(IsPromptShown());
    ASSERT_EQ(m_key.SetString(kPromptShownValue, "1"), ERROR_SUCCESS);
    // A prompt mark stored as a string is ignored, whatever its text.
    EXPECT_FALSE(IsPromptShown());  // only a REG_DWORD counts
    MarkPromptShown();
    RegistryKey promptKey;
    // IsPromptShown can hand back the key it opened, and UpdateNow works on that key. UpdateNow
    // removes the remind time and records the prompt as answered.
    ASSERT_TRUE(IsPromptShown(&promptKey));
    ASSERT_EQ(m_key.SetQWord(kRemindTimeValue, 5), ERROR_SUCCESS);
    UpdateNow(promptKey);
    RegistryValue value;
    EXPECT_EQ(m_key.QueryValue(kRemindTimeValue, value), ERROR_FILE_NOT_FOUND);
    uint32_t shown = 0;
    ASSERT_EQ(m_key.QueryDWord(kPromptShownValue, shown), ERROR_SUCCESS);
    EXPECT_EQ(shown, kPromptAnswered);
}

}  // namespace
