// The monitor a calibration is made on, from the window system on the test's
// X server.
#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YISCalibration.h"
#include "yws/YWSWindowSystem.h"

namespace {

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));

TEST(YISMonitorArea, ThePrimaryMonitorStandsForMinusOne)
{
    YOSRECT primary{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, g_oWindowSystem->GetPrimaryMonitor(), &primary));
    YOSPOINT origin{-1, -1};
    YOSSIZE size{};
    ASSERT_TRUE(YISGetMonitorArea(g_oWindowSystem, -1, &origin, &size));
    EXPECT_EQ(origin.x, primary.left);
    EXPECT_EQ(origin.y, primary.top);
    EXPECT_EQ(size.width, primary.right - primary.left);
    EXPECT_EQ(size.height, primary.bottom - primary.top);
    EXPECT_GT(size.width, 0.0f);

    YOSPOINT first{};
    YOSSIZE firstSize{};
    ASSERT_TRUE(YISGetMonitorArea(g_oWindowSystem, 0, &first, &firstSize));
    EXPECT_EQ(firstSize.width, size.width);

    // A monitor the window system does not have.
    EXPECT_FALSE(YISGetMonitorArea(g_oWindowSystem, static_cast<int32_t>(g_oWindowSystem->GetMonitorCount()),
                                   &origin, &size));
}

} // namespace
