// What the in-process tablet tests share: the fake USB world, a recorder
// of what the tablet manager's reports drive and one of its tablet events.
#pragma once

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "FakeUsb.h"
#include "YDKGlobals.h"
#include "YSATabletManagerImpl.h"

namespace tablettest
{
// Every pointer call and key of the manager as text: "down 147 960 540",
// "move 0 10 20", "up 148 1 2", "key 1 90", "key 0 0". The screen it
// answers is set by the test.
class RecordingOutput final : public YSATabletOutput
{
public:
    bool ReadScreen(YOSRECT* out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        *out = screen;
        return hasScreen;
    }
    void PointerDown(uint32_t button, float x, float y) override { Note("down", button, x, y); }
    void PointerMove(uint32_t button, float x, float y) override { Note("move", button, x, y); }
    void PointerUp(uint32_t button, float x, float y) override { Note("up", button, x, y); }
    void InjectKey(bool pressed, uint8_t key) override
    {
        Add("key " + std::to_string(pressed ? 1 : 0) + " " + std::to_string(key));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> taken;
        taken.swap(m_calls);
        return taken;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls.size();
    }
    void SetScreen(const YOSRECT& value, bool has = true)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        screen = value;
        hasScreen = has;
    }

private:
    void Add(std::string call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::move(call));
    }
    void Note(const char* what, uint32_t button, float x, float y)
    {
        Add(std::string(what) + " " + std::to_string(button) + " " + std::to_string(int(std::lround(x))) + " " +
            std::to_string(int(std::lround(y))));
    }

    std::mutex m_lock;
    std::vector<std::string> m_calls;
    YOSRECT screen = {0, 0, 1920, 1080};
    bool hasScreen = true;
};

// The button indexes of the tablet events on the manager's source.
class HotKeyLog final : public YOSEventListenerCallback
{
public:
    HotKeyLog(YOSEventSource* source, uint32_t type) : m_source(source), m_nType(type)
    {
        g_oEventFactory->CreateEventHost(&m_host);
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        m_host->AddSource(m_source, m_listener);
    }
    ~HotKeyLog() override { m_host->RemoveSource(m_source, m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != m_nType)
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back(std::to_string(YOSEventGroup(id)) + "/" + std::to_string(YOSEventCode(id)) + " " +
                         std::to_string(reinterpret_cast<uintptr_t>(YOSEventData(event->GetData()))));
    }
    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }

private:
    YDKPtr<YOSEventSource> m_source;
    const uint32_t m_nType;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventListener> m_listener;
    std::mutex m_lock;
    std::vector<std::string> m_seen;
};
} // namespace tablettest
