#include "wizard/WizardServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include "log/ClientLog.h"
#include "platform/ErrorCodes.h"
#include "platform/InvokingUser.h"
#include "platform/Process.h"
#include "strings/MfcHelper.h"

namespace zavro::wizard {

namespace {

constexpr uint32_t IDS_APP_TITLE = 57344;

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

bool ChoosePrinterWithDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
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

// An elevated wizard must not open the browser itself (it would run as root): the user's own
// xdg-open does, as that user.
bool OpenAsInvokingUser(const std::string& address) {
    uint32_t error = zavro::platform::ERROR_SUCCESS;
    return zavro::platform::Process::StartArgumentsForUser({"xdg-open", address}, std::string(), &error) !=
           nullptr;
}

void OpenInBrowser(const std::string& address) {
    const bool opened = zavro::platform::InvokingUser()
                            ? OpenAsInvokingUser(address)
                            : QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    if (!opened)
        ClientLog(LOG_LEVEL_ERROR, "InstallZAVRO", "CHyperlink", "Could not open %s.", address.c_str());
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
