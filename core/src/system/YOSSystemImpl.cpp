#include "YOSSystemImpl.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "YOSEventCasterImpl.h"
#include "YOSFileSystemImpl.h"
#include "YOSObject.h"
#include "YOSPrivateFolder.h"
#include "YOSRegistrySQLiteImpl.h"
#include "YOSRegistryStorage.h"
#include "YOSServiceManagerImpl.h"
#include "YOSTextConversion.h"
#include "YOSValueObjects.h"
#include "YOSZipFileIOImpl.h"

namespace
{
constexpr const char* kSystemLsbRelease = "/etc/lsb-release";
constexpr const char* kSystemFedoraRelease = "/etc/fedora-release";
constexpr const char* kSystemSuseRelease = "/etc/SuSE-release";

// Longest locale text taken from the environment.
constexpr size_t kSystemMaxLocaleLength = 254;

int64_t SystemMonotonicMicroseconds()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

YOS_SYSTEM_TIME SystemTimeFromTm(const struct tm& local, uint16_t milliseconds)
{
    YOS_SYSTEM_TIME result = {};
    result.year = static_cast<uint16_t>(local.tm_year + 1900);
    result.month = static_cast<uint16_t>(local.tm_mon + 1);
    result.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    result.day = static_cast<uint16_t>(local.tm_mday);
    result.hour = static_cast<uint16_t>(local.tm_hour);
    result.minute = static_cast<uint16_t>(local.tm_min);
    result.second = static_cast<uint16_t>(local.tm_sec);
    result.milliseconds = milliseconds;
    return result;
}

// Reads one release file line by line (256 bytes a line); answers false when
// it does not open.
template <class LineFn> bool SystemForEachLine(const std::string& path, LineFn onLine)
{
    if (path.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    char line[256];
    while (std::fgets(line, sizeof(line), file) != nullptr)
    {
        if (!onLine(line))
            break;
    }
    std::fclose(file);
    return true;
}

inline bool SystemIsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
} // namespace

std::wstring YOSReadLocaleFromEnvironment()
{
    const char* lang = std::getenv("LANG");
    if (lang == nullptr)
        return std::wstring();
    // LANG is in the process's multibyte encoding; under the C locale only its
    // ASCII part converts, which is all a locale name holds.
    std::wstring value;
    std::mbstate_t state = {};
    const char* p = lang;
    while (*p != 0 && value.size() < kSystemMaxLocaleLength)
    {
        wchar_t c = 0;
        const size_t n = std::mbrtowc(&c, p, std::strlen(p), &state);
        if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2))
        {
            if (static_cast<unsigned char>(*p) >= 0x80)
                break;
            c = static_cast<wchar_t>(*p);
            state = std::mbstate_t();
            ++p;
        }
        else
        {
            p += n;
        }
        value.push_back(c);
    }
    const size_t dot = value.find(L'.');
    if (dot != std::wstring::npos)
        value.erase(dot);
    for (wchar_t& c : value)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (value == L"nb_no" || value == L"nn_no")
        value[1] = L'o';
    return value;
}

bool YOSCoreArchiveHasLocale(const std::wstring& applicationFolder, const std::wstring& locale)
{
    // The index's variant for a locale: "resource.xml" with the locale in
    // square brackets before its extension.
    const std::wstring entry = (L"resource[" + locale + L"].xml").substr(0, kSystemMaxLocaleLength);
    bool found = false;
    YOSFileSystemImpl* fileSystem = new YOSFileSystemImpl(applicationFolder.c_str());
    YOSString* archive = nullptr;
    if (fileSystem->ChangeDirectory(YOS_FOLDER_RESOURCES) && fileSystem->GetFullPath(L"yos_oem.yrf", &archive))
    {
        YOSZipFileIOImpl* zip = new YOSZipFileIOImpl();
        if (zip->Open(archive->GetBuffer(), YOS_IO_READ))
        {
            found = zip->OpenEntry(entry.c_str()) != 0;
            zip->Close();
        }
        zip->Release();
        archive->Release();
    }
    fileSystem->Release();
    return found;
}

std::wstring YOSTrimLocale(const std::wstring& locale)
{
    int nonLetters = 0;
    for (size_t i = 0; i < locale.size(); ++i)
    {
        if (SystemIsAsciiLetter(locale[i]))
            continue;
        if (++nonLetters == 2 && i > 0)
            return locale.substr(0, i);
    }
    return locale;
}

