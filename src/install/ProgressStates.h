#pragma once
// The states of the installation (the values of the progress page's m_nState).

#include <cstdint>

enum ProgressState : int32_t {
    StateStart = 0,                   // page shown, nothing started
    StateDownloadingProduct = 1,      // product worker running
    StateProductDownloaded = 2,       // set by the product worker
    StateInstalling = 3,              // product installer running
    StateDownloadingDefinitions = 4,  // definitions worker running
    StateDefinitionsDownloaded = 5,   // set by the definitions worker
    StateApplyingDefinitions = 6,     // waiting for the service's definition events
    StateDefinitionsApplied = 7,
    StateStartScan = 8,
    StateScanning = 9,  // waiting for the service's scan events
    StateCompleted = 10,
    StateFailed = 11,  // with an error text, or nothing to do
    StateDone = 12,    // waiting to leave the page
};

inline constexpr int32_t kStateProductDownloaded = StateProductDownloaded;
inline constexpr int32_t kStateDefinitionsDownloaded = StateDefinitionsDownloaded;
inline constexpr int32_t kStateFailed = StateFailed;

// The state's name as the code spells it ("StateInstalling"); "?" for a value that is none.
const char* ProgressStateName(int32_t state);
