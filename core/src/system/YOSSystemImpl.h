#pragma once

#include <mutex>
#include <string>

#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOSMainLoop.h"
#include "YOSSystem.h"

class YOSString;
class YOSTimerEventSource;

// Code of the kind-0 call that asks the program to end.
constexpr uint32_t YOS_CALLBACK_SHUTDOWN = YOS_CORE_QUIT_REQUESTED;

// The system service: one per process, made by the core before Initialize.
// Conversions, time, byte order and facts keep no state and may be called
// from any thread; the locale is written only during Initialize.
class YOSSystemImpl final : public YOSSystem, public YOSServiceCallback, public YOSEventListenerCallback
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSSystemImpl();
    ~YOSSystemImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Hooks the core calls, in the order of a process's life.
    void SetCallback(YOSCoreCallback callback, void* data);
    // Keeps the installation folder, creates the standard folders, prepares
    // the registry files and chooses the locale.
    void Initialize(const wchar_t* applicationFolder);
    void Start();
    void Stop();
    // Removes the per-process temporary folder.
    void Uninitialize();

    // Release files GetOSVersion reads; tests point them at fixtures. A null
    // path skips that file.
    void SetReleaseFiles(const char* lsbRelease, const char* fedoraRelease, const char* suseRelease);
    // The installation folder handed to Initialize (empty before).
    const std::wstring& GetApplicationFolder() const { return m_applicationFolder; }

    // The caster the system events go through.
    YOSEventCasterControl* GetEventCaster() const { return m_pCaster; }

    // Runs the calls queued for the main thread, in arrival order; on the
    // main thread only (the main loop, or its owner once the loop has ended).
    void RunQueuedCalls();
    // Calls waiting in the service's own main-thread queue.
    size_t GetQueuedCallCount();
    // The kernel thread id of the thread that made the service.
    int32_t GetMainThreadId() const { return m_nMainThread; }

    // YOSEventCaster: forwarded to the system service's caster.
    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;

    // YOSSystem
    YOSBOOL GetRegistry(uint32_t scope, YOSRegistry** out) override;
    YOSBOOL GetFileSystem(YOSFileSystem** out) override;
    uint32_t GetTickCount() override;
    YOS_SYSTEM_TIME GetLocalTime() override;
    int32_t MakeTime(const YOS_SYSTEM_TIME* time) override;
    YOS_SYSTEM_TIME ConvertTime(int32_t calendarTime) override;
    int32_t GetByteOrder() override;
    wchar_t GetPathSeparator() override { return L'/'; }
    YOS_OS_VERSION GetOSVersion() override;
    uint32_t GetPlatformFlags() override { return 0x200000; }
    YOSBOOL IsAdministrator() override;
    int32_t HostToBigEndian32(int32_t value) override;
    uint32_t HostToBigEndianU32(uint32_t value) override;
    int16_t HostToBigEndian16(int16_t value) override;
    uint16_t HostToBigEndianU16(uint16_t value) override;
    int32_t HostToLittleEndian32(int32_t value) override { return value; }
    uint32_t HostToLittleEndianU32(uint32_t value) override { return value; }
    int16_t HostToLittleEndian16(int16_t value) override { return value; }
    uint16_t HostToLittleEndianU16(uint16_t value) override { return value; }
    int32_t BigEndianToHost32(int32_t value) override { return HostToBigEndian32(value); }
    uint32_t BigEndianToHostU32(uint32_t value) override { return HostToBigEndianU32(value); }
    int16_t BigEndianToHost16(int16_t value) override { return HostToBigEndian16(value); }
    uint16_t BigEndianToHostU16(uint16_t value) override { return HostToBigEndianU16(value); }
    int32_t LittleEndianToHost32(int32_t value) override { return value; }
    uint32_t LittleEndianToHostU32(uint32_t value) override { return value; }
    int16_t LittleEndianToHost16(int16_t value) override { return value; }
    uint16_t LittleEndianToHostU16(uint16_t value) override { return value; }
    void MirrorRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount) override;
    void CopyRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount) override;
    void ConvertRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount) override;
    void ConvertRowsLittleEndian(void* destination, const void* source, uint32_t rowSize,
                                 uint32_t rowCount) override;
    uint32_t WideToUTF8(char* destination, const wchar_t* text) override;
    uint32_t WideToUTF16(uint16_t* destination, const wchar_t* text, int32_t byteOrder) override;
    uint32_t CopyWide(wchar_t* destination, const wchar_t* text, int32_t byteOrder) override;
    uint32_t UTF8ToWide(wchar_t* destination, const char* text) override;
    uint32_t UTF16ToWide(wchar_t* destination, const uint16_t* text, int32_t byteOrder) override;
    uint32_t WideToLocal(wchar_t* destination, const wchar_t* text, int32_t byteOrder) override;
    YOSBOOL RunOnMainThread(YOSMainThreadFn function, void* argument) override;
    YOSBOOL Shutdown(uint32_t flags) override;
    YOSBOOL IsIdle() override;
    YOSBOOL BeginBusy() override;
    void EndBusy() override;
    YOSBOOL IsUserActive() override { return m_bUserActive; }
    uint32_t GetProcessId() override;
    YOSBOOL Is64BitOS() override;
    YOSBOOL IsShuttingDown() override { return __atomic_load_n(&m_bShuttingDown, __ATOMIC_ACQUIRE); }
    YOSBOOL SetLocale(const wchar_t* locale) override;
    YOSBOOL GetLocale(YOSString** out) override;
    YOSBOOL IsLocaleAutomatic() override { return m_bLocaleAutomatic; }

    // YOSServiceCallback: the activity timer runs between these two.
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;
    // YOSEventListenerCallback: the activity check.
    void OnEvent(YOSEvent* event) override;

