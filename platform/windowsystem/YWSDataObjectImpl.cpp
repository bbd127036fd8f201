// Data objects, registered formats and the clipboard over the X CLIPBOARD
// selection (GTK 2's GtkClipboard).
#include "YWSDataObjectImpl.h"

#include <algorithm>

#include <gtk/gtk.h>


#include <cstdio>
#include <memory>
#include <mutex>

#include "YDKGlobals.h"
#include "YDKImageDecode.h"
#include "YDKGdkPixbuf.h"
#include "YDKPlatform.h"
#include "YOSObject.h"
#include "YWSSelectionReader.h"
#include "YWSSelectionWriter.h"
#include "YWSThreadRule.h"
#include "YWSUriList.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "ygs/YGSGraphics.h"

namespace ywsdata
{
namespace
{
// Guards the two containers below. RegisterDataFormat calls Register directly, without
// YWSOnGtkThread, so a registration can meet a lookup made on the GTK thread.
std::mutex g_formatLock;
std::map<std::string, uint32_t> g_formatsById; // X target → number
// Entries are appended and not removed, so a number handed out stays valid and its index is the
// number less YWS_DATA_FIRST_REGISTERED.
std::vector<std::string> g_registered;         // by number - YWS_DATA_FIRST_REGISTERED

// Builds the X target name from the id alone, so two processes that register the same id agree on
// the name although their numbers may differ. Data1 0x12345678, Data2 0x9ABC, Data3 0xDEF0 and
// Data4 01 to 08 give "application/x-yws-12345678-9ABC-DEF0-0102-030405060708", 54 characters,
// which fits the buffer with its NUL.
std::string TargetOfId(const YOSGUID& id)
{
    char text[64];
    std::snprintf(text, sizeof(text), "application/x-yws-%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                  id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

// The result is borrowed: the reference QueryInterface adds is dropped at once, so the pointer is
// good only while the object itself is held. A null object or one without the interface gives
// null.
template <class T> T* As(YOSInterface* object, const YOSIID& id)
{
    void* found = nullptr;
    if (object == nullptr || !object->QueryInterface(id, &found))
        return nullptr;
    // The caller keeps its own reference on the object.
    static_cast<YOSInterface*>(found)->Release();
    return static_cast<T*>(found);
}

bool PixbufToPng(GdkPixbuf* pixbuf, std::string* bytes)
{
    gchar* buffer = nullptr;
    gsize size = 0;
    const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr) != FALSE;
    if (saved)
        bytes->assign(buffer, size);
    // The buffer is still null when saving failed, which g_free accepts; in that case *bytes keeps
    // its former content.
    g_free(buffer);
    return saved;
}

// Pasted pictures come from any program: through the kit's checked decode.
YGSBitmapImage* PngToImage(const std::string& bytes)
{
    GdkPixbuf* pixbuf = YDKDecodePixbuf("png", bytes.data(), bytes.size());
    if (pixbuf == nullptr)
        return nullptr;
    YGSBitmapImage* image = YDKGdkPixbufToImage(pixbuf);
    g_object_unref(pixbuf);
    return image;
}
} // namespace

// Registering the same id again returns the number it already has. The lookup and the append
// happen under one lock, so two threads cannot give one id two numbers.
uint32_t Register(const YOSGUID& id)
{
    const std::string target = TargetOfId(id);
    std::lock_guard<std::mutex> guard(g_formatLock);
    auto found = g_formatsById.find(target);
    if (found != g_formatsById.end())
        return found->second;
    // The size is taken before the append: with two formats registered, the third gets
    // YWS_DATA_FIRST_REGISTERED + 2 and lands at index 2, where TargetsOf looks for it.
    const uint32_t number = YWS_DATA_FIRST_REGISTERED + static_cast<uint32_t>(g_registered.size());
    g_registered.push_back(target);
    g_formatsById[target] = number;
    return number;
}

// The X targets under which a format is offered and read, in the order _ReadSelection tries them.
// An empty result means the format is unknown, and SetFormatData and OfferFormat refuse it on that
// ground.
std::vector<std::string> TargetsOf(uint32_t format)
{
    switch (format)
    {
    case YWS_DATA_TEXT:
        return {"UTF8_STRING", "text/plain;charset=utf-8"};
    case YWS_DATA_RICH_TEXT:
        return {"text/rtf"};
    case YWS_DATA_BITMAP:
        return {"image/png"};
    case YWS_DATA_PICTURE:
        return {"image/svg+xml"};
    case YWS_DATA_FILES:
        return {"text/uri-list"};
    default:
        break;
    }
    std::lock_guard<std::mutex> guard(g_formatLock);
    // The lower bound is tested first because the subtraction is unsigned: a number below
    // YWS_DATA_FIRST_REGISTERED would wrap to a huge index.
    if (format >= YWS_DATA_FIRST_REGISTERED && format - YWS_DATA_FIRST_REGISTERED < g_registered.size())
        return {g_registered[format - YWS_DATA_FIRST_REGISTERED]};
    return {};
}

// The reverse of TargetsOf. Both text targets lead back to YWS_DATA_TEXT. *format is written only
// when the target is known.
bool FormatOf(const std::string& target, uint32_t* format)
{
    for (uint32_t f = YWS_DATA_TEXT; f <= YWS_DATA_FILES; ++f)
        for (const std::string& t : TargetsOf(f))
            if (t == target)
            {
                *format = f;
                return true;
            }
    // Locked only after the loop above: TargetsOf takes the same lock for numbers outside its
    // switch, and a std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> guard(g_formatLock);
    auto found = g_formatsById.find(target);
    if (found == g_formatsById.end())
        return false;
    *format = found->second;
    return true;
}

// Turns an object into the bytes that go over the selection. It fails when the object lacks the
// interface the format calls for, for example a string given as YWS_DATA_BITMAP.
bool ToBytes(uint32_t format, YOSInterface* object, std::string* bytes)
{
    switch (format)
    {
    case YWS_DATA_TEXT:
    case YWS_DATA_RICH_TEXT:
        if (YOSString* text = As<YOSString>(object, IID_YOSString))
        {
            *bytes = YDKToUTF8(text->GetBuffer() != nullptr ? text->GetBuffer() : L"");
            return true;
        }
        return false;
    case YWS_DATA_BITMAP:
        if (YGSBitmapImage* image = As<YGSBitmapImage>(object, IID_YGSBitmapImage))
        {
            // This reference is ours and is dropped on both outcomes of the PNG encoding.
            GdkPixbuf* pixbuf = YWSPixbuf(image);
            const bool saved = pixbuf != nullptr && PixbufToPng(pixbuf, bytes);
            if (pixbuf != nullptr)
                g_object_unref(pixbuf);
            return saved;
        }
        return false;
    case YWS_DATA_FILES:
        if (YOSList* list = As<YOSList>(object, IID_YOSList))
        {
            std::vector<std::string> paths;
            YDKPtr<YOSEnumeration> items;
            if (!list->CreateEnumeration(&items))
                return false;
            while (items->HasMore())
            {
                YOSInterface* item = nullptr;
                items->GetNext(&item);
                // An item that is not a string is left out; the call still succeeds with the
                // remaining paths.
                if (YOSString* path = As<YOSString>(item, IID_YOSString))
                    paths.push_back(YDKToUTF8(path->GetBuffer()));
            }
            *bytes = ywsurilist::Build(paths);
            return true;
        }
        return false;
    default:
        // A picture and registered formats travel as the bytes given.
        if (YOSData* data = As<YOSData>(object, IID_YOSData))
        {
            bytes->assign(reinterpret_cast<const char*>(data->GetData()), data->GetSize());
            return true;
        }
        return false;
    }
}

// The counterpart of ToBytes for data read from another client. *out stays null on failure; on
// success the caller owns the new object's reference.
bool FromBytes(uint32_t format, const std::string& bytes, YOSInterface** out)
{
    *out = nullptr;
    if (g_oObjectFactory.IsNull())
        return false;
    switch (format)
    {
    case YWS_DATA_TEXT:
    case YWS_DATA_RICH_TEXT:
    {
        // Up to the first NUL; a byte that starts no UTF-8 sequence is U+FFFD.
        YOSString* text = nullptr;
        if (!g_oObjectFactory->CreateString(YDKFromUTF8(bytes.c_str()).c_str(), &text))
            return false;
        *out = text;
        return true;
    }
    case YWS_DATA_BITMAP:
        *out = PngToImage(bytes);
        return *out != nullptr;
    case YWS_DATA_FILES:
    {
        size_t skipped = 0;
        const std::vector<std::string> paths = ywsurilist::Parse(bytes.data(), bytes.size(), &skipped);
        // Skipped lines do not fail the read: the caller gets the local files that were found,
        // possibly an empty list.
        if (skipped > 0)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"A file list held %u lines that name no local file; they are skipped",
                    static_cast<unsigned>(skipped));
        YOSList* list = nullptr;
        if (!g_oObjectFactory->CreateList(&list))
            return false;
        for (const std::string& path : paths)
        {
            YDKPtr<YOSString> text;
            if (g_oObjectFactory->CreateString(YDKFromUTF8(path.c_str()).c_str(), &text))
                list->AddTail(text.Get());
        }
        *out = list;
        return true;
    }
    default:
    {
        // CreateData takes a 32-bit size. Without this test 4294967297 bytes would be cast to a
        // size of 1 and the data silently cut.
        if (bytes.size() > UINT32_MAX)
            return false;
        YOSData* data = nullptr;
        if (!g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, &data))
            return false;
        *out = data;
        return true;
    }
    }
}
} // namespace ywsdata

