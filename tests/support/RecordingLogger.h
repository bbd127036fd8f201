// A logger for tests to put in the kit's place: keeps every record logged
// through it as "level text", from any thread.
#pragma once

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "YOSDebug.h"

namespace yoreltest
{
class RecordingLogger final : public YOSDebug
{
public:
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL LogFormat(const char*, int32_t, const char*, int32_t level, uint32_t, uint32_t, const void*,
                      const wchar_t* format, ...) override
    {
        wchar_t text[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vswprintf(text, 1024, format, arguments);
        va_end(arguments);
        Add(std::to_wstring(level) + L" " + text);
        return 1;
    }
    YOSBOOL Log(const char*, int32_t, const char*, int32_t level, uint32_t, uint32_t, const void*,
                const char* text) override
    {
        Add(std::to_wstring(level) + L" " + std::wstring(text, text + std::strlen(text)));
        return 1;
    }
    // Called with each record on the logging thread, after it is kept: a
    // test can hold a thread at a logged point of its run.
    void SetHook(std::function<void(const std::wstring&)> hook)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hook = std::move(hook);
    }

    std::vector<std::wstring> Records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    // How many records contain the text.
    size_t Count(const std::wstring& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t count = 0;
        for (const std::wstring& record : m_records)
            if (record.find(text) != std::wstring::npos)
                ++count;
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
    }

private:
    void Add(std::wstring record)
    {
        std::function<void(const std::wstring&)> hook;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_records.push_back(record);
            hook = m_hook;
        }
        if (hook)
            hook(record);
    }

    std::mutex m_lock;
    std::vector<std::wstring> m_records;
    std::function<void(const std::wstring&)> m_hook;
};
} // namespace yoreltest
