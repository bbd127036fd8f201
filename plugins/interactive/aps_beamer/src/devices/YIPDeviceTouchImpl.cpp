/*
 * Runs a touch camera through fixed-size reports: it sends commands and waits for their replies,
 * grabs the picture tile by tile, keeps the screen's corners and hands touch points on for
 * mapping. Matched replies and the tile blocks to be kept go through ProcessMessage, so a query
 * has the same effects as a report that arrives unasked. Touch points are ignored until a version
 * reply has come, which is why InitializeDevice asks for the version before anything else. m_lock
 * guards the mask, the version list, the tile origin and the frame, and is recursive because a
 * grab holds it while the methods it calls take it again.
 */
#include "YIPDeviceTouchImpl.h"

#include <algorithm>
#include <cstring>

#include "YDKGlobals.h"
#include "YIPGlobals.h"
#include "YIPReports.h"
#include "yis/YISManager.h"

namespace
{
constexpr uint32_t kTouchProduct = 0x01070003;
constexpr uint32_t kTouchDeviceId = 1;
// The projector wakes up this long after it is opened.
constexpr uint32_t kWakePause = 2000;
// The camera takes a new screen shape in this time.
constexpr uint32_t kShapePause = 700;
// Waited before each warm-up tile and once more before the first kept tile; the tiles of the frame
// itself follow one another without it.
constexpr uint32_t kTilePause = 17;
// Transfer time-outs a frame waits on, in all, for tile blocks that come
// late: a slow camera's blocks land in their own tile, where the next tile's
// read would have placed them; a camera that sends none costs one time-out
// a tile once they are spent.
constexpr uint32_t kLateTileWaits = 20;
// Camera values around a grab.
constexpr uint8_t kShutterOn = 1;
constexpr uint8_t kGrabGain = 16;
// The last tile's origin, read twice before a frame to warm the camera up.
constexpr uint16_t kWarmTileX = 704;
constexpr uint16_t kWarmTileY = 448;

// The screen's corners in device units until a mask is found or loaded.
const YOSPOINT kDefaultMask[YIP_MASK_CORNERS] = {{31199, 26351}, {2397, 13653}, {9804, 1638}, {27234, 4437}};

// Names a command for the trace line in ProcessCameraControlReport, which deals with command 0,
// the exposure and the version before it gets here.
const wchar_t* CameraValueName(uint8_t command)
{
    switch (command)
    {
    case YIP_COMMAND_REPORT_MODE: return L"YIP_COMMAND_REPORT_MODE";
    case YIP_COMMAND_IR_SHUTTER: return L"YIP_COMMAND_IR_SHUTTER";
    case YIP_COMMAND_PHOTO_AN_GAIN: return L"YIP_COMMAND_PHOTO_AN_GAIN";
    case YIP_COMMAND_TOUCH_MODE: return L"YIP_COMMAND_TOUCH_MODE";
    default: return L"YIP_COMMAND_SENSITIVITY";
    }
}
} // namespace

// Counts the live objects: the constructor adds one, and the destructor takes it off only after
// the reader and the calibration have ended, so zero means that no object is still shutting down.
std::atomic<int32_t> YIPDeviceTouchImpl::s_live{0};

YIPDeviceTouchImpl::YIPDeviceTouchImpl(const wchar_t* name, uint16_t vendorId, uint16_t usbProductId,
                                       int32_t interfaceNumber)
    : YIPDeviceImpl(name, vendorId, usbProductId, interfaceNumber, kTouchProduct, kTouchDeviceId,
                    float(YIP_TOUCH_UNITS), float(YIP_TOUCH_UNITS)),
      m_cameraMapping(YIPCameraHomography())
{
    // No correction: the projector's own lens filter is already applied.
    YIP_DISTORTION_FILTER identity = YIPMakeDistortionFilter(16383, 16383, YIP_TOUCH_UNITS, YIP_TOUCH_UNITS, 0, 0);
    // Both distortion coefficients are 0, so the filter bends nothing; only its scale is replaced.
    identity.k = YIPTouchFilterScale();
    SetFilter(&identity);
    std::copy(kDefaultMask, kDefaultMask + YIP_MASK_CORNERS, m_mask);
    s_live.fetch_add(1);
}

