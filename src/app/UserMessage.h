#pragma once
// Messages to the user: a message box when there is a display, else the text on standard output.

#include <string>

namespace zavro::app {

enum class UserMessageIcon { Exclamation, Question, Information };

void ShowUserMessage(const std::string& text, UserMessageIcon icon);

// True when the user interface has a real display (not the offscreen or minimal platform,
// and not a program without a GUI application object).
bool HasDisplay();

}  // namespace zavro::app
