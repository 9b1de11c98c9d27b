#pragma once
// The per-user reminder key of update mode: HKEY_CURRENT_USER
// "SOFTWARE\Ostrel Software\ZAVRO\InstallZAVRO" with "RemindTime" (REG_QWORD, seconds since
// 1970 UTC before which an update-mode start ends silently) and "PromptShown" (REG_DWORD: 1 while
// an update prompt is open and unanswered, 3 once it was answered). All installers of the user
// consult it, in whichever session they run. A key that cannot be opened makes every test answer
// false and every write a no-op.

#include <cstdint>
#include <string>

#include "platform/Registry.h"

namespace zavro::app {

inline constexpr const char* kReminderKeyPath = "SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO";
inline constexpr const char* kRemindTimeValue = "RemindTime";
inline constexpr const char* kPromptShownValue = "PromptShown";
inline constexpr uint32_t kPromptOpen = 1;
inline constexpr uint32_t kPromptAnswered = 3;

// The C run time's 64-bit time: seconds since 1970-01-01 UTC.
int64_t CurrentTime();

// True when "RemindTime" exists as a REG_QWORD and now has not passed it (equal counts as snoozing).
bool IsSnoozing(int64_t now = CurrentTime());

// Deletes the stored reminder time; true when it was deleted.
bool ClearReminder();

// True when "PromptShown" exists, is a REG_DWORD and is 1. The key opened for the test is handed
// to promptKey (when given), for the update page's later writes.
bool IsPromptShown(zavro::platform::RegistryKey* promptKey = nullptr);

// Creates the key when needed and sets "PromptShown" to 1.
void MarkPromptShown();

// "Ask Me Later": the reminder time becomes now + minutesText minutes, "RemindTime" and
// "PromptShown" = 3 are written (skipped when the key cannot be created), and the time is returned.
// minutesText is IDS_REMIND_MINUTES ("1440"); one that is not an unsigned decimal number, or 0, is a
// programming error (std::invalid_argument).
int64_t RemindLater(const std::string& minutesText, int64_t now = CurrentTime());

// "Update Now": deletes "RemindTime" and sets "PromptShown" to 3 through the prompt test's key.
void UpdateNow(zavro::platform::RegistryKey& promptKey);

}  // namespace zavro::app
