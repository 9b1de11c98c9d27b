/*
 * Deletes the per-user reminder time. Returns false when the key cannot be created or opened, or
 * when the deletion returns non-zero.
 */
#include "app/ReminderKey.h"

#include "platform/Registry.h"

namespace zavro::app {

bool ClearReminder() {
    using namespace platform;
    RegistryKey key;
    if (RegistryKey::Create(RegistryHive::CurrentUser, kReminderKeyPath, key) != 0) return false;
    return key.DeleteValue(kRemindTimeValue) == 0;
}

}  // namespace zavro::app
