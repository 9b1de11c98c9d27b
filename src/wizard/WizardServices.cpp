#include "wizard/WizardServices.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <string>

#include "log/ClientLog.h"
#include "platform/ErrorCodes.h"
#include "platform/Process.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"

namespace zavro::wizard {

namespace {

int ShowMessageBox(const MessageBoxRequest& request) {
    std::string title;
    MfcHelper::LoadStringSafely(IDS_APP_TITLE, title);
    const QMessageBox::Icon icon = request.icon == MessageBoxIcon::Exclamation ? QMessageBox::Warning
                                   : request.icon == MessageBoxIcon::Question  ? QMessageBox::Question
                                                                               : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(request.text),
                    QMessageBox::NoButton, request.parent);
    if (request.buttons == MessageBoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

std::optional<std::string> BrowseWithDialog(QWidget* parent, const std::string& title,
                                            const std::string& start) {
    const QString folder = QFileDialog::getExistingDirectory(
        parent, QString::fromStdString(title), QString::fromStdString(start), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

bool ChoosePrinterWithDialog(QPrinter& printer, QWidget* parent, const std::string& proposedFile) {
    QPrintDialog dialog(&printer, parent);
    // The dialog would propose a file in the home of the process, root's for an elevated wizard;
    // its file field is filled with the user's own proposal instead, the printer chosen stays.
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")); file && !proposedFile.empty())
        file->setText(QString::fromStdString(proposedFile));
    return dialog.exec() == QDialog::Accepted;
}

// The program runs on after the wizard ends; the platform reaps it whenever it does. It is the
// user's program: an elevated wizard starts it as the user who started the wizard.
uint32_t StartDetached(const std::string& program, const std::string& workingFolder) {
    uint32_t error = zavro::platform::ERROR_SUCCESS;
    return zavro::platform::Process::StartArgumentsForUser({program}, workingFolder, &error)
               ? zavro::platform::ERROR_SUCCESS
               : error;
}

// The desktop's opener (xdg-open) runs as the user, also for an elevated wizard: the browser must not
// run as root. It ends at once with a non-zero status when it finds no browser; one that is still
// busy after a moment has found one.
bool OpenInBrowser(const std::string& address) {
    constexpr int kOpenerVerdictMs = 2000;
    uint32_t error = zavro::platform::ERROR_SUCCESS;
    auto opener =
        zavro::platform::Process::StartArgumentsForUser({"xdg-open", address}, std::string(), &error);
    const bool opened = opener && (!opener->Wait(kOpenerVerdictMs) || opener->ExitCode() == 0);
    if (!opened) {
        const std::string why = opener ? "xdg-open ended with status " + std::to_string(opener->ExitCode())
                                       : "xdg-open could not be started";
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "CHyperlink", "Could not open %s (%s).", address.c_str(),
                  why.c_str());
    }
    return opened;
}

WizardServices RealServices() {
    WizardServices services;
    services.showMessage = &ShowMessageBox;
    services.browseForFolder = &BrowseWithDialog;
    services.choosePrinter = &ChoosePrinterWithDialog;
    services.startProgram = &StartDetached;
    services.openAddress = &OpenInBrowser;
    return services;
}

}  // namespace

WizardServices& Services() {
    static WizardServices services = RealServices();
    return services;
}

void ResetServices() {
    Services() = RealServices();
}

int ShowMessage(QWidget* parent, const std::string& text, MessageBoxButtons buttons, MessageBoxIcon icon) {
    return Services().showMessage(MessageBoxRequest{parent, text, buttons, icon});
}

}  // namespace zavro::wizard
