#include "YDKServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "YDKFileReplace.h"
#include "YDKPlatform.h"

namespace ydkservices
{
uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

uint16_t Swap16(uint16_t v)
{
    return __builtin_bswap16(v);
}

YOSGUID ConvertGuid(const YOSGUID& id, bool swap)
{
    YOSGUID result = id;
    if (swap)
    {
        result.Data1 = Swap32(id.Data1);
        result.Data2 = Swap16(id.Data2);
        result.Data3 = Swap16(id.Data3);
    }
    return result;
}

constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Reads the whole stream from its start; false on a failed or short read.
bool ReadAll(YOSIO* io, std::vector<uint8_t>& bytes)
{
    uint32_t size = 0;
    if (!io->GetSize(&size))
        return false;
    bytes.resize(size);
    uint32_t done = 0;
    while (done < size)
    {
        uint32_t count = 0;
        if (!io->Read(bytes.data() + done, 1, size - done, &count) || count == 0)
            return false;
        done += count;
    }
    return true;
}

// UTF-16 bytes after a byte-order mark, converted as a whole so that no
// surrogate pair is split.
bool DecodeUTF16(const std::vector<uint8_t>& bytes, int32_t byteOrder, YDKString& text)
{
    const size_t length = bytes.size() - 2;
    if (length % 2 != 0)
        return false;
    std::vector<uint16_t> units(length / 2 + 1, 0);
    std::memcpy(units.data(), bytes.data() + 2, length);
    const uint32_t count = g_oSystem->UTF16ToWide(nullptr, units.data(), byteOrder);
    std::vector<wchar_t> wide(count + 1, 0);
    if (count != 0)
        g_oSystem->UTF16ToWide(wide.data(), units.data(), byteOrder);
    text = YDKString(wide.data());
    return true;
}

// The bytes of the text in the requested encoding; false when the text cannot
// be converted.
bool EncodeText(const YDKString& text, bool utf8, bool local, std::string& bytes)
{
    const wchar_t* wide = text.GetBuffer();
    if (local)
    {
        std::mbstate_t state{};
        const wchar_t* source = wide;
        const size_t length = std::wcsrtombs(nullptr, &source, 0, &state);
        if (length == static_cast<size_t>(-1))
            return false;
        bytes.assign(length + 1, '\0');
        state = std::mbstate_t{};
        source = wide;
        std::wcsrtombs(&bytes[0], &source, length + 1, &state);
        bytes.resize(length);
        return true;
    }
    if (utf8)
    {
        const uint32_t length = g_oSystem->WideToUTF8(nullptr, wide);
        if (length == 0 && wide[0] != 0)
            return false;
        bytes.assign(length + 1, '\0');
        g_oSystem->WideToUTF8(&bytes[0], wide);
        bytes.resize(length);
        return true;
    }
    const uint32_t units = g_oSystem->WideToUTF16(nullptr, wide, YOS_BYTE_ORDER_HOST);
    std::vector<uint16_t> buffer(units + 2, 0);
    buffer[0] = 0xFEFF;
    g_oSystem->WideToUTF16(buffer.data() + 1, wide, YOS_BYTE_ORDER_HOST);
    bytes.assign(reinterpret_cast<const char*>(buffer.data()), (units + 1) * sizeof(uint16_t));
    return true;
}

// The file a path finally names, following symbolic links (also to a file
// that does not exist yet); empty for a link loop.
std::string ResolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof(target) - 1);
        if (length <= 0)
            return std::string();
        std::string next(target, static_cast<size_t>(length));
        if (next[0] != '/')
        {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                next = path.substr(0, slash + 1) + next;
        }
        path = next;
    }
    return std::string();
}

// The mode a new file gets from open(): 0666 less the process's umask, read
// without changing it.
mode_t NewFileMode()
{
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof(line), status) != nullptr)
        {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1)
            {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

// Writes the bytes into a new file in the target's folder and renames it
// over the target.
bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    YDKAtomicFile file;
    if (!YDKBeginAtomicFile(YDKFromUTF8(path.c_str()).c_str(), file))
        return false;
    if (!WriteAll(file.fd, bytes))
    {
        YDKAbandonAtomicFile(file);
        return false;
    }
    return YDKCommitAtomicFile(file);
}

