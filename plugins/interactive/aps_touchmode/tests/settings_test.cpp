// The manager's records in the global registry of a core made in the test
// process: layout, sizes, device keys, the conversion of older records, and
// the scale a calibration gives.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>

#include "TestInstallation.h"
#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YISSettings.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"

namespace {

YISPointSet Targets(float width, float height)
{
    YISPointSet out{};
    size_t i = 0;
    for (float fy : {0.05f, 0.5f, 0.95f})
        for (float fx : {0.05f, 0.5f, 0.95f})
            out[i++] = {fx * width, fy * height};
    return out;
}

YISPointSet Board(const YISPointSet& display)
{
    YISPointSet out{};
    for (size_t i = 0; i < display.size(); ++i)
        out[i] = {3.0f * display[i].x + 100.0f, 4.0f * display[i].y + 80.0f};
    return out;
}

// Calibrated on monitor 0 of 1280 x 1024.
YISCalibrationRecord FirstMonitorRecord()
{
    YISCalibrationRecord record;
    record.monitor = 0;
    record.dimensions = {0, 0, 1280, 1024};
    record.display = Targets(1280, 1024);
    record.calibration = Board(record.display);
    return record;
}

class YISSettingsRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_core = std::make_unique<yoreltest::TestCore>();
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        m_core.reset();
    }

    static YDKRegistryKey Folder(const std::wstring& sub)
    {
        std::wstring path = YIS_SETTINGS_PATH;
        if (!sub.empty())
            path += L"\\" + sub;
        return YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, path.c_str(), true);
    }
    static void Put(const std::wstring& sub, const wchar_t* name, const void* bytes, uint32_t size)
    {
        YDKRegistryKey key = Folder(sub);
        YDKPtr<YOSData> data;
        ASSERT_TRUE(g_oObjectFactory->CreateData(bytes, size, 1, &data));
        ASSERT_TRUE(key.SetData(name, data));
    }
    static uint32_t SizeOf(const std::wstring& sub, const wchar_t* name)
    {
        YDKRegistryKey key = Folder(sub);
        YDKPtr<YOSData> data;
        return key.GetData(name, &data) ? data->GetSize() : 0;
    }

    // A fresh global registry for every case.
    yoreltest::TestInstallation m_installation;
    YISSettings m_settings;
    std::unique_ptr<yoreltest::TestCore> m_core;
};

TEST_F(YISSettingsRecords, AFreshInstallationHasNoStyleNoDeviceNoCalibration)
{
    uint32_t style = 77;
    EXPECT_FALSE(m_settings.ReadStyle(&style));
    EXPECT_EQ(style, 77u);
    EXPECT_EQ(m_settings.ReadVersion(), 0u);
    YISLastDevice last;
    EXPECT_FALSE(m_settings.ReadLastDevice(&last));
    YISLoadedCalibration loaded;
    EXPECT_FALSE(YISLoadCalibration(m_settings, L"0x00000001-0x00000002", {1, 0, {0, 0, 1280, 1024}}, &loaded));
    EXPECT_EQ(loaded.monitor, -1);
    EXPECT_EQ(loaded.dimensions.right, 0.0f);

    // Bit 0 (on or off) is not kept.
    ASSERT_TRUE(m_settings.WriteStyle(0x7));
    ASSERT_TRUE(m_settings.ReadStyle(&style));
    EXPECT_EQ(style, 0x6u);
    ASSERT_TRUE(m_settings.WriteVersion());
    EXPECT_EQ(m_settings.ReadVersion(), 2u);
    EXPECT_EQ(SizeOf(L"", L"Style"), 4u);
}

TEST_F(YISSettingsRecords, DeviceKeysAndTheLastDevice)
{
    const YISDeviceIdentity bare{false, 0, 0x12, 0xAB};
    const YISDeviceIdentity owned{true, 0x4711, 0x12, 0xAB};
    EXPECT_EQ(YISDeviceKey(bare), L"0x00000012-0x000000AB");
    EXPECT_EQ(YISDeviceKey(owned), L"0x00004711-0x00000012-0x000000AB");

    ASSERT_TRUE(m_settings.WriteLastDevice(YISToLastDevice(bare)));
    EXPECT_EQ(SizeOf(L"", L"Last Device"), 12u);
    YISLastDevice last;
    ASSERT_TRUE(m_settings.ReadLastDevice(&last));
    EXPECT_EQ(last.owner, 0u);
    EXPECT_TRUE(YISMatchesLastDevice(bare, last));
    EXPECT_FALSE(YISMatchesLastDevice(owned, last));
    EXPECT_FALSE(YISMatchesLastDevice({false, 0, 0x12, 0xAC}, last));

    ASSERT_TRUE(m_settings.WriteLastDevice(YISToLastDevice(owned)));
    ASSERT_TRUE(m_settings.ReadLastDevice(&last));
    EXPECT_TRUE(YISMatchesLastDevice(owned, last));
    EXPECT_FALSE(YISMatchesLastDevice(bare, last));
    EXPECT_FALSE(YISMatchesLastDevice({true, 0x4712, 0x12, 0xAB}, last));

    // An owner word of -1 stands for none.
    ASSERT_TRUE(m_settings.WriteLastDevice({0xFFFFFFFFu, 0x12, 0xAB}));
    EXPECT_FALSE(m_settings.ReadLastDevice(&last));
}

