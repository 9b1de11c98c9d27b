// tqamd's own check of its callers: on a bus whose configuration lets everyone call everything,
// another user still may only read the service's state.

#include <gmock/gmock.h>

#include "OtherUserFixture.h"

namespace zavro::test {
namespace {

TEST_F(OtherUserTest, OnAnOpenBusTheServiceItselfLetsOthersOnlyRead) {
    StartBus(OpenBusConfiguration());
    StartService();
    ExpectOthersOnlyRead();
}

}  // namespace
}  // namespace zavro::test
