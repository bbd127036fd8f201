// Finding the screen and the calibration dots in camera frames: the image
// operations on small pictures, the screen sweep and the dot chain on frames
// of the simulated camera through known maps.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "YBSKitTest.h"
#include "YBSSimCameraScene.h"
#include "YIPDetection.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// Copies the pixels row after row into a new image. The copy is bounded by the vector alone, so
// the vector must not hold more than width x height values.
YIPImage FromPixels(const std::vector<uint8_t>& pixels, uint32_t width = YIP_CAMERA_WIDTH,
                    uint32_t height = YIP_CAMERA_HEIGHT)
{
    YIPImage image(width, height);
    std::copy(pixels.begin(), pixels.end(), image.Pixels());
    return image;
}

// A bright rectangle on a dark frame.
YIPImage Rectangle(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    // The right and bottom bounds are exclusive: the last lit column is right - 1 and the last lit
    // row bottom - 1, which is why the expected corners of the sweep test subtract one.
    YIPImage image(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    image.Fill(15);
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x)
            image.Set(x, y, 200);
    return image;
}

// The outcome of one sweep. The corners stay empty unless the sweep called back, so check found
// before indexing them.
struct Sweep
{
    bool found = false;
    std::vector<YOSPOINT> corners;
};

// Runs the sweep with a scratch mask of the frame's size and an abort flag that stays clear. The
// callback gets a bare pointer, so the corners are copied inside the call and nothing depends on
// how long that pointer lives.
Sweep FindScreen(const YIPImage& frame)
{
    YIPImage mask(frame.Width(), frame.Height());
    std::atomic<bool> abort{false};
    Sweep sweep;
    sweep.found = YIPFindScreenRegion(frame, mask, abort, [&sweep](const YOSPOINT* corners) {
        sweep.corners.assign(corners, corners + YIP_SCREEN_CORNERS);
    });
    return sweep;
}

// Sets the pixels whose centres lie within r of the centre. The subtraction is done in float, so
// pixels left of or above the centre give proper negative offsets although x and y are unsigned.
// Scanning the whole image clips a disc that reaches over an edge.
void Disc(YIPImage& image, float cx, float cy, float r, uint8_t value)
{
    for (uint32_t y = 0; y < image.Height(); ++y)
        for (uint32_t x = 0; x < image.Width(); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                image.Set(x, y, value);
}

// The nine dots of the last pattern on a display, in their order.
const float kGrid[9][2] = {{0, 0.1f}, {0.5f, 0.1f}, {1, 0.1f}, {1, 0.5f}, {1, 0.9f},
                           {0.5f, 0.9f}, {0, 0.9f}, {0, 0.5f}, {0.5f, 0.5f}};
// The dots of each of the eight patterns as indexes into kGrid. A -1 ends a row; the last two rows
// are full and have none. Patterns 0 and 1 are plain, and from there on each even and odd pair
// shows the same dots in opposite colours.
const int kPatternDots[8][9] = {{-1}, {-1}, {2, 4, 7, 8, -1}, {2, 4, 7, 8, -1}, {0, 1, 3, 5, 6, -1},
                                {0, 1, 3, 5, 6, -1}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};

YOSPOINT GridDot(const ybstest::CameraScene& scene, int index)
{
    const float g = float(0.1 * scene.displayHeight / scene.displayWidth);
    const float x = kGrid[index][0] == 0 ? g : kGrid[index][0] == 1 ? 1 - g : kGrid[index][0];
    return {x, kGrid[index][1]};
}

// Draws pattern k: white dots on black for odd k, black dots on white for even k. The dot given as
// skip is left out of the nine-dot patterns only, so merging has to take it from the four-dot or
// five-dot set.
ybstest::CameraPicture Pattern(const ybstest::CameraScene& scene, int k, int skip = -1)
{
    ybstest::CameraPicture picture;
    picture.shown = true;
    const bool odd = k % 2 == 1;
    picture.background = odd ? 0xFF000000 : 0xFFFFFFFF;
    // The bound is tested before the table is read, because the full rows have no -1 to stop at.
    for (int i = 0; i < 9 && kPatternDots[k][i] >= 0; ++i)
    {
        if (kPatternDots[k][i] == skip && k >= 6)
            continue;
        const YOSPOINT at = GridDot(scene, kPatternDots[k][i]);
        picture.dots.push_back({at.x, at.y, 0.15f, 0.15f, odd ? 0xFFFFFFFFu : 0xFF000000u});
    }
    return picture;
}

// A polygon of the core's geometry factory.
class ProjectorBlobs : public ybstest::KitTest
{
protected:
    // A failed creation is recorded but does not end the test; the shape is then returned as the
    // factory left it.
    YDKPtr<YOSPolygonShape> Polygon(const std::vector<YOSPOINT>& corners)
    {
        YDKPtr<YOSPolygonShape> shape;
        EXPECT_TRUE(g_oGeometryFactory->CreatePolygonShape(corners.data(), uint32_t(corners.size()), nullptr, &shape));
        return shape;
    }
};

// Scales the fractions to display pixels and sends them through the scene's map. Taking off half a
// pixel moves from coordinates in which the first pixel spans 0 to 1 to those of the detection
// results, in which a whole number is a pixel's centre.
YOSPOINT ToCamera(const ybstest::CameraScene& scene, YOSPOINT fraction)
{
    double x, y;
    ybstest::MapCameraPoint(scene.map, fraction.x * scene.displayWidth, fraction.y * scene.displayHeight, &x, &y);
    return {float(x - 0.5), float(y - 0.5)};
}
} // namespace

