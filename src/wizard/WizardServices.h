#pragma once
// What the wizard asks of the desktop: message boxes, the folder browser, the print dialog, starting
// programs and opening web pages. Each is a replaceable function so that tests answer a message box
// or choose a folder without a person in front of the screen, and see which programs were started;
// the defaults are the real desktop operations.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QPrinter;
class QWidget;

namespace zavro::wizard {

// Message-box answers, as the system numbers them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxIcon { Exclamation, Question, Information };

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    std::string text;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxIcon icon = MessageBoxIcon::Exclamation;
};

struct WizardServices {
    // Shows a message and returns the answer (IDOK, IDYES or IDNO). A Yes/No question has No as
    // its default button.
    std::function<int(const MessageBoxRequest&)> showMessage;
    // The folder browser; nullopt when the user cancels.
    std::function<std::optional<std::string>(QWidget* parent, const std::string& title,
                                             const std::string& startFolder)>
        browseForFolder;
    // The print dialog: sets up the printer and returns true when the user chose to print. Printing
    // to a file proposes proposedFile.
    std::function<bool(QPrinter& printer, QWidget* parent, const std::string& proposedFile)> choosePrinter;
    // Starts a program without arguments in a working folder; ERROR_SUCCESS when it started, else
    // the system error. An elevated wizard starts it as the user who started the wizard.
    std::function<uint32_t(const std::string& program, const std::string& workingFolder)> startProgram;
    // Opens a web address in the user's browser, run as that user also by an elevated wizard; false
    // when no browser could be started for it.
    std::function<bool(const std::string& address)> openAddress;
};

// The services the wizard uses; tests replace members and call ResetServices afterwards.
WizardServices& Services();
// Puts the real desktop operations back.
void ResetServices();

// Shorthand for Services().showMessage.
int ShowMessage(QWidget* parent, const std::string& text, MessageBoxButtons buttons, MessageBoxIcon icon);

}  // namespace zavro::wizard
