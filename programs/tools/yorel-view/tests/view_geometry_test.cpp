// The viewer's page arithmetic: quarter turns of the page and of what is
// drawn on it, and the part of the picture a capture drag copies.
#include <gtest/gtest.h>

#include "YSAViewGeometry.h"

namespace
{
TEST(ViewGeometry, FourClockwiseTurnsBringAnObjectBackAndEachTurnExchangesThePageSides)
{
    YOSSIZE frame = {2048, 1536};
    YOSPOINT first = {100, 200}, second = {400, 260};
    float angle = 0;
    int32_t rotation = 0;
    for (int turn = 1; turn <= 4; ++turn)
    {
        rotation = YSANormalizeDegrees(rotation + 90);
        const YOSSIZE page = YSAPageSizeFor(frame, rotation);
        EXPECT_EQ(page.width, turn % 2 == 1 ? 1536.0f : 2048.0f) << turn;
        const YSA_TURNED_BOX box = YSATurnBox(first, second, angle, 90, page.width, page.height);
        first = box.first;
        second = box.second;
        angle = box.angle;
        if (turn == 1)
        {
            // The centre (250, 230) of a 2048 x 1536 page lands at
            // (1536 - 230, 250); the box keeps its width and height and turns.
            EXPECT_FLOAT_EQ((first.x + second.x) / 2, 1306);
            EXPECT_FLOAT_EQ((first.y + second.y) / 2, 250);
            EXPECT_FLOAT_EQ(second.x - first.x, 300);
            EXPECT_FLOAT_EQ(angle, 90);
        }
    }
    EXPECT_EQ(rotation, 0);
    EXPECT_NEAR(first.x, 100, 0.5);
    EXPECT_NEAR(first.y, 200, 0.5);
    EXPECT_NEAR(second.x, 400, 0.5);
    EXPECT_NEAR(second.y, 260, 0.5);
    EXPECT_FLOAT_EQ(angle, 0);
}

TEST(ViewGeometry, ACounterClockwiseTurnUndoesAClockwiseOne)
{
    const YOSPOINT first = {10, 20}, second = {50, 90};
    const YSA_TURNED_BOX right = YSATurnBox(first, second, 15, 90, 768, 1024);
    const YSA_TURNED_BOX back = YSATurnBox(right.first, right.second, right.angle, -90, 1024, 768);
    EXPECT_NEAR(back.first.x, 10, 0.001);
    EXPECT_NEAR(back.first.y, 20, 0.001);
    EXPECT_NEAR(back.second.x, 50, 0.001);
    EXPECT_NEAR(back.second.y, 90, 0.001);
    EXPECT_FLOAT_EQ(back.angle, 15);
    EXPECT_EQ(YSANormalizeDegrees(-90), 270);
    EXPECT_EQ(YSANormalizeDegrees(450), 90);
}

TEST(ViewGeometry, ACaptureIsSizedAsIfThePageWere1024By768)
{
    struct Case
    {
        YOSRECT drag;
        float pageWidth, pageHeight;
        int32_t rotation;
        bool exported;
        float width, height;
    };
    const Case cases[] = {
        // The lower half of a 2048 x 1536 picture, dragged either way.
        {{0, 768, 2048, 1536}, 2048, 1536, 0, true, 1024, 384},
        {{2048, 1536, 0, 768}, 2048, 1536, 0, true, 1024, 384},
        // Beyond the page: cut with it.
        {{-50, 700, 3000, 2000}, 2048, 1536, 0, true, 1024, 418},
        // Turned: 768 across and 1024 down.
        {{0, 0, 1536, 1024}, 1536, 2048, 90, true, 768, 512},
        {{0, 0, 768, 2048}, 1536, 2048, 270, true, 384, 1024},
        // Nothing to copy: zero width or height, or wholly off the page.
        {{300, 100, 300, 900}, 2048, 1536, 0, false, 0, 0},
        {{300, 100, 900, 100.00005f}, 2048, 1536, 0, false, 0, 0},
        {{2100, 100, 2500, 900}, 2048, 1536, 0, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        YOSRECT cut{};
        ASSERT_EQ(YSACutSelection(c.drag, c.pageWidth, c.pageHeight, &cut), c.exported) << c.drag.left;
        if (!c.exported)
            continue;
        const YOSSIZE size = YSAExportSize(cut, c.pageWidth, c.pageHeight, c.rotation);
        EXPECT_NEAR(size.width, c.width, 0.5) << c.drag.left << " " << c.rotation;
        EXPECT_NEAR(size.height, c.height, 0.5) << c.drag.left << " " << c.rotation;
    }
}
} // namespace
