// The splash window: the splash picture with the legal notice in a
// top-level of the picture's size, centred on a monitor, closing itself
// 1700 ms after it opened. Made on the heap by the manager's
// ShowSplashWindow on the GTK thread; nobody holds it: the object deletes
// itself once its window is gone.
//
// Threads: the window, its painting, its timer and its end belong to the GTK
// thread. Only the module's list of open splash windows is shared: CloseAll,
// on the thread that stops the module, hands the closes to the GTK thread
// and waits a bounded time for them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "YDKEventManager.h"
#include "YDKWindow.h"

class YGSBitmapImage;
class YOSTimerEventSource;
struct YCMSplashList;

class YCMSplashWindow final : public YDKWindow<YWSWindow>
{
public:
    // How long a splash stays, and how long CloseAll waits for the GTK thread.
    static constexpr uint32_t kLifetimeMilliseconds = 1700;
    static constexpr uint32_t kCloseAllMilliseconds = 2000;

    // Shows a splash centred on the work area of the monitor selector, or
    // deletes itself at once when no window can be made. The notice is the
    // text of "%COPYRIGHTS%" unless given.
    static void Show(uint32_t selector, const wchar_t* notice = nullptr);

    // Module start and stop, only where a window system is present.
    static void InitializeList();
    // Decodes the splash picture on a thread of its own while the program
    // starts; the next splash takes it instead of decoding it on the GTK
    // thread. After InitializeList; CloseAll waits for the thread.
    static void PreparePicture();
    // Closes every open splash through the GTK thread and waits for their
    // ends at most kCloseAllMilliseconds; windows left then close when the
    // GTK thread runs again. True when all had gone.
    static bool CloseAll();
    // The splash windows open now (tests).
    static size_t OpenCount();

    // The notice's font size: the largest of 8 down to 1 whose measured
    // height fits the 45-pixel box, 0 when none does.
    static uint32_t NoticeSize(YGSGraphics* graphics, const wchar_t* notice);
    // The notice box of a picture: left 5, top H - 50, right W - 5, bottom H - 5.
    static YOSRECT NoticeBox(uint32_t width, uint32_t height);

    void OnEvent(YOSEvent* event) override;

private:
    YCMSplashWindow(uint32_t selector, const wchar_t* notice);
    ~YCMSplashWindow() override;
    bool _Open(uint32_t selector);

    void OnWindowClosed(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    YDKPtr<YGSBitmapImage> m_picture;
    std::wstring m_notice;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOSTimerEventSource> m_timer;
    uint32_t m_nComponentEventType = 0;
    uint32_t m_nDispatchDepth = 0;
    bool m_bDestroyed = false;
    bool m_bListed = false;
    // The list the window joined; it outlives the module's stop while the
    // window stays.
    std::shared_ptr<YCMSplashList> m_list;
    // Keeps the plug-in's code loaded while a window outlives the module.
    YOSModule* m_pModule = nullptr;
};
