#pragma once
// CPageUpdate: the start page of update mode. It offers the update with "Update Now" and "Ask Me
// Later", and closes itself when an installer of the same user in another session has answered.

#include <QTimer>

#include "platform/Registry.h"
#include "wizard/StackedPage.h"

class CPageUpdate : public TStackedPage {
    Q_OBJECT
public:
    explicit CPageUpdate(CInstallZAVROApp& app);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    // "Update Now".
    void OnOK() override;
    bool QueryCancel() override { return true; }

    void OnAskMeLater();
    // One look at whether another installer has answered the prompt.
    void OnTimer();

    static constexpr int kTimerId = 111;
    static constexpr int kPollPeriodMs = 15000;
    QTimer& PollTimer() { return m_timer; }

private:
    QTimer m_timer;
    // The reminder key as the last prompt test opened it, for the answer's writes.
    zavro::platform::RegistryKey m_promptKey;
};