YIPDeviceTouchImpl::~YIPDeviceTouchImpl()
{
    // The reader calls this kind's operations: it ends first.
    Disconnect();
    // Must stay between Disconnect and the count: the reader has ended by now, and the object
    // still counts as live while its calibration shuts down.
    _ShutDownCalibration();
    s_live.fetch_sub(1);
}

// Hands out a clone, so a caller can change its list without touching the shared one. Returns 0
// and a null list until a version reply has been stored.
YOSBOOL YIPDeviceTouchImpl::GetVersions(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSList> versions;
    {
        // Only the pointer is copied under the lock; the reference it holds keeps the list alive
        // while it is cloned, even if OnVersionReport puts a new one in its place.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        versions = m_versions;
    }
    YOSObject* copy = nullptr;
    if (versions.IsNull() || !versions->Clone(&copy) || copy == nullptr)
        return 0;
    // QueryInterface takes a reference of its own for the caller, so the one from Clone is
    // released whether or not it succeeds.
    const YOSBOOL ok = copy->QueryInterface(IID_YOSList, reinterpret_cast<void**>(out));
    copy->Release();
    return ok;
}

// The corners come in the units they are kept in: device units while the default stands, camera
// pixels once SetMask has run.
std::vector<YOSPOINT> YIPDeviceTouchImpl::GetMask()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return std::vector<YOSPOINT>(m_mask, m_mask + YIP_MASK_CORNERS);
}

// Raises the flag together with the corners under one lock, so SendMask cannot map new corners by
// the old flag. The corners given here must be camera pixels.
void YIPDeviceTouchImpl::SetMask(const YOSPOINT corners[YIP_MASK_CORNERS])
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::copy(corners, corners + YIP_MASK_CORNERS, m_mask);
    m_maskInCameraPixels = true;
}

// ---- messages

void YIPDeviceTouchImpl::SendCommand(uint8_t command, uint8_t value, bool withReply)
{
    uint8_t message[YIP_REPORT_SIZE];
    YIPMakeCameraCommand(message, command, value);
    if (withReply)
        SendMessageWithReply(message);
    else
        SendReport(message);
}

void YIPDeviceTouchImpl::SendWordCommand(uint8_t command, uint16_t value, bool withReply)
{
    uint8_t message[YIP_REPORT_SIZE];
    YIPMakeCameraWordCommand(message, command, value);
    if (withReply)
        SendMessageWithReply(message);
    else
        SendReport(message);
}

// The buffer serves both ways: it carries the query out and, when true is returned, holds the
// reply.
bool YIPDeviceTouchImpl::QueryCommand(uint8_t command, uint8_t reply[YIP_REPORT_SIZE])
{
    YIPMakeCameraQuery(reply, command);
    return SendMessageWithReply(reply);
}

int32_t YIPDeviceTouchImpl::QueryByte(uint8_t command)
{
    // A reply byte is 0 to 255, so -1 can only mean that no reply came.
    uint8_t reply[YIP_REPORT_SIZE];
    return QueryCommand(command, reply) ? reply[3] : -1;
}

uint32_t YIPDeviceTouchImpl::QueryWord(uint8_t command)
{
    // The low byte comes first: reply[3] = 0x2C and reply[4] = 0x01 give 0x012C, which is 300.
    uint8_t reply[YIP_REPORT_SIZE];
    return QueryCommand(command, reply) ? uint32_t(reply[3] | reply[4] << 8) : 0xFFFF;
}

void YIPDeviceTouchImpl::QueryVersion()
{
    uint8_t reply[YIP_REPORT_SIZE];
    // The reply is not looked at here, because SendMessageWithReply has already passed it to
    // ProcessMessage, which leads to OnVersionReport.
    QueryCommand(YIP_COMMAND_SW_VERSION, reply);
}

