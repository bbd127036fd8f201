// Bytes choose a small lesson (kinds, points, texts, metadata, nesting),
// which is saved into an archive in memory; the content.xml written must
// parse and read back through the interchange reader with every page.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMIWBSave.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSCore.h"
#include "YOSIWBContentReader.h"
#include "YDKCounted.h"
#include "YOSIWBTables.h"

namespace
{
// An archive open for writing that keeps its entries in memory.
class MemoryArchive final : public YDKCounted<YOSZipFileIO>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSZipFileIO, YOSIO>(this, id, out);
    }
    // Listing, reading, seeking and measuring all return 0, so a save succeeds only if it writes
    // each entry front to back.
    YOSBOOL GetEntryNames(YOSArray**) override { return 0; }
    YOSBOOL OpenFirstEntry() override { return 0; }
    YOSBOOL OpenNextEntry() override { return 0; }
    // One entry is open at a time. A null name, a second open before CloseEntry, and a name
    // already used are all refused, so a writer that emits the same entry twice gets a failure and
    // not merged data. The null test comes first because the map lookup builds a string from the
    // name.
    YOSBOOL OpenEntry(const wchar_t* name) override
    {
        if (name == nullptr || !m_open.empty() || entries.count(name) != 0)
            return 0;
        m_open = name;
        // Indexing creates the entry at once, so an entry that is opened and closed without a
        // write still exists and its name counts as taken.
        entries[m_open];
        return 1;
    }
    YOSBOOL CloseEntry() override
    {
        if (m_open.empty())
            return 0;
        m_open.clear();
        return 1;
    }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetMode() override { return YOS_IO_WRITE | YOS_IO_CREATE; }
    YOSBOOL Open(const wchar_t*, uint32_t) override { return 1; }
    // Reports failure while an entry is still open, so a missing CloseEntry shows up in the result
    // of Close.
    YOSBOOL Close() override { return m_open.empty(); }
    YOSBOOL IsOpen() override { return 1; }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL Read(void*, uint32_t, uint32_t, uint32_t* read) override
    {
        if (read != nullptr)
            *read = 0;
        return 0;
    }
    // Appends size * count bytes to the open entry but reports count, the number of items: a call
    // with size 2 and count 3 adds 6 bytes and reports 3. The reported number is set to 0 first,
    // so a refused write never leaves an old value there.
    YOSBOOL Write(const void* data, uint32_t size, uint32_t count, uint32_t* written) override
    {
        if (written != nullptr)
            *written = 0;
        if (m_open.empty() || (data == nullptr && size * count != 0))
            return 0;
        entries[m_open].append(static_cast<const char*>(data), size_t(size) * count);
        if (written != nullptr)
            *written = count;
        return 1;
    }
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL GetPosition(uint32_t*) override { return 0; }
    YOSBOOL SetPosition(uint32_t) override { return 0; }
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t*) override { return 0; }
    uint32_t GetLastError() override { return 0; }

    // Finished data by entry name. It is public because the test reads content.xml from it after
    // the save.
    std::map<std::wstring, std::string> entries;

private:
    // Key of the entry being written; empty means that no entry is open.
    std::wstring m_open;
};

