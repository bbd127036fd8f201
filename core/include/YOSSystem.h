// The operating-system service: registries and file systems, time, byte
// order, text conversion between wide (UTF-32) text and UTF-8/UTF-16, OS
// facts, locale, main-thread calls, shutdown and the busy count.
//
// Conversions, time, byte-order and information operations keep no state and
// may be called from any thread.
#pragma once

#include "YOSEvents.h"

class YOSRegistry;
class YOSFileSystem;

// Registry scopes of GetRegistry.
constexpr uint32_t YOS_REGISTRY_USER = 1;
constexpr uint32_t YOS_REGISTRY_GLOBAL = 2;
constexpr uint32_t YOS_REGISTRY_SHARED = 3;

struct YOS_SYSTEM_TIME
{
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek; // 0 = Sunday
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

struct YOS_OS_VERSION
{
    uint32_t major;
    uint32_t minor;
    uint32_t reserved1;
    uint32_t reserved2;
};

// A call to run on the main thread.
typedef YOSBOOL (*YOSMainThreadFn)(void* argument);

// The record of a kind-1 core callback: run the function on the GTK main
// thread and wait for it. A callback that answers 1 has run it and left its
// result in `result`.
struct YOS_MAIN_THREAD_CALL
{
    YOSMainThreadFn function;
    void* argument;
    YOSBOOL result;
};

// Codes of the system events (YOS_EVENT_TYPE_SYSTEM) the service casts.
constexpr uint32_t YOS_SYSTEM_EVENT_BUSY_CHANGED = 0;
constexpr uint32_t YOS_SYSTEM_EVENT_SHUTDOWN = 1;
constexpr uint32_t YOS_SYSTEM_EVENT_SHUTDOWN_NEXT = 2;
constexpr uint32_t YOS_SYSTEM_EVENT_ACTIVITY_CHANGED = 16;

// Flags of YOSSystem::Shutdown; both are read only in the bus host.
constexpr uint32_t YOS_SHUTDOWN_RESTART = 0x1;
constexpr uint32_t YOS_SHUTDOWN_TERMINATE_ALL = 0x2;

class YOSSystem : public YOSEventCaster
{
public:
    virtual YOSBOOL GetRegistry(uint32_t scope, YOSRegistry** out) = 0;
    virtual YOSBOOL GetFileSystem(YOSFileSystem** out) = 0;
    virtual uint32_t GetTickCount() = 0;
    virtual YOS_SYSTEM_TIME GetLocalTime() = 0;
    virtual int32_t MakeTime(const YOS_SYSTEM_TIME* time) = 0;
    virtual YOS_SYSTEM_TIME ConvertTime(int32_t calendarTime) = 0;
    virtual int32_t GetByteOrder() = 0;
    virtual wchar_t GetPathSeparator() = 0;
    virtual YOS_OS_VERSION GetOSVersion() = 0;
    virtual uint32_t GetPlatformFlags() = 0;
    virtual YOSBOOL IsAdministrator() = 0;
    virtual int32_t HostToBigEndian32(int32_t value) = 0;
    virtual uint32_t HostToBigEndianU32(uint32_t value) = 0;
    virtual int16_t HostToBigEndian16(int16_t value) = 0;
    virtual uint16_t HostToBigEndianU16(uint16_t value) = 0;
    virtual int32_t HostToLittleEndian32(int32_t value) = 0;
    virtual uint32_t HostToLittleEndianU32(uint32_t value) = 0;
    virtual int16_t HostToLittleEndian16(int16_t value) = 0;
    virtual uint16_t HostToLittleEndianU16(uint16_t value) = 0;
    virtual int32_t BigEndianToHost32(int32_t value) = 0;
    virtual uint32_t BigEndianToHostU32(uint32_t value) = 0;
    virtual int16_t BigEndianToHost16(int16_t value) = 0;
    virtual uint16_t BigEndianToHostU16(uint16_t value) = 0;
    virtual int32_t LittleEndianToHost32(int32_t value) = 0;
    virtual uint32_t LittleEndianToHostU32(uint32_t value) = 0;
    virtual int16_t LittleEndianToHost16(int16_t value) = 0;
    virtual uint16_t LittleEndianToHostU16(uint16_t value) = 0;
    virtual void MirrorRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount) = 0;
    virtual void CopyRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount) = 0;
    virtual void ConvertRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount) = 0;
    virtual void ConvertRowsLittleEndian(void* destination, const void* source, uint32_t rowSize,
                                         uint32_t rowCount) = 0;
    // Each conversion answers the length without the terminator; with a
    // destination it also writes the text and a terminator. A null
    // destination asks for the length only.
    virtual uint32_t WideToUTF8(char* destination, const wchar_t* text) = 0;
    virtual uint32_t WideToUTF16(uint16_t* destination, const wchar_t* text, int32_t byteOrder) = 0;
    virtual uint32_t CopyWide(wchar_t* destination, const wchar_t* text, int32_t byteOrder) = 0;
    virtual uint32_t UTF8ToWide(wchar_t* destination, const char* text) = 0;
    virtual uint32_t UTF16ToWide(wchar_t* destination, const uint16_t* text, int32_t byteOrder) = 0;
    virtual uint32_t WideToLocal(wchar_t* destination, const wchar_t* text, int32_t byteOrder) = 0;
    // Runs the function on the GTK main thread and waits for it; answers the
    // function's result. Any thread; on the main thread, or while no main
    // loop runs, the function runs at once under the GDK lock.
    virtual YOSBOOL RunOnMainThread(YOSMainThreadFn function, void* argument) = 0;
    // Asks the process to end, once: later calls answer 1 and do nothing.
    // Any thread.
    virtual YOSBOOL Shutdown(uint32_t flags) = 0;
    virtual YOSBOOL IsIdle() = 0;
    virtual YOSBOOL BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual YOSBOOL IsUserActive() = 0;
    virtual uint32_t GetProcessId() = 0;
    virtual YOSBOOL Is64BitOS() = 0;
    virtual YOSBOOL IsShuttingDown() = 0;
    // Stored for the next start; the running process keeps its locale.
    virtual YOSBOOL SetLocale(const wchar_t* locale) = 0;
    virtual YOSBOOL GetLocale(YOSString** out) = 0;
    virtual YOSBOOL IsLocaleAutomatic() = 0;
};
