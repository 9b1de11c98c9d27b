#include "app/ReminderKey.h"

#include "platform/Registry.h"

bool ClearReminder() {
    using namespace zavro::platform;
    RegistryKey key;
    if (RegistryKey::Create(RegistryHive::CurrentUser, kReminderKeyPath, key) != 0) return false;
    return key.DeleteValue(kRemindTimeValue) == 0;
}
