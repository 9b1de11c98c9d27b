#pragma once
// The application object's values that the installation runs with, and the results it hands back.

#include "install/ProgressStateMachine.h"

class CInstallZAVROApp;

namespace zavro::app {

ProgressSettings InstallProgressSettings(const CInstallZAVROApp& app);

// The outcome's flags and the installer name the run settled on go back into the application object.
void ApplyInstallOutcome(CInstallZAVROApp& app, const ProgressSettings& settings,
                         const ProgressOutcome& outcome);

}  // namespace zavro::app
