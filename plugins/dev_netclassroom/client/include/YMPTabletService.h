// The device end of the tablet protocol: the teacher's screen as decoded
// frames with timing statistics, the device's pointer, key and pen input, the
// teacher's mode, pen and pointer messages, and the lesson files the teacher
// pushes. A program gets it from its management service (GetTabletService).
#pragma once

#include <cstdint>
#include <string>

#include <filesystem>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "YMPManagementService.h"
#include "YMPMessageElement.h"

// The decoded picture (the media library's frame interface).
class YMPTabletFrame;

struct YMP_TABLET_STATS
{
    double Minimum;
    double Maximum;
    double Average;
};

class YMPTabletService : public YMPService
{
public:
    typedef boost::function<void(boost::shared_ptr<YMPTabletFrame>)> FrameCallback;
    // (interactive mode, keyboard on)
    typedef boost::function<void(int, bool)> InteractiveCallback;
    // (pen, line width, line colour, line style, line caps, fill colour, transparency)
    typedef boost::function<void(int, float, uint32_t, int, int, uint32_t, signed char)> PropertyCallback;
    // (type, key, x, y)
    typedef boost::function<void(int, int, int, int)> MouseCallback;

    virtual void RequestFrameBuffer() = 0;
    virtual void AddUserSample(double sample) = 0;
    virtual void SetFrameCallback(const FrameCallback& callback) = 0;
    virtual void SetInteractiveCallback(const InteractiveCallback& callback) = 0;
    virtual void SetPropertyCallback(const PropertyCallback& callback) = 0;
    virtual void SetMouseCallback(const MouseCallback& callback) = 0;
    virtual void SendMouse(int type, int key, int x, int y) = 0;
    virtual void SendKey(const std::string& text) = 0;
    virtual void SendCommand(char command) = 0;
    virtual void SendProperty(float lineWidth, uint32_t lineColor, uint32_t lineStyle, uint32_t lineCaps,
                              uint32_t fillColor, char transparency) = 0;
    virtual void GetInteractiveState(int& mode, bool& keyboard) = 0;
    virtual void SendMessage(const YMPMessagePtr& message) = 0;
    virtual YMP_TABLET_STATS GetEncodeTimeStats() = 0;
    virtual YMP_TABLET_STATS GetDecodeTimeStats() = 0;
    virtual YMP_TABLET_STATS GetCaptureTimeStats() = 0;
    virtual YMP_TABLET_STATS GetFrameSizeStats() = 0;
    virtual YMP_TABLET_STATS GetLatencyStats() = 0;
    virtual YMP_TABLET_STATS GetFrameRateStats() = 0;
    virtual double GetUserSampleAverage() = 0;
    virtual bool IsSelectionEnabledInCollaborate() = 0;
    // The newest lesson file; empty while one is arriving.
    virtual boost::shared_ptr<std::filesystem::path> GetActivityFile() = 0;
    virtual ~YMPTabletService() {}
};