namespace
{
// Another client's bytes are read into one buffer kept from read to read
// (GTK thread only): large data read again then needs neither the copies
// of a growing buffer nor fresh pages. It goes 10 s after the last read,
// at once when it has grown beyond 32 MiB, and with the window system.
constexpr size_t kKeptReadBuffer = size_t(32) << 20;
constexpr guint kKeptReadSeconds = 10;
std::string* g_pReadBuffer = nullptr;
guint g_nReadBufferEnd = 0;
// A read runs the main loop while it waits: one started meanwhile gets a
// buffer of its own, and the end of the window system meanwhile leaves the
// buffer to go when the read returns.
bool g_bReadBufferLent = false;
bool g_bReadBufferEnded = false;

// Frees the kept buffer, or only marks it as ended while a read still writes into it; ~ReadBuffer
// then calls this again once the read is over.
void DropReadBuffer()
{
    if (g_nReadBufferEnd != 0)
        g_source_remove(g_nReadBufferEnd);
    g_nReadBufferEnd = 0;
    if (g_bReadBufferLent)
    {
        g_bReadBufferEnded = true;
        return;
    }
    delete g_pReadBuffer;
    g_pReadBuffer = nullptr;
}

gboolean OnReadBufferUnused(gpointer)
{
    // Cleared first so that DropReadBuffer does not remove the source that is running now;
    // returning FALSE ends that source.
    g_nReadBufferEnd = 0;
    DropReadBuffer();
    return FALSE;
}

// Lends the kept buffer, empty, unless a read holds it already.
class ReadBuffer
{
public:
    // With the buffer already lent, m_pBytes stays on m_own, and that is also how the destructor
    // knows that it has nothing to give back.
    ReadBuffer()
    {
        if (g_bReadBufferLent)
            return;
        g_bReadBufferLent = true;
        // The idle timer must not fire during the read, which runs the main loop; the destructor
        // starts a new one.
        if (g_nReadBufferEnd != 0)
            g_source_remove(g_nReadBufferEnd);
        g_nReadBufferEnd = 0;
        if (g_pReadBuffer == nullptr)
            g_pReadBuffer = new std::string();
        // Clearing drops the content but keeps the capacity: after a read of 5 MiB the next one of
        // that size needs no new memory.
        g_pReadBuffer->clear();
        m_pBytes = g_pReadBuffer;
    }
    ~ReadBuffer()
    {
        if (m_pBytes == &m_own)
            return;
        // Reset before DropReadBuffer, which would otherwise take the buffer for lent and leave it
        // alive.
        g_bReadBufferLent = false;
        if (g_bReadBufferEnded || g_pReadBuffer->capacity() > kKeptReadBuffer)
            DropReadBuffer();
        else
            g_nReadBufferEnd = g_timeout_add_seconds(kKeptReadSeconds, &OnReadBufferUnused, nullptr);
    }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    std::string& Bytes() { return *m_pBytes; }

private:
    std::string m_own;
    std::string* m_pBytes = &m_own;
};

// One claim of the selection: which object and which of its claims.
struct SelectionClaim
{
    // A plain pointer without a reference: the selection has to be given up before the object
    // goes, which Shutdown does for the clipboard.
    YWSDataObjectImpl* object;
    uint64_t claim;
};

// GTK hands back as info the format number that _Claim stored in the target entry, so the target
// name need not be looked up again.
void OnClipboardGet(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data)
{
    static_cast<SelectionClaim*>(data)->object->OnSelectionGet(selection, info);
}

// GTK calls this when a claim ends, whether another client took the selection, this process
// cleared it or a newer claim replaced it. The claim number lets the object tell these apart; the
// record is freed here in each case.
void OnClipboardClear(GtkClipboard*, gpointer data)
{
    SelectionClaim* claim = static_cast<SelectionClaim*>(data);
    claim->object->OnSelectionCleared(claim->claim);
    delete claim;
}

// Reads of another client's data run the main loop while they wait.
ywsselection::Limits ReadLimits()
{
    ywsselection::Limits limits;
    limits.totalMilliseconds = ywsdata::kReadTotalMilliseconds;
    limits.maxBytes = ywsdata::kReadMaxBytes;
    limits.pump = [] {
        // FALSE keeps an iteration from blocking when nothing is pending. The bound of 100 returns
        // control to the reader even if the main loop always has more work, so its time limit can
        // still take effect.
        for (int ran = 0; ran < 100 && g_main_context_iteration(nullptr, FALSE); ++ran)
        {
        }
    };
    return limits;
}

std::string DisplayName()
{
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr ? gdk_display_get_name(display) : "";
}

GtkClipboard* ClipboardSelection()
{
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}
} // namespace

