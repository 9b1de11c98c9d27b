#pragma once
// The wizard as start-up sees it (registered with zavro::app::SetWizardDialogFactory).

#include <memory>

#include "app/WizardLauncher.h"

namespace zavro::wizard {

std::unique_ptr<app::WizardDialog> CreateInstallWizard(CInstallZAVROApp& app);

}  // namespace zavro::wizard