// A picture that writes a few bytes for itself.
class SmallBitmap final : public YDKCounted<YGSBitmapImage>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YGSBitmapImage, YGSImage, YOSObject>(this, id, out);
    }
    SmallBitmap(uint32_t width, uint32_t height, uint8_t seed, uint32_t flags)
        : m_width(width), m_height(height), m_seed(seed), m_flags(flags)
    {
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new SmallBitmap(m_width, m_height, m_seed, m_flags);
        return 1;
    }
    // Gives 0 for equal and 1 for different, with no ordering. Size and seed decide; flags are
    // left out, so two pictures that differ only in flags count as equal. A null or foreign object
    // fails the cast and gives 1.
    int32_t Compare(YOSObject* other) override
    {
        SmallBitmap* bitmap = dynamic_cast<SmallBitmap*>(other);
        return bitmap != nullptr && bitmap->m_width == m_width && bitmap->m_height == m_height &&
                       bitmap->m_seed == m_seed
                   ? 0
                   : 1;
    }
    const YOSIID* GetTypeId() override { return &IID_YGSBitmapImage; }
    YOSBOOL Save(YOSIO* stream, const wchar_t*) override
    {
        uint32_t written = 0;
        // The hex escape ends at P, which is no hex digit, so the literal holds exactly the four
        // bytes asked for. A short write counts as failure.
        return stream->Write("\x89PNG", 1, 4, &written) && written == 4;
    }
    uint32_t GetWidth() override { return m_width; }
    uint32_t GetHeight() override { return m_height; }
    // Bits in mask are cleared before the new bits are added: flags 3 with mask 1 and bits 0
    // become 2.
    void SetFlags(uint32_t mask, uint32_t bits) override { m_flags = bits | (m_flags & ~mask); }
    uint32_t GetFlags() override { return m_flags; }
    // The caller's buffer must hold width * height * 4 bytes, 48 for a 4 by 3 picture. Every byte
    // is set to the seed.
    YOSBOOL GetPixelData(void* buffer) override
    {
        std::memset(buffer, m_seed, size_t(m_width) * m_height * 4);
        return 1;
    }
    YOSBOOL SetPixelData(const void*) override { return 1; }
    YOSBOOL IsValid() override { return 1; }

private:
    uint32_t m_width, m_height;
    uint8_t m_seed;
    uint32_t m_flags;
};

// A cursor over the input, which it does not own. Past the end it yields zeros, so decoding never
// fails and short inputs are still complete lessons.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Two bytes form a signed 16-bit count of eighths, giving -4096 to 4095.875 in steps of 0.125.
    // For example 0x0010 is 2.0 and 0xFFF8 is -1.0.
    float Coordinate() { return float(int16_t(uint16_t(Byte()) << 8 | Byte())) / 8.0f; }
    // Takes a length byte, reduced to 0 to most, then one byte per character. Values below 32 are
    // shifted up to 0xE9 through 0x108, so the text has no zero or low control characters and does
    // include some beyond one byte. If the input ends midway, the rest is filled with 0xE9.
    std::wstring Text(size_t most)
    {
        std::wstring text;
        const size_t length = Byte() % (most + 1);
        for (size_t i = 0; i < length; ++i)
        {
            const uint8_t c = Byte();
            text += c < 32 ? wchar_t(0xE9 + c) : wchar_t(c);
        }
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Also serves as the "already started" flag for the fuzzer entry point. All four globals live for
// the whole process and are shared by every run.
YOSCore* g_pCore = nullptr;
YOMObjectFactory* g_pFactory = nullptr;
YOSIWBObjectFactory* g_pIWB = nullptr;
YOSBECTABectaConversionFactory* g_pConversion = nullptr;

// Releases in the reverse order of creation: the conversion factory was built on g_pIWB, and the
// core goes last, after its services.
void StopSaveFuzz()
{
    g_pConversion->Release();
    g_pIWB->Release();
    g_pFactory->Release();
    YDKReleaseCoreServices();
    g_pCore->Release();
}

void StartSaveFuzz()
{
    ::setenv("YOREL_APPLICATION_DIR", "/nonexistent", 1);
    g_pCore = CreateCore(2);
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    // Without the core services no run could mean anything, so a failed bind ends the process
    // instead of passing as a good input.
    if (!YDKBindCoreServices(root, nullptr))
        std::abort();
    g_pFactory = new YOMObjectFactoryImpl();
    g_pIWB = new YOSIWBObjectFactory();
    g_pConversion = new YOSBECTABectaConversionFactory(g_pIWB);
    FillColorTable();
    // Registered last, when all four globals are set, because StopSaveFuzz releases them without
    // null checks.
    std::atexit(&StopSaveFuzz);
}

YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    return list;
}

