// The process's logger. Not counted: Retain and Release answer 1.
#pragma once

#include "YOSInterface.h"

// Log levels used by the suite.
constexpr int32_t YOS_LOG_STATUS = 0;
constexpr int32_t YOS_LOG_TRACE = 1;
constexpr int32_t YOS_LOG_ERROR = 2;
// Flags bit 1 writes the record to the shared ring; every call of the suite passes it.
constexpr uint32_t YOS_LOG_FLAG_SHARED = 2;

class YOSDebug : public YOSInterface
{
public:
    // Formats a wide printf format (at most 1024 characters) and passes the
    // text to Log.
    virtual YOSBOOL LogFormat(const char* file, int32_t line, const char* function, int32_t level,
                              uint32_t flags, uint32_t colour, const void* object, const wchar_t* format,
                              ...) = 0;
    // Writes one record when flags bit 1 is set and the log is open; answers 1
    // otherwise, and 0 only when the ring could not be locked in time.
    virtual YOSBOOL Log(const char* file, int32_t line, const char* function, int32_t level, uint32_t flags,
                        uint32_t colour, const void* object, const char* text) = 0;
};

// The last path component of a source file name, at compile time.
constexpr const char* YOSSourceBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '/')
            base = p + 1;
    return base;
}
