// The body of a tablet device's screen-frame worker: each request is
// answered with the current monitor, captured, reduced, coded and sent as
// one frame update. It never waits for the GTK thread: the tablet device
// system changes modes there, and a mode change joins the frame worker.
#pragma once

#include <cstdint>

#include "YMSScreenFrame.h"

class YNDTabletDeviceImpl;

class YNDScreenShare
{
public:
    // One per worker run: a fresh codec, so the first frame codes every block.
    YNDScreenShare(YNDTabletDeviceImpl& device, const YMSScreenSource& source);

    // The window system's capture, any thread, and the current monitor's
    // rectangle as last read on the GTK thread (asked again at most once a
    // second, never waited for; no answer yet makes the frame fail).
    static YMSScreenSource WindowSystemSource();

    // One frame for a request's timestamp; false when none was sent.
    bool Frame(double requestTimestamp);

    const YMSScreenFrame& GetScreenFrame() const { return m_frame; }

private:
    YNDTabletDeviceImpl& m_device;
    YMSScreenSource m_source;
    YMSScreenFrame m_frame;
    uint32_t m_nSentWidth = 0;
    uint32_t m_nSentHeight = 0;
};
