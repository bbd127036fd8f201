// The projectors' values in the global registry, read as the reader reads
// them at its start and written as the automatic calibration writes them:
// the lens filter, the active area, the pen's exposure, the touch
// projector's mask and calibration, and values of the wrong size or with
// numbers that are not finite, which leave the defaults.
#include <cmath>
#include <cstring>
#include <limits>

#include "DeviceTestSupport.h"
#include "YDKRegistryKey.h"
#include "YOSSystem.h"

namespace
{
// Packs each single as its four bytes in memory order, with no header or count, so n numbers give
// 4n bytes and six numbers, three x/y pairs, give 24.
std::vector<uint8_t> Bytes(const std::vector<float>& singles)
{
    std::vector<uint8_t> bytes(singles.size() * 4);
    std::memcpy(bytes.data(), singles.data(), bytes.size());
    return bytes;
}

// Lays the filter out by offset: frame width at 0, height at 4, cx at 8, cy at 12, k1 at 16 and k2
// at 24. The two doubles take eight bytes each, which makes 32 with no gaps.
std::vector<uint8_t> FilterBytes(uint32_t width, uint32_t height, float cx, float cy, double k1, double k2)
{
    std::vector<uint8_t> bytes(32);
    std::memcpy(&bytes[0], &width, 4);
    std::memcpy(&bytes[4], &height, 4);
    std::memcpy(&bytes[8], &cx, 4);
    std::memcpy(&bytes[12], &cy, 4);
    std::memcpy(&bytes[16], &k1, 8);
    std::memcpy(&bytes[24], &k2, 8);
    return bytes;
}

// Tests write values under the projector's key first and then load them into a newly made device,
// so what they check came through the registry and not from an earlier object.
class StoredSettings : public projectortest::DeviceTest
{
protected:
    static YDKRegistryKey Key(bool touch)
    {
        return YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM,
                              touch ? L"YIP\\Touch Projector" : L"YIP\\Interactive Projector", true);
    }
    // Returns void because the ASSERT macros need it. A failed assertion here leaves only this
    // helper; the calling test records the failure and runs on.
    static void Store(bool touch, const wchar_t* name, const std::vector<uint8_t>& bytes)
    {
        YDKPtr<YOSData> data;
        ASSERT_TRUE(g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 0, &data));
        ASSERT_TRUE(Key(touch).SetData(name, data));
    }
    // A value that is absent comes back as an empty vector, so a comparison with the expected
    // bytes fails cleanly. The bytes are copied out while the data object is still held.
    static std::vector<uint8_t> Stored(bool touch, const wchar_t* name)
    {
        YDKPtr<YOSData> data;
        if (!Key(touch).GetData(name, &data) || data.IsNull())
            return {};
        const uint8_t* at = static_cast<const uint8_t*>(data->GetData());
        return std::vector<uint8_t>(at, at + data->GetSize());
    }
    static YDKPtr<YIPDevicePenImpl> Pen()
    {
        YDKPtr<YIPDevicePenImpl> pen;
        pen.Attach(new YIPDevicePenImpl(projectortest::Node(6).c_str(), YBS_HARDWARE_VENDOR_ID, 6, 1, 0x01070001));
        return pen;
    }
    static YDKPtr<YIPDeviceTouchImpl> Touch()
    {
        YDKPtr<YIPDeviceTouchImpl> touch;
        touch.Attach(new YIPDeviceTouchImpl(projectortest::Node(7).c_str(), YBS_HARDWARE_VENDOR_ID, 0x10, 1));
        return touch;
    }

};

