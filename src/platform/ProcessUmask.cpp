/*
 * Sets umask 022 only when the effective user id is root.
 */
#include "platform/ProcessUmask.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zavro::platform {

void UseRootUmaskWhenRoot() {
    if (::geteuid() == 0) ::umask(022);
}

}  // namespace zavro::platform