// Temporary files ".<name>.<pid>.<random>.tmp" of processes that no longer
// run: a save killed half way leaves one behind. An empty name stands for
// every file of the folder.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return;
    const std::string prefix = name.empty() ? std::string(".") : "." + name + ".";
    while (struct dirent* entry = ::readdir(listing))
    {
        const std::string found = entry->d_name;
        if (found.size() <= prefix.size() + 4 || found.compare(0, prefix.size(), prefix) != 0 ||
            found.compare(found.size() - 4, 4, ".tmp") != 0)
            continue;
        // From the end: ".<pid>.<random>.tmp", the random part 16 hex digits.
        const std::string stem = found.substr(0, found.size() - 4);
        const size_t randomDot = stem.rfind('.');
        if (randomDot == std::string::npos || stem.size() - randomDot - 1 != 16 ||
            stem.find_first_not_of("0123456789abcdef", randomDot + 1) != std::string::npos)
            continue;
        const size_t pidDot = stem.rfind('.', randomDot - 1);
        if (pidDot == std::string::npos || pidDot < 2 || pidDot + 1 >= randomDot ||
            stem.find_first_not_of("0123456789", pidDot + 1) != randomDot)
            continue;
        // A named file's own temporaries only: ".a.ink.<pid>..." is not one of "ink"'s.
        if (!name.empty() && pidDot + 1 != prefix.size())
            continue;
        const long pid = std::strtol(stem.substr(pidDot + 1, randomDot - pidDot - 1).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat info;
        const std::string path = (folder.empty() ? std::string() : folder) + found;
        // Never a link or a folder of that name, and only the user's own.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        ::unlink(path.c_str());
    }
    ::closedir(listing);
}
} // namespace ydkservices

bool YDKBindCoreServices(YOSInterface* root, const wchar_t* archivePath)
{
    if (root == nullptr || !root->QueryInterface(IID_YOSRoot, g_oRoot.Receive()) || g_oRoot.IsNull())
        return false;
    bool bound = YDKBindService(g_oObjectFactory);
    bound = YDKBindService(g_oEventFactory) && bound;
    bound = YDKBindService(g_oThreadFactory) && bound;
    bound = YDKBindService(g_oServiceFactory) && bound;
    bound = YDKBindService(g_oIOFactory) && bound;
    bound = YDKBindService(g_oResourceFactory) && bound;
    bound = YDKBindService(g_oGeometryFactory) && bound;
    bound = YDKBindService(g_oXMLFactory) && bound;
    bound = YDKBindService(g_oJSONFactory) && bound;
    bound = YDKBindService(g_oSocketFactory) && bound;
    bound = YDKBindService(g_oMessageFactory) && bound;
    bound = YDKBindService(g_oSystem) && bound;
    bound = YDKBindService(g_oThreadManager) && bound;
    bound = YDKBindService(g_oServiceManager) && bound;
    bound = YDKBindService(g_oMessageBus) && bound;
    bound = YDKBindService(g_oApplicationManager) && bound;
    bound = YDKBindService(g_oDebug) && bound;
    if (!bound)
        return false;
    if ((g_oSystem->GetPlatformFlags() & 0x100000) == 0)
        YDKSetDefaultLocale();
    g_oThreadFactory->CreateThreadExchange(&g_oThreadExchange);
    const bool result = !g_oThreadExchange.IsNull();
    if (archivePath != nullptr)
    {
        g_oResourceFactory->OpenResource(archivePath, L"resource.xml", &g_oResource);
        g_oStringTable.Release();
        YDKPtr<YOSResourceProperty> table;
        if (!g_oResource.IsNull() && g_oResource->GetProperty(L"STRINGTABLE", &table) && !table.IsNull())
            table.QueryInterface(g_oStringTable);
        if (g_oResource.IsNull() || g_oStringTable.IsNull())
            return false;
    }
    return result;
}

void YDKReleaseCoreServices()
{
    g_oThreadExchange.Release();
    g_oStringTable.Release();
    g_oResource.Release();
    g_oSystem.Release();
    g_oEventFactory.Release();
    g_oThreadFactory.Release();
    g_oObjectFactory.Release();
    g_oServiceFactory.Release();
    g_oIOFactory.Release();
    g_oResourceFactory.Release();
    g_oGeometryFactory.Release();
    g_oXMLFactory.Release();
    g_oJSONFactory.Release();
    g_oSocketFactory.Release();
    g_oMessageFactory.Release();
    g_oDatabaseManager.Release();
    g_oDatabaseFactory.Release();
    g_oThreadManager.Release();
    g_oServiceManager.Release();
    g_oMessageBus.Release();
    g_oApplicationManager.Release();
    g_oDebug.Release();
    g_oRoot.Release();
}

const wchar_t* YDKGetModuleString(const wchar_t* key)
{
    if (key == nullptr || g_oStringTable.IsNull())
        return nullptr;
    return g_oStringTable->GetString(key);
}

void YDKSleep(uint32_t milliseconds)
{
    if (!g_oThreadManager.IsNull())
        g_oThreadManager->Sleep(milliseconds);
}

void YDKYield(uint32_t flag)
{
    if (!g_oThreadManager.IsNull())
        g_oThreadManager->Yield(flag & 0xFF);
}

YOSBOOL YDKFindThread(YOSThread** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oThreadManager.IsNull())
        return 0;
    return g_oThreadManager->FindThread(out);
}

YOSGUID YDKGuidToBigEndian(const YOSGUID& id)
{
    return ydkservices::ConvertGuid(id, ydkservices::kHostIsLittleEndian);
}

