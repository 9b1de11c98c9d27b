#pragma once
// The page fields a download worker fills, safe to write from the worker and read on the
// user-interface thread. Result fields are written under a mutex before the state, and the state
// is an atomic published with release order: a reader that sees the new state with State()
// (acquire) sees the fields written before it. Progress numbers are relaxed atomics.

#include <atomic>
#include <mutex>

#include "install/InstallStepsPage.h"
#include "install/ProgressStates.h"

class CInstallStepsHandOver : public IInstallStepsPage {
public:
    double DownloadSpan() const override { return m_dSpan.load(std::memory_order_relaxed); }
    void SetDownloadRemaining(double remaining) override;
    void SetProgressBase(double base) override;
    void HandOver(const InstallStepsResult& result) override;

    void SetDownloadSpan(double span) { m_dSpan.store(span, std::memory_order_relaxed); }
    void SetState(int32_t state) { m_nState.store(state, std::memory_order_release); }
    int32_t State() const { return m_nState.load(std::memory_order_acquire); }
    double Remaining() const { return m_dRemaining.load(std::memory_order_relaxed); }
    double Base() const { return m_dBase.load(std::memory_order_relaxed); }

    std::string InstallerPath() const;
    std::string DownloadFolder() const;
    std::string DefsPath() const;
    std::string DefsFolder() const;
    std::string ErrorText() const;

private:
    std::atomic<int32_t> m_nState{0};
    std::atomic<double> m_dRemaining{0};
    std::atomic<double> m_dBase{0};
    std::atomic<double> m_dSpan{0};
    mutable std::mutex m_fields;
    std::string m_strInstallerPath;
    std::string m_strDownloadFolder;
    std::string m_strDefsPath;
    std::string m_strDefsFolder;
    std::string m_strErrorText;
};
