// The tablet windows tests' process: GTK on the test's X server, then the
// core with the window-system and graphics plug-ins and its services
// running (the kit's event managers hear the manager's events on the
// default host), once for every test.
#include "WindowTestSupport.h"

namespace
{
yoreltest::WindowSystemServices RunningServices()
{
    yoreltest::WindowSystemServices services;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", RunningServices()));
} // namespace