void YIPDeviceTouchImpl::RequestTile(uint16_t x, uint16_t y)
{
    uint8_t message[YIP_REPORT_SIZE];
    YIPMakeTileRequest(message, x, y);
    {
        // The origin is set before the request goes out, since ProcessImageTile places blocks by
        // it and the first may arrive at once.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_tileX = x;
        m_tileY = y;
    }
    SendReport(message);
}

void YIPDeviceTouchImpl::_LogMalformed(const uint8_t* report)
{
    YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this), L"Malformed camera reply (%02X %02X %02X) dropped",
            report[0], report[1], report[2]);
}

// Reads one report at a time until one answers the message, which it then overwrites with the
// reply. Other reports and time-outs each use up one of YIP_REPLY_READS attempts. Reports that do
// not match are logged and dropped, so touch points that arrive during a command are lost.
bool YIPDeviceTouchImpl::WaitForReply(uint8_t message[YIP_REPORT_SIZE])
{
    for (uint32_t attempt = 0; attempt < YIP_REPLY_READS; ++attempt)
    {
        uint8_t report[YIP_REPORT_SIZE];
        if (ReadReport(report, 1, nullptr))
        {
            if (YIPIsReplyTo(report, message))
            {
                std::memcpy(message, report, YIP_REPORT_SIZE);
                return true;
            }
            YIP_CAMERA_VALUE reply;
            if (report[0] == YIP_REPORT_CAMERA && !YIPReadCameraReply(report, YIP_REPORT_SIZE, &reply))
                _LogMalformed(report);
            else
                YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this),
                        L"Ignoring reply (%02X %02X %02X) to message (%02X %02X %02X)", report[0], report[1],
                        report[2], message[0], message[1], message[2]);
            continue;
        }
        // Tested before the error code, so that a shutdown ends the wait quietly instead of being
        // logged as an unexpected error.
        if (Aborted())
            return false;
        const uint32_t error = LastError();
        if (error == YBS_IO_ERROR_TIMEOUT)
            continue;
        YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this), L"Unexpected error %08X on I/O", error);
        return false;
    }
    return false;
}

// Sends the message up to YIP_MESSAGE_SENDS times and returns true at the first matching reply.
// That reply is processed before the return, so its effects are in place when the caller goes on.
// On failure the buffer holds the request again.
bool YIPDeviceTouchImpl::SendMessageWithReply(uint8_t message[YIP_REPORT_SIZE])
{
    uint8_t sent[YIP_REPORT_SIZE];
    std::memcpy(sent, message, YIP_REPORT_SIZE);
    for (uint32_t attempt = 1; attempt <= YIP_MESSAGE_SENDS && !Aborted(); ++attempt)
    {
        SendReport(sent);
        std::memcpy(message, sent, YIP_REPORT_SIZE);
        if (WaitForReply(message))
        {
            ProcessMessage(message, YIP_REPORT_SIZE);
            return true;
        }
        if (Aborted())
            return false;
        if (attempt < YIP_MESSAGE_SENDS)
            YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Resending message (%02X %02X %02X)", sent[0],
                    sent[1], sent[2]);
    }
    if (!Aborted())
        YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this), L"No reply to message (%02X %02X %02X) after 5 attempts",
                sent[0], sent[1], sent[2]);
    std::memcpy(message, sent, YIP_REPORT_SIZE);
    return false;
}

// ---- the reader's share

bool YIPDeviceTouchImpl::InitializeDevice()
{
    // The camera gets its waking time before the first command; false here means the pause was cut
    // short.
    if (!Pause(kWakePause))
        return false;
    QueryVersion();
    const uint32_t exposure = QueryWord(YIP_COMMAND_PHOTO_EXPOSURE);
    // Exposure and gain are saved before any grab can change them, since StartManualCalibration
    // sends these values back to the camera.
    m_savedExposure.store(uint16_t(exposure));
    const int32_t gain = QueryByte(YIP_COMMAND_PHOTO_AN_GAIN);
    m_savedGain.store(uint8_t(gain));
    // The stored mask is loaded before it is sent; if there is none, the corners held so far go
    // out. A camera that leaves queries unanswered does not fail the start, only an abort does.
    LoadMask();
    SendMask();
    return !Aborted();
}

