/*
 * Makes clips from a plain file, a zip entry or a library id, and carries each from its source
 * file to the file that players read. A plain file starts out read in place; Convert fills its
 * cache copy and then sets the ready flag, which switches CurrentFilePath over. An extracted entry
 * or a library file is ready at once, with source and working path the same. Reads of the clip's
 * data go through CurrentFilePath, so they follow that switch. StoreInLibrary and FromId meet only
 * through the file name: what one writes, YMSParseLibraryName must accept.
 */
#include "clip/YMSMultimediaClipImpl.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKMD5.h"
#include "YDKPlatform.h"
#include "YMSModuleServices.h"
#include "YMSMultimediaManagerImpl.h"
#include "YOSIO.h"
#include "clip/YMSMediaPictures.h"
#include "player/YMSMultimediaPlayerImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kDigestBlock = 4096;
constexpr uint32_t kDigestLimit = 4194304;
constexpr size_t kMaxExtension = 16;

bool IsAsciiAlnum(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// Lower-case digits are refused on purpose: only the spelling that YMSLibraryName writes counts as
// a library name.
bool IsUpperHex(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// Gives an open stream, or null on any failure. The reference passes to the caller, which is why
// callers take it with Attach.
YOSIO* OpenFileForReading(const std::wstring& path)
{
    YDKPtr<YOSIO> stream;
    if (path.empty() || g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&stream) || stream.IsNull() ||
        !stream->Open(path.c_str(), YOS_IO_READ))
        return nullptr;
    return stream.Detach();
}

// The result is set to null before anything can fail, so a caller never sees a stale pointer after
// a 0.
YOSBOOL HandOutString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) && *out != nullptr ? 1 : 0;
}

std::wstring LibraryFolder()
{
    const std::wstring module = GetModuleFolder();
    return module.empty() ? std::wstring() : module + L"/clips";
}