// The kernel is 1 4 6 4 1 in both directions with the sum 256, so a single 255 leaves its weight
// behind. Results are cut, not rounded: 255 x 36 / 256 is 35.86 and gives 35, and the far corner's
// 0.996 gives 0.
TEST(ProjectorImage, SmoothingIsTheBinomialKernelAndKeepsTheOuterRings)
{
    YIPImage image(9, 9);
    image.Set(4, 4, 255);
    image.Set(0, 0, 77);
    image.Set(8, 1, 99);
    image.Smooth();
    // 255 x 36 / 256, 255 x 24 / 256, 255 x 1 / 256.
    EXPECT_EQ(35, image.At(4, 4));
    EXPECT_EQ(23, image.At(5, 4));
    EXPECT_EQ(0, image.At(6, 6));
    EXPECT_EQ(77, image.At(0, 0));
    EXPECT_EQ(99, image.At(8, 1));
    // Four columns are too narrow for a kernel five wide, so the image must come out unchanged.
    YIPImage small(4, 9);
    small.Set(1, 1, 50);
    small.Smooth();
    EXPECT_EQ(50, small.At(1, 1));
}

TEST(ProjectorImage, SaturationFrameBandAndDifference)
{
    YIPImage image(10, 10);
    // Of 100 pixels, 60 at 255 are not yet saturation and 61 are. An image without pixels must
    // answer false as well.
    for (uint32_t i = 0; i < 60; ++i)
        image.Pixels()[i] = 255;
    EXPECT_FALSE(image.IsSaturated());
    image.Pixels()[60] = 255;
    EXPECT_TRUE(image.IsSaturated());
    EXPECT_FALSE(YIPImage().IsSaturated());

    // The outermost ring becomes 255 and the ring inside it 0; the rest keeps its values. In a 6 x
    // 5 image that leaves just columns 2 and 3 of row 2.
    YIPImage framed(6, 5);
    framed.Fill(9);
    framed.DrawFrame();
    EXPECT_EQ(255, framed.At(0, 1));
    EXPECT_EQ(255, framed.At(5, 3));
    EXPECT_EQ(0, framed.At(1, 1));
    EXPECT_EQ(0, framed.At(4, 3));
    EXPECT_EQ(9, framed.At(2, 2));

    YIPImage band(10, 8);
    uint32_t x0, y0, x1, y1;
    // With no pixel set, the start of the band lies at the width, past the last column.
    band.GetBand(&x0, &y0, &x1, &y1);
    EXPECT_EQ(10u, x0);
    EXPECT_EQ(8u, y1);
    band.Set(3, 2, 1);
    band.Set(4, 3, 1);
    // This pixel does not widen the band although it is the rightmost. The expected ends, 5 and 4,
    // are one past (4, 3), the last set pixel in row order.
    band.Set(8, 2, 1);
    band.GetBand(&x0, &y0, &x1, &y1);
    EXPECT_EQ(3u, x0);
    EXPECT_EQ(5u, x1);
    EXPECT_EQ(2u, y0);
    EXPECT_EQ(4u, y1);

    // The image called on is the dark one: the result is lit minus dark, cut off at 0. With a
    // reference the difference is scaled by 255 / reference: 50 x 255 / 100 gives 127, a reference
    // of 0 gives 255 instead of a division by zero, and a reference of 255 leaves 30 as it is.
    const YIPImage dark = FromPixels({10, 50, 10, 10}, 4, 1), lit = FromPixels({60, 20, 110, 40}, 4, 1);
    const YIPImage reference = FromPixels({100, 100, 0, 255}, 4, 1);
    YIPImage out(4, 1);
    dark.Subtract(lit, nullptr, &out);
    EXPECT_EQ(50, out.At(0, 0));
    EXPECT_EQ(0, out.At(1, 0));
    dark.Subtract(lit, &reference, &out);
    EXPECT_EQ(127, out.At(0, 0));
    EXPECT_EQ(0, out.At(1, 0));
    EXPECT_EQ(255, out.At(2, 0));
    EXPECT_EQ(30, out.At(3, 0));
}