YOSSystemImpl::YOSSystemImpl() : m_pCaster(new YOSEventCasterControlImpl())
{
    m_nStartMicroseconds = SystemMonotonicMicroseconds();
    m_releaseFiles[0] = kSystemLsbRelease;
    m_releaseFiles[1] = kSystemFedoraRelease;
    m_releaseFiles[2] = kSystemSuseRelease;
    _StartProcessControl();
}

YOSSystemImpl::~YOSSystemImpl()
{
    _StopProcessControl();
    m_pCaster->Release();
}

YOSBOOL YOSSystemImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSSystem, YOSEventCaster>(this, id, out);
}

void YOSSystemImpl::Initialize(const wchar_t* applicationFolder)
{
    m_applicationFolder = applicationFolder != nullptr ? applicationFolder : L"";
    // The per-user folder is judged before anything is made in it.
    std::string why;
    const char* userFolder = YOSGetUserDataFolder();
    const bool privateFolder = YOSPreparePrivateFolder(userFolder, &why);
    if (!privateFolder)
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSSystem*>(this),
                L"The per-user folder '%s' is not a private folder of this user (%s): nothing is kept there",
                userFolder, why.c_str());
    YOSFileSystemImpl::_CreateStandardFolders(m_applicationFolder);
    YOSFileSystemImpl* files = new YOSFileSystemImpl(m_applicationFolder.c_str());
    YOSRegistryStorage::_PrepareRegistryFiles(files, privateFolder);
    files->Release();
    _InitializeLocale();
}

void YOSSystemImpl::Start()
{
    YOSAddServiceCallback(this);
}

void YOSSystemImpl::Stop()
{
    YOSRemoveServiceCallback(this);
}

void YOSSystemImpl::Uninitialize()
{
    YOSFileSystemImpl::_RemoveProcessTempFolder();
}

void YOSSystemImpl::SetReleaseFiles(const char* lsbRelease, const char* fedoraRelease, const char* suseRelease)
{
    m_releaseFiles[0] = lsbRelease != nullptr ? lsbRelease : "";
    m_releaseFiles[1] = fedoraRelease != nullptr ? fedoraRelease : "";
    m_releaseFiles[2] = suseRelease != nullptr ? suseRelease : "";
}

YOSBOOL YOSSystemImpl::AddListener(YOSEventListener* listener)
{
    return m_pCaster->AddListener(listener);
}

YOSBOOL YOSSystemImpl::RemoveListener(YOSEventListener* listener)
{
    return m_pCaster->RemoveListener(listener);
}

YOSBOOL YOSSystemImpl::HasListener(YOSEventListener* listener)
{
    return m_pCaster->HasListener(listener);
}

YOSBOOL YOSSystemImpl::GetRegistry(uint32_t scope, YOSRegistry** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSRegistrySQLiteImpl(static_cast<int32_t>(scope));
    return 1;
}

YOSBOOL YOSSystemImpl::GetFileSystem(YOSFileSystem** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSFileSystemImpl(m_applicationFolder.c_str());
    return 1;
}

uint32_t YOSSystemImpl::GetTickCount()
{
    const int64_t elapsed = SystemMonotonicMicroseconds() - m_nStartMicroseconds;
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed / 1000));
}

YOS_SYSTEM_TIME YOSSystemImpl::GetLocalTime()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local = {};
    ::localtime_r(&now.tv_sec, &local);
    return SystemTimeFromTm(local, static_cast<uint16_t>(now.tv_nsec / 1000000));
}

int32_t YOSSystemImpl::MakeTime(const YOS_SYSTEM_TIME* time)
{
    if (time == nullptr)
        return -1;
    struct tm local = {};
    local.tm_year = time->year - 1900;
    local.tm_mon = time->month - 1;
    local.tm_mday = time->day;
    local.tm_hour = time->hour;
    local.tm_min = time->minute;
    local.tm_sec = time->second;
    local.tm_isdst = -1;
    return static_cast<int32_t>(::mktime(&local));
}

YOS_SYSTEM_TIME YOSSystemImpl::ConvertTime(int32_t calendarTime)
{
    const time_t when = calendarTime;
    struct tm local = {};
    ::localtime_r(&when, &local);
    return SystemTimeFromTm(local, 0);
}