YOSGUID YDKGuidToLittleEndian(const YOSGUID& id)
{
    return ydkservices::ConvertGuid(id, !ydkservices::kHostIsLittleEndian);
}

YOSGUID YDKGuidFromBigEndian(const YOSGUID& id)
{
    return ydkservices::ConvertGuid(id, ydkservices::kHostIsLittleEndian);
}

bool YDKReadTextFile(const wchar_t* path, YDKString& text, bool* noMark)
{
    if (path == nullptr || g_oIOFactory.IsNull() || g_oSystem.IsNull())
        return false;
    YDKPtr<YOSIO> io;
    if (!g_oIOFactory->CreateFileIO(&io) || io.IsNull() || !io->Open(path, YOS_IO_READ))
        return false;
    std::vector<uint8_t> bytes;
    const bool read = ydkservices::ReadAll(io, bytes);
    io->Close();
    if (!read)
        return false;
    if (bytes.size() >= 2 && (bytes[0] == 0xFF && bytes[1] == 0xFE))
    {
        if (!ydkservices::DecodeUTF16(bytes, YOS_BYTE_ORDER_LITTLE, text))
            return false;
        if (noMark != nullptr)
            *noMark = false;
        return true;
    }
    if (bytes.size() >= 2 && (bytes[0] == 0xFE && bytes[1] == 0xFF))
    {
        if (!ydkservices::DecodeUTF16(bytes, YOS_BYTE_ORDER_BIG, text))
            return false;
        if (noMark != nullptr)
            *noMark = false;
        return true;
    }
    bytes.push_back(0);
    text = YDKString(reinterpret_cast<const char*>(bytes.data()));
    if (noMark != nullptr)
        *noMark = true;
    return true;
}

bool YDKWriteTextFile(const wchar_t* path, const YDKString& text, bool utf8, bool local)
{
    if (path == nullptr || path[0] == 0 || g_oSystem.IsNull())
        return false;
    std::string bytes;
    if (!ydkservices::EncodeText(text, utf8, local, bytes))
        return false;
    return ydkservices::ReplaceFile(YDKToUTF8(path), bytes);
}

YDKString YDKGetDefaultFontName()
{
    YDKString name;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->GetMacroValue(L"%DEFAULT_FONT%", name.Reset());
    return name;
}

void YDKRemoveStaleTemporaries(const wchar_t* path)
{
    if (path == nullptr || *path == 0)
        return;
    std::string target = YDKToUTF8(path);
    struct stat info;
    if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        if (target.back() != '/')
            target += '/';
        ydkservices::RemoveStaleTemporaries(target, std::string());
        return;
    }
    target = ydkservices::ResolveLinks(target);
    if (target.empty())
        return;
    const size_t slash = target.rfind('/');
    ydkservices::RemoveStaleTemporaries(slash == std::string::npos ? std::string() : target.substr(0, slash + 1),
                                        slash == std::string::npos ? target : target.substr(slash + 1));
}

bool YDKBeginAtomicFile(const wchar_t* path, YDKAtomicFile& file)
{
    file = YDKAtomicFile();
    if (path == nullptr || *path == 0)
        return false;
    const std::string target = ydkservices::ResolveLinks(YDKToUTF8(path));
    if (target.empty())
        return false;
    mode_t mode = 0;
    struct stat info;
    if (::stat(target.c_str(), &info) == 0)
    {
        if (!S_ISREG(info.st_mode))
            return false;
        mode = info.st_mode & 07777;
    }
    else if (errno == ENOENT)
    {
        mode = ydkservices::NewFileMode();
    }
    else
    {
        return false;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    ydkservices::RemoveStaleTemporaries(folder, name);
    std::random_device seed;
    std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        char suffix[64];
        std::snprintf(suffix, sizeof(suffix), ".%ld.%016llx.tmp", static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(random()));
        const std::string temporary = folder + "." + name + suffix;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        // The mode is set apart so the umask cannot narrow it.
        if (::fchmod(fd, mode) != 0)
        {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        file.target = target;
        file.temporary = temporary;
        file.fd = fd;
        return true;
    }
    return false;
}

bool YDKCommitAtomicFile(YDKAtomicFile& file)
{
    if (file.fd < 0 || file.temporary.empty())
        return false;
    bool ok = ::fsync(file.fd) == 0;
    ok = ::close(file.fd) == 0 && ok;
    file.fd = -1;
    ok = ok && ::rename(file.temporary.c_str(), file.target.c_str()) == 0;
    if (!ok)
    {
        YDKAbandonAtomicFile(file);
        return false;
    }
    file.temporary.clear();
    // The rename itself lasts only once the folder is on disk.
    const size_t slash = file.target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : file.target.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void YDKAbandonAtomicFile(YDKAtomicFile& file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty())
        ::unlink(file.temporary.c_str());
    file.temporary.clear();
}
