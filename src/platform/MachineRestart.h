#pragma once
// Restarting the machine, the one way every part of the program does it.

#include <cstdint>

namespace zavro::platform {

// Asks the system to restart: runs "systemctl reboot", or, with the test switch ZAVRO_REBOOT
// (honoured only inside a test sandbox), that command through /bin/sh instead (tests record the
// request there). Waits for the command and returns ERROR_SUCCESS when it exited 0, otherwise a
// system error code (also set as the thread's last error).
uint32_t RestartMachine();

}  // namespace zavro::platform
