#pragma once
// Messages to the user: a message box when there is a display, else the text on standard output
// (a warning on standard error).

#include <cstdint>
#include <string>

namespace zavro::app {

enum class UserMessageIcon { Exclamation, Question, Information };

void ShowUserMessage(const std::string& text, UserMessageIcon icon);

// For a run without a window, why it ends: one line on standard error, "zavro-setup: <text> (exit
// status <code>)", in the user's language, and the same in the log.
void PrintFailureLine(const std::string& text, uint32_t exitCode);

// True when the user interface has a real display (not the offscreen or minimal platform,
// and not a program without a GUI application object).
bool HasDisplay();

}  // namespace zavro::app
