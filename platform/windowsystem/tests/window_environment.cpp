// The window tests' process: GTK on the test's X server, then the core with
// the window-system and graphics plug-ins, once for every test of the binary.
#include "WindowTestSupport.h"

namespace
{
::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
} // namespace