TEST_F(StoredSettings, AFilterGivesItsFramesScaleAndAFilterThatIsNotOneKeepsTheDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<uint8_t> good = FilterBytes(2560, 1920, 1200.5f, 1100.25f, -0.1, 0.2);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool taken;
    } cases[] = {{"whole", good, true},
                 {"31 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
                 {"33 bytes", [&] { auto more = good; more.push_back(0); return more; }(), false},
                 {"k1 not a number", FilterBytes(2560, 1920, 1200.5f, 1100.25f, nan, 0.2), false},
                 {"an empty frame", FilterBytes(0, 0, 1200.5f, 1100.25f, -0.1, 0.2), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The message is counted per case below, so entries from the case before must be gone.
        m_log.Clear();
        Store(false, L"Filter", c.bytes);
        YDKPtr<YIPDevicePenImpl> pen = Pen();
        pen->LoadSettings();
        YIP_DISTORTION_FILTER filter;
        ASSERT_TRUE(pen->GetFilter(&filter));
        if (c.taken)
        {
            // Half the diagonal of a 2560 by 1920 frame is 1600, and 1 / 1600² is 3.90625e-7. This
            // value is computed, hence the tolerant comparison; the others must come back exactly.
            // An empty frame has no diagonal to divide by.
            EXPECT_DOUBLE_EQ(3.90625e-7, filter.k);
            EXPECT_EQ(1200.5f, filter.cx);
            EXPECT_EQ(1100.25f, filter.cy);
            EXPECT_EQ(-0.1, filter.k1);
            EXPECT_EQ(0.2, filter.k2);
        }
        else
        {
            // One bad field rejects the whole filter: with only k1 not a number, the valid stored
            // cx of 1200.5 is not taken either.
            EXPECT_EQ(1181.86f, filter.cx) << "the pen's own";
            EXPECT_EQ(-0.227717, filter.k1);
            EXPECT_EQ(1u, m_log.Count(L"2 The stored value \"Filter\" (" + std::to_wstring(c.bytes.size()) +
                                      L" bytes) is not usable"));
        }
    }
}

TEST_F(StoredSettings, AShapeOfWholePointsBecomesTheActiveAreaAndAnyOtherIsIgnored)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Three corners mean the stored triangle was taken, four that the default area stayed.
        // Twelve bytes hold one and a half points, and two whole points enclose no area.
        size_t corners;
    } cases[] = {{"a triangle", Bytes({100, 100, 2000, 150, 1000, 1500}), 3},
                 {"twelve bytes", Bytes({100, 100, 2000}), 4},
                 {"two points", Bytes({100, 100, 2000, 150}), 4},
                 {"a point at infinity", Bytes({100, 100, 2000, 150, 1000, std::numeric_limits<float>::infinity()}), 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Store(false, L"Shape", c.bytes);
        YDKPtr<YIPDevicePenImpl> pen = Pen();
        pen->LoadSettings();
        const std::vector<YOSPOINT> area = pen->GetActiveArea();
        ASSERT_EQ(c.corners, area.size());
        // The last corner tells the two apart by value as well: x is 1000 in the triangle and 2505
        // in the default area.
        EXPECT_EQ(c.corners == 3 ? 1000.0f : 2505.0f, area[c.corners - 1].x);
    }
}

TEST_F(StoredSettings, TheExposureIsAWordAndAShorterValueLeavesTwentyThree)
{
    // Little-endian, so 2A 00 00 00 is 42.
    Store(false, L"Exposure", {0x2A, 0, 0, 0});
    YDKPtr<YIPDevicePenImpl> pen = Pen();
    pen->LoadSettings();
    EXPECT_EQ(42u, pen->GetExposure());
    Store(false, L"Exposure", {0x2A, 0, 0});
    // A new pen, since the old one already holds 42 and could not show that the default applies.
    pen = Pen();
    pen->LoadSettings();
    EXPECT_EQ(23u, pen->GetExposure());
}