void YIPDeviceTouchImpl::ProcessMessage(const uint8_t* report, size_t length)
{
    switch (report[0])
    {
    case YIP_REPORT_POINTS:
        ProcessRawTouchReport(report, length);
        return;
    case YIP_REPORT_CAMERA:
        ProcessCameraControlReport(report, length);
        return;
    case YIP_REPORT_SHAPE:
        return;
    case YIP_REPORT_TILE:
        ProcessImageTile(report, length);
        return;
    default:
        YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this), L"Unexpected HID report (%d) from device",
                int(report[0]));
        return;
    }
}

void YIPDeviceTouchImpl::ProcessCameraControlReport(const uint8_t* report, size_t length)
{
    YIP_CAMERA_VALUE reply;
    if (!YIPReadCameraReply(report, length, &reply))
        return _LogMalformed(report);
    switch (reply.command)
    {
    case 0:
        return;
    case YIP_COMMAND_PHOTO_EXPOSURE:
        YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this),
                L"ProcessCameraControlReport (YIP_COMMAND_PHOTO_EXPOSURE): %d", int(reply.wordValue));
        return;
    case YIP_COMMAND_SW_VERSION:
        YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this),
                L"ProcessCameraControlReport (YIP_COMMAND_SW_VERSION): %d.%d (%s)", int(report[3]), int(report[4]),
                reply.text);
        OnVersionReport(report, length);
        return;
    default:
        YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"ProcessCameraControlReport (%ls): %d",
                CameraValueName(reply.command), int(reply.byteValue));
        return;
    }
}

void YIPDeviceTouchImpl::OnVersionReport(const uint8_t* report, size_t length)
{
    // Set before the version is parsed, so touch points are let through even when the reply cannot
    // be read or the list cannot be built.
    m_reportsEnabled.store(true);
    YHD_FIRMWARE_VERSION version;
    YDKPtr<YOSData> record;
    YDKPtr<YOSList> versions;
    if (!YIPReadVersionReply(report, length, &version) || g_oObjectFactory.IsNull() ||
        !g_oObjectFactory->CreateData(&version, sizeof(version), 0, &record) || record.IsNull() ||
        !g_oObjectFactory->CreateList(&versions) || versions.IsNull())
        return;
    versions->AddTail(record);
    {
        // The list is complete before it is published, and the lock is released before
        // NotifyVersions, so listeners are not called with this guard held.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_versions = versions;
    }
    NotifyVersions();
}

// Passes a touch report through three gates in order: reports must be enabled, the drop count must
// be used up and the device must be calibrated or calibrating. Only then are its points read.
void YIPDeviceTouchImpl::ProcessRawTouchReport(const uint8_t* report, size_t length)
{
    if (!m_reportsEnabled.load())
        return;
    uint32_t drop = m_dropCounter.load();
    // A failed exchange reloads drop, so a count that _CaptureFrame stores meanwhile is not
    // overwritten. From 3, three reports are dropped, logged as 2, 1 and 0 more, and the fourth
    // goes on.
    while (drop > 0)
        if (m_dropCounter.compare_exchange_weak(drop, drop - 1))
        {
            YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Dropping %d more points", int(drop - 1));
            return;
        }
    // The first touch on an uncalibrated device only asks for the automatic calibration; its
    // points are not used.
    if (GetState() == YIP_STATE_UNCALIBRATED)
    {
        // The reader starts the calibration before its next read.
        SetState(YIP_STATE_AUTO_REQUESTED);
        return;
    }
    YOSPOINT points[YIP_MAX_POINTS];
    const size_t n = YIPReadTouchPoints(report, length, points);
    ProcessPoints(points, n);
}

void YIPDeviceTouchImpl::ProcessImageTile(const uint8_t* report, size_t length)
{
    // The block lands relative to the origin of the last RequestTile, so a block left over from an
    // earlier tile must not get this far; _ReadTile sorts those out.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!YIPPlaceTileBlock(report, length, m_tileX, m_tileY, &m_frame))
        YDK_LOG(YOS_LOG_ERROR, static_cast<YIPDevice*>(this), L"Image tile block %d ignored: blocks end at 68",
                int(report[3]));
}

