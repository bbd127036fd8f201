// Pieces of the screen-sharing benches: processor clocks, the pen stroke
// and scrolling painter on the X server, and the bare libvpx loop that is
// their reference.
#pragma once

#include <X11/Xlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "YMSScreenFrame.h"
#include "YMSVp8Codec.h"

namespace benchscreenshare
{
inline double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A process's processor seconds from its /proc entry.
inline double ProcessSeconds(pid_t pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15; ++i)
    {
        rest >> field;
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The bare libvpx loop: what vpxenc does with --rt --cpu-used=16
// --threads=2 --min-q=20 --max-q=30 and the same bit rate, time base,
// duration and active maps, coding the I420 frames our run made. It codes
// each frame in the same 100 ms slot right after ours, so both meet the
// same machine (a loaded machine's scheduling changes what the encoder's
// two threads spend waiting on each other); its first frame, a key frame
// of the whole picture, is not counted, as our first is not.
class BareLoop
{
public:
    ~BareLoop()
    {
        if (m_open)
            vpx_codec_destroy(&m_encoder);
    }
    // Process seconds of coding the frame body's present planes with its
    // active blocks.
    double Code(YMSScreenFrame& body)
    {
        YMSVp8Codec& codec = *body.GetCodec();
        const int w = body.GetFrameWidth(), h = body.GetFrameHeight(), cw = (w + 1) / 2;
        const size_t planeBytes = size_t(w) * h + 2 * size_t(cw) * ((h + 1) / 2);
        // Our planes copied out first (not timed): the bare loop owns its
        // picture, as vpxenc's reader does.
        const uint8_t* planes = codec.GetEncoderPlanes();
        m_planes.assign(planes, planes + planeBytes);
        m_map = body.GetCodedBlocks();
        if (!m_open)
            Open(w, h);
        vpx_image_t image{};
        vpx_img_wrap(&image, VPX_IMG_FMT_I420, unsigned(w), unsigned(h), 1, m_planes.data());
        const double start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        vpx_active_map_t active{m_map.data(), unsigned((h + 15) / 16), unsigned((w + 15) / 16)};
        vpx_codec_control(&m_encoder, VP8E_SET_ACTIVEMAP, &active);
        vpx_codec_encode(&m_encoder, &image, vpx_codec_pts_t(m_frames++) * 1000000, 30000000, 0, VPX_DL_REALTIME);
        vpx_codec_iter_t iterator = nullptr;
        while (vpx_codec_get_cx_data(&m_encoder, &iterator) != nullptr)
        {
        }
        return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    }

private:
    void Open(int w, int h)
    {
        vpx_codec_enc_cfg_t config{};
        vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0);
        config.rc_target_bitrate = ((uint32_t(w) * uint32_t(h) * config.rc_target_bitrate) / config.g_w) / config.g_h;
        config.g_threads = 2;
        config.g_profile = 2;
        config.g_w = unsigned(w);
        config.g_h = unsigned(h);
        config.rc_min_quantizer = 20;
        config.rc_max_quantizer = 30;
        config.g_timebase = {1, 10000000};
        m_open = vpx_codec_enc_init(&m_encoder, vpx_codec_vp8_cx(), &config, 0) == VPX_CODEC_OK;
        vpx_codec_control(&m_encoder, VP8E_SET_CPUUSED, 16);
        vpx_codec_control(&m_encoder, VP8E_SET_NOISE_SENSITIVITY, 0);
    }

    vpx_codec_ctx_t m_encoder{};
    bool m_open = false;
    int64_t m_frames = 0;
    std::vector<uint8_t> m_planes, m_map;
};

struct Painter
{
    Display* display = XOpenDisplay(nullptr);
    Window canvas = 0;
    GC gc = nullptr;
    Painter()
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xF8F8F0;
        canvas = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(display, canvas);
        gc = XCreateGC(display, canvas, 0, nullptr);
        XSetForeground(display, gc, 0x1030A0);
        XSetLineAttributes(display, gc, 5, LineSolid, CapRound, JoinRound);
        XSync(display, False);
    }
    ~Painter()
    {
        XFreeGC(display, gc);
        XDestroyWindow(display, canvas);
        XCloseDisplay(display);
    }
    // One frame's bit of a handwriting-like stroke: about 64 x 64 pixels.
    void Stroke(int frame)
    {
        const int line = frame / 25, step = frame % 25;
        const int x = 100 + step * 64, y = 100 + (line % 12) * 80;
        XDrawArc(display, canvas, gc, x, y, 56, 56, (frame % 4) * 90 * 64, 270 * 64);
        XDrawLine(display, canvas, gc, x, y + 56, x + 64, y + 8);
        XSync(display, False);
    }
    // The whole canvas scrolled up by 20 pixels, new text lines below.
    void Scroll(int frame)
    {
        XCopyArea(display, canvas, canvas, gc, 0, 20, 1920, 1060, 0, 0);
        XClearArea(display, canvas, 0, 1060, 1920, 20, False);
        for (int x = 10; x < 1900; x += 37)
            XDrawLine(display, canvas, gc, x, 1062 + (x + frame) % 13, x + 20, 1075);
        XSync(display, False);
    }
};
} // namespace benchscreenshare