// The mask and the calibration the automatic calibration writes come back
// byte for byte, and load again: the calibration only while the interactive
// system keeps previous calibrations (style bit 2).
TEST_F(StoredSettings, TheMaskAndACalibrationStoredForNoDisplayReadBackAsTheyWereWritten)
{
    const YOSPOINT corners[4] = {{700.5f, 450}, {40, 400.25f}, {90, 20}, {680, 35}};
    YDKPtr<YIPDeviceTouchImpl> touch = Touch();
    EXPECT_FALSE(touch->StoreMask()) << "the default mask is none the camera found";
    touch->SetMask(corners);
    ASSERT_TRUE(touch->StoreMask());
    EXPECT_EQ(Bytes({700.5f, 450, 40, 400.25f, 90, 20, 680, 35}), Stored(true, L"Mask"));
    const projectortest::NinePairs pairs = projectortest::Calibration(10, 10, 0, 0);
    ASSERT_TRUE(touch->StoreCalibrationMatrix(9, pairs.device, pairs.screen, -1, 960, 480));
    const std::vector<uint8_t> calibration = Stored(true, L"Projector Calibration");
    // Nine device points and nine screen points of eight bytes each make 144, and three 32-bit
    // integers add 12.
    ASSERT_EQ(156u, calibration.size());
    std::vector<float> points;
    for (int i = 0; i < 9; ++i)
        points.insert(points.end(), {pairs.device[i].x, pairs.device[i].y});
    for (int i = 0; i < 9; ++i)
        points.insert(points.end(), {pairs.screen[i].x, pairs.screen[i].y});
    std::vector<uint8_t> expected = Bytes(points);
    // The last three arguments of the store call, little-endian: -1 is FF FF FF FF, 960 is 0x3C0
    // and 480 is 0x1E0.
    expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0x03, 0, 0, 0xE0, 0x01, 0, 0});
    EXPECT_EQ(expected, calibration);

    YDKPtr<YIPDeviceTouchImpl> plain = Touch();
    plain->LoadSettings();
    EXPECT_EQ(YIP_STATE_UNCALIBRATED, plain->GetState()) << "style bit 2 clear: it calibrates itself again";
    EXPECT_FALSE(plain->IsCalibrationValid());
    // Set only after the first load, so the same stored bytes are seen ignored and then used.
    m_interactive->style = YIS_STYLE_USE_PREVIOUS;
    YDKPtr<YIPDeviceTouchImpl> again = Touch();
    again->LoadSettings();
    EXPECT_EQ(YIP_STATE_CALIBRATED, again->GetState());
    EXPECT_TRUE(again->IsCalibrationValid());
    const std::vector<YOSPOINT> mask = again->GetMask();
    ASSERT_EQ(4u, mask.size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners[i].x, mask[i].x);
        EXPECT_EQ(corners[i].y, mask[i].y);
    }
    // One entry over both loads: the first device, which left the calibration alone, must not have
    // logged it.
    EXPECT_EQ(1u, m_log.Count(L"1 Calibration results loaded from registry"));
}

TEST_F(StoredSettings, ACalibrationOfAnotherSizeAndAMaskWithANumberThatIsNotOneKeepTheDefaults)
{
    // With previous calibrations allowed, the style cannot be the reason the value is refused;
    // only its size, one byte short of 156, is left.
    m_interactive->style = YIS_STYLE_USE_PREVIOUS;
    Store(true, L"Projector Calibration", std::vector<uint8_t>(155, 0));
    // The size is right at 32 bytes, and only the third corner's y is not a number.
    Store(true, L"Mask", Bytes({700, 450, 40, 400, 90, std::numeric_limits<float>::quiet_NaN(), 680, 35}));
    YDKPtr<YIPDeviceTouchImpl> touch = Touch();
    touch->LoadSettings();
    EXPECT_EQ(YIP_STATE_UNCALIBRATED, touch->GetState());
    EXPECT_FALSE(touch->IsCalibrationValid());
    // The first stored corner, 700, was valid by itself, so finding the default here shows that
    // the mask is refused as a whole.
    EXPECT_EQ(31199.0f, touch->GetMask()[0].x) << "the default mask";
    EXPECT_EQ(1u, m_log.Count(L"2 The stored value \"Projector Calibration\" (155 bytes) is not usable"));
    EXPECT_EQ(1u, m_log.Count(L"2 The stored value \"Mask\" (32 bytes) is not usable"));
}
} // namespace