// Enters or makes each folder of the library; false when one cannot be made.
bool MakeLibraryFolder(const std::wstring& library)
{
    // Cutting at the last slash gives the module folder back. It must come first in the list, as
    // mkdir makes one level only.
    const std::string module = YDKToUTF8(library.substr(0, library.rfind(L'/')).c_str());
    const std::string clips = YDKToUTF8(library.c_str());
    for (const std::string& folder : {module, clips})
    {
        struct stat info
        {
        };
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        // EEXIST is no failure: the folder may have appeared between the stat and the mkdir.
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Reads "%0NX" (at least `digits` upper-case hexadecimal digits, at most 8)
// up to the terminator.
bool ParseHex(const std::wstring& text, size_t* at, size_t digits, wchar_t terminator, uint32_t* out)
{
    size_t i = *at;
    uint32_t value = 0;
    while (i < text.size() && IsUpperHex(text[i]) && i - *at < 8)
    {
        const wchar_t c = text[i++];
        value = value * 16 + static_cast<uint32_t>(c <= L'9' ? c - L'0' : c - L'A' + 10);
    }
    if (i - *at < digits || i >= text.size() || text[i] != terminator)
        return false;
    *at = i + 1;
    *out = value;
    return true;
}
} // namespace

std::wstring YMSClipDigest(const wchar_t* path)
{
    YDKMD5 md5;
    md5.Init();
    const std::wstring name = path != nullptr ? path : L"";
    YDKPtr<YOSIO> stream;
    stream.Attach(OpenFileForReading(name));
    uint32_t size = 0;
    bool whole = false;
    if (!stream.IsNull())
    {
        stream->GetSize(&size);
        std::vector<uint8_t> block(kDigestBlock);
        uint32_t total = 0;
        for (;;)
        {
            uint32_t read = 0;
            if (!stream->Read(block.data(), 1, kDigestBlock, &read))
                read = 0;
            md5.Update(block.data(), read);
            total += read;
            // The test follows the update, so a file of exactly 4194304 bytes still counts as
            // whole: its 1024 full blocks only reach the limit, and the next read gives 0 bytes.
            // One byte more ends the loop here, with the path and size still to be fed.
            if (total > kDigestLimit)
                break;
            if (read < kDigestBlock)
            {
                whole = true;
                break;
            }
        }
        stream->Close();
    }
    // Reached for a large file and for one that did not open; the latter feeds a size of 0.
    if (!whole)
    {
        md5.Update(name.data(), static_cast<int64_t>(name.size() * sizeof(wchar_t)));
        md5.Update(&size, sizeof(size));
    }
    uint8_t digest[16];
    md5.Final(digest);
    wchar_t text[33];
    // Each turn writes two digits and a terminator, which the next turn overwrites. The last
    // terminator lands in text[32], hence the 33 characters.
    for (int i = 0; i < 16; ++i)
        std::swprintf(text + 2 * i, 3, L"%.2x", digest[i]);
    return std::wstring(text, 32);
}

std::wstring YMSSafeCacheExtension(const wchar_t* extension)
{
    const std::wstring text = extension != nullptr ? extension : L"";
    // ASCII letters and digits only, so no dot or slash can get into a cache file name: "mp3"
    // passes, "tar.gz" becomes "bin". Capitals are kept.
    if (text.empty() || text.size() > kMaxExtension || !std::all_of(text.begin(), text.end(), IsAsciiAlnum))
        return L"bin";
    return text;
}

std::wstring YMSClipIdText(const YOSGUID& id)
{
    wchar_t text[40];
    std::swprintf(text, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
                  id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

std::wstring YMSLibraryName(const YOSGUID& id, int32_t a, int32_t b, int32_t c, const std::wstring& extension)
{
    // The widths are minimums. A negative number takes eight digits, so -1 is written as FFFFFFFF
    // and read back as -1; even three of those need only 28 characters and the terminator.
    wchar_t numbers[40];
    std::swprintf(numbers, 40, L"{%02X-%02X-%04X}", static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                  static_cast<uint32_t>(c));
    return YMSClipIdText(id) + L"-" + numbers + L"." + extension;
}

// Walks the name from left to right and fills a local result, so the caller's structure is
// untouched when the name is refused. A null result pointer just asks whether the name is well
// formed.
bool YMSParseLibraryName(const std::wstring& name, YMS_LIBRARY_NAME* out)
{
    YMS_LIBRARY_NAME parsed{};
    size_t at = 0;
    uint32_t value = 0;
    if (name.empty() || name[at++] != L'{')
        return false;
    if (!ParseHex(name, &at, 8, L'-', &value))
        return false;
    parsed.id.Data1 = value;
    const size_t idDigits[] = {4, 4};
    for (size_t i = 0; i < 2; ++i)
    {
        const size_t begin = at;
        // ParseHex takes up to 8 digits, so the distance of 5 (four digits and the dash) is what
        // refuses a longer group. Without it the cast to 16 bits would silently drop the upper
        // digits.
        if (!ParseHex(name, &at, idDigits[i], L'-', &value) || at - begin != 5)
            return false;
        (i == 0 ? parsed.id.Data2 : parsed.id.Data3) = static_cast<uint16_t>(value);
    }
    // "XXXX-XXXXXXXXXXXX}": two bytes, a dash, six bytes.
    if (at + 18 > name.size())
        return false;
    // A byte uses two characters, so k advances once in the body and once in the loop header.
    // Pairs start at 0 and 2, then, after the dash at 4, at 5, 7, 9, 11, 13 and 15: eight bytes in
    // 17 characters.
    for (size_t k = 0, byte = 0; k < 17; ++k)
    {
        if (k == 4)
        {
            if (name[at + k] != L'-')
                return false;
            continue;
        }
        if (!IsUpperHex(name[at + k]) || !IsUpperHex(name[at + k + 1]))
            return false;
        const auto digit = [](wchar_t c) { return static_cast<uint8_t>(c <= L'9' ? c - L'0' : c - L'A' + 10); };
        parsed.id.Data4[byte++] = static_cast<uint8_t>(digit(name[at + k]) * 16 + digit(name[at + k + 1]));
        ++k;
    }
    at += 17;
    // The conditions run in order and each moves the position on. The length test in the middle
    // makes sure that both the dash and the opening brace exist before they are read.
    if (name[at++] != L'}' || at + 1 >= name.size() || name[at++] != L'-' || name[at++] != L'{')
        return false;
    const size_t numberDigits[] = {2, 2, 4};
    const wchar_t terminators[] = {L'-', L'-', L'}'};
    for (size_t i = 0; i < 3; ++i)
    {
        if (!ParseHex(name, &at, numberDigits[i], terminators[i], &value))
            return false;
        parsed.numbers[i] = static_cast<int32_t>(value);
    }
    if (at >= name.size() || name[at++] != L'.')
        return false;
    parsed.extension = name.substr(at);
    // Capitals are refused here, so whoever writes a library file must lower the extension first.
    if (parsed.extension.empty() || parsed.extension.size() > kMaxExtension ||
        !std::all_of(parsed.extension.begin(), parsed.extension.end(),
                     [](wchar_t c) { return IsAsciiAlnum(c) && !(c >= L'A' && c <= L'Z'); }))
        return false;
    if (out != nullptr)
        *out = parsed;
    return true;
}

// ---- construction

YMSMultimediaClipImpl* YMSMultimediaClipImpl::FromPath(const wchar_t* path, const wchar_t* entry,
                                                       const wchar_t* extension, uint32_t flags)
{
    if (path == nullptr || *path == 0)
        return nullptr;
    // The pointer owns the clip from the start: an early return releases it, and the destructor
    // then removes the cache files whose delete flags are already set. Set each flag as soon as
    // its file name is known.
    YDKPtr<YMSMultimediaClipImpl> clip;
    clip.Attach(new YMSMultimediaClipImpl());
    clip->m_extension = extension != nullptr ? extension : L"";
    clip->m_target = clip->m_extension;
    const bool extracted = entry != nullptr && *entry != 0;
    if (extracted)
    {
        // The extension names a file in our cache folder: only a plain one.
        clip->m_source = MakeCacheFile(YMSSafeCacheExtension(extension).c_str());
        if (clip->m_source.empty())
            return nullptr;
        clip->m_bDeleteSource = true;
        YDKPtr<YOSZipFileIO> archive;
        YDKPtr<YOSIO> copy;
        if (!g_oIOFactory.IsNull() && g_oIOFactory->CreateZipFileIO(&archive) && !archive.IsNull() &&
            g_oIOFactory->CreateFileIO(&copy) && !copy.IsNull() &&
            copy->Open(clip->m_source.c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        {
            if (archive->Open(path, YOS_IO_READ) && archive->OpenEntry(entry))
                YDKCopyIO(archive, copy, nullptr, nullptr);
            copy->Close();
            archive->Close();
        }
    }
    else
    {
        struct stat info
        {
        };
        if (::stat(YDKToUTF8(path).c_str(), &info) != 0)
            return nullptr;
        clip->m_source = path;
    }
    // Must follow the extraction, since the digest is taken from the extracted file's content and
    // not from the archive.
    clip->m_digest = YMSClipDigest(clip->m_source.c_str());
    // An extension without a known kind leaves YMS_CLIP_KIND_NONE in place.
    if (const uint32_t kind = YMSTypeKind(clip->m_extension.c_str()))
        clip->m_nKind = static_cast<int32_t>(kind);

    // Clips are never converted on this system: a movie or an extracted
    // entry is valid as it is; a file needs a player that opens it.
    if (clip->m_nKind == static_cast<int32_t>(YMS_MEDIA_FLASH) || extracted)
        clip->m_bValid = true;
    else
    {
        // The return value says nothing here: without an out pointer it is 2 even when a preview
        // was made. The stored preview is the real answer, and it stays for later calls.
        clip->GetPreviewImage(nullptr, nullptr);
        clip->m_bValid = !clip->m_preview.IsNull();
    }
    if (!clip->m_bValid)
        return nullptr;

    if (extracted)
    {
        clip->m_working = clip->m_source;
        clip->m_bReady = true;
    }
    else
    {
        // Only the name of the copy is settled here. Until Convert has filled it, the clip reads
        // from the source.
        clip->m_bNeedsCopy = true;
        clip->m_working = MakeCacheFile(YMSSafeCacheExtension(clip->m_target.c_str()).c_str());
        if (clip->m_working.empty())
            return nullptr;
        clip->m_bDeleteWorking = true;
    }
    if ((flags & YMS_CLIP_COPY) != 0 && !clip->Convert(nullptr))
        return nullptr;
    return clip.Detach();
}

// Finds the file by parsing each name in the library folder, which also skips "." and ".." and
// anything else that is not a library name. The delete flags stay false, so the library file
// outlives the clip.
YMSMultimediaClipImpl* YMSMultimediaClipImpl::FromId(const YOSGUID& id)
{
    const std::wstring library = LibraryFolder();
    if (library.empty())
        return nullptr;
    DIR* folder = ::opendir(YDKToUTF8(library.c_str()).c_str());
    if (folder == nullptr)
        return nullptr;
    std::vector<std::wstring> names;
    while (const dirent* item = ::readdir(folder))
        names.push_back(YDKFromUTF8(item->d_name));
    ::closedir(folder);
    // One answer whatever order the folder lists its names in.
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names)
    {
        YMS_LIBRARY_NAME parsed{};
        if (!YMSParseLibraryName(name, &parsed) || std::memcmp(&parsed.id, &id, sizeof(id)) != 0)
            continue;
        YMSMultimediaClipImpl* clip = new YMSMultimediaClipImpl();
        clip->m_bValid = true;
        clip->m_bReady = true;
        clip->m_id = id;
        clip->m_extension = parsed.extension;
        clip->m_target = parsed.extension;
        if (const uint32_t kind = YMSTypeKind(parsed.extension.c_str()))
            clip->m_nKind = static_cast<int32_t>(kind);
        clip->m_source = library + L"/" + name;
        clip->m_working = clip->m_source;
        // The path stands in for the MD5 digest. Two clips of the same library file therefore
        // compare equal, while a clip made by FromPath from the same content does not.
        clip->m_digest = clip->m_source;
        for (size_t i = 0; i < 3; ++i)
            clip->m_numbers.numbers[i] = parsed.numbers[i];
        return clip;
    }
    return nullptr;
}

// Null also for a null clip. The pointer is not retained, so it is good only as long as the
// caller's own reference.
YMSMultimediaClipImpl* YMSMultimediaClipImpl::From(YMSMultimediaClip* clip)
{
    return dynamic_cast<YMSMultimediaClipImpl*>(clip);
}

YMSMultimediaClipImpl::~YMSMultimediaClipImpl()
{
    // A cache file is removed only if this clip made it. The comparison with the source keeps one
    // file from being removed twice.
    if (m_bDeleteWorking && !m_working.empty() && m_working != m_source)
        RemoveCacheFile(m_working.c_str());
    if (m_bDeleteSource && !m_source.empty())
        RemoveCacheFile(m_source.c_str());
}

// ---- YOSObject

YOSBOOL YMSMultimediaClipImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSMultimediaClip, YOSObject>(this, id, out);
}

YOSBOOL YMSMultimediaClipImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    Retain();
    *out = this;
    return 1;
}

// Orders by type id first, then by digest, and brings both results down to -1, 0 or 1. A null
// object sorts before any clip.
int32_t YMSMultimediaClipImpl::Compare(YOSObject* other)
{
    if (other == static_cast<YOSObject*>(this))
        return 0;
    if (other == nullptr)
        return 1;
    const YOSIID* theirs = other->GetTypeId();
    if (theirs == nullptr)
        return 1;
    if (const int order = std::memcmp(GetTypeId(), theirs, sizeof(YOSIID)))
        return order < 0 ? -1 : 1;
    YMSMultimediaClipImpl* clip = dynamic_cast<YMSMultimediaClipImpl*>(other);
    if (clip == nullptr)
        return 1;
    const int order = m_digest.compare(clip->m_digest);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// ---- YMSMultimediaClip

YOSBOOL YMSMultimediaClipImpl::GetType(YOSString** out)
{
    return HandOutString(m_extension, out);
}

YOSBOOL YMSMultimediaClipImpl::GetFileName(YOSString** out)
{
    return HandOutString(CurrentFilePath(), out);
}

YOSBOOL YMSMultimediaClipImpl::GetTargetExtension(YOSString** out)
{
    return HandOutString(m_target, out);
}

std::wstring YMSMultimediaClipImpl::CurrentFilePath() const
{
    return m_bReady ? m_working : m_source;
}

// Makes the preview on the first call that succeeds and keeps it; the folder plays no part after
// that. Returns 0 with a pointer the clip still owns, the player's own code if opening fails, or 2
// if there is no picture or no out pointer. A failure is not remembered, so the next call tries
// again.
uint32_t YMSMultimediaClipImpl::GetPreviewImage(YGSImage** out, const wchar_t* folder)
{
    if (m_preview.IsNull())
    {
        YDKPtr<YMSMultimediaPlayerImpl> player;
        player.Attach(new YMSMultimediaPlayerImpl(YMSModuleState().manager));
        const uint32_t opened = player->Open(this, folder);
        if (opened != YMS_OPEN_OK)
            return opened;
        if (m_nKind == static_cast<int32_t>(YMS_MEDIA_AUDIO))
        {
            // Even an audio clip gets its picture only after a player has opened it, because
            // FromPath takes the preview as proof that the clip can be played. Attach takes over
            // the reference of the new image.
            m_preview.Attach(YMSMakeLoudspeakerImage());
        }
        else
        {
            float width = 0, height = 0;
            player->GetSize(&width, &height);
            YDKPtr<YGSGraphics> graphics;
            if (width > 0 && height > 0 && !g_oGraphicsFactory.IsNull() &&
                g_oGraphicsFactory->CreateBitmapGraphics(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                         &graphics) &&
                !graphics.IsNull())
            {
                // The property is on only around this one Draw, so the player can tell a preview
                // from normal drawing.
                player->SetProperty(L"YMS_PREVIEW_IMAGE", L"TRUE");
                player->Draw(graphics);
                player->SetProperty(L"YMS_PREVIEW_IMAGE", L"FALSE");
                // Not retained by GetImage: the preview takes its own reference.
                YGSBitmapImage* image = nullptr;
                if (graphics->GetImage(&image) && image != nullptr)
                    m_preview.Assign(image);
            }
        }
        player->Close();
        if (m_preview.IsNull())
            return 2;
    }
    if (out == nullptr)
        return 2;
    *out = m_preview.Get();
    return 0;
}

YOSBOOL YMSMultimediaClipImpl::WriteData(YOSIO* stream, const wchar_t* name)
{
    if (stream == nullptr)
        return 0;
    // FILENAME writes the path, not the data, as wide characters with the terminator: "/a.wav"
    // goes out as 7 units. Any other name, or null, writes the file's content.
    if (name != nullptr && std::wcscmp(name, L"FILENAME") == 0)
    {
        const std::wstring path = CurrentFilePath();
        const uint32_t count = static_cast<uint32_t>(path.size() + 1);
        uint32_t written = 0;
        return stream->Write(path.c_str(), sizeof(wchar_t), count, &written) && written == count ? 1 : 0;
    }
    YDKPtr<YOSIO> data;
    data.Attach(OpenData());
    if (data.IsNull())
        return 0;
    const bool copied = YDKCopyIO(data, stream, nullptr, nullptr);
    data->Close();
    return copied ? 1 : 0;
}

// Each call opens a stream of its own, which the caller must close and release.
YOSIO* YMSMultimediaClipImpl::OpenData()
{
    return OpenFileForReading(CurrentFilePath());
}

// Answers 1 at once for a ready clip. Otherwise it copies at most once; after a failure it keeps
// answering 0 and the clip goes on reading its source.
YOSBOOL YMSMultimediaClipImpl::Convert(YOSEventListener* progress)
{
    if (m_bReady)
        return 1;
    if (!m_bNeedsCopy)
        return 0;
    // The flag is set only after _Copy has closed both files, so a thread that sees it set never
    // gets the path of a half-written copy.
    m_bReady = _Copy(progress);
    // A failed copy is not tried again.
    m_bNeedsCopy = false;
    return m_bReady ? 1 : 0;
}

bool YMSMultimediaClipImpl::_Copy(YOSEventListener* progress)
{
    YDKPtr<YOSIO> source;
    source.Attach(OpenFileForReading(m_source));
    YDKPtr<YOSIO> target;
    if (source.IsNull() || g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&target) || target.IsNull() ||
        !target->Open(m_working.c_str(), YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    source->GetSize(&m_nTotal);
    m_nLastPercentage = -1;
    // The listener is borrowed for the length of the copy, during which OnCopyProgress uses it,
    // and is cleared before returning so that no stale pointer stays behind.
    m_pProgress = progress;
    const bool copied = YDKCopyIO(source, target, nullptr, this);
    m_pProgress = nullptr;
    m_nTotal = 0;
    target->Close();
    source->Close();
    return copied;
}

void YMSMultimediaClipImpl::OnCopyProgress(uint32_t total)
{
    // A total of 0, for an empty source or an unknown size, would divide by zero below.
    if (m_pProgress == nullptr || m_nTotal == 0)
        return;
    // The product needs 64 bits: 50000000 bytes times 100 is already more than 32 bits hold.
    const int32_t percentage = static_cast<int32_t>(static_cast<uint64_t>(total) * 100 / m_nTotal);
    // Posts only when the whole percentage changes, not for every block. The start value of -1
    // lets 0 percent through as well.
    if (percentage == m_nLastPercentage)
        return;
    m_nLastPercentage = percentage;
    PostProgress(m_pProgress, static_cast<uint32_t>(percentage));
}

// ---- the library

bool YMSMultimediaClipImpl::GetId(YOSGUID* out)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    static const YOSGUID kNone{};
    // An id of all zeros means that the clip has none.
    if (std::memcmp(&m_id, &kNone, sizeof(m_id)) == 0)
        return false;
    if (out != nullptr)
        *out = m_id;
    return true;
}

bool YMSMultimediaClipImpl::StoreInLibrary(const YOSGUID& id, int32_t a, int32_t b, int32_t c)
{
    // Held for the whole copy, so two threads cannot both store the clip. GetId takes the same
    // lock again below, which is why it is recursive.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (GetId(nullptr))
        return false;
    // Taken from the working file's name and lowered, as YMSParseLibraryName refuses capitals and
    // FromId would never find the file.
    const std::wstring extension = YMSSafeCacheExtension(Lower(YMSTypeOfFileName(m_working.c_str())).c_str());
    const std::wstring library = LibraryFolder();
    if (library.empty() || !MakeLibraryFolder(library))
        return false;
    const std::wstring file = library + L"/" + YMSLibraryName(id, a, b, c, extension);
    const std::string target = YDKToUTF8(file.c_str());
    if (::access(target.c_str(), F_OK) == 0)
        return false;
    // The result is not needed: if the copy fails, OpenData opens the source and the clip is
    // stored from there.
    Convert(nullptr);
    YDKPtr<YOSIO> source;
    source.Attach(OpenData());
    YDKPtr<YOSIO> copy;
    if (source.IsNull() || g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&copy) || copy.IsNull() ||
        !copy->Open(file.c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    const bool copied = YDKCopyIO(source, copy, nullptr, nullptr);
    copy->Close();
    source->Close();
    // A partial file must go: it would keep the name taken, and FromId would hand it out as a
    // ready clip.
    if (!copied)
    {
        ::unlink(target.c_str());
        return false;
    }
    // Set last, so a failed attempt leaves the clip without an id and it can be stored again. The
    // clip itself keeps using its working file, not the library's.
    m_id = id;
    return true;
}
