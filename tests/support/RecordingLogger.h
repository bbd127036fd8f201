// A logger for tests to put in the kit's place: keeps every record logged
// through it as "level text", from any thread.
#pragma once

#include <cstdarg>
#include <cstring>
#include <cwchar>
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
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.push_back(std::to_wstring(level) + L" " + text);
        return 1;
    }
    YOSBOOL Log(const char*, int32_t, const char*, int32_t level, uint32_t, uint32_t, const void*,
                const char* text) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.push_back(std::to_wstring(level) + L" " + std::wstring(text, text + std::strlen(text)));
        return 1;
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
    std::mutex m_lock;
    std::vector<std::wstring> m_records;
};
} // namespace yoreltest
