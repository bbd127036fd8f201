// A core of the test process in a temporary installation and HOME, the kit
// bound to it, the object view's event types registered and its settings and
// device managers made as the module makes them; the message manager on
// request. Also a recorder of the events of the plug-in's sources.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DocumentManagerStub.h"
#include "TestInstallation.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDeviceManagerImpl.h"
#include "YOMEvents.h"
#include "YOSObject.h"
#include "YOMMessageManager.h"
#include "YOMSettingsManagerImpl.h"
#include "YorelTestSupport.h"

namespace canvastest
{
// "type/group/code" with the type by its index among the module's twelve.
inline std::string Describe(YOS_EVENT_ID id)
{
    std::string type = "?";
    for (uint32_t i = 0; i < YOM_TYPE_COUNT; ++i)
        if (YOMEventType(static_cast<YOMEventTypeIndex>(i)) == YOSEventTypeNumber(id))
            type = std::to_string(i);
    return type + "/" + std::to_string(YOSEventGroup(id)) + "/" + std::to_string(YOSEventCode(id));
}

// Records what reaches the sources it watches. "Nothing was posted" is
// checked by posting a marker behind: a source delivers in order.
class EventLog final : public YOSEventListenerCallback
{
public:
    EventLog()
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        // A host of its own: its thread delivers without a main loop.
        g_oEventFactory->CreateEventHost(&m_host);
    }
    ~EventLog() override
    {
        for (YDKPtr<YOSEventSource>& source : m_sources)
            m_host->RemoveSource(source, m_listener);
    }
    void Watch(YOSEventSource* source)
    {
        m_host->AddSource(source, m_listener);
        m_sources.emplace_back(source);
    }
    void OnEvent(YOSEvent* event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back(Describe(event->GetCode()));
        const YOS_EVENT_RECORD* record = event->GetData();
        m_records.push_back(*record);
        if (record->size >= sizeof(YOM_COMMAND_EVENT_RECORD) &&
            YOSEventGroup(record->id) == YOM_OBJECT_VIEW_GROUP_COMMAND)
        {
            YOSString* text = reinterpret_cast<const YOM_COMMAND_EVENT_RECORD*>(record)->text;
            m_texts.push_back(text != nullptr ? std::wstring(text->GetBuffer()) : std::wstring(L"(none)"));
        }
    }
    // Everything seen until the marker posted now on `source` arrived.
    std::vector<std::string> Drain(YOSEventSource* source)
    {
        PostCaptureResult(source, 0xEE);
        const std::string marker = Describe(YOSMakeEventId(YOMEventType(YOM_TYPE_OBJECT_VIEW), 1, 0xEE));
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const std::string& seen : m_seen)
                if (seen == marker)
                    return true;
            return false;
        }));
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> seen;
        for (const std::string& line : m_seen)
            if (line != marker)
                seen.push_back(line);
        m_seen.clear();
        m_records.clear();
        return seen;
    }
    std::vector<std::wstring> CommandTexts()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_texts;
    }
    std::vector<YOS_EVENT_RECORD> Records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }

private:
    std::mutex m_lock;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
    std::vector<std::string> m_seen;
    std::vector<YOS_EVENT_RECORD> m_records;
    std::vector<std::wstring> m_texts;
};

// `host`: the core hosts the bus (the message manager is then the owner).
class CanvasCore
{
public:
    explicit CanvasCore(bool host = true) : m_core("en_US.UTF-8", host ? 1 : 2)
    {
        EXPECT_TRUE(YDKBindCoreServices(m_core.Root(), nullptr));
        m_core.Core()->StartServices();
        EXPECT_TRUE(YOMRegisterEventTypes());
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        YOMGlobals().deviceManager.Attach(new YOMDeviceManagerImpl());
    }
    ~CanvasCore()
    {
        StopMessages();
        YOMGlobals().settingsManager.Release();
        YOMGlobals().deviceManager.Release();
        m_core.Core()->StopServices();
        YDKReleaseCoreServices();
    }
    CanvasCore(const CanvasCore&) = delete;
    CanvasCore& operator=(const CanvasCore&) = delete;

    // The module's service start.
    YOMMessageManager* StartMessages(bool client = false)
    {
        YOMSetMessageManager(new YOMMessageManager(client));
        return YOMGetMessageManager().Get();
    }
    void StopMessages() { YOMSetMessageManager(nullptr); }
    YOMSettingsManagerImpl* Settings() { return YOMGlobals().settingsManager.Get(); }
    // The global holds it while the messages run.
    YOMMessageManager* Messages() { return YOMGetMessageManager().Get(); }
    YDKPtr<YOSEventSource> SettingsSource()
    {
        YDKPtr<YOSEventSource> source;
        Settings()->GetEventSource(&source);
        return source;
    }
    YDKPtr<YOSEventSource> MessageSource()
    {
        YDKPtr<YOSEventSource> source;
        Messages()->GetEventSource(&source);
        return source;
    }
    YDKPtr<YOSEventSource> DeviceSource()
    {
        YDKPtr<YOSEventSource> source;
        YOMGlobals().deviceManager->GetEventSource(&source);
        return source;
    }

private:
    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
};

// A document manager as the message manager sees it: its number and the
// codes it passes on.
class FakeDocumentManager final : public StubDocumentManager
{
public:
    explicit FakeDocumentManager(std::vector<uint32_t> passOn = {})
        : m_nId(YOMNewDocumentManagerId()), m_passOn(std::move(passOn))
    {
    }
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetManagerId() override { return m_nId; }
    uint32_t GetUserValueCount() override { return static_cast<uint32_t>(m_passOn.size()); }
    uint32_t GetUserValue(uint32_t index) override { return m_passOn[index]; }

private:
    uint32_t m_nId;
    std::vector<uint32_t> m_passOn;
};
} // namespace canvastest
