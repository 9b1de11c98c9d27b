#pragma once
// The per-user reminder key of update mode: HKEY_CURRENT_USER
// "SOFTWARE\Ostrel Software\ZAVRO\InstallZAVRO" with "RemindTime" and "PromptShown".

namespace zavro::app {

inline constexpr const char* kReminderKeyPath = "SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO";
inline constexpr const char* kRemindTimeValue = "RemindTime";
inline constexpr const char* kPromptShownValue = "PromptShown";

// Deletes the stored reminder time; true when it was deleted.
bool ClearReminder();

}  // namespace zavro::app