YWSDataObjectImpl::YWSDataObjectImpl(YWSWindowSystemImpl* system, uint32_t kind, bool clipboard)
    : m_pSystem(system), m_nKind(kind), m_bClipboard(clipboard)
{
}

// Drops the references held but does not touch the X selection; giving that up is the work of
// Shutdown.
YWSDataObjectImpl::~YWSDataObjectImpl()
{
    for (auto& item : m_entries)
        _ReleaseEntry(item.second);
    if (m_pOwner != nullptr)
        m_pOwner->Release();
}

int32_t YWSDataObjectImpl::Retain()
{
    return ++m_nRefCount;
}

int32_t YWSDataObjectImpl::Release()
{
    // Kept in a local because the member is gone after delete this.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YWSDataObjectImpl::QueryInterface(const YOSIID& id, void** out)
{
    // A plain data object must not pass for a clipboard: SetDataObject claims the X selection
    // without testing m_bClipboard itself.
    if (!m_bClipboard && YOSIsEqualId(id, IID_YWSClipboard))
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return YOSQueryInterfaceAs<YWSDataObject, YWSClipboard>(this, id, out);
}

// Both pointers are reset after their release, so the entry can be filled anew, as OfferFormat
// does, or released again without harm.
void YWSDataObjectImpl::_ReleaseEntry(Entry& entry)
{
    if (entry.data != nullptr)
        entry.data->Release();
    if (entry.owner != nullptr)
        entry.owner->Release();
    entry.data = nullptr;
    entry.owner = nullptr;
}

std::vector<uint32_t> YWSDataObjectImpl::Formats() const
{
    std::vector<uint32_t> formats;
    for (const auto& item : m_entries)
        formats.push_back(item.first);
    return formats;
}

// Asks the owner window to supply an offered format. The handler is expected to call SetData on
// this object before Dispatch returns; nothing is returned here, so _LocalData looks at the entry
// afterwards.
void YWSDataObjectImpl::_Render(uint32_t format, YWSWindowImpl* owner)
{
    // Rendering one format may ask for another, which comes back here. Calls are let through at
    // depths 0 to 8, so nine can be nested and the tenth is refused, which ends a cycle of formats
    // that need each other.
    if (owner == nullptr || owner->IsDead() || m_nRendering > 8)
        return;
    ++m_nRendering;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_DRAG, 0, owner);
    record.drag.data = YWSReference(static_cast<YWSDataObject*>(this));
    record.drag.value = format;
    // The handler may drop the last outside reference to this object; the counter below is still
    // needed after Dispatch.
    Retain();
    owner->Dispatch(record);
    --m_nRendering;
    Release();
}