// The text is passed as a null-ended string. Bytes::Text never yields a zero character, so nothing
// is cut off.
YDKPtr<YOSString> NewString(const std::wstring& text)
{
    YDKPtr<YOSString> string;
    g_oObjectFactory->CreateString(text.c_str(), &string);
    return string;
}

// The objects of one page; groups open and close as the bytes say.
struct PageBuilder
{
    // A stack of member lists. It starts with one empty level, the page's own, and that level is
    // never popped; each further level is a group still open.
    std::vector<std::vector<YDKPtr<YOMObject>>> open{1};
    // The object that Mark decorates: the newest one added, or the group itself once a group has
    // closed. Null until the page gets its first object.
    YDKPtr<YOMObject> last;

    // Null is normal here: steps that create nothing, and factory calls that produce nothing, both
    // end up in this method.
    void Add(YDKPtr<YOMObject> object)
    {
        if (object.IsNull())
            return;
        open.back().push_back(object);
        last = object;
    }
    // Turns the top level into a container and adds it to the level below. The level is popped
    // before Add, otherwise the group would land in its own list. With only the page level left
    // the call does nothing.
    void CloseGroup()
    {
        if (open.size() < 2)
            return;
        YDKPtr<YOSList> members = NewList();
        for (YDKPtr<YOMObject>& member : open.back())
            members->AddTail(member);
        open.pop_back();
        YDKPtr<YOMObject> group;
        // An empty group is still tried when its parent already has objects, so the factory and
        // the writer meet that case. Opening and closing a group at the very start of a page makes
        // nothing.
        if (!open.back().empty() || members->GetCount() != 0)
            g_pFactory->CreateContainer(nullptr, members, &group);
        Add(group);
    }
    // Closes the groups still open, innermost first, then puts the page level into a single layer
    // and that layer into the page. It also reads at least one byte, which decides on a background
    // picture.
    YDKPtr<YOMObject> Page(uint32_t color, Bytes& bytes)
    {
        while (open.size() > 1)
            CloseGroup();
        YDKPtr<YOSList> children = NewList();
        for (YDKPtr<YOMObject>& child : open.back())
            children->AddTail(child);
        YDKPtr<YOMObject> layer;
        YDKPtr<YOMPage> page;
        g_pFactory->CreateLayer(nullptr, children, &layer);
        YDKPtr<YOSList> layers = NewList();
        layers->AddTail(layer);
        g_pFactory->CreatePage(nullptr, 1024, 768, color, layers, &page);
        if ((bytes.Byte() & 3) == 1)
        {
            YDKPtr<YOMObject> backdrop;
            YDKPtr<YGSImage> picture;
            picture.Attach(new SmallBitmap(4, 3, bytes.Byte(), 0));
            g_pFactory->CreateImage(nullptr, 0, 0, 1024, 768, 0.0f, picture, &backdrop);
            const int32_t modes[] = {YOM_BACKGROUND_PLACE, YOM_BACKGROUND_CENTRE, YOM_BACKGROUND_STRETCH,
                                     YOM_BACKGROUND_TILE, 5};
            page->SetBackground(backdrop, modes[bytes.Byte() % 5]);
        }
        return YDKPtr<YOMObject>(page.Get());
    }
};

std::vector<YOSPOINT> Points(Bytes& bytes)
{
    std::vector<YOSPOINT> points(bytes.Byte() % 9);
    // Braced initialisers are evaluated left to right, so x always takes its bytes before y.
    for (YOSPOINT& point : points)
        point = YOSPOINT{bytes.Coordinate(), bytes.Coordinate()};
    return points;
}