TEST(ProjectorImage, TheScreenSweepAcceptsOnlyAPlausibleQuadrilateral)
{
    // The shares are of 752 x 480 = 360960 pixels. The accepted rectangle has 490 x 240 = 117600,
    // or 32.6 %; the two refused for their area have 319 x 216, or 19.1 %, and 470 x 318, or 41.4
    // %.
    const struct
    {
        uint32_t left, top, right, bottom;
        bool found;
        const char* what;
    } cases[] = {
        {150, 100, 640, 340, true, "about 32 % of the frame"},
        {2, 100, 600, 400, false, "two pixels from the left border"},
        {150, 100, 600, 477, false, "three pixels from the bottom border"},
        {250, 120, 569, 336, false, "19 % of the frame"},
        {150, 80, 620, 258 + 80 + 60, false, "41 % of the frame"},
    };
    for (const auto& c : cases)
    {
        const Sweep sweep = FindScreen(Rectangle(c.left, c.top, c.right, c.bottom));
        EXPECT_EQ(c.found, sweep.found) << c.what;
        if (c.found && sweep.found)
        {
            // Bottom-right, bottom-left, top-left, top-right.
            const float want[4][2] = {{float(c.right - 1), float(c.bottom - 1)}, {float(c.left), float(c.bottom - 1)},
                                      {float(c.left), float(c.top)}, {float(c.right - 1), float(c.top)}};
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_NEAR(want[i][0], sweep.corners[size_t(i)].x, 1.0f) << c.what << " corner " << i;
                EXPECT_NEAR(want[i][1], sweep.corners[size_t(i)].y, 1.0f) << c.what << " corner " << i;
            }
        }
    }
    // An abort before the sweep finds nothing.
    YIPImage frame = Rectangle(150, 100, 640, 340), mask(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    // The callback fails the test if it is called at all, so an aborted sweep must neither return
    // true nor report corners.
    std::atomic<bool> abort{true};
    EXPECT_FALSE(YIPFindScreenRegion(frame, mask, abort, [](const YOSPOINT*) { ADD_FAILURE(); }));
}

