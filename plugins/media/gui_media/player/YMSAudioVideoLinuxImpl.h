// The process controller of the slave-mode player: it identifies a clip
// with the outside program, plays it on the thread "MPlayer Control" with
// the program's input, output and error on pipes, writes slave commands
// and reads the program's lines on the default main context.
//
// Video goes into an X window of the video size that never shows: a child
// of the root window redirected off the screen by the Composite extension,
// whose contents stay readable (CopyFrame).
//
// Threads: Open, Play, Pause, Stop, Close and the commands run on the GTK
// main thread (the line readers are attached to its context); the play
// thread only starts the program, waits and cleans up. No program outlives
// Close: one still running after the grace time gets SIGTERM.
#pragma once

#include <glib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSThread.h"
#include "player/YMSPlayerText.h"
#include "yms/YMSMultimedia.h"

struct _XDisplay;
typedef struct _GdkDrawable GdkPixmap;
typedef struct _GdkColormap GdkColormap;
typedef struct _GdkPixbuf GdkPixbuf;
class YGSBitmapImage;
class YGSGraphics;

class YMSAudioVideoLinuxImpl final : public YOSThreadCallback
{
public:
    // Asked on the main thread when a new frame is there or the program's
    // state changed.
    using Redraw = std::function<void()>;

    explicit YMSAudioVideoLinuxImpl(Redraw redraw);
    ~YMSAudioVideoLinuxImpl() override;
    YMSAudioVideoLinuxImpl(const YMSAudioVideoLinuxImpl&) = delete;
    YMSAudioVideoLinuxImpl& operator=(const YMSAudioVideoLinuxImpl&) = delete;

    // 0 when the clip was identified, 2 otherwise.
    uint32_t Open(YMSMultimediaClip* clip);
    YOSBOOL Play();
    YOSBOOL Pause();
    YOSBOOL Stop();
    YOSBOOL SetPosition(int32_t seconds);
    void RequestPosition();
    bool WriteCommand(const char* text);
    void SetState(int32_t state);
    YOSBOOL Close();

    // The play thread.
    void Run() override;

    int32_t GetProcessState() const { return m_nState; }
    int32_t GetKind() const { return m_status.kind; }
    float GetVideoWidth() const { return m_fVideoWidth; }
    float GetVideoHeight() const { return m_fVideoHeight; }
    float GetLength() const { return m_status.length; }
    uint32_t GetPositionPercent() const { return m_status.position; }
    bool IsSeekable() const { return m_status.seekable; }
    // The argument vector the next run uses.
    std::vector<std::string> Arguments() const;
    // The off-screen window's pixels (0xAARRGGBB, row by row); false
    // without a window.
    bool CopyFrame(std::vector<uint32_t>* pixels);
    unsigned long GetVideoWindow() const { return m_window; }
    // Copies the window's contents into the frame buffer (one copy a
    // drawing) and draws it into the frame rectangle; false without a
    // window. GTK thread.
    bool DrawFrame(YGSGraphics* graphics);
    // Every argument vector a run started with, for tests.
    const std::vector<std::vector<std::string>>& StartedRuns() const { return m_runs; }
    // The line rules of a play run, as the output reader applies them.
    bool HandleOutputLine(const std::string& line);
    bool HandleErrorLine(const std::string& line);
    // Commands go to the descriptor as if it were the program's input, with
    // the state playing; for tests of the line rules.
    void UseInputForTests(int fd);

private:
    void RunIdentify(const std::vector<std::string>& args);
    void RunPlay(const std::vector<std::string>& args);
    void ApplyVideoSize(int32_t width, int32_t height);
    void DestroyWindow();
    // The window's contents as a GDK drawable, named once per window.
    bool PrepareFrameSource();
    void ReleaseFrameSource();
    void RemoveWatches();
    void ShutDownChannels();
    void EndChild();
    void StopPlayThread();

    static gboolean OnOutput(GIOChannel* channel, GIOCondition condition, gpointer self);
    static gboolean OnError(GIOChannel* channel, GIOCondition condition, gpointer self);
    static gboolean OnComplete(GIOChannel* channel, GIOCondition condition, gpointer self);
    // One line of the channel; false when none could be read (the run
    // ends); a line that is not UTF-8 switches the channel to binary.
    static bool ReadLine(GIOChannel* channel, std::string* line, bool* ended);

    Redraw m_redraw;
    YDKPtr<YMSMultimediaClip> m_clip;
    float m_fVideoWidth = 0;
    float m_fVideoHeight = 0;
    mutable std::recursive_mutex m_lock;
    std::string m_file;
    std::atomic<int32_t> m_nState{0};
    YMS_PLAYER_STATUS m_status;
    GPid m_child = 0;
    bool m_bChildAlive = false;
    GIOChannel* m_input = nullptr;
    GIOChannel* m_output = nullptr;
    GIOChannel* m_error = nullptr;
    guint m_outputWatch = 0;
    guint m_errorWatch = 0;
    guint m_completeWatch = 0;
    YDKPtr<YOSThreadEvent> m_done;
    YDKPtr<YOSThread> m_thread;
    bool m_bCodecFallback = false;
    bool m_bIdentifyRun = false;
    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    std::vector<std::vector<std::string>> m_runs;
    // The window's storage named on GDK's display, and the frame buffer.
    unsigned long m_namedPixmap = 0;
    GdkPixmap* m_source = nullptr;
    GdkColormap* m_colormap = nullptr;
    GdkPixbuf* m_frame = nullptr;
    std::vector<uint8_t> m_framePixels;
    YDKPtr<YGSBitmapImage> m_frameImage;
};