// Sets one piece of metadata on the newest object. The object is null when a page has nothing on
// it yet, and then no bytes are used.
void Mark(YOMObject* object, Bytes& bytes)
{
    if (object == nullptr)
        return;
    switch (bytes.Byte() % 6)
    {
    case 0:
        object->SetMetadata(L"LOCKED", NewString(L"1"), 0);
        break;
    case 1:
        object->SetMetadata(L"CLONE", NewString(L""), 0);
        break;
    case 2: {
        static const wchar_t* const kSchemes[] = {L"https://", L"page://", L"www.", L"file://", L"mailto:", L""};
        // The empty scheme leaves bare text as the link, and the text after any scheme is
        // arbitrary, so malformed targets are covered as well.
        object->SetMetadata(L"HYPERLINK", NewString(kSchemes[bytes.Byte() % 6] + bytes.Text(24)), 3);
        break;
    }
    case 3:
        object->SetMetadata(L"AUDIO", NewString(bytes.Text(8)), 0);
        break;
    case 4:
        // Up to four arbitrary characters follow 0x, so the page number may be missing or not
        // hexadecimal.
        object->SetMetadata(L"HYPERLINK", NewString(L"page://0x" + bytes.Text(4)), 3);
        break;
    default:
        object->SetMetadata(L"NAME", NewString(bytes.Text(8)), 0);
        break;
    }
}
} // namespace