// Returns a borrowed pointer, null when the format is absent or could not be rendered. Rendered
// data stays in its entry, so the owner is asked once and later calls find the data.
YOSInterface* YWSDataObjectImpl::_LocalData(uint32_t format)
{
    auto found = m_entries.find(format);
    if (found == m_entries.end())
        return nullptr;
    if (found->second.data == nullptr && found->second.owner != nullptr)
    {
        YWSWindowImpl* owner = found->second.owner;
        // The handler may clear or replace the entry, and with it the entry's reference on the
        // window that is being called.
        owner->Retain();
        _Render(format, owner);
        owner->Release();
        found = m_entries.find(format); // the owner may have changed the entries
        if (found == m_entries.end())
            return nullptr;
        if (found->second.data == nullptr)
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this),
                    L"The owner window did not render the offered format %u", static_cast<unsigned>(format));
    }
    return found->second.data;
}

YOSBOOL YWSDataObjectImpl::HasFormat(uint32_t format)
{
    return YWSOnGtkThread(L"HasFormat", [&]() -> YOSBOOL {
        if (_IsLocal())
            return m_entries.count(format) != 0 ? 1 : 0;
        if (m_remoteHas)
            return m_remoteHas(format) ? 1 : 0;
        const std::vector<std::string> wanted = ywsdata::TargetsOf(format);
        if (wanted.empty())
            return 0;
        std::vector<bool> has;
        _HasTargets({wanted}, &has);
        return has[0] ? 1 : 0;
    });
}

