/*
 * Reads and writes the per-user reminder key. IsSnoozing and IsPromptOpen only open the key, and
 * answer false when it or the value is missing or of the wrong type. MarkPromptShown, RemindLater
 * and AnswerPromptNow create the key when needed. "PromptShown" moves from 1 (open) to 3
 * (answered), and "RemindTime" holds a seconds count compared with the caller's now.
 */
#include "wizard/UpdatePrompt.h"

#include <cstdlib>
#include <string>

#include "app/ReminderKey.h"
#include "platform/Registry.h"
#include "strings/MfcHelper.h"

namespace zavro::wizard {

namespace {

using namespace zavro::platform;
using zavro::app::kPromptShownValue;
using zavro::app::kReminderKeyPath;
using zavro::app::kRemindTimeValue;

constexpr uint32_t IDS_REMIND_MINUTES = 168;
constexpr int64_t kSecondsPerMinute = 60;

bool OpenReminderKey(RegistryKey& key, bool create) {
    return (create ? RegistryKey::Create(RegistryHive::CurrentUser, kReminderKeyPath, key)
                   : RegistryKey::Open(RegistryHive::CurrentUser, kReminderKeyPath, key)) == 0;
}

// The postponement in minutes; 0 when the string is not a positive decimal number.
uint64_t RemindMinutes() {
    std::string text;
    if (!LoadStringForLanguage(0, IDS_REMIND_MINUTES, text) || text.empty()) return 0;
    uint64_t minutes = 0;
    for (char c : text) {
        // A non-digit gives 0, and so does a value above 10^9 before another digit: "30" gives 30
        // but "99999999999" gives 0, keeping the later seconds arithmetic far from overflow.
        if (c < '0' || c > '9' || minutes > 1000000000) return 0;
        minutes = minutes * 10 + static_cast<uint64_t>(c - '0');
    }
    return minutes;
}

}  // namespace

bool IsSnoozing(int64_t now) {
    RegistryKey key;
    if (!OpenReminderKey(key, false)) return false;
    RegistryValue value;
    if (key.QueryValue(kRemindTimeValue, value) != 0 || value.type != REG_QWORD || value.data.size() != 8) {
        return false;
    }
    int64_t remindTime = 0;
    // Bytes are assembled least significant first, e.g. 10 0E 00 00 00 00 00 00 gives 3600.
    for (size_t i = 0; i < 8; ++i) remindTime |= static_cast<int64_t>(value.data[i]) << (8 * i);
    // A reminder time equal to now still counts as snoozing.
    return remindTime >= now;
}

bool IsPromptOpen() {
    RegistryKey key;
    if (!OpenReminderKey(key, false)) return false;
    RegistryValue value;
    if (key.QueryValue(kPromptShownValue, value) != 0 || value.type != REG_DWORD) return false;
    return value.AsDWord() == kPromptOpen;
}

bool MarkPromptShown() {
    RegistryKey key;
    return OpenReminderKey(key, true) && key.SetDWord(kPromptShownValue, kPromptOpen) == 0;
}

int64_t RemindLater(int64_t now) {
    const uint64_t minutes = RemindMinutes();
    if (minutes == 0) return 0;
    // Example: 30 minutes at now = 1000 gives 1000 + 1800 = 2800.
    const int64_t remindTime = now + static_cast<int64_t>(minutes) * kSecondsPerMinute;
    RegistryKey key;
    if (!OpenReminderKey(key, true)) return 0;
    key.SetQWord(kRemindTimeValue, static_cast<uint64_t>(remindTime));
    key.SetDWord(kPromptShownValue, kPromptAnswered);
    return remindTime;
}

void AnswerPromptNow() {
    RegistryKey key;
    if (!OpenReminderKey(key, true)) return;
    // With the time gone, IsSnoozing answers false from now on.
    key.DeleteValue(kRemindTimeValue);
    key.SetDWord(kPromptShownValue, kPromptAnswered);
}

}  // namespace zavro::wizard