void YIPDeviceTouchImpl::ReportContacts(const YIP_CONTACT* contacts, uint32_t screenWidth, uint32_t screenHeight)
{
    // All slots are adjusted and sent back to the projector in a single report; unlike the pen,
    // this kind posts no pointer event here.
    YIP_CONTACT adjusted[YIP_CONTACT_SLOTS];
    for (size_t k = 0; k < YIP_CONTACT_SLOTS; ++k)
        adjusted[k] = AdjustContact(contacts[k]);
    uint8_t report[YIP_REPORT_SIZE];
    YIPMakeContactReport(report, adjusted, screenWidth, screenHeight);
    SendReport(report);
}

void YIPDeviceTouchImpl::StartManualCalibration()
{
    // The flag is cleared first because SetCalibration refuses results while it is set.
    m_calibrationValid.store(false);
    SendWordCommand(YIP_COMMAND_PHOTO_EXPOSURE, m_savedExposure.load(), true);
    SendCommand(YIP_COMMAND_PHOTO_AN_GAIN, m_savedGain.load(), true);
    // The state must be external before Calibrate is called: RequestStartCalibration agrees to a
    // manual calibration only in that state and would otherwise ask for an automatic one.
    SetState(YIP_STATE_EXTERNAL);
    if (!g_oYIPInteractiveManager.IsNull())
        g_oYIPInteractiveManager->Calibrate();
}

// ---- the mask

void YIPDeviceTouchImpl::SendMask()
{
    YOSPOINT corners[YIP_MASK_CORNERS];
    {
        // Corners are copied under the lock but sent after it, because SendScreenShape pauses for
        // 700 ms. Corners in camera pixels are mapped to device units; the default is in device
        // units already and goes out as it is.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        for (size_t i = 0; i < YIP_MASK_CORNERS; ++i)
            corners[i] = m_maskInCameraPixels ? m_cameraMapping.Map(m_mask[i]) : m_mask[i];
    }
    SendScreenShape(corners);
}

// Gives the camera and the active area on this side the same corners, in device units, so the two
// agree on where the screen is.
void YIPDeviceTouchImpl::SendScreenShape(const YOSPOINT corners[YIP_MASK_CORNERS])
{
    uint8_t message[YIP_REPORT_SIZE];
    YIPMakeScreenShape(message, corners);
    SendReport(message);
    // Raw points outside the screen are dropped from now on.
    std::vector<YOSPOINT> area;
    for (size_t i = 0; i < YIP_MASK_CORNERS; ++i)
        area.push_back({float(YIPToShort(corners[i].x)), float(YIPToShort(corners[i].y))});
    SetActiveArea(area);
    Pause(kShapePause);
}

// ---- camera frames

YOSBOOL YIPDeviceTouchImpl::CaptureImage(uint32_t, uint16_t exposure, YIPImage* out, YOSBOOL restore)
{
    if (out == nullptr || !IsConnected())
        return 0;
    // Held from the grab to the copy, so no other grab can change m_frame in between. On failure
    // the caller's image is left as it was.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!_CaptureFrame(exposure, restore != 0))
        return 0;
    *out = m_frame;
    return 1;
}

// Sets shutter, exposure and gain before the first tile is asked for. It returns false only on an
// abort, so true does not promise that every tile came whole. Other users of m_lock, such as
// GetMask, wait until the whole frame is done.
bool YIPDeviceTouchImpl::_CaptureFrame(uint16_t exposure, bool restore)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SendCommand(YIP_COMMAND_IR_SHUTTER, kShutterOn, true);
    SendWordCommand(YIP_COMMAND_PHOTO_EXPOSURE, exposure, true);
    SendCommand(YIP_COMMAND_PHOTO_AN_GAIN, kGrabGain, true);
    _ReadFrame();
    // Only the report mode goes back to touch; exposure and gain keep the grab's values. Without
    // restore the camera stays in tile mode, which suits a caller that grabs again.
    if (restore)
    {
        SendCommand(YIP_COMMAND_REPORT_MODE, YIP_MODE_TOUCH, true);
        m_dropCounter.store(YIP_TOUCH_DROPPED_REPORTS);
    }
    return !Aborted();
}

