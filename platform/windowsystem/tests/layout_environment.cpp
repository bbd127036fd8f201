// The layout tests' process: as the window tests', under the LANG that
// YWS_TEST_LANG names (English without it), so that a test can run itself
// again under another locale.
#include <cstdlib>

#include "WindowTestSupport.h"

namespace
{
const char* LayoutTestLang()
{
    const char* lang = std::getenv("YWS_TEST_LANG");
    return lang != nullptr && *lang != 0 ? lang : "en_US.UTF-8";
}

::testing::Environment* const g_layoutEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, LayoutTestLang()));
} // namespace