TEST(ProjectorImage, CornersAreasAndLines)
{
    const YIPImage frame(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    // A corner may lie a little beyond the left edge: 10 pixels out is accepted and 15 is not. The
    // top edge gives no such room at -1, nor does the right edge at 752.
    EXPECT_TRUE(YIPIsCornerInside({-10, 100}, frame));
    EXPECT_FALSE(YIPIsCornerInside({100, -1}, frame));
    EXPECT_FALSE(YIPIsCornerInside({-15, 100}, frame));
    EXPECT_FALSE(YIPIsCornerInside({752, 100}, frame));
    EXPECT_FLOAT_EQ(200.0f * 100.0f, YIPQuadArea({300, 200}, {100, 200}, {100, 100}, {300, 100}));

    float m = 0, c = 0;
    EXPECT_FALSE(YIPFitLine({{1, 1}}, &m, &c));
    // A third of the points off the line: the medians stay on it.
    std::vector<YOSPOINT> points;
    // Ten of the thirty points sit at y = 90, the others on y = 0.5 x + 4. A least-squares fit
    // would be pulled away from that line.
    for (int i = 0; i < 30; ++i)
        points.push_back({float(i), i % 3 == 0 ? 90.0f : 0.5f * i + 4});
    ASSERT_TRUE(YIPFitLine(points, &m, &c));
    EXPECT_NEAR(0.5f, m, 1e-3f);
    EXPECT_NEAR(4.0f, c, 0.6f);
    // A line is passed as slope and intercept. 0.5 x + 4 = -x + 100 gives x = 64 and y = 36.
    const YOSPOINT crossing = YIPIntersectLines({0.5f, 4}, {-1, 100});
    EXPECT_NEAR(64.0f, crossing.x, 1e-3f);
    EXPECT_NEAR(36.0f, crossing.y, 1e-3f);
}

TEST(ProjectorImage, BlobsMergeWithinTheirEqualAreaRadii)
{
    // Discs of radius 10 (about 317 pixels each: equal-area radius 10.05).
    const struct
    {
        float distance;
        size_t blobs;
    } cases[] = {{20.5f, 1}, {22.5f, 2}, {60, 2}};
    // At a distance of 20.5 the first disc ends at column 70 and the second begins at column 71,
    // so they touch. At 22.5 the second begins at column 73 and two dark columns lie between them.
    for (const auto& c : cases)
    {
        YIPImage image(200, 100);
        Disc(image, 60, 50, 10, 200);
        Disc(image, 60 + c.distance, 50, 10, 200);
        EXPECT_EQ(c.blobs, YIPFindBlobs(image, nullptr, 9).size()) << c.distance;
    }
    YIPImage image(200, 100);
    // The wider disc at 150 comes first although it is dimmer, so peak brightness does not set the
    // order. The small disc of value 32 is not reported.
    Disc(image, 40, 40, 6, 200);
    Disc(image, 150, 60, 9, 100);
    Disc(image, 100, 20, 3, 32);
    const std::vector<YOSPOINT> blobs = YIPFindBlobs(image, nullptr, 9);
    ASSERT_EQ(2u, blobs.size());
    EXPECT_NEAR(150.0f, blobs[0].x, 0.01f);
    EXPECT_NEAR(60.0f, blobs[0].y, 0.01f);
    EXPECT_EQ(1u, YIPFindBlobs(image, nullptr, 1).size());
}

TEST_F(ProjectorBlobs, BlobsAreLookedForInsideTheShapeOnly)
{
    YIPImage image(200, 100);
    Disc(image, 40, 40, 6, 200);
    Disc(image, 150, 60, 9, 100);
    // The shape covers the left half, in the corner order of the screen sweep. It shuts out the
    // disc at 150, which comes first when the whole image is searched.
    YDKPtr<YOSPolygonShape> left = Polygon({{100, 99}, {0, 99}, {0, 0}, {100, 0}});
    const std::vector<YOSPOINT> blobs = YIPFindBlobs(image, left, 9);
    ASSERT_EQ(1u, blobs.size());
    EXPECT_NEAR(40.0f, blobs[0].x, 0.01f);
}

TEST(ProjectorImage, MergingOrientationOrderAndGridCheck)
{
    // Upright 3 x 3 dots; the 4-dot set has a dot within 16 pixels of
    // another that the 9-dot set has elsewhere, and the 9-dot set misses
    // its top-middle.
    const std::vector<YOSPOINT> ring = {{100, 100}, {200, 100}, {300, 100}, {300, 200}, {300, 300},
                                        {200, 300}, {100, 300}, {100, 200}, {200, 200}};
    // The dot at (209, 204) is 9.8 pixels from the centre dot of the nine-dot set and must merge
    // with it. The missing top-middle dot comes from the five-dot set, which makes nine in all.
    const std::vector<YOSPOINT> four = {{300.5f, 100.5f}, {300, 300}, {100, 200}, {209, 204}};
    const std::vector<YOSPOINT> five = {{100, 100}, {200, 100}, {300, 200}, {200, 300}, {100, 300}};
    std::vector<YOSPOINT> nine = ring;
    nine.erase(nine.begin() + 1);
    std::vector<YOSPOINT> merged = YIPMergePointSets({four, five, nine});
    ASSERT_EQ(9u, merged.size());
    const float angle = YIPGetOrientation(four);
    // Towards the middle-left dot, a little past it.
    EXPECT_NEAR(std::cos(kPi + kPi / 20), std::cos(angle), 0.01f);
    // Cosine and sine are compared instead of the angle, so a result a full turn away passes too.
    // The extra pi / 20 matters for the sort: starting just past the middle-left dot makes the
    // top-left dot first and the middle-left one last of the ring.
    EXPECT_NEAR(std::sin(kPi + kPi / 20), std::sin(angle), 0.05f);
    YIPSortAroundCentre(merged, angle);
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(ring[i].x, merged[i].x, 5.0f) << i;
        EXPECT_NEAR(ring[i].y, merged[i].y, 5.0f) << i;
    }
    EXPECT_TRUE(YIPIsValidGrid(merged));

    // An extra spot gives a tenth point.
    std::vector<YOSPOINT> extra = nine;
    extra.push_back({250, 150});
    std::vector<YOSPOINT> ten = YIPMergePointSets({four, five, extra});
    EXPECT_EQ(10u, ten.size());
    YIPSortAroundCentre(ten, angle);
    EXPECT_FALSE(YIPIsValidGrid(ten));

    // The ring mirrored turns the other way.
    std::vector<YOSPOINT> mirrored = ring;
    for (YOSPOINT& point : mirrored)
        point.x = 400 - point.x;
    EXPECT_FALSE(YIPIsValidGrid(mirrored));
    // A dot out of its place.
    std::vector<YOSPOINT> swapped = ring;
    std::swap(swapped[0], swapped[1]);
    EXPECT_FALSE(YIPIsValidGrid(swapped));

    // Without points there is no direction to take, and the fixed offset of pi / 20 is what
    // remains.
    EXPECT_FLOAT_EQ(kPi / 20, YIPGetOrientation({}));
    EXPECT_TRUE(YIPMergePointSets({}).empty());
    // A merged dot keeps the fractions of its points (whole pixels would put
    // it at 100, 200).
    const std::vector<YOSPOINT> fine = YIPMergePointSets({{{100.75f, 200.5f}}, {{100.25f, 200.9f}}});
    ASSERT_EQ(1u, fine.size());
    EXPECT_NEAR(100.5f, fine[0].x, 0.01f);
    EXPECT_NEAR(200.7f, fine[0].y, 0.01f);
}

