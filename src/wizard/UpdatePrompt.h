#pragma once
// The per-user values through which the update prompts of one user's installers agree
// ("RemindTime" and "PromptShown" under the reminder key): a prompt marks itself open, every open
// prompt watches for another one's answer, and the first answer closes them all.

#include <cstdint>

namespace zavro::wizard {

inline constexpr uint32_t kPromptOpen = 1;
inline constexpr uint32_t kPromptAnswered = 3;

// True when "RemindTime" exists as a 64-bit value and is at or after now.
bool IsSnoozing(int64_t now);
// True when "PromptShown" exists, is a 32-bit value and is 1 (this user's prompt is still open).
bool IsPromptOpen();
// Creates the key if needed and sets "PromptShown" to 1.
bool MarkPromptShown();
// "Ask Me Later": "RemindTime" = now + the postponement (string 168, minutes) and "PromptShown" = 3;
// the reminder time, 0 when the postponement is not a positive number or the key cannot be made.
int64_t RemindLater(int64_t now);
// "Update Now": deletes "RemindTime" and sets "PromptShown" to 3.
void AnswerPromptNow();

}  // namespace zavro::wizard
