#include "app/UserMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "strings/MfcHelper.h"

namespace zavro::app {

namespace {
constexpr uint32_t IDS_APP_TITLE = 57344;
}

bool HasDisplay() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void ShowUserMessage(const std::string& text, UserMessageIcon icon) {
    if (!HasDisplay()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    std::string title;
    MfcHelper::LoadStringSafely(IDS_APP_TITLE, title);
    QMessageBox box(icon == UserMessageIcon::Exclamation ? QMessageBox::Warning
                    : icon == UserMessageIcon::Question  ? QMessageBox::Question
                                                         : QMessageBox::Information,
                    QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.raise();
    box.activateWindow();
    box.exec();
}

}  // namespace zavro::app