// Bit i of the result stands for formats[i]: if the first and third of three formats are present,
// the result is 1 | 4 = 5. Only the first 32 formats are looked at, one for each bit.
uint32_t YWSDataObjectImpl::HasFormats(const uint32_t* formats, uint32_t count)
{
    if (formats == nullptr)
        return 0;
    count = std::min<uint32_t>(count, 32);
    return YWSOnGtkThread(L"HasFormats", [&]() -> uint32_t {
        uint32_t offered = 0;
        if (_IsLocal() || m_remoteHas)
        {
            for (uint32_t i = 0; i < count; ++i)
                if (_IsLocal() ? m_entries.count(formats[i]) != 0 : m_remoteHas(formats[i]))
                    offered |= 1u << i;
            return offered;
        }
        // One query covers the whole list instead of one per format. An unknown format adds an
        // empty set, so the indexes of sets, has and formats stay the same.
        std::vector<std::vector<std::string>> sets;
        for (uint32_t i = 0; i < count; ++i)
            sets.push_back(ywsdata::TargetsOf(formats[i]));
        std::vector<bool> has;
        _HasTargets(sets, &has);
        for (uint32_t i = 0; i < count; ++i)
            if (has[i])
                offered |= 1u << i;
        return offered;
    });
}

// Local data is returned as the stored object with a reference added for the caller. Anything else
// is read as bytes and built into a new object, so two calls give two objects.
YOSBOOL YWSDataObjectImpl::GetData(uint32_t format, YOSInterface** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetData", [&]() -> YOSBOOL {
        if (_IsLocal())
        {
            YOSInterface* data = _LocalData(format);
            if (data == nullptr)
                return 0;
            data->Retain();
            *out = data;
            return 1;
        }
        // Held until FromBytes is done, since bytes refers to the lent buffer. The read may run
        // the main loop and bring another GetData in here, which then uses its own string.
        ReadBuffer buffer;
        std::string& bytes = buffer.Bytes();
        if (m_remoteRead ? !m_remoteRead(format, &bytes) : !_ReadSelection(format, &bytes))
            return 0;
        if (!ywsdata::FromBytes(format, bytes, out))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this),
                    L"The clipboard's data of format %u (%u bytes) cannot be read", static_cast<unsigned>(format),
                    static_cast<unsigned>(bytes.size()));
            return 0;
        }
        return 1;
    });
}

bool YWSDataObjectImpl::BytesOf(uint32_t format, std::string* bytes)
{
    YOSInterface* data = _LocalData(format);
    if (data == nullptr)
        return false;
    if (!ywsdata::ToBytes(format, data, bytes))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this),
                L"The data of format %u is not of the format's kind", static_cast<unsigned>(format));
        return false;
    }
    return true;
}

// Drops leftovers before new contents start on a clipboard that this process does not own. SetData
// of text and then of a bitmap keeps both: the first call clears and claims, the second finds
// m_bOwned set and adds to it.
void YWSDataObjectImpl::_BeginChange()
{
    if (m_bClipboard && !m_bOwned)
    {
        for (auto& item : m_entries)
            _ReleaseEntry(item.second);
        m_entries.clear();
    }
}

YOSBOOL YWSDataObjectImpl::SetData(uint32_t format, YOSInterface* data)
{
    return SetFormatData(format, data, 0);
}

YOSBOOL YWSDataObjectImpl::SetFormatData(uint32_t format, YOSInterface* data, uint32_t /*flags*/)
{
    return YWSOnGtkThread(L"SetFormatData", [&]() -> YOSBOOL {
        // Tested before _BeginChange, so a refused call leaves the present contents alone.
        if (data == nullptr || ywsdata::TargetsOf(format).empty())
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this), L"SetFormatData: no data or unknown format %u",
                    static_cast<unsigned>(format));
            return 0;
        }
        // Answering a render request changes this process's contents; a new
        // SetData on a clipboard another client owns starts new ones.
        if (m_nRendering == 0)
            _BeginChange();
        Entry& entry = m_entries[format];
        // Retained before the old data is released, because both may be the same object with no
        // other reference. The entry's owner stays as it is, so a rendered format still belongs to
        // its window.
        data->Retain();
        if (entry.data != nullptr)
            entry.data->Release();
        entry.data = data;
        // No new claim while rendering: the format is on offer already and a request for it may be
        // waiting for this very answer.
        if (m_bClipboard && m_nRendering == 0)
            _Claim();
        return 1;
    });
}

