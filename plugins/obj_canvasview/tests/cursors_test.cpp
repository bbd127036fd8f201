// The cursor pictures of the module's archive with their hot spots.
#include "DocumentTestSupport.h"
#include "YOMCursorManager.h"
#include "ygs/YGSGraphics.h"

namespace
{
using doctest::GraphicsTest;

class Cursors : public GraphicsTest
{
protected:
    // The base fixture comes first, since the manager is created on top of what it sets up, and
    // TearDown runs the other way round.
    void SetUp() override
    {
        GraphicsTest::SetUp();
        manager.Attach(new YOMCursorManager());
    }
    void TearDown() override
    {
        manager.Release();
        GraphicsTest::TearDown();
    }
    YDKPtr<YOMCursorManager> manager;
};

TEST_F(Cursors, EveryNumberHasItsPictureAndHotSpot)
{
    // Every picture of the archive's table is there, 32 x 32.
    for (uint32_t number = 1; number <= 22; ++number)
    {
        SCOPED_TRACE(number);
        // Starting at -1 makes a hot spot that was not written fail the check against 0 below.
        float spot[2] = {-1, -1};
        YGSImage* image = manager->GetCursor(number, spot);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(32u, image->GetWidth());
        EXPECT_EQ(32u, image->GetHeight());
        EXPECT_GE(spot[0], 0.0f);
    }
    const struct
    {
        // The rows follow no order. Number 23 lies outside the loop above because its picture is
        // 16 x 16, so its spot (8, 8) is the centre, as (16, 16) is for number 6 at 32 x 32.
        uint32_t number;
        float x, y;
    } spots[] = {{4, 2, 2}, {11, 7, 16}, {21, 2, 18}, {23, 8, 8}, {15, 5, 0}, {6, 16, 16}};
    for (const auto& c : spots)
    {
        float spot[2] = {-1, -1};
        ASSERT_NE(nullptr, manager->GetCursor(c.number, spot));
        EXPECT_EQ(c.x, spot[0]) << c.number;
        EXPECT_EQ(c.y, spot[1]) << c.number;
    }
    float spot[2] = {-1, -1};
    YGSImage* blank = manager->GetCursor(23, spot);
    EXPECT_EQ(16u, blank->GetWidth());
    EXPECT_EQ(16u, blank->GetHeight());
    // The same object every time; other numbers give none and leave the
    // hot spot alone.
    EXPECT_EQ(manager->GetCursor(4, spot), manager->GetCursor(4, nullptr));
    // Just below the range, just past its end at 23, and the largest 32-bit value, where an index
    // computed with wrap-around would show.
    for (uint32_t number : {0u, 24u, 0xFFFFFFFFu})
    {
        // Two different negative values, so a write to either element shows.
        float untouched[2] = {-7, -9};
        EXPECT_EQ(nullptr, manager->GetCursor(number, untouched));
        EXPECT_EQ(-7.0f, untouched[0]);
        EXPECT_EQ(-9.0f, untouched[1]);
    }
    YDKPtr<YOSInterface> face;
    EXPECT_TRUE(manager->QueryInterface(IID_YOSInterface, face.Receive()));
    YDKPtr<YOSInterface> other;
    EXPECT_FALSE(manager->QueryInterface(IID_YOSObject, other.Receive()));
}
} // namespace