// Builds pages from the bytes, saves them, then reads the result back. A broken expectation ends
// in abort, which the fuzzer records as a crash; a return of 0 means the input passed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pCore == nullptr)
        StartSaveFuzz();
    Bytes bytes(data, size);
    std::vector<YDKPtr<YOMObject>> pages;
    PageBuilder page;
    // At most 96 steps. Each uses nine bytes before its own operands: four coordinates and the
    // byte that picks the kind.
    for (int step = 0; step < 96 && bytes.More(); ++step)
    {
        YDKPtr<YOMObject> object;
        // Read for every step, even those that ignore them, so the choosing byte is always the
        // ninth.
        const float x1 = bytes.Coordinate(), y1 = bytes.Coordinate(), x2 = bytes.Coordinate(),
                    y2 = bytes.Coordinate();
        switch (bytes.Byte() % 13)
        {
        case 0:
            g_pFactory->CreateLine(nullptr, x1, y1, x2, y2, 1.0f, 0xFF000000u, 0, bytes.Byte() % 4, 255, &object);
            break;
        case 1:
            g_pFactory->CreateRectangle(nullptr, x1, y1, x2, y2, bytes.Coordinate(), 1.0f, 0xFF000000u, 0,
                                        bytes.Byte() % 2 ? YOM_COLOR_NONE : 0xFF00FF00u, 255, &object);
            break;
        case 2:
            // An odd byte makes the width equal to the height, giving a circle: x1 = 10, y1 = 0,
            // y2 = 5 sets x2 to 15.
            g_pFactory->CreateEllipse(nullptr, x1, y1, bytes.Byte() % 2 ? x1 + (y2 - y1) : x2, y2, bytes.Coordinate(),
                                      1.0f, 0xFF000000u, 0, 0xFF0000FFu, 255, &object);
            break;
        case 3: {
            const std::vector<YOSPOINT> points = Points(bytes);
            // An empty list goes in as a null pointer with count 0.
            g_pFactory->CreatePolygon(nullptr, x1, y1, x2, y2, 0.0f, points.empty() ? nullptr : points.data(),
                                      uint32_t(points.size()), 1.0f, 0xFF000000u, 0, 0xFF808080u, 255, &object);
            break;
        }
        case 4: {
            const std::vector<YOSPOINT> points = Points(bytes);
            g_pFactory->CreateStroke(nullptr, x1, y1, x2, y2, 0.0f, points.empty() ? nullptr : points.data(),
                                     uint32_t(points.size()), 2.0f, 0xFF000000u, 0, YOM_COLOR_NONE, bytes.Byte(),
                                     &object);
            break;
        }
        case 5: {
            // Mostly RTF as the notebook makes it; now and then whatever
            // the bytes are.
            const std::wstring body = bytes.Text(40);
            std::wstring rtf = L"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
            for (wchar_t c : body)
                rtf += c == L'\\' || c == L'{' || c == L'}' ? std::wstring{L'\\', c}
                       : c > 127 ? L"\\u" + std::to_wstring(int(c)) + L"?"
                                 : std::wstring(1, c);
            // One byte value in sixteen passes the body on without header or escapes. So does
            // exhausted input, since it reads as 0.
            rtf = bytes.Byte() % 16 == 0 ? body : rtf + L"\\par}";
            g_pFactory->CreateText(nullptr, x1, y1, x2, y2, 0.0f, 0, 0, YOM_COLOR_NONE, 255, rtf.c_str(), &object);
            break;
        }
        case 6: {
            YDKPtr<YGSImage> picture;
            // Small ranges make repeated equal pictures likely within one lesson.
            picture.Attach(new SmallBitmap(1 + bytes.Byte() % 4, 1 + bytes.Byte() % 4, bytes.Byte() % 3, bytes.Byte() % 2));
            g_pFactory->CreateImage(nullptr, x1, y1, x2, y2, 0.0f, picture, &object);
            break;
        }
        case 7:
            page.open.emplace_back();
            break;
        case 8:
            // CloseGroup adds the group itself; object stays null, so the Add after the switch
            // leaves it as the newest object.
            page.CloseGroup();
            break;
        case 9:
            Mark(page.last, bytes);
            break;
        case 10:
            pages.push_back(page.Page(bytes.Byte() % 2 ? YOM_COLOR_NONE : 0xFF112233u, bytes));
            // A fresh builder keeps open levels and the newest object from carrying over into the
            // next page.
            page = PageBuilder();
            break;
        case 11:
            // Media that are not there: the element goes without them.
            g_pFactory->CreateMultimedia(x1, y1, x2, y2, 0.0f, nullptr, nullptr, 255, &object);
            break;
        default:
            break;
        }
        page.Add(object);
    }
    // The page in progress is always added, even if empty, so a lesson has at least one page.
    pages.push_back(page.Page(YOM_COLOR_NONE, bytes));

    std::vector<YOMObject*> list;
    // These are plain pointers into pages, which must stay alive until the package is written.
    for (YDKPtr<YOMObject>& one : pages)
        list.push_back(one.Get());
    YDKPtr<MemoryArchive> archive;
    archive.Attach(new MemoryArchive());
    const uint32_t code = YOMIWBWritePackage(list, archive, *g_pIWB, *g_pConversion, nullptr);
    // A refusal by the writer is an accepted outcome; the checks below apply only to saves that
    // report success.
    if (code != YOM_SERIALIZER_OK)
        return 0;
    const auto content = archive->entries.find(L"content.xml");
    if (content == archive->entries.end())
        std::abort();
    YDKPtr<YOSIO> stream;
    YDKPtr<YOSXMLDocument> xml;
    YDKPtr<YOSXMLElement> root;
    uint32_t written = 0;
    // Each step relies on the one before, and the chain stops at the first failure. The stream is
    // set back to 0 because writing leaves the position at the end, where Load would find nothing.
    if (!g_oIOFactory->CreateMemoryIO(&stream) || !stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !stream->Write(content->second.data(), 1, uint32_t(content->second.size()), &written) ||
        !stream->SetPosition(0) || !g_oXMLFactory->CreateDocument(&xml) || !xml->Load(stream) ||
        !xml->GetDocumentElement(&root))
        std::abort();
    YDKPtr<YOSIWBDocument> read;
    read.Attach(new YOSIWBDocument());
    if (!YOSIWBReadContent(root, *read, nullptr, nullptr))
        std::abort();
    YOSSVGPageSet* set = read->GetSVGDocument() != nullptr ? read->GetSVGDocument()->GetPageSet() : nullptr;
    // Only the number of pages is compared, not what is on them; a lost or an extra page aborts.
    if (set == nullptr || set->GetPageCount() != pages.size())
        std::abort();
    return 0;
}