void YIPDeviceTouchImpl::_ReadFrame()
{
    SendCommand(YIP_COMMAND_REPORT_MODE, YIP_MODE_TILES, true);
    // One allowance covers the whole frame, warm-up tiles included, so time-outs spent on early
    // tiles are not there for later ones.
    uint32_t patience = kLateTileWaits;
    // Two warm-up tiles, which are not kept.
    for (int warm = 0; warm < 2; ++warm)
    {
        if (!Pause(kTilePause))
            return;
        _ReadTile(kWarmTileX, kWarmTileY, &patience, false);
    }
    if (!Pause(kTilePause))
        return;
    for (uint32_t y = 0; y < YIP_CAMERA_HEIGHT; y += YIP_TILE_SIZE)
        for (uint32_t x = 0; x < YIP_CAMERA_WIDTH; x += YIP_TILE_SIZE)
        {
            if (Aborted())
                return;
            // A tile that does not come whole keeps the old pixels where its
            // blocks did not come.
            _ReadTile(uint16_t(x), uint16_t(y), &patience, true);
        }
}

// Reads one tile's blocks in order and returns true if all came. With place false the blocks are
// counted but not stored, as for the warm-up tiles.
bool YIPDeviceTouchImpl::_ReadTile(uint16_t x, uint16_t y, uint32_t* patience, bool place)
{
    RequestTile(x, y);
    uint8_t blocks[YIP_TILE_BLOCKS * YIP_REPORT_SIZE];
    size_t lengths[YIP_TILE_BLOCKS];
    uint32_t next = 0;
    // Reports that are not this tile's blocks end it too once there are
    // more of them than a tile has blocks.
    size_t others = 0;
    while (next < YIP_TILE_BLOCKS && others <= YIP_TILE_BLOCKS)
    {
        // Asks only for the blocks still missing, so that a read does not wait for more reports
        // than this tile can bring.
        const size_t wanted = YIP_TILE_BLOCKS - next;
        const size_t read = ReadReports(blocks, wanted, lengths);
        for (size_t i = 0; i < read; ++i)
        {
            const uint8_t* report = blocks + i * YIP_REPORT_SIZE;
            // The block number is the fourth byte, so a tile report needs at least 4 bytes before
            // report[3] may be read.
            const bool block = report[0] == YIP_REPORT_TILE && lengths[i] >= 4;
            // Blocks come in their order; one out of it is the rest of a tile
            // given up on before, which is not this tile's.
            if (block && report[3] == next)
            {
                if (place)
                    ProcessMessage(report, lengths[i]);
                ++next;
                continue;
            }
            // If block 3 is due and block 5 comes, it is counted here and not placed, and block 3
            // stays due. Reports of other kinds count too, but are still processed.
            ++others;
            if (!block)
                ProcessMessage(report, lengths[i]);
        }
        if (read < wanted)
        {
            // A short read is forgiven only for a time-out and while patience lasts: from 20,
            // twenty such reads are forgiven and the next one ends its tile.
            if (Aborted() || LastError() != YBS_IO_ERROR_TIMEOUT || *patience == 0)
                return false;
            --*patience;
        }
    }
    return next == YIP_TILE_BLOCKS;
}

// ---- calibration client

void YIPDeviceTouchImpl::CalibrationStarted()
{
    YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this), L"Calibration started from the interactive system");
}

YOSBOOL YIPDeviceTouchImpl::SetCalibration(uint32_t count, const YOSPOINT* devicePoints, const YOSPOINT* screenPoints,
                                           int32_t display, int32_t width, int32_t height)
{
    const bool valid = m_calibrationValid.load();
    YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this),
            L"Calibration results set by the interactive system (valid:%d)", valid ? 1 : 0);
    // A calibration already marked valid is kept and the new results are turned down with 0, as
    // are missing point lists.
    if (valid || devicePoints == nullptr || screenPoints == nullptr)
        return 0;
    ApplyCalibration(count, devicePoints, screenPoints, display, width, height);
    return 1;
}