// Promises a format without its data; the window is asked through _Render when someone first wants
// it. Data held before under this format is dropped, so the next request goes to the window.
YOSBOOL YWSDataObjectImpl::OfferFormat(uint32_t format, uint32_t /*flags*/, YWSWindow* owner)
{
    return YWSOnGtkThread(L"OfferFormat", [&]() -> YOSBOOL {
        YWSWindowImpl* window = owner != nullptr ? YWSWindowImpl::From(owner) : m_pOwner;
        if (window == nullptr || window->IsDead() || ywsdata::TargetsOf(format).empty())
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this),
                    L"OfferFormat: format %u has no owner window of this window system or is unknown",
                    static_cast<unsigned>(format));
            return 0;
        }
        _BeginChange();
        Entry& entry = m_entries[format];
        _ReleaseEntry(entry);
        window->Retain();
        entry.owner = window;
        if (m_bClipboard)
            _Claim();
        return 1;
    });
}

YOSBOOL YWSDataObjectImpl::SetOwner(YWSWindow* owner)
{
    return YWSOnGtkThread(L"SetOwner", [&]() -> YOSBOOL {
        YWSWindowImpl* window = owner != nullptr ? YWSWindowImpl::From(owner) : nullptr;
        if (owner != nullptr && window == nullptr)
            return 0;
        // The new window is retained before the old one is released, so setting the same owner
        // again cannot destroy it in between.
        if (window != nullptr)
            window->Retain();
        if (m_pOwner != nullptr)
            m_pOwner->Release();
        m_pOwner = window;
        return 1;
    });
}

YOSBOOL YWSDataObjectImpl::Clear()
{
    return YWSOnGtkThread(L"Clear", [&]() -> YOSBOOL {
        for (auto& item : m_entries)
            _ReleaseEntry(item.second);
        m_entries.clear();
        // A selection that belongs to another client is left alone; only the entries here are
        // dropped then.
        if (m_bClipboard && m_bOwned)
        {
            // Raised before gtk_clipboard_clear, which calls OnClipboardClear: the ended claim's
            // number no longer matches, and the callback merely frees its record.
            ++m_nClaim;
            m_bOwned = false;
            gtk_clipboard_clear(ClipboardSelection());
        }
        return 1;
    });
}

// Puts the contents of another data object on the clipboard. The entries share the same objects,
// not copies of them. An offered format is taken over as an offer: its window is asked later, with
// the clipboard as the object to fill.
YOSBOOL YWSDataObjectImpl::SetDataObject(YWSDataObject* data)
{
    return YWSOnGtkThread(L"SetDataObject", [&]() -> YOSBOOL {
        YWSDataObjectImpl* source = dynamic_cast<YWSDataObjectImpl*>(data);
        if (source == nullptr || source == this)
            return 0;
        std::map<uint32_t, Entry> copied;
        for (auto& item : source->m_entries)
        {
            Entry entry = item.second;
            if (entry.data != nullptr)
                entry.data->Retain();
            if (entry.owner != nullptr)
                entry.owner->Retain();
            copied[item.first] = entry;
        }
        // Released only now that the copy holds its own references, since both objects may share
        // data or windows.
        for (auto& item : m_entries)
            _ReleaseEntry(item.second);
        m_entries.swap(copied);
        _Claim();
        return 1;
    });
}

