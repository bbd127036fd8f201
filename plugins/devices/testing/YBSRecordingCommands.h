// A command manager that records each command it is asked to run, as the
// name and the element it was given: `NAME <TAG A="..." .../>` with the
// attributes in their order. Commands may come from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSObject.h"
#include "YOSXML.h"
#include "yce/YCEManagers.h"

namespace ybstest
{
class RecordingCommands final : public YDKCounted<YCECommandManager>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YCECommandManager>(this, id, out);
    }
    YOSBOOL RegisterCommand(const wchar_t* name, YCECommandCallback* handler) override
    {
        registered.push_back(name);
        lastHandler = handler;
        return 1;
    }
    YOSBOOL UnregisterCommand(const wchar_t*) override { return 1; }
    YOSBOOL GetCommands(YOSList** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL RunCommandFile(const wchar_t*) override { return 0; }
    YOSBOOL ExecuteCommand(const wchar_t* name, YOSXMLElement* command) override
    {
        YDKPtr<YOSString> tag;
        if (command != nullptr)
            command->GetTagName(&tag);
        std::wstring text = L"<" + (tag.IsNull() ? std::wstring(L"COMMAND") : std::wstring(tag->GetBuffer()));
        YDKPtr<YOSList> attributes;
        if (command != nullptr && command->GetAttributes(&attributes) && !attributes.IsNull())
            for (;;)
            {
                YDKPtr<YOSXMLAttribute> attribute;
                YDKPtr<YOSInterface> item;
                if (!attributes->PopHead(&item) || item.IsNull())
                    break;
                if (!item->QueryInterface(IID_YOSXMLAttribute, attribute.Receive()))
                    continue;
                YDKPtr<YOSString> key, value;
                attribute->GetName(&key);
                attribute->GetValue(&value);
                text += L" " + std::wstring(key->GetBuffer()) + L"=\"" + value->GetBuffer() + L"\"";
            }
        text += L"/>";
        std::lock_guard<std::mutex> guard(m_lock);
        executed.push_back(std::wstring(name) + L" " + text);
        m_changed.notify_all();
        return 1;
    }

    // A copy of what ran so far.
    std::vector<std::wstring> Executed()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return executed;
    }
    // Waits until that many commands ran (30 s at most); what ran.
    std::vector<std::wstring> WaitExecuted(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return executed.size() >= count; });
        return executed;
    }

    std::vector<std::wstring> registered;
    // Read directly only where commands run on the reading thread.
    std::vector<std::wstring> executed;
    YCECommandCallback* lastHandler = nullptr;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};
} // namespace ybstest
