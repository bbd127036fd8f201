// The setup manager of the system program: counts the set-up items and
// shows their progress in a small window on the GTK main thread.
#pragma once

#include <atomic>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "yce/YCEManagers.h"

class YOSGtkWindow;
class YOSStringTable;
class YOSSystem;

// How long a progress window stays up at least, in milliseconds.
constexpr int64_t YOS_PROGRESS_MINIMUM_MS = 5000;

class YCESetupManagerImpl final : public YDKCounted<YCESetupManager>
{
public:
    // The texts come from the applet's string table (none without one);
    // window work goes to the main thread through the system service.
    YCESetupManagerImpl(YOSSystem* system, YOSStringTable* texts);
    // Closes the window on the main thread.
    ~YCESetupManagerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t BeginItem(const wchar_t* text) override;
    void EndItem(int32_t index) override;
    // A window already shown takes the text: there is one window at a time.
    YOSBOOL ShowProgress(const wchar_t* text) override;
    YOSBOOL SetProgressText(const wchar_t* text) override;
    // A ShowProgress while it waits keeps the window up and ends the wait.
    YOSBOOL CloseProgress() override;

    // CloseProgress from any thread, run on the main thread.
    void CloseOnMainThread();
    // No more items will come; a finished set-up closes its window now.
    void SetAllStarted();

    // The shown window's text (UTF-8); empty when none is shown. Main thread.
    std::string GetShownText();
    bool IsProgressShown();

private:
    struct MainCall;
    static YOSBOOL _OnMainThread(void* call);
    void _RunOnMainThread(int what, const std::wstring& text, int32_t index);
    void _EndItem(int32_t index);
    // "<applet name> - <text>...".
    std::wstring _ProgressText(const std::wstring& text);

    YDKPtr<YOSSystem> m_system;
    YDKPtr<YOSStringTable> m_texts;
    std::atomic<int32_t> m_nItems{0};
    std::atomic<int32_t> m_nPending{0};
    std::atomic<bool> m_bAllStarted{false};
    // Main thread only.
    YOSGtkWindow* m_pWindow = nullptr;
    int64_t m_nShownAt = 0;
    bool m_bClosing = false;
};
