// The point pipeline and the contact tracker, and the report bytes they are
// fed from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "YBSKitTest.h"
#include "YIPPointProcessing.h"
#include "YIPReports.h"

namespace
{
// Only the frame is set, so a raw point is just scaled to 96 x 48 device units. A test adds the
// area, filter or calibration it needs.
YIPPointSettings PenSettings()
{
    YIPPointSettings settings;
    settings.frameWidth = 2560;
    settings.frameHeight = 1920;
    return settings;
}

// The output starts with room for one point per raw point, because the pipeline writes through a
// bare pointer. The pipeline returns how many points it kept, and the outer resize cuts the vector
// to that count.
std::vector<YOSPOINT> Transform(const YIPPointSettings& settings, const std::vector<YOSPOINT>& raw)
{
    std::vector<YOSPOINT> out(raw.size());
    out.resize(YIPTransformPoints(settings, raw.data(), raw.size(), out.data()));
    return out;
}

// A polygon of the core's geometry factory.
class ProjectorPipeline : public ybstest::KitTest
{
protected:
    YDKPtr<YOSPolygonShape> Polygon(const std::vector<YOSPOINT>& corners)
    {
        YDKPtr<YOSPolygonShape> shape;
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns a shape.
        EXPECT_TRUE(g_oGeometryFactory->CreatePolygonShape(corners.data(), uint32_t(corners.size()), nullptr, &shape));
        return shape;
    }
};

TEST_F(ProjectorPipeline, TheActiveAreaDropsFirstAndNoAreaDropsNothing)
{
    // The pen's default area and lens filter: the area is tested on the raw
    // points, before the lens correction.
    YDKPtr<YOSPolygonShape> area = Polygon({{20, 1300}, {616, 336}, {1916, 223}, {2505, 1398}});
    const YIP_DISTORTION_FILTER filter = YIPMakeDistortionFilter(1181.86f, 1131.97f, 2560, 1920, -0.227717, 0.549805);
    YIPPointSettings settings = PenSettings();
    settings.filter = &filter;
    // The first and last points lie inside the area and the middle two outside. At x = 1200 the
    // area's upper edge is at y of about 285, so 400 is within it. Survivors keep their order,
    // which is why kept[1] is compared with all[3] below.
    const std::vector<YOSPOINT> raw = {{1280, 800}, {10, 10}, {2550, 1900}, {1200, 400}};
    settings.activeArea = area;
    const std::vector<YOSPOINT> kept = Transform(settings, raw);
    ASSERT_EQ(2u, kept.size());
    settings.activeArea = nullptr;
    const std::vector<YOSPOINT> all = Transform(settings, raw);
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(all[0].x, kept[0].x);
    EXPECT_EQ(all[3].y, kept[1].y);
}

TEST(ProjectorPoints, NormalisingGivesDeviceUnitsAndAFilterWithoutTermsChangesNothing)
{
    // Both distortion terms are zero. The comparison with the unfiltered result is exact, so the
    // filter path may not add even a rounding difference.
    const YIP_DISTORTION_FILTER flat = YIPMakeDistortionFilter(16383, 16383, 32767, 32767, 0, 0);
    YIPPointSettings touch;
    touch.frameWidth = touch.frameHeight = 32767;
    const std::vector<YOSPOINT> raw = {{0, 0}, {32767, 32767}, {16383.5f, 8191.75f}, {1234, 30000}};
    const std::vector<YOSPOINT> plain = Transform(touch, raw);
    touch.filter = &flat;
    const std::vector<YOSPOINT> filtered = Transform(touch, raw);
    ASSERT_EQ(raw.size(), plain.size());
    ASSERT_EQ(raw.size(), filtered.size());
    for (size_t i = 0; i < raw.size(); ++i)
    {
        EXPECT_EQ(plain[i].x, filtered[i].x) << i;
        EXPECT_EQ(plain[i].y, filtered[i].y) << i;
    }
    EXPECT_EQ(96.0f, plain[1].x);
    EXPECT_EQ(48.0f, plain[1].y);
    // The pen's frame.
    const std::vector<YOSPOINT> pen = Transform(PenSettings(), {{1280, 960}, {2560, 1920}});
    EXPECT_EQ(48.0f, pen[0].x);
    EXPECT_EQ(24.0f, pen[0].y);
    EXPECT_EQ(96.0f, pen[1].x);
    EXPECT_EQ(48.0f, pen[1].y);
    // The filter's scale from its frame.
    EXPECT_DOUBLE_EQ(3.90625e-7, YIPMakeDistortionFilter(0, 0, 2560, 1920, 0, 0).k);
}

TEST(ProjectorPoints, ACalibratedPointBeyondTheScreenIsClampedAndOneWhereWIsZeroIsDropped)
{
    // 20 pixels a unit across, 22.5 down: 1920 x 1080 for 96 x 48.
    const double scale[9] = {20, 0, 0, 0, 22.5, 0, 0, 0, 1};
    const YIPHomography calibration(scale);
    YIPPointSettings settings = PenSettings();
    settings.calibration = &calibration;
    settings.screenWidth = 1920;
    settings.screenHeight = 1080;
    // Before clamping, the second point maps to (-3.75, 50) units and so to (-75, 1125) pixels,
    // and the third to (97.5, -0.125) units and (1950, -2.8) pixels. The limits are the screen
    // size itself, 1920 and 1080, not one less.
    const std::vector<YOSPOINT> kept = Transform(settings, {{1280, 960}, {-100, 2000}, {2600, -5}});
    ASSERT_EQ(3u, kept.size());
    EXPECT_EQ(960.0f, kept[0].x);
    EXPECT_EQ(540.0f, kept[0].y);
    EXPECT_EQ(0.0f, kept[1].x);
    EXPECT_EQ(1080.0f, kept[1].y);
    EXPECT_EQ(1920.0f, kept[2].x);
    EXPECT_EQ(0.0f, kept[2].y);

    // w = x - 48 in device units: the point at the centre has no place.
    const double line[9] = {1, 0, 0, 0, 1, 0, 1, 0, -48};
    const YIPHomography degenerate(line);
    settings.calibration = &degenerate;
    // The second point is 24 units across, so its w is -24. A negative w still gives a point; only
    // the zero w of the first one drops it.
    EXPECT_EQ(1u, Transform(settings, {{1280, 960}, {640, 960}}).size());
}

// Runs the tracker's two halves separately so that a test can look at the assignment between them.
// It is indexed by contact slot and holds the index of the point given to that slot, or -1 for
// none. The contacts carry over from one report to the next, so each test is a sequence of
// reports.
class ContactTracker : public ::testing::Test
{
protected:
    void Report(const std::vector<YOSPOINT>& points)
    {
        // Assignment comes first: the update reads it to decide which slots move, go down or go
        // up.
        YIPAssignContacts(m_contacts, points.data(), points.size(), m_assignment);
        YIPUpdateContacts(m_contacts, points.data(), m_assignment);
    }
    std::vector<int32_t> States() const
    {
        std::vector<int32_t> states;
        for (const YIP_CONTACT& contact : m_contacts)
            states.push_back(contact.state);
        return states;
    }

