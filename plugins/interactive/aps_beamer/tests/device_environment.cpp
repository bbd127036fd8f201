// The one process of the projector device tests (DeviceTestSupport.h).
#include "DeviceTestSupport.h"

namespace
{
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", projectortest::DeviceProcess()));
} // namespace
