// The bus host's system window: its command 5 opens the about dialog over
// it. Listens from construction to destruction; GTK thread.
#pragma once

#include "YCMComponentManager.h"
#include "YDKPtr.h"
#include "YOSEvents.h"

class YWSWindow;

class YCMSystemWindowListener final : public YOSEventListenerCallback
{
public:
    static constexpr uint16_t kAboutCommand = 5;

    YCMSystemWindowListener(YCMComponentManager* manager, YWSWindow* systemWindow);
    ~YCMSystemWindowListener() override;
    YCMSystemWindowListener(const YCMSystemWindowListener&) = delete;
    YCMSystemWindowListener& operator=(const YCMSystemWindowListener&) = delete;

    void OnEvent(YOSEvent* event) override;

private:
    // Not held: the module's manager outlives its listener.
    YCMComponentManager* m_pManager;
    YDKPtr<YWSWindow> m_systemWindow;
    YDKPtr<YOSEventListener> m_listener;
    uint32_t m_nWindowEventType = 0;
};
