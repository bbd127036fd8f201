/*
 * Starts the pen camera, filters its point reports and posts the first contact as the pointer.
 * ProcessMessage sorts the reports: points go on to ProcessPoints in the base class, and a marked
 * tile report restarts the camera. Each restart or read time-out refills m_skip, so points pass
 * only after that count has run down to zero.
 */
#include "YIPDevicePenImpl.h"

#include "YDKGlobals.h"
#include "YIPReports.h"
#include "YIPStoredValues.h"

namespace
{
// The camera's view of the board: points outside it are dropped.
const std::vector<YOSPOINT> kDefaultArea = {{20, 1300}, {616, 336}, {1916, 223}, {2505, 1398}};
} // namespace

YIPDevicePenImpl::YIPDevicePenImpl(const wchar_t* name, uint16_t vendorId, uint16_t usbProductId,
                                   int32_t interfaceNumber, uint32_t productId)
    : YIPDeviceImpl(name, vendorId, usbProductId, interfaceNumber, productId, 0, float(YIP_PEN_FRAME_WIDTH),
                    float(YIP_PEN_FRAME_HEIGHT))
{
    const YIP_DISTORTION_FILTER lens =
        YIPMakeDistortionFilter(1181.86f, 1131.97f, YIP_PEN_FRAME_WIDTH, YIP_PEN_FRAME_HEIGHT, -0.227717, 0.549805);
    SetFilter(&lens);
    SetActiveArea(kDefaultArea);
}

YIPDevicePenImpl::~YIPDevicePenImpl()
{
    // The reader calls this kind's operations: it ends first.
    Disconnect();
}

void YIPDevicePenImpl::SendCommand(uint8_t command)
{
    // The exposure is read anew for each command, so a value stored by LoadExposure goes out with
    // the next command and not before.
    uint8_t report[YIP_REPORT_SIZE];
    YIPMakePenCommand(report, command, m_commandValue, m_exposure.load());
    SendReport(report);
}

void YIPDevicePenImpl::Resynchronise()
{
    SendCommand(YIP_PEN_COMMAND_START);
    SendCommand(YIP_PEN_COMMAND_CAMERA);
    SendCommand(YIP_PEN_COMMAND_START);
    m_skip = YIP_PEN_SKIPPED_REPORTS;
}

bool YIPDevicePenImpl::InitializeDevice()
{
    Resynchronise();
    return true;
}

void YIPDevicePenImpl::ProcessMessage(const uint8_t* report, size_t length)
{
    switch (report[0])
    {
    case YIP_REPORT_POINTS:
    {
        // With m_skip at 60, point reports 1 to 60 are counted off and the 61st is the first to be
        // read; a resynchronisation in between starts the count again.
        if (m_skip > 0)
        {
            --m_skip;
            return;
        }
        YOSPOINT points[YIP_MAX_POINTS];
        const size_t n = YIPReadPenPoints(report, length, points);
        ProcessPoints(points, n);
        return;
    }
    case 2:
    case 3:
        return;
    case YIP_REPORT_TILE:
        // The length is tested first because a short report has no byte at that position.
        if (length > YIP_PEN_RESYNC_AT && report[YIP_PEN_RESYNC_AT] == YIP_PEN_RESYNC_MARK)
            Resynchronise();
        return;
    default:
        YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this), L"Unexpected HID report (%d) from device",
                int(report[0]));
        return;
    }
}

void YIPDevicePenImpl::OnReadTimeout()
{
    // A time-out sends the start command alone, without the camera command that Resynchronise
    // adds, but drops as many point reports.
    SendCommand(YIP_PEN_COMMAND_START);
    m_skip = YIP_PEN_SKIPPED_REPORTS;
}

void YIPDevicePenImpl::BeginCalibration()
{
    SetState(YIP_STATE_EXTERNAL);
}

void YIPDevicePenImpl::ReportContacts(const YIP_CONTACT* contacts, uint32_t, uint32_t)
{
    PostPointer(contacts[0], 0);
}

void YIPDevicePenImpl::LoadSettings()
{
    LoadFilterAndShape();
    LoadExposure();
}

void YIPDevicePenImpl::LoadExposure()
{
    std::vector<uint8_t> bytes;
    if (!ReadStoredValue(L"Exposure", &bytes))
        return;
    uint32_t exposure = 0;
    // A value that does not parse leaves m_exposure as it was, 23 if nothing was loaded before.
    if (!YIPReadExposureValue(bytes.data(), bytes.size(), &exposure))
        return RefuseStoredValue(L"Exposure", bytes.size());
    m_exposure.store(exposure);
}
