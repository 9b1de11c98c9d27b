#include "app/ReminderKey.h"

#include <cctype>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace zavro::app {

using namespace zavro::platform;

namespace {

bool OpenReminderKey(RegistryKey& key) {
    return RegistryKey::Create(RegistryHive::CurrentUser, kReminderKeyPath, key) == ERROR_SUCCESS;
}

uint64_t ParseMinutes(const std::string& text) {
    if (text.empty()) throw std::invalid_argument("the reminder interval is empty");
    uint64_t minutes = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            throw std::invalid_argument("the reminder interval is not a number: " + text);
        }
        minutes = minutes * 10 + static_cast<uint64_t>(c - '0');
        if (minutes > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 60)) {
            throw std::invalid_argument("the reminder interval is too large: " + text);
        }
    }
    if (minutes == 0) throw std::invalid_argument("the reminder interval is 0");
    return minutes;
}

}  // namespace

int64_t CurrentTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

bool IsSnoozing(int64_t now) {
    RegistryKey key;
    if (!OpenReminderKey(key)) return false;
    uint64_t remindTime = 0;
    if (key.QueryQWord(kRemindTimeValue, remindTime) != ERROR_SUCCESS) return false;
    return static_cast<int64_t>(remindTime) >= now;
}

bool ClearReminder() {
    RegistryKey key;
    if (!OpenReminderKey(key)) return false;
    return key.DeleteValue(kRemindTimeValue) == ERROR_SUCCESS;
}

bool IsPromptShown(RegistryKey* promptKey) {
    RegistryKey key;
    if (!OpenReminderKey(key)) return false;
    uint32_t shown = 0;
    const bool open = key.QueryDWord(kPromptShownValue, shown) == ERROR_SUCCESS && shown == kPromptOpen;
    if (promptKey) *promptKey = key;
    return open;
}

void MarkPromptShown() {
    RegistryKey key;
    if (OpenReminderKey(key)) key.SetDWord(kPromptShownValue, kPromptOpen);
}

int64_t RemindLater(const std::string& minutesText, int64_t now) {
    const int64_t remindTime = now + static_cast<int64_t>(ParseMinutes(minutesText)) * 60;
    RegistryKey key;
    if (OpenReminderKey(key)) {
        key.SetQWord(kRemindTimeValue, static_cast<uint64_t>(remindTime));
        key.SetDWord(kPromptShownValue, kPromptAnswered);
    }
    return remindTime;
}

void UpdateNow(RegistryKey& promptKey) {
    if (!promptKey.IsOpen()) return;
    promptKey.DeleteValue(kRemindTimeValue);
    promptKey.SetDWord(kPromptShownValue, kPromptAnswered);
}

}  // namespace zavro::app