// Meant to be called before a window goes: what it promised is rendered now, while it can still
// answer, and its references are dropped.
YOSBOOL YWSDataObjectImpl::ReleaseOwner(YWSWindow* window)
{
    return YWSOnGtkThread(L"ReleaseOwner", [&]() -> YOSBOOL {
        YWSWindowImpl* owner = window != nullptr ? YWSWindowImpl::From(window) : nullptr;
        if (owner == nullptr)
            return 0;
        if (!_IsLocal())
            return 1; // another client took the clipboard: nothing of ours is left
        // Walks a copy of the format numbers, because _LocalData dispatches to the window and its
        // handler may change m_entries, which would invalidate an iterator.
        for (const uint32_t format : Formats())
        {
            auto found = m_entries.find(format);
            if (found != m_entries.end() && found->second.owner == owner && found->second.data == nullptr)
                _LocalData(format);
        }
        for (auto it = m_entries.begin(); it != m_entries.end();)
        {
            if (it->second.owner == owner)
            {
                it->second.owner->Release();
                it->second.owner = nullptr;
            }
            // Neither data nor an owner is left, so the window did not deliver; an entry without
            // either could not be answered.
            if (it->second.data == nullptr && it->second.owner == nullptr)
                it = m_entries.erase(it);
            else
                ++it;
        }
        if (m_pOwner == owner)
        {
            m_pOwner->Release();
            m_pOwner = nullptr;
        }
        if (m_bOwned)
            _Claim(); // formats that could not be rendered are no longer offered
        return 1;
    });
}

// Takes the X selection for the formats now in m_entries, anew after each change because GTK gets
// the target list with the claim. With no formats left the selection is given up instead.
void YWSDataObjectImpl::_Claim()
{
    std::vector<std::string> names;
    std::vector<uint32_t> infos;
    for (const auto& item : m_entries)
        for (const std::string& target : ywsdata::TargetsOf(item.first))
        {
            names.push_back(target);
            infos.push_back(item.first);
        }
    // The entries point into the strings of names, so names must be complete by now: growing it
    // afterwards could move the strings and leave the pointers dangling.
    std::vector<GtkTargetEntry> targets(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        targets[i] = GtkTargetEntry{const_cast<gchar*>(names[i].c_str()), 0, infos[i]};
    // Raised before GTK is called, which ends the previous claim from within the call. If claim 4
    // is replaced by 5, the callback brings 4, finds 5 and leaves the new entries alone; an equal
    // number would release them.
    const uint64_t claim = ++m_nClaim;
    if (targets.empty())
    {
        if (m_bOwned)
            gtk_clipboard_clear(ClipboardSelection());
        m_bOwned = false;
        return;
    }
    SelectionClaim* data = new SelectionClaim{this, claim};
    if (!gtk_clipboard_set_with_data(ClipboardSelection(), targets.data(), static_cast<guint>(targets.size()), &OnClipboardGet, &OnClipboardClear,
                                     data))
    {
        // GTK does not use the callbacks of a claim it refused, so OnClipboardClear will not free
        // this record.
        delete data;
        m_bOwned = false;
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this), L"The clipboard could not be taken");
        return;
    }
    m_bOwned = true;
    // Other programs' reads of the formats are answered here, not by GTK,
    // which sends large data in small steps.
    GdkWindow* window = gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD);
    // GTK owns the selection through a widget of its own; the user data of that widget's GdkWindow
    // is the widget, which ServeSelection needs.
    gpointer widget = nullptr;
    if (window != nullptr)
        gdk_window_get_user_data(window, &widget);
    using ywsselection::Answer;
    // Holds a bare this, which is why Shutdown stops the serving first. kNotOurs stands for a
    // target not on offer here, kNone for one that is on offer but whose data could not be
    // produced.
    auto answer = [this](const std::string& target, std::string* bytes) {
        uint32_t format = 0;
        if (!m_bOwned || !ywsdata::FormatOf(target, &format) || m_entries.count(format) == 0)
            return Answer::kNotOurs;
        return BytesOf(format, bytes) ? Answer::kData : Answer::kNone;
    };
    ywsselection::ServeSelection(static_cast<GtkWidget*>(widget), "CLIPBOARD", answer);
}

void YWSDataObjectImpl::OnSelectionGet(GtkSelectionData* selection, uint32_t format)
{
    std::string bytes;
    if (!BytesOf(format, &bytes))
        return; // the requester hears that there is no data
    // The 8 is the width of a unit in bits: the data travels as plain bytes.
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
}

void YWSDataObjectImpl::OnSelectionCleared(uint64_t claim)
{
    // After this test the loss is real: another client has the selection, and the local entries
    // would no longer describe what is on the clipboard.
    if (claim != m_nClaim)
        return; // a claim this object replaced itself
    m_bOwned = false;
    for (auto& item : m_entries)
        _ReleaseEntry(item.second);
    m_entries.clear();
}

