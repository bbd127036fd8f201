#pragma once

#include "YOSCoreGlobals.h"
#include "YOSSystem.h"

// The program callback of the running core: (callback data, kind, record) -> result.
typedef uint32_t (*YOSCoreCallback)(void* data, uint32_t kind, void* record);

// The system service. Its operations come with the system code.
class YOSSystemImpl final : public YOSSystem
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // First set-up with the installation folder; called once by the core.
    void Initialize(const wchar_t*) {}
    void Uninitialize() {}
    void Start() {}
    void Stop() {}
    void SetCallback(YOSCoreCallback, void*) {}

    YOSBOOL AddListener(YOSEventListener*) override { return 0; }
    YOSBOOL RemoveListener(YOSEventListener*) override { return 0; }
    YOSBOOL HasListener(YOSEventListener*) override { return 0; }
    YOSBOOL GetRegistry(uint32_t, YOSRegistry**) override { return 0; }
    YOSBOOL GetFileSystem(YOSFileSystem**) override { return 0; }
    uint32_t GetTickCount() override { return 0; }
    YOS_SYSTEM_TIME GetLocalTime() override { return YOS_SYSTEM_TIME{}; }
    int32_t MakeTime(const YOS_SYSTEM_TIME*) override { return 0; }
    YOS_SYSTEM_TIME ConvertTime(int32_t) override { return YOS_SYSTEM_TIME{}; }
    int32_t GetByteOrder() override { return 0; }
    wchar_t GetPathSeparator() override { return L'/'; }
    YOS_OS_VERSION GetOSVersion() override { return YOS_OS_VERSION{}; }
    uint32_t GetPlatformFlags() override { return 0; }
    YOSBOOL IsAdministrator() override { return 0; }
    int32_t HostToBigEndian32(int32_t) override { return 0; }
    uint32_t HostToBigEndianU32(uint32_t) override { return 0; }
    int16_t HostToBigEndian16(int16_t) override { return 0; }
    uint16_t HostToBigEndianU16(uint16_t) override { return 0; }
    int32_t HostToLittleEndian32(int32_t) override { return 0; }
    uint32_t HostToLittleEndianU32(uint32_t) override { return 0; }
    int16_t HostToLittleEndian16(int16_t) override { return 0; }
    uint16_t HostToLittleEndianU16(uint16_t) override { return 0; }
    int32_t BigEndianToHost32(int32_t) override { return 0; }
    uint32_t BigEndianToHostU32(uint32_t) override { return 0; }
    int16_t BigEndianToHost16(int16_t) override { return 0; }
    uint16_t BigEndianToHostU16(uint16_t) override { return 0; }
    int32_t LittleEndianToHost32(int32_t) override { return 0; }
    uint32_t LittleEndianToHostU32(uint32_t) override { return 0; }
    int16_t LittleEndianToHost16(int16_t) override { return 0; }
    uint16_t LittleEndianToHostU16(uint16_t) override { return 0; }
    void MirrorRows(void*, const void*, uint32_t, uint32_t) override {}
    void CopyRows(void*, const void*, uint32_t, uint32_t) override {}
    void ConvertRows(void*, const void*, uint32_t, uint32_t) override {}
    void ConvertRowsLittleEndian(void*, const void*, uint32_t, uint32_t) override {}
    uint32_t WideToUTF8(char*, const wchar_t*) override { return 0; }
    uint32_t WideToUTF16(uint16_t*, const wchar_t*, int32_t) override { return 0; }
    uint32_t CopyWide(wchar_t*, const wchar_t*, int32_t) override { return 0; }
    uint32_t UTF8ToWide(wchar_t*, const char*) override { return 0; }
    uint32_t UTF16ToWide(wchar_t*, const uint16_t*, int32_t) override { return 0; }
    uint32_t WideToLocal(wchar_t*, const wchar_t*, int32_t) override { return 0; }
    YOSBOOL RunOnMainThread(YOSMainThreadFn, void*) override { return 0; }
    YOSBOOL Shutdown(uint32_t) override { return 0; }
    YOSBOOL IsIdle() override { return 0; }
    YOSBOOL BeginBusy() override { return 0; }
    void EndBusy() override {}
    YOSBOOL IsUserActive() override { return 0; }
    uint32_t GetProcessId() override { return 0; }
    YOSBOOL Is64BitOS() override { return 0; }
    YOSBOOL IsShuttingDown() override { return 0; }
    YOSBOOL SetLocale(const wchar_t*) override { return 0; }
    YOSBOOL GetLocale(YOSString**) override { return 0; }
    YOSBOOL IsLocaleAutomatic() override { return 0; }
};