int32_t YOSSystemImpl::GetByteOrder()
{
    return YOS_HOST_BYTE_ORDER;
}

YOS_OS_VERSION YOSSystemImpl::GetOSVersion()
{
    YOS_OS_VERSION version = {};
    // "major.minor" sets both and ends the file; anything else resets both.
    auto takeRelease = [&version](const char* text) {
        int major = 0;
        int minor = 0;
        const bool parsed = std::sscanf(text, "%d.%d", &major, &minor) == 2;
        version.major = parsed ? static_cast<uint32_t>(major) : 0;
        version.minor = parsed ? static_cast<uint32_t>(minor) : 0;
        return !parsed;
    };
    SystemForEachLine(m_releaseFiles[0], [&](const char* line) {
        const char* eq = std::strchr(line, '=');
        if (eq == nullptr || std::string(line, static_cast<size_t>(eq - line)) != "DISTRIB_RELEASE")
            return true;
        return takeRelease(eq + 1);
    });
    SystemForEachLine(m_releaseFiles[1], [&](const char* line) {
        char name[256];
        char word[256];
        char code[256];
        int major = 0;
        const bool parsed = std::sscanf(line, "%255s %255s %d %255s", name, word, &major, code) == 4;
        version.major = parsed ? static_cast<uint32_t>(major) : 0;
        return false; // the first line only
    });
    SystemForEachLine(m_releaseFiles[2], [&](const char* line) {
        char word[256];
        if (std::sscanf(line, "VERSION = %255s", word) != 1)
            return true;
        return takeRelease(word);
    });
    return version;
}

YOSBOOL YOSSystemImpl::IsAdministrator()
{
    return ::geteuid() == 0 ? 1 : 0;
}

int32_t YOSSystemImpl::HostToBigEndian32(int32_t value)
{
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value)));
}

uint32_t YOSSystemImpl::HostToBigEndianU32(uint32_t value)
{
    return __builtin_bswap32(value);
}

int16_t YOSSystemImpl::HostToBigEndian16(int16_t value)
{
    return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(value)));
}

uint16_t YOSSystemImpl::HostToBigEndianU16(uint16_t value)
{
    return __builtin_bswap16(value);
}

void YOSSystemImpl::MirrorRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount)
{
    if (destination == nullptr || source == nullptr)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (uint32_t row = 0; row < rowCount; ++row)
    {
        const size_t base = static_cast<size_t>(row) * rowSize;
        if (out == in)
            std::reverse(out + base, out + base + rowSize);
        else
            std::reverse_copy(in + base, in + base + rowSize, out + base);
    }
}

void YOSSystemImpl::CopyRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    std::memmove(destination, source, static_cast<size_t>(rowSize) * rowCount);
}

void YOSSystemImpl::ConvertRows(void* destination, const void* source, uint32_t rowSize, uint32_t rowCount)
{
    MirrorRows(destination, source, rowSize, rowCount);
}

void YOSSystemImpl::ConvertRowsLittleEndian(void* destination, const void* source, uint32_t rowSize,
                                            uint32_t rowCount)
{
    CopyRows(destination, source, rowSize, rowCount);
}

uint32_t YOSSystemImpl::WideToUTF8(char* destination, const wchar_t* text)
{
    return YOSTextWideToUTF8(destination, text);
}

uint32_t YOSSystemImpl::WideToUTF16(uint16_t* destination, const wchar_t* text, int32_t byteOrder)
{
    return YOSTextWideToUTF16(destination, text, byteOrder);
}

uint32_t YOSSystemImpl::CopyWide(wchar_t* destination, const wchar_t* text, int32_t byteOrder)
{
    return YOSTextCopyWide(destination, text, byteOrder);
}

uint32_t YOSSystemImpl::UTF8ToWide(wchar_t* destination, const char* text)
{
    return YOSTextUTF8ToWide(destination, text);
}

uint32_t YOSSystemImpl::UTF16ToWide(wchar_t* destination, const uint16_t* text, int32_t byteOrder)
{
    return YOSTextUTF16ToWide(destination, text, byteOrder);
}

