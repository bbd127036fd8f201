// Arbitrary 64-byte reports, read as pen or touch point reports (and as
// version replies), through the pipeline and the tracker: every point kept is
// finite, a calibrated one lies on the screen, no more points come out than
// went in, and the ten slots stay well formed, each point in one slot at most.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "YIPPointProcessing.h"
#include "YIPReports.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Calibrations to choose from: a plain scale, one whose line w = 0 crosses
// the device units, and one that sends everything off the screen.
const double kCalibrations[3][9] = {
    {20, 0, 0, 0, 22.5, 0, 0, 0, 1},
    {20, 1, -5, 0.5, 22.5, 3, 0.02, -0.01, -1},
    {-1e6, 0, 1e9, 0, 1e6, -1e9, 0, 0, 1e-3},
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Byte 0: bit 0 a lens filter, bit 1 calibrated (bits 2-3 choose which),
    // bit 4 touch reports rather than pen reports.
    const uint8_t flags = data[0];
    const YIP_DISTORTION_FILTER filter = YIPMakeDistortionFilter(1181.86f, 1131.97f, 2560, 1920, -0.227717, 0.549805);
    const YIPHomography calibration(kCalibrations[((flags >> 2) & 3) % 3]);
    const bool touch = (flags & 0x10) != 0;
    YIPPointSettings settings;
    settings.filter = (flags & 1) != 0 ? &filter : nullptr;
    settings.frameWidth = touch ? 32767 : 2560;
    settings.frameHeight = touch ? 32767 : 1920;
    settings.calibration = (flags & 2) != 0 ? &calibration : nullptr;
    settings.screenWidth = 1920;
    settings.screenHeight = 1080;

    static YIP_CONTACT contacts[YIP_CONTACT_SLOTS];
    for (YIP_CONTACT& contact : contacts)
        contact = {};
    for (size_t at = 1; at < size; at += YIP_REPORT_SIZE)
    {
        const uint8_t* report = data + at;
        const size_t length = size - at < YIP_REPORT_SIZE ? size - at : YIP_REPORT_SIZE;
        YHD_FIRMWARE_VERSION version;
        if (YIPReadVersionReply(report, length, &version))
            Check(version.major == report[3] && version.minor == report[4] && version.fourth == 0);
        YOSPOINT raw[YIP_MAX_POINTS];
        const size_t n = touch ? YIPReadTouchPoints(report, length, raw) : YIPReadPenPoints(report, length, raw);
        Check(n <= YIP_MAX_POINTS);
        YOSPOINT kept[YIP_MAX_POINTS];
        const size_t k = YIPTransformPoints(settings, raw, n, kept);
        Check(k <= n);
        for (size_t i = 0; i < k; ++i)
        {
            Check(std::isfinite(kept[i].x) && std::isfinite(kept[i].y));
            if (settings.calibration != nullptr)
                Check(kept[i].x >= 0 && kept[i].x <= 1920 && kept[i].y >= 0 && kept[i].y <= 1080);
        }
        YIPAssignment assignment;
        YIPAssignContacts(contacts, kept, k, assignment);
        bool taken[YIP_MAX_POINTS] = {};
        for (int32_t point : assignment)
        {
            Check(point >= -1 && point < int32_t(k));
            if (point >= 0)
            {
                Check(!taken[point]);
                taken[point] = true;
            }
        }
        YIPUpdateContacts(contacts, kept, assignment);
        for (const YIP_CONTACT& contact : contacts)
            Check(contact.state >= YIP_CONTACT_FREE && contact.state <= YIP_CONTACT_UP);
    }
    return 0;
}