// Tries the targets of a format in turn, so text is asked for as UTF8_STRING first. An unknown
// format has no targets and fails without a read.
bool YWSDataObjectImpl::_ReadSelection(uint32_t format, std::string* bytes)
{
    for (const std::string& target : ywsdata::TargetsOf(format))
    {
        switch (ywsselection::Read(DisplayName(), "CLIPBOARD", target, bytes, ReadLimits()))
        {
        case ywsselection::ReadResult::kData:
            return true;
        case ywsselection::ReadResult::kNone:
            // Goes on with the loop, not the switch. The other failures return at once: after a
            // time-out, a second target would cost the user the full wait again.
            continue; // the owner may have the format under its other target
        case ywsselection::ReadResult::kTooBig:
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this),
                    L"The clipboard's data of format %u is over 256 MiB", static_cast<unsigned>(format));
            return false;
        case ywsselection::ReadResult::kTimedOut:
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this),
                    L"The clipboard's owner stalled or took over 10 s with format %u", static_cast<unsigned>(format));
            return false;
        case ywsselection::ReadResult::kFailed:
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this), L"The clipboard's display cannot be reached");
            return false;
        case ywsselection::ReadResult::kBusy:
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSDataObject*>(this),
                    L"The clipboard is read already: a read from within that read's wait is refused");
            return false;
        }
    }
    return false;
}

void YWSDataObjectImpl::_HasTargets(const std::vector<std::vector<std::string>>& sets, std::vector<bool>* has)
{
    // Sized and filled with false first, so callers may index it by set even when the query ends
    // early or fails.
    has->assign(sets.size(), false);
    // Without an owner nothing is offered: the reader's connection need not
    // be opened for that.
    if (!ywsselection::HasOwner("CLIPBOARD"))
        return;
    // On a time-out or other failure, formats not confirmed count as absent; the callers cannot
    // tell this from an owner that lacks them.
    const ywsselection::ReadResult result =
        ywsselection::HasTargets(DisplayName(), "CLIPBOARD", sets, has, ReadLimits());
    if (result == ywsselection::ReadResult::kTimedOut)
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSDataObject*>(this), L"The clipboard's owner did not list its formats");
}

// Leaves an empty object that owns no selection, since callers of GetClipboard may hold references
// beyond this point.
void YWSDataObjectImpl::Shutdown()
{
    // Stopped before anything is released: the answer function from _Claim reads m_entries and may
    // still dispatch to owner windows.
    ywsselection::StopServing();
    if (m_bOwned)
    {
        // As in Clear, the raised number makes the callback for the ended claim return early.
        ++m_nClaim;
        m_bOwned = false;
        gtk_clipboard_clear(ClipboardSelection());
    }
    for (auto& item : m_entries)
        _ReleaseEntry(item.second);
    m_entries.clear();
    if (m_pOwner != nullptr)
        m_pOwner->Release();
    m_pOwner = nullptr;
}

// The window system's side.

uint32_t YWSWindowSystemImpl::RegisterDataFormat(const YOSGUID& id)
{
    return ywsdata::Register(id);
}

// The false passed on makes even an object of the clipboard kind a plain container: filling it
// claims nothing, and its contents reach the clipboard through SetDataObject.
YOSBOOL YWSWindowSystemImpl::CreateDataObject(uint32_t kind, YWSDataObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (kind != YWS_DATA_KIND_CLIPBOARD && kind != YWS_DATA_KIND_DRAG)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"CreateDataObject: unknown kind %u",
                static_cast<unsigned>(kind));
        return 0;
    }
    *out = new YWSDataObjectImpl(this, kind, false);
    return 1;
}

YOSBOOL YWSWindowSystemImpl::GetClipboard(YWSDataObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YWSOnGtkThread(L"GetClipboard", [&]() -> YOSBOOL {
        if (!HasDisplay())
            return 0;
        // Created on first use and shared from then on. The window system keeps one reference
        // until ShutdownDataTransfer, and each caller gets another one to release.
        if (m_pClipboard == nullptr)
            m_pClipboard = new YWSDataObjectImpl(this, YWS_DATA_KIND_CLIPBOARD, true);
        m_pClipboard->Retain();
        *out = m_pClipboard;
        return 1;
    });
}

void YWSWindowSystemImpl::ShutdownDataTransfer()
{
    // This may run from the main loop inside a waiting read; the buffer is then only marked and
    // goes when that read returns.
    DropReadBuffer();
    ywsselection::Close();
    if (m_pClipboard != nullptr)
    {
        // Shutdown comes before Release because the selection claim holds a bare pointer to the
        // object, which Release may destroy.
        m_pClipboard->Shutdown();
        m_pClipboard->Release();
        m_pClipboard = nullptr;
    }
}