// Returns 1 to let the manual calibration go ahead. Otherwise it returns 0 and requests the
// automatic one through the state, which the reader acts on.
YOSBOOL YIPDeviceTouchImpl::RequestStartCalibration()
{
    YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this), L"Calibration requested by the interactive system");
    if (GetState() == YIP_STATE_EXTERNAL)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YIPDevice*>(this),
                L"Calibration state previously set to external - proceeding with manual calibration");
        return 1;
    }
    SetState(YIP_STATE_AUTO_REQUESTED);
    return 0;
}

// ---- stored state

void YIPDeviceTouchImpl::LoadSettings()
{
    LoadFilterAndShape();
    // Without a manager the flags count as 0, so the stored mask and calibration are left alone;
    // the filter and shape are loaded either way.
    const uint32_t flags = g_oYIPInteractiveManager.IsNull() ? 0 : g_oYIPInteractiveManager->GetFlags();
    if ((flags & YIS_STYLE_USE_PREVIOUS) == 0)
        return;
    LoadMask();
    LoadCalibrationMatrix();
}

void YIPDeviceTouchImpl::LoadMask()
{
    std::vector<uint8_t> bytes;
    if (!ReadStoredValue(L"Mask", &bytes))
        return;
    std::vector<YOSPOINT> corners;
    // A value that does not parse is refused before SetMask, so the present corners and their
    // units stay.
    if (!YIPReadMaskValue(bytes.data(), bytes.size(), &corners))
        return RefuseStoredValue(L"Mask", bytes.size());
    YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Mask loaded from registry");
    // SetMask marks the corners as camera pixels, which holds for a stored mask because StoreMask
    // writes no others.
    SetMask(corners.data());
}

bool YIPDeviceTouchImpl::StoreMask()
{
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // The default is no screen the camera found.
        if (!m_maskInCameraPixels)
            return false;
        bytes = YIPMakePointsValue(m_mask, YIP_MASK_CORNERS);
    }
    YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Mask saved to registry");
    return WriteStoredValue(L"Mask", bytes);
}

bool YIPDeviceTouchImpl::StoreCalibrationMatrix(uint32_t count, const YOSPOINT* devicePoints,
                                                const YOSPOINT* screenPoints, int32_t display, int32_t width,
                                                int32_t height)
{
    // The count must match exactly, because both copies below take YIP_CALIBRATION_PAIRS points
    // whatever the caller passed.
    if (count != YIP_CALIBRATION_PAIRS || devicePoints == nullptr || screenPoints == nullptr)
        return false;
    YIP_STORED_CALIBRATION calibration;
    std::copy(devicePoints, devicePoints + YIP_CALIBRATION_PAIRS, calibration.device);
    std::copy(screenPoints, screenPoints + YIP_CALIBRATION_PAIRS, calibration.screen);
    calibration.display = display;
    calibration.width = uint32_t(width);
    calibration.height = uint32_t(height);
    YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Calibration results saved to registry");
    return WriteStoredValue(L"Projector Calibration", YIPMakeCalibrationValue(calibration));
}

void YIPDeviceTouchImpl::LoadCalibrationMatrix()
{
    std::vector<uint8_t> bytes;
    if (!ReadStoredValue(L"Projector Calibration", &bytes))
        return;
    YIP_STORED_CALIBRATION calibration;
    if (!YIPReadCalibrationValue(bytes.data(), bytes.size(), &calibration))
        return RefuseStoredValue(L"Projector Calibration", bytes.size());
    YDK_LOG(YOS_LOG_TRACE, static_cast<YIPDevice*>(this), L"Calibration results loaded from registry");
    // From here on SetCalibration refuses results from the interactive system, until
    // StartManualCalibration clears the flag.
    m_calibrationValid.store(true);
    ApplyCalibration(YIP_CALIBRATION_PAIRS, calibration.device, calibration.screen, calibration.display,
                     int32_t(calibration.width), int32_t(calibration.height));
}
