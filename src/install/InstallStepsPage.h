#pragma once
// What a download worker writes to: the progress page implements this, and tests record it.

#include <cstdint>
#include <string>

// Results of one download, handed over to the page in one piece.
struct InstallStepsResult {
    int32_t state = 0;      // 2 product downloaded, 5 definitions downloaded, 11 failed
    std::string path;       // the downloaded file; empty when the service had nothing newer
    std::string folder;     // the download folder, with path
    std::string errorText;  // with state 11: the message for the error page
};

class IInstallStepsPage {
public:
    virtual ~IInstallStepsPage() = default;

    // The share of the progress bar the current download covers.
    virtual double DownloadSpan() const = 0;
    // Progress-bar arithmetic; read by the page's timer, a stale value moves the bar for one tick only.
    virtual void SetDownloadRemaining(double remaining) = 0;
    virtual void SetProgressBase(double base) = 0;
    // Called once, at the end of the worker's download, from the worker's thread.
    virtual void HandOver(const InstallStepsResult& result) = 0;
};
