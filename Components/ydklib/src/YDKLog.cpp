/*
 * Writes UTF-8 text to a log file and offers a lock held for a scope. Opening empties an existing
 * file, each write converts one wide record and flushes it, and closing clears the caller's
 * handle, so a second close does nothing.
 */
#include "YDKLog.h"

#include <cstdarg>
#include <cwchar>
#include <string>

#include "YDKPlatform.h"
#include "YOSThread.h"

namespace
{
// Formatted records are cut at this many wide characters, terminator included.
constexpr size_t kLogMaxFormatted = 1024;
} // namespace

void YDKOpenLogFile(YDKLogFile* log, const char* path)
{
    if (log == nullptr)
        return;
    *log = path != nullptr ? std::fopen(path, "w+e") : nullptr;
}

void YDKLogToFile(YDKLogFile log, const wchar_t* format, ...)
{
    if (log == nullptr || format == nullptr)
        return;
    std::string text;
    // Text without a percent sign skips formatting and so the length limit too.
    if (std::wcschr(format, L'%') != nullptr)
    {
        wchar_t buffer[kLogMaxFormatted];
        va_list arguments;
        va_start(arguments, format);
        const int n = std::vswprintf(buffer, kLogMaxFormatted, format, arguments);
        va_end(arguments);
        buffer[kLogMaxFormatted - 1] = 0;
        // std::vswprintf reports a record that does not fit as a negative count, not as the needed
        // length, so the error text replaces the whole record.
        text = n < 0 ? std::string("<< LOGGER ERROR - Formatted string too long >>") : YDKToUTF8(buffer);
    }
    else
    {
        text = YDKToUTF8(format);
    }
    std::fwrite(text.data(), 1, text.size(), log);
    std::fflush(log);
}

void YDKCloseLogFile(YDKLogFile* log)
{
    if (log == nullptr || *log == nullptr)
        return;
    std::fclose(*log);
    *log = nullptr;
}

YDKScopedLock::YDKScopedLock(YOSThreadSync* mutex) : m_pMutex(mutex)
{
    if (m_pMutex != nullptr)
        m_pMutex->Lock();
}

YDKScopedLock::~YDKScopedLock()
{
    if (m_pMutex != nullptr)
        m_pMutex->Unlock();
}