private:
    // Shutdown, signals and main-thread calls: set up by the constructor,
    // taken down by the destructor.
    void _StartProcessControl();
    void _StopProcessControl();
    void _PostSystemEvent(uint32_t code);
    void _StopActivityTimer();
    static int _SignalDispatch(int fd, unsigned int condition, void* data);

    // Chooses the process's locale once: a stored choice the core archive
    // supports, else the environment, else "en_us".
    void _InitializeLocale();
    // The stored locale choice ("LocaleID" of /System/YOS/Locale in the user
    // registry), or empty.
    std::wstring _ReadStoredLocale();
    // True when the core resource archive holds the locale's index variant.
    bool _IsLocaleSupported(const std::wstring& locale);
    bool _StoreLocale(const wchar_t* locale);

    std::wstring m_applicationFolder;
    std::wstring m_locale = L"en_us";
    YOSBOOL m_bLocaleAutomatic = 1;
    YOSBOOL m_bShuttingDown = 0;
    YOSBOOL m_bUserActive = 0;
    int32_t m_nBusyCount = 0;
    YOSCoreCallback m_pCallback = nullptr;
    void* m_pCallbackData = nullptr;
    // Start time on the monotonic clock, for GetTickCount.
    int64_t m_nStartMicroseconds = 0;
    std::string m_releaseFiles[3];
    YOSEventCasterControl* m_pCaster;

    int32_t m_nMainThread = 0;
    // Guards the program callback and its data.
    std::mutex m_callbackLock;
    YOSMainThreadQueue m_mainCalls;
    // The signal pipe (read end, write end) and its watch in the main loop.
    int m_signalPipe[2] = {-1, -1};
    unsigned int m_nSignalWatch = 0;
    // The activity check: its timer's event and the objects that deliver it.
    YOSEvent* m_pActivityEvent = nullptr;
    YOSTimerEventSource* m_pActivityTimer = nullptr;
    YOSEventListener* m_pActivityListener = nullptr;
    YOSEventHost* m_pActivityHost = nullptr;
    uint32_t m_nUnchangedSamples = 0;
    float m_lastPosition[2] = {0, 0};
};

// The locale the environment asks for: LANG without its encoding, lower case,
// Norwegian variants as no_no; empty when LANG is unset.
std::wstring YOSReadLocaleFromEnvironment();
// True when the core archive "yos_oem.yrf" of the installation's resources
// folder holds the index variant of the locale ("resource[fr_fr].xml").
bool YOSCoreArchiveHasLocale(const std::wstring& applicationFolder, const std::wstring& locale);
// A locale text cut before its second non-letter (when that is not the first
// character): "sr_rs@latin" gives "sr_rs".
std::wstring YOSTrimLocale(const std::wstring& locale);