uint32_t YOSSystemImpl::WideToLocal(wchar_t* destination, const wchar_t* text, int32_t byteOrder)
{
    // Only big-endian text needs its characters turned round.
    return YOSTextCopyWide(destination, text, byteOrder == 0 ? 0 : YOS_HOST_BYTE_ORDER);
}

uint32_t YOSSystemImpl::GetProcessId()
{
    return static_cast<uint32_t>(::getpid());
}

YOSBOOL YOSSystemImpl::Is64BitOS()
{
    struct utsname name = {};
    if (::uname(&name) != 0)
        return 0;
    return std::strcmp(name.machine, "x86_64") == 0 ? 1 : 0;
}

YOSBOOL YOSSystemImpl::SetLocale(const wchar_t* locale)
{
    if (locale == nullptr || *locale == 0)
        return _StoreLocale(L"") ? 1 : 0;
    const wchar_t* underscore = std::wcschr(locale, L'_');
    if (underscore == nullptr || underscore == locale || underscore[1] == 0)
        return 0;
    return _StoreLocale(locale) ? 1 : 0;
}

YOSBOOL YOSSystemImpl::GetLocale(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSStringImpl(m_locale.c_str());
    return 1;
}

void YOSSystemImpl::_InitializeLocale()
{
    const std::wstring stored = _ReadStoredLocale();
    if (!stored.empty())
    {
        m_bLocaleAutomatic = 0;
        if (_IsLocaleSupported(stored))
        {
            m_locale = stored;
            return;
        }
    }
    const std::wstring fromEnvironment = YOSReadLocaleFromEnvironment();
    m_locale = fromEnvironment.empty() ? std::wstring(L"en_us") : YOSTrimLocale(fromEnvironment);
}

namespace
{
const wchar_t* const kSystemLocaleFolder = L"YOS";
const wchar_t* const kSystemLocaleSubFolder = L"Locale";
const wchar_t* const kSystemLocaleValue = L"LocaleID";

// A stored text: whole wide characters, read up to the terminator.
std::wstring SystemTextOfValue(YOSObject* value)
{
    YOSData* data = nullptr;
    std::wstring text;
    if (value == nullptr || !value->QueryInterface(IID_YOSData, reinterpret_cast<void**>(&data)))
        return text;
    const uint32_t count = data->GetSize() / sizeof(wchar_t);
    for (uint32_t i = 0; i < count; ++i)
    {
        wchar_t c = 0;
        std::memcpy(&c, data->GetData() + i * sizeof(wchar_t), sizeof(wchar_t));
        if (c == 0)
            break;
        text += c;
    }
    data->Release();
    return text;
}
} // namespace

std::wstring YOSSystemImpl::_ReadStoredLocale()
{
    YOSRegistry* registry = nullptr;
    std::wstring locale;
    if (!GetRegistry(YOS_REGISTRY_USER, &registry) || registry == nullptr)
        return locale;
    YOSObject* value = nullptr;
    if (registry->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, kSystemLocaleFolder) &&
        registry->OpenSubFolder(kSystemLocaleSubFolder) && registry->GetValue(kSystemLocaleValue, &value))
    {
        locale = SystemTextOfValue(value);
        value->Release();
    }
    registry->Release();
    return locale;
}

bool YOSSystemImpl::_IsLocaleSupported(const std::wstring& locale)
{
    return YOSCoreArchiveHasLocale(m_applicationFolder, locale);
}

bool YOSSystemImpl::_StoreLocale(const wchar_t* locale)
{
    YOSRegistry* registry = nullptr;
    if (!GetRegistry(YOS_REGISTRY_USER, &registry) || registry == nullptr)
        return false;
    bool stored = false;
    if (registry->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, kSystemLocaleFolder) &&
        registry->CreateSubFolder(kSystemLocaleSubFolder))
    {
        // The text's UTF-32 units and a 4-byte terminator.
        const size_t size = (std::wcslen(locale) + 1) * sizeof(wchar_t);
        YOSDataImpl* data = new YOSDataImpl(locale, static_cast<uint32_t>(size), 0);
        registry->SetValue(kSystemLocaleValue, data);
        data->Release();
        // The store reports nothing: reading the text back does.
        YOSObject* value = nullptr;
        if (registry->GetValue(kSystemLocaleValue, &value))
        {
            stored = SystemTextOfValue(value) == locale;
            value->Release();
        }
    }
    registry->Release();
    return stored;
}