TEST_F(YISSettingsRecords, ACalibrationIsStoredAndLoaded)
{
    const std::wstring device = L"0x00000012-0x000000AB";
    YISCalibrationRecord record = FirstMonitorRecord();
    ASSERT_TRUE(m_settings.WriteCalibration(device, record));
    // Writing the record leaves the settings' folder readable.
    EXPECT_FALSE(YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, YIS_SETTINGS_PATH, false).IsNull());
    const std::wstring sub = L"Calibrations\\" + device;
    EXPECT_EQ(SizeOf(sub, L"Display Monitor"), 4u);
    EXPECT_EQ(SizeOf(sub, L"Display Dimensions"), 16u);
    EXPECT_EQ(SizeOf(sub, L"Calibration Points"), 72u);
    EXPECT_EQ(SizeOf(sub, L"Display Points"), 72u);

    YISLoadedCalibration loaded;
    ASSERT_TRUE(YISLoadCalibration(m_settings, device, {2, 0, {0, 0, 1280, 1024}}, &loaded));
    EXPECT_TRUE(loaded.candidate);
    EXPECT_EQ(loaded.monitor, 0);
    EXPECT_EQ(loaded.dimensions.bottom, 1024.0f);
    YOSPOINT p = loaded.calibration[4];
    YISApplyCalibration(loaded.matrix, &p);
    EXPECT_NEAR(p.x, 640.0f, 0.01);
    EXPECT_NEAR(p.y, 512.0f, 0.01);

    // Calibrated on a second monitor that is gone now: not used, but kept.
    record.monitor = 1;
    ASSERT_TRUE(m_settings.WriteCalibration(device, record));
    EXPECT_FALSE(YISLoadCalibration(m_settings, device, {1, 0, {0, 0, 1280, 1024}}, &loaded));
    EXPECT_EQ(loaded.monitor, -1);
    EXPECT_EQ(SizeOf(sub, L"Display Monitor"), 4u);
    EXPECT_TRUE(YISLoadCalibration(m_settings, device, {2, 0, {0, 0, 1280, 1024}}, &loaded));
}

TEST_F(YISSettingsRecords, ValuesOfTheWrongSizeCountAsMissing)
{
    const std::wstring device = L"0x00000012-0x000000AB";
    YISCalibrationRecord record = FirstMonitorRecord();
    const std::wstring sub = L"Calibrations\\" + device;
    const uint8_t bytes[80] = {};
    const struct
    {
        const wchar_t* name;
        uint32_t size;
    } cases[] = {
        {L"Calibration Points", 71}, {L"Calibration Points", 73}, {L"Display Points", 71},
        {L"Display Dimensions", 12}, {L"Display Monitor", 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "name " << c.name << " of " << c.size);
        ASSERT_TRUE(m_settings.WriteCalibration(device, record));
        Put(sub, c.name, bytes, c.size);
        YISCalibrationRecord read;
        EXPECT_FALSE(m_settings.ReadCalibration(device, &read));
        YISLoadedCalibration loaded;
        EXPECT_FALSE(YISLoadCalibration(m_settings, device, {1, 0, {0, 0, 1280, 1024}}, &loaded));
    }

    for (uint32_t size : {3u, 5u})
    {
        Put(L"", L"Style", bytes, size);
        Put(L"", L"Version", bytes, size);
        Put(L"", L"Last Device", bytes, size + 8);
        uint32_t style = 0;
        EXPECT_FALSE(m_settings.ReadStyle(&style));
        EXPECT_EQ(m_settings.ReadVersion(), 0u);
        YISLastDevice last;
        EXPECT_FALSE(m_settings.ReadLastDevice(&last));
    }
}