// The whole chain on the simulated camera's frames of the eight patterns:
// the screen found at the first exposure that gives one, the nine dots where
// the map puts them, in their order, for a camera turned either way up to 15
// degrees and tilted either way up to a fifth (fixed edge bands ran into the
// neighbouring edge beyond a few degrees the other way, and at 10 degrees
// either way with the top a fifth wider than the bottom).
TEST(ProjectorImage, TheChainFindsTheNineDotsThroughProjectiveMaps)
{
    const struct
    {
        double degrees, keystone;
        int skip;
    } cases[] = {{0, 0, -1},     {15, 0, -1},  {15, 0.2, -1},  {-4, 0.2, -1},  {0, -0.2, -1},
                 {6, -0.1, -1},  {0, 0.1, 1},  {-8, 0, -1},    {-15, 0, -1},   {-15, 0.2, -1},
                 {-6, -0.1, -1}, {10, -0.2, -1}, {-10, -0.2, -1}, {15, -0.2, -1}, {-15, -0.2, -1}};
    for (const auto& c : cases)
    {
        ybstest::CameraScene scene;
        ybstest::MakeCameraMap(scene, 0.52, c.degrees, c.keystone, 390, 235, scene.map);
        ybstest::CameraPicture white;
        white.shown = true;
        white.background = 0xFFFFFFFF;
        uint32_t exposure = 0;
        Sweep sweep;
        // Tries eight exposures, from 258 down to 41. The subtraction runs only with n above 31,
        // so the unsigned value cannot wrap.
        for (uint32_t n = 258; n > 31 && !sweep.found; n -= 31)
        {
            YIPImage frame = FromPixels(ybstest::RenderCameraFrame(scene, white, n));
            ASSERT_FALSE(frame.IsSaturated());
            // The ring is drawn after the saturation check, since it adds pixels of 255 that the
            // camera did not see.
            frame.DrawFrame();
            sweep = FindScreen(frame);
            // Keeps the exposure that found the screen; the pattern frames below are rendered with
            // the same one.
            exposure = n;
        }
        ASSERT_TRUE(sweep.found) << c.degrees << " " << c.keystone;
        // Bottom-right, bottom-left, top-left, top-right of the display.
        const YOSPOINT truth[4] = {ToCamera(scene, {1, 1}), ToCamera(scene, {0, 1}), ToCamera(scene, {0, 0}),
                                   ToCamera(scene, {1, 0})};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(truth[i].x, sweep.corners[size_t(i)].x, 3.0f) << c.degrees << " corner " << i;
            EXPECT_NEAR(truth[i].y, sweep.corners[size_t(i)].y, 3.0f) << c.degrees << " corner " << i;
        }
        YDKPtr<YOSPolygonShape> shape;
        std::vector<YIPImage> patterns;
        for (int k = 0; k < 8; ++k)
        {
            YIPImage frame = FromPixels(ybstest::RenderCameraFrame(scene, Pattern(scene, k, c.skip), exposure));
            frame.Smooth();
            patterns.push_back(std::move(frame));
        }
        YIPImage scratch(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
        std::vector<std::vector<YOSPOINT>> sets;
        const size_t counts[3] = {4, 5, 9};
        for (int s = 0; s < 3; ++s)
        {
            // Pattern 1, plain black, is the dark image. Patterns 3, 5 and 7 are the lit ones, and
            // each is scaled by its inverse, 2, 4 or 6. That inverse is dark where the dots are,
            // which raises the quotient there.
            patterns[1].Subtract(patterns[size_t(3 + 2 * s)], &patterns[size_t(2 + 2 * s)], &scratch);
            sets.push_back(YIPFindBlobs(scratch, nullptr, counts[s]));
        }
        // The orientation needs the four-dot set, which is first in sets; the sort below depends
        // on this angle.
        const float angle = YIPGetOrientation(sets[0]);
        std::vector<YOSPOINT> points = YIPMergePointSets(sets);
        YIPSortAroundCentre(points, angle);
        // Stops the test here, because the loop below reads nine points in the order of kGrid.
        ASSERT_TRUE(YIPIsValidGrid(points)) << c.degrees << " " << c.keystone;
        for (int i = 0; i < 9; ++i)
        {
            const YOSPOINT want = ToCamera(scene, GridDot(scene, i));
            // Within 3/4 of a camera pixel (2 screen pixels are 3/4 of one
            // here): the merging keeps the dots' fractions.
            EXPECT_NEAR(want.x, points[size_t(i)].x, 0.75f) << c.degrees << " " << c.keystone << " dot " << i;
            EXPECT_NEAR(want.y, points[size_t(i)].y, 0.75f) << c.degrees << " " << c.keystone << " dot " << i;
        }
    }
}