    YIP_CONTACT m_contacts[YIP_CONTACT_SLOTS] = {};
    YIPAssignment m_assignment;
};

TEST_F(ContactTracker, AnEmptyReportTurnsActiveContactsUpAndTheNextFreesThem)
{
    Report({{10, 10}, {60, 30}});
    Report({{11, 10}, {60, 31}});
    // The first report puts the contacts down and the second makes them moving, which is 2. Below,
    // 3 is up and 0 a free slot. Up lasts for one report, so a release can be seen before the slot
    // is freed.
    EXPECT_EQ((std::vector<int32_t>{2, 2, 0, 0, 0, 0, 0, 0, 0, 0}), States());
    Report({});
    EXPECT_EQ((std::vector<int32_t>{3, 3, 0, 0, 0, 0, 0, 0, 0, 0}), States());
    Report({});
    EXPECT_EQ(std::vector<int32_t>(10, 0), States());
}

TEST_F(ContactTracker, AMovingContactKeepsItsSlotAndItsMotion)
{
    Report({{10, 10}});
    Report({{12, 11}});
    Report({{15, 13}});
    Report({{19, 16}});
    // Motion is counted in differences per report. x goes 10, 12, 15, 19, so the velocities are 2,
    // 3, 4 and the accelerations 1, 1, which leaves no jerk. The count is 3 because the report
    // that put the contact down is not counted.
    const YIP_CONTACT& contact = m_contacts[0];
    EXPECT_EQ(YIP_CONTACT_MOVING, contact.state);
    EXPECT_EQ(3u, contact.count);
    EXPECT_EQ(4.0f, contact.vx);
    EXPECT_EQ(1.0f, contact.ax);
    // The jerk starts once there were two accelerations.
    EXPECT_EQ(0.0f, contact.jx);
    // The prediction adds the acceleration whole, not halved as in the continuous formula: 24, not
    // 23.5.
    EXPECT_EQ(19.0f + 4 + 1 + 0, YIPPredictContact(contact).x);
}

TEST_F(ContactTracker, TheNearerOfTwoPointsKeepsTheContactAndTheOtherTakesItsNextNearest)
{
    // Contacts in slots 0 and 1, 20 units apart.
    Report({{10, 10}, {30, 10}});
    // Repeating the positions leaves the contacts at rest, so their predicted places are where
    // they already are and the distances below can be read off directly.
    Report({{10, 10}, {30, 10}});
    // Both points are nearest to slot 0; the second is also within the gate
    // of slot 1.
    Report({{11, 10}, {14, 10}});
    // Squared distances: to slot 0 the points are at 1 and 16, so the first wins. The second is at
    // 256 from slot 1, under the gate of 700.
    EXPECT_EQ(0, m_assignment[0]);
    EXPECT_EQ(1, m_assignment[1]);
    EXPECT_EQ(11.0f, m_contacts[0].x);
    EXPECT_EQ(14.0f, m_contacts[1].x);
}

TEST_F(ContactTracker, TheLoserWithoutASecondContactWithinTheGateBecomesANewContact)
{
    Report({{10, 10}});
    Report({{10, 10}});
    Report({{11, 10}, {12, 10}});
    EXPECT_EQ(0, m_assignment[0]) << "the nearer point keeps the contact";
    // Slot 1 was free, so it holds point 1 as a new contact. The state below tells this apart from
    // a match, as the assignment looks the same for both.
    EXPECT_EQ(1, m_assignment[1]);
    EXPECT_EQ(YIP_CONTACT_MOVING, m_contacts[0].state);
    EXPECT_EQ(YIP_CONTACT_DOWN, m_contacts[1].state);
}

TEST_F(ContactTracker, APointBeyondTheGateStartsANewContact)
{
    // 26 units from a contact at rest: 676 < 700, the same contact.
    Report({{10, 10}});
    Report({{10, 10}});
    Report({{36, 10}});
    EXPECT_EQ(0, m_assignment[0]);
    EXPECT_EQ(YIP_CONTACT_MOVING, m_contacts[0].state);
    // 27 units: 729, a new contact, and the old one is up.
    for (YIP_CONTACT& contact : m_contacts)
        contact = {};
    Report({{10, 10}});
    Report({{10, 10}});
    Report({{37, 10}});
    // Slot 0 gets no point and goes up, but it stays occupied for this report, so the new contact
    // has to take slot 1.
    EXPECT_EQ(-1, m_assignment[0]);
    EXPECT_EQ(YIP_CONTACT_UP, m_contacts[0].state);
    EXPECT_EQ(0, m_assignment[1]);
    EXPECT_EQ(YIP_CONTACT_DOWN, m_contacts[1].state);
}

TEST_F(ContactTracker, ALostContactIsReportedUpAndAPointNearItStartsANewOneInTheLowestFreeSlot)
{
    Report({{10, 10}, {50, 30}});
    Report({{10, 10}, {50, 30}});
    // Slot 0 is lost: up.
    Report({{50, 30}});
    EXPECT_EQ(YIP_CONTACT_UP, m_contacts[0].state);
    // A point where it was is a new contact, in slot 0, released a report ago.
    Report({{10, 10}, {50, 30}});
    // The point is at distance zero from the old contact, yet a contact that is up is never
    // matched again. Its slot is freed and reused within this one report, and the count restarts
    // at 0.
    EXPECT_EQ(YIP_CONTACT_DOWN, m_contacts[0].state);
    EXPECT_EQ(0u, m_contacts[0].count);
    EXPECT_EQ(YIP_CONTACT_MOVING, m_contacts[1].state);
}

TEST_F(ContactTracker, ElevenContactsLeaveTenTracked)
{
    std::vector<YOSPOINT> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({float(100 * i), float(50 * i)});
    Report(ten);
    // Nine stay, one goes, and an eleventh comes in the same report: the
    // lost contact's slot is still in use (up) this report.
    std::vector<YOSPOINT> eleven(ten.begin(), ten.begin() + 9);
    // Despite the name, this report holds ten points; the newcomer is index 9 and the eleventh
    // contact overall. The others are more than 100 units apart, far beyond the gate, so none can
    // take over a neighbour's slot.
    eleven.push_back({5000, 5000});
    Report(eleven);
    EXPECT_EQ(YIP_CONTACT_UP, m_contacts[9].state);
    for (int32_t point : m_assignment)
        EXPECT_NE(9, point) << "the eleventh contact is not tracked";
    // More points than slots in one call: ten at most.
    std::vector<YOSPOINT> many = ten;
    many.push_back({7000, 7000});
    YIP_CONTACT fresh[YIP_CONTACT_SLOTS] = {};
    YIPTrackPoints(fresh, many.data(), many.size());
    for (const YIP_CONTACT& contact : fresh)
        EXPECT_EQ(YIP_CONTACT_DOWN, contact.state);
}

// Both kinds use six bytes a point with low bytes first. The pen has its count in byte 2 and its
// first x and y at bytes 3 and 5; touch has its count in byte 3 and its first x and y at bytes 6
// and 8. Ten points are all that fit in 64 bytes.
TEST(ProjectorReports, PointCountsAboveTenAreCutToTenAndShortReportsToWhatTheyHold)
{
    uint8_t pen[64] = {1, 0, 255};
    uint8_t touch[64] = {1, 0, 0, 200};
    for (int i = 0; i < 10; ++i)
    {
        pen[3 + 6 * i] = uint8_t(i);
        pen[5 + 6 * i] = uint8_t(2 * i);
        touch[6 + 6 * i] = uint8_t(i);
        touch[7 + 6 * i] = 1;
        touch[8 + 6 * i] = uint8_t(3 * i);
    }
    YOSPOINT points[10];
    ASSERT_EQ(10u, YIPReadPenPoints(pen, sizeof(pen), points));
    EXPECT_EQ(9.0f, points[9].x);
    EXPECT_EQ(18.0f, points[9].y);
    ASSERT_EQ(10u, YIPReadTouchPoints(touch, sizeof(touch), points));
    // The high byte of each touch x is 1, so the last is 256 + 9; a reader that took only the low
    // byte would give 9.
    EXPECT_EQ(256.0f + 9, points[9].x);
    EXPECT_EQ(27.0f, points[9].y);
    // A report shorter than its count: the points it holds.
    EXPECT_EQ(2u, YIPReadPenPoints(pen, 3 + 6 + 4, points));
    // Three bytes end before the touch count in byte 3, so there is nothing to read. The pen
    // report above ends after four bytes of its second point, which are enough for x and y, so
    // that point counts.
    EXPECT_EQ(0u, YIPReadTouchPoints(touch, 3, points));
}

TEST(ProjectorReports, AVersionReplyGivesItsRecordAndTheQueryAsksForIt)
{
    // Byte 2 is 2 for a reply and 1 for a query. The build number is text that ends at the zero
    // byte, so the '9' after it reaches neither the build nor the fourth number.
    uint8_t reply[64] = {2, 5, 2, 1, 7, '2', '0', '3', 0, '9'};
    YHD_FIRMWARE_VERSION version{};
    ASSERT_TRUE(YIPReadVersionReply(reply, sizeof(reply), &version));
    EXPECT_EQ(1u, version.major);
    EXPECT_EQ(7u, version.minor);
    EXPECT_EQ(203u, version.build);
    EXPECT_EQ(0u, version.fourth);
    reply[2] = 1;
    EXPECT_FALSE(YIPReadVersionReply(reply, sizeof(reply), &version)) << "a query, not a reply";
    uint8_t query[64];
    YIPMakeVersionQuery(query);
    // Compared as five raw bytes because the query contains zeros, which would end a string
    // comparison early. The rest of the buffer is not checked.
    EXPECT_EQ(0, std::memcmp(query, "\x02\x05\x01\x00\x00", 5));
}

TEST(ProjectorReports, TheTouchFilterScaleIsTheProjectorsSinglePrecisionSum)
{
    // The exact square, 1073676289, needs more bits than a float holds and rounds to 1073676288.
    // The scale is therefore 4 / 2147352576 instead of 4 / 2147352578, and computing it in double
    // precision throughout would fail both checks below.
    const float square = 32767.0f * 32767.0f;
    const double k = 4.0 / double(float(2 * square));
    EXPECT_EQ(k, YIPTouchFilterScale());
    EXPECT_NE(4.0 / (2.0 * 32767.0 * 32767.0), YIPTouchFilterScale());
}
} // namespace