TEST_F(YISSettingsRecords, AnOlderRecordIsConvertedAndRemoved)
{
    const std::wstring device = L"0x00004711-0x00000012-0x000000AB";
    const std::wstring sub = L"Calibrations\\" + device;
    const YISPointSet display = Targets(1024, 768);
    const YISPointSet calibration = Board(display);
    uint8_t legacy[144];
    std::memcpy(legacy, calibration.data(), 72);
    std::memcpy(legacy + 72, display.data(), 72);
    Put(sub, L"1024.000000,768.000000", legacy, sizeof(legacy));
    // Another size's record stays where it is.
    Put(sub, L"800.000000,600.000000", legacy, sizeof(legacy));

    // Names are keys: the user's locale does not change their decimal point.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr)
    {
        EXPECT_EQ(YISLegacyCalibrationName(1024, 768), L"1024.000000,768.000000");
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    EXPECT_EQ(YISLegacyCalibrationName(1024, 768), L"1024.000000,768.000000");

    YISLoadedCalibration loaded;
    ASSERT_TRUE(YISLoadCalibration(m_settings, device, {1, 0, {0, 0, 1024, 768}}, &loaded));
    EXPECT_FALSE(loaded.candidate);
    EXPECT_EQ(loaded.monitor, 0);
    EXPECT_EQ(loaded.dimensions.right, 1024.0f);
    EXPECT_EQ(SizeOf(sub, L"1024.000000,768.000000"), 0u);
    EXPECT_EQ(SizeOf(sub, L"800.000000,600.000000"), 144u);

    YISCalibrationRecord record;
    ASSERT_TRUE(m_settings.ReadCalibration(device, &record));
    EXPECT_EQ(record.monitor, 0);
    EXPECT_EQ(record.dimensions.bottom, 768.0f);
    EXPECT_EQ(std::memcmp(record.calibration.data(), calibration.data(), 72), 0);
    EXPECT_EQ(std::memcmp(record.display.data(), display.data(), 72), 0);

    // From now on the record is the device's own.
    ASSERT_TRUE(YISLoadCalibration(m_settings, device, {1, 0, {0, 0, 1024, 768}}, &loaded));
    EXPECT_TRUE(loaded.candidate);
}

TEST_F(YISSettingsRecords, AnOlderRecordOfOtherSizeOrPointsIsLeftAlone)
{
    const std::wstring device = L"0x00000012-0x000000AB";
    const std::wstring sub = L"Calibrations\\" + device;
    uint8_t flat[144] = {}; // all points equal: no mapping
    Put(sub, L"1024.000000,768.000000", flat, sizeof(flat));
    Put(sub, L"1280.000000,1024.000000", flat, 143);
    YISLoadedCalibration loaded;
    EXPECT_FALSE(YISLoadCalibration(m_settings, device, {1, 0, {0, 0, 1024, 768}}, &loaded));
    EXPECT_FALSE(YISLoadCalibration(m_settings, device, {1, 0, {0, 0, 1280, 1024}}, &loaded));
    EXPECT_EQ(SizeOf(sub, L"1024.000000,768.000000"), 144u);
    YISCalibrationRecord record;
    EXPECT_FALSE(m_settings.ReadCalibration(device, &record));
}

TEST(YISScale, FromTheDiagonalsAndTheMonitorsSize)
{
    const YISPointSet display = Targets(1024, 768);
    YISPointSet calibration{};
    for (size_t i = 0; i < display.size(); ++i)
        calibration[i] = {2.0f * display[i].x, 2.0f * display[i].y};
    long double last = 0;
    const YOSRECT small{0, 0, 1024, 768};
    const YOSRECT large{0, 0, 1280, 1024};

    EXPECT_NEAR(YISComputeScale(&calibration, &display, &last, small, small), 0.5f, 1e-6);
    EXPECT_NEAR(static_cast<double>(last), 0.5, 1e-9);

    // Loaded while the monitor is 1280 x 1024: scaled by the diagonals' ratio.
    const double ratio = std::sqrt(1280.0 * 1280 + 1024.0 * 1024) / std::sqrt(1024.0 * 1024 + 768.0 * 768);
    EXPECT_NEAR(YISComputeScale(&calibration, &display, &last, large, small), 0.5 * ratio, 1e-6);
    // Without points: the last ratio, corrected the same way.
    last = 0.25L;
    EXPECT_NEAR(YISComputeScale(nullptr, nullptr, &last, large, small), 0.25 * ratio, 1e-6);
    EXPECT_NEAR(YISComputeScale(nullptr, nullptr, &last, large, YOSRECT{}), 0.25, 1e-6);
    // Points all in one place leave the ratio as it was.
    YISPointSet same{};
    EXPECT_NEAR(YISComputeScale(&same, &display, &last, small, small), 0.25, 1e-6);
}

} // namespace
