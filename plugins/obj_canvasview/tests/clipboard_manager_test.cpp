// The clipboard manager: drop effects, rendering copied objects, pasting
// the object format, file lists, pictures and text, and a bad block that
// leaves the stored set alone.
#include <fstream>

#include "ClipboardTestSupport.h"
#include "DocumentTestSupport.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMObjectDataBlock.h"
#include "YOMStructuralDump.h"
#include "YOMTextEditorImpl.h"
#include "YorelFacilityDouble.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Just has to be the same number in the manager and in the fake data objects; nothing is
// registered for it.
constexpr uint32_t kFormat = 0x100;

// Puts a test double in place of the window system and makes sure of a graphics factory, both of
// them process-wide pointers, then gives each test a manager with nothing stored. The fake data
// objects stand for the clipboard or a drag, so no display is needed.
class ClipboardManager : public doctest::GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // Kept even when null, so that TearDown puts back just what was there.
        m_graphicsFactory = g_oGraphicsFactory;
        if (g_oGraphicsFactory.IsNull())
            m_core.Root()->GetInterface(IID_YGSGraphicsFactory, g_oGraphicsFactory.Receive());
        m_windowSystem = g_oWindowSystem;
        // The service comes with a reference of its own, which is given back below after
        // QueryInterface has taken another.
        YOSInterface* windows = yoreldouble::CreateFacilityService(IID_YWSWindowSystem);
        ASSERT_NE(nullptr, windows);
        g_oWindowSystem.Release();
        windows->QueryInterface(IID_YWSWindowSystem, g_oWindowSystem.Receive());
        windows->Release();
        m_manager.Attach(new YOMClipboardManagerImpl(kFormat));
    }
    void TearDown() override
    {
        // The held keys belong to the double and not to the fixture, so a key left down would
        // change the drop effects of a later test.
        yoreldouble::SetHeldKeys({});
        // The manager goes while the services it was made with are still in place; the old
        // pointers come back after it, and the base class takes its part down last.
        m_manager.Release();
        g_oWindowSystem = m_windowSystem;
        g_oGraphicsFactory = m_graphicsFactory;
        GraphicsTest::TearDown();
    }

    YDKPtr<YOMObject> Box(float x1, float y1, float x2, float y2)
    {
        YDKPtr<YOMObject> object;
        // Filled with opaque blue, the 0xFF0000FF that the pixel checks look for inside a box.
        m_factory->CreateRectangle(nullptr, x1, y1, x2, y2, 0.0f, 0.0f, 0xFF000000u, 0, 0xFF0000FFu, 255, &object);
        return object;
    }
    // With offer set, the two formats are promised without data, and reading one makes the data
    // object turn to the manager it was given, as a window's render request would. Without offer
    // it is empty, and the test fills it with SetData as another program's content.
    YDKPtr<cliptest::FakeDataObject> Data(uint32_t kind = YWS_DATA_KIND_CLIPBOARD, bool offer = true)
    {
        YDKPtr<cliptest::FakeDataObject> data;
        data.Attach(new cliptest::FakeDataObject(kind, m_manager.Get()));
        if (offer)
        {
            data->OfferFormat(YWS_DATA_BITMAP, 0, nullptr);
            data->OfferFormat(kFormat, 0, nullptr);
        }
        return data;
    }
    // Reading the bitmap is what causes the rendering. The result is null if there is none, so the
    // caller has to check before it uses the image.
    YDKPtr<YGSBitmapImage> Rendered(cliptest::FakeDataObject* data)
    {
        YDKPtr<YOSInterface> raw;
        YDKPtr<YGSBitmapImage> image;
        if (data->GetData(YWS_DATA_BITMAP, &raw))
            raw->QueryInterface(IID_YGSBitmapImage, image.Receive());
        return image;
    }
    static std::vector<uint32_t> Pixels(YGSBitmapImage* image)
    {
        // One value a pixel, row after row without padding: the pixel at (x, y) is at y * width +
        // x. The cast comes first so the product is not worked out in 32 bits.
        std::vector<uint32_t> pixels(size_t(image->GetWidth()) * image->GetHeight());
        image->GetPixelData(pixels.data());
        return pixels;
    }
    std::string File(const char* name) { return m_installation.Dir() + "/" + name; }
    // A fatal check in here leaves this helper but not the test that called it, which then runs on
    // without the file.
    void SavePicture(const std::string& path, uint32_t width, uint32_t height)
    {
        std::vector<uint32_t> pixels(size_t(width) * height, 0xFF808080u);
        YDKPtr<YGSBitmapImage> image;
        YDKPtr<YOSIO> file;
        ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &image));
        ASSERT_TRUE(g_oIOFactory->CreateFileIO(&file));
        ASSERT_TRUE(file->Open(YDKFromUTF8(path.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
        ASSERT_TRUE(image->Save(file, L"image/png"));
        file->Close();
    }
    // Makes the list that YWS_DATA_FILES carries: strings with the paths. Nothing looks at the
    // disk, so missing files can be listed too.
    YDKPtr<YOSList> Files(std::initializer_list<std::string> paths)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const std::string& path : paths)
            list->AddTail(String(YDKFromUTF8(path.c_str()).c_str()).Get());
        return list;
    }
    // The list must hold at least one item; an index past the end gives the last one, so tests
    // check the count first where it matters.
    static YDKPtr<YOMObject> At(YOSList* list, uint32_t index)
    {
        YDKPtr<YOSEnumeration> items;
        list->CreateEnumeration(&items);
        YOSInterface* item = nullptr;
        for (uint32_t i = 0; i <= index && items->HasMore(); ++i)
            items->GetNext(&item);
        YDKPtr<YOMObject> object;
        item->QueryInterface(IID_YOMObject, object.Receive());
        return object;
    }
    static YOSRECT Corners(YOMObject* object)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        object->GetGeometry(&a, &b, &angle);
        return YOSRECT{a.x, a.y, b.x, b.y};
    }

    YDKPtr<YOMClipboardManagerImpl> m_manager;
    YDKPtr<YWSWindowSystem> m_windowSystem;
    YDKPtr<YGSGraphicsFactory> m_graphicsFactory;
};

TEST_F(ClipboardManager, DropEffectFollowsTheCopyKey)
{
    // Bit 1 is the effect of the copy key and bit 2 the one without it. With both allowed (3) the
    // key chooses: 2 without, 1 with. With a single one allowed that one comes back whatever the
    // key says, and 0 stays 0.
    const struct
    {
        uint32_t allowed;
        bool key;
        uint32_t effect;
    } cases[] = {{3, false, 2}, {3, true, 1}, {2, false, 2}, {1, false, 1}, {1, true, 1}, {0, false, 0}, {0, true, 0}};
    for (const auto& c : cases)
    {
        yoreldouble::SetHeldKeys(c.key ? std::vector<uint32_t>{YOM_COPY_KEY} : std::vector<uint32_t>{});
        EXPECT_EQ(c.effect, m_manager->GetDropEffect(c.allowed)) << c.allowed << " key " << c.key;
    }
    // The copy key stands for nothing else.
    yoreldouble::SetHeldKeys({YOM_COPY_KEY + 1});
    EXPECT_EQ(2u, m_manager->GetDropEffect(3));
}

TEST_F(ClipboardManager, CopiedObjectsRenderAsOneBitmapOfTheirUnion)
{
    // The union runs from (10, 10) to (70, 75), so the image is 60 by 65 and page point (x, y) is
    // at pixel (x - 10, y - 10).
    YDKPtr<YOMObject> a = Box(10, 10, 30, 20), b = Box(50, 40, 70, 60), c = Box(20, 70, 25, 75);
    m_manager->SetObjects(YWS_DATA_KIND_CLIPBOARD, YOM_PASTE_OBJECTS, 0, List({a.Get(), b.Get(), c.Get()}));
    for (uint32_t background : {0xFFFFFFFFu, 0x00FFFFFFu})
    {
        SCOPED_TRACE(background);
        // Made anew for each background, so the second round cannot be handed the bitmap of the
        // first.
        YDKPtr<cliptest::FakeDataObject> data = Data();
        m_manager->RenderData(data, YWS_DATA_BITMAP, background);
        YDKPtr<YOSInterface> raw;
        ASSERT_TRUE(data->GetData(YWS_DATA_BITMAP, &raw));
        YDKPtr<YGSBitmapImage> image;
        ASSERT_TRUE(raw->QueryInterface(IID_YGSBitmapImage, image.Receive()));
        ASSERT_EQ(60u, image->GetWidth());
        ASSERT_EQ(65u, image->GetHeight());
        const std::vector<uint32_t> pixels = Pixels(image);
        const uint32_t w = image->GetWidth(), h = image->GetHeight();
        // The last column and the last row, where no box reaches, carry the
        // background like the rest.
        auto background_ = [&](uint32_t x, uint32_t y) {
            const uint32_t pixel = pixels[y * w + x];
            // With the see-through background just the alpha counts, since a pixel with alpha 0
            // has no colour to speak of.
            return background == 0xFFFFFFFFu ? pixel == 0xFFFFFFFFu : (pixel >> 24) == 0;
        };
        // Column 59 is page x 69, which the second box covers from page y 40, row 30, on. The loop
        // stops at row 28 to keep clear of a softened edge.
        for (uint32_t y = 0; y < 28; ++y)
            EXPECT_TRUE(background_(w - 1, y)) << "row " << y;
        // Row 64 is page y 74, inside the third box, whose columns begin at 20 - 10 = 10; the
        // first 8 are well to its left.
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_TRUE(background_(x, h - 1)) << "column " << x;
        EXPECT_TRUE(background_(w - 1, h - 1));
        // Pixel (5, 5) is page point (15, 15), in the first box; the next check, column 55 and row
        // 40, is (65, 50) in the second.
        EXPECT_EQ(0xFF0000FFu, pixels[5 * w + 5]) << "the first box";
        EXPECT_EQ(0xFF0000FFu, pixels[40 * w + w - 5]) << "the second box";
    }
    // RenderImage draws every object the same way.
    YDKPtr<YGSImage> image;
    ASSERT_TRUE(m_manager->RenderImage(List({a.Get(), b.Get()}), 0xFFFFFFFFu, &image));
    EXPECT_EQ(60u, image->GetWidth());
    // Without the third box the union ends at 60, not 75, so the height is 50.
    EXPECT_EQ(50u, image->GetHeight());
}

TEST_F(ClipboardManager, PagesRenderTheirFirstPageAndHugeObjectsAreCut)
{
    YDKPtr<YOMPage> first = Page({Box(10, 10, 20, 20).Get()});
    YDKPtr<YOMPage> second;
    // Far larger than the first page, so the size of the image would show it if this page were
    // drawn or counted.
    m_factory->CreatePage(nullptr, 3000, 2000, 0xFF000000u, nullptr, &second);
    m_manager->SetObjects(YWS_DATA_KIND_CLIPBOARD, YOM_PASTE_PAGES, 0, List({first.Get(), second.Get()}));
    YDKPtr<cliptest::FakeDataObject> data = Data();
    YDKPtr<YGSBitmapImage> image = Rendered(data);
    ASSERT_FALSE(image.IsNull());
    const YOSRECT bounds = first->GetBoundingRect();
    // Broken sizes are rounded up, so the last, partly covered column and row are kept.
    EXPECT_EQ(uint32_t(std::ceil(bounds.right - bounds.left)), image->GetWidth());
    EXPECT_EQ(uint32_t(std::ceil(bounds.bottom - bounds.top)), image->GetHeight());

    // Pages get no background fill: a see-through page stays see-through.
    YDKPtr<YOMPage> clear;
    m_factory->CreatePage(nullptr, 200, 100, 0x00000000u, nullptr, &clear);
    m_manager->SetObjects(YWS_DATA_KIND_CLIPBOARD, YOM_PASTE_PAGES, 0, List({clear.Get(), second.Get()}));
    data = Data();
    image = Rendered(data);
    ASSERT_FALSE(image.IsNull());
    // The pixel at (100, 50), the middle of the 200 by 100 page; the shift leaves its alpha.
    EXPECT_EQ(0u, Pixels(image)[size_t(image->GetWidth()) * 50 + 100] >> 24);

    YDKPtr<YOMObject> huge = Box(0, 0, 40000, 100);
    m_manager->SetObjects(YWS_DATA_KIND_CLIPBOARD, YOM_PASTE_OBJECTS, 0, List({huge.Get()}));
    data = Data();
    image = Rendered(data);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(YOM_RENDER_MAX_SIDE, image->GetWidth());
    // The longer side is brought down to 8192 and the other follows by the same factor: 100 * 8192
    // / 40000 is 20.48, rounded up to 21.
    EXPECT_EQ(uint32_t(std::ceil(100.0 * 8192 / 40000)), image->GetHeight());
    const std::vector<uint32_t> pixels = Pixels(image);
    EXPECT_EQ(0xFF0000FFu, pixels[10 * image->GetWidth() + image->GetWidth() - 5]) << "drawn scaled, not cut";
}

TEST_F(ClipboardManager, PastedObjectsAreIndependentCopiesAtTheirPlaces)
{
    YDKPtr<YOMObject> a = Box(10, 10, 30, 20), b = Box(50, 40, 70, 60);
    // The 9 is a tag of the caller's that is stored with the set and is asked for again below,
    // also after the set has gone through a block.
    m_manager->SetObjects(YWS_DATA_KIND_CLIPBOARD, YOM_PASTE_OBJECTS, 9, List({a.Get(), b.Get()}));
    YDKPtr<cliptest::FakeDataObject> data = Data();
    YOSBOOL own = 0;
    // The stored kind is answered if it is among those asked for. Asking for pages alone gives 0,
    // although the data is there. The last argument tells that the data is this manager's own.
    EXPECT_EQ(YOM_PASTE_OBJECTS, m_manager->GetPasteKind(data, YOM_PASTE_OBJECTS | YOM_PASTE_PAGES, &own));
    EXPECT_EQ(1, own);
    EXPECT_EQ(0u, m_manager->GetPasteKind(data, YOM_PASTE_PAGES, &own));
    EXPECT_EQ(9u, m_manager->GetPasteTag(data, YOM_PASTE_OBJECTS, nullptr));
    // The tag is given out only together with a wanted kind, so asking for pages gives 0 and not
    // 9.
    EXPECT_EQ(0u, m_manager->GetPasteTag(data, YOM_PASTE_PAGES, nullptr));

    YDKPtr<YOSList> one, two;
    YOSBOOL fromFiles = 1;
    ASSERT_TRUE(m_manager->Paste(data, nullptr, YOM_PASTE_OBJECTS, 0, &one, &fromFiles, nullptr));
    ASSERT_TRUE(m_manager->Paste(data, nullptr, YOM_PASTE_OBJECTS, 0, &two, nullptr, nullptr));
    EXPECT_EQ(0, fromFiles);
    ASSERT_EQ(2u, one->GetCount());
    ASSERT_EQ(2u, two->GetCount());
    EXPECT_EQ(YOMStructuralDump(b), YOMStructuralDump(At(one, 1)));
    // Copies are equal in content but have IDs of their own, so both can be put into one document.
    EXPECT_NE(At(one, 0)->GetId(), At(two, 0)->GetId());
    // Moving one copy must move neither its sibling nor the original; both still begin at 10.
    At(one, 0)->Offset(100, 100);
    EXPECT_EQ(10.0f, Corners(At(two, 0)).left);
    EXPECT_EQ(10.0f, Corners(a).left);
    EXPECT_FALSE(m_manager->IsLoading());

    // Through another manager, as another process reads the block.
    YDKPtr<YOSInterface> raw;
    // Reading the format makes the manager write the objects into a block of bytes.
    ASSERT_TRUE(data->GetData(kFormat, &raw));
    YDKPtr<YOMClipboardManagerImpl> other;
    other.Attach(new YOMClipboardManagerImpl(kFormat));
    YDKPtr<cliptest::FakeDataObject> received;
    // Made without a manager, and the other manager has nothing stored, so the block is the one
    // place the objects can come from.
    received.Attach(new cliptest::FakeDataObject(YWS_DATA_KIND_CLIPBOARD));
    received->SetData(kFormat, raw);
    YDKPtr<YOSList> pasted;
    ASSERT_TRUE(other->Paste(received, nullptr, YOM_PASTE_OBJECTS, 0, &pasted, nullptr, nullptr));
    ASSERT_EQ(2u, pasted->GetCount());
    EXPECT_EQ(YOMStructuralDump(a), YOMStructuralDump(At(pasted, 0)));
    // The tag has travelled inside the block along with the objects.
    EXPECT_EQ(9u, other->GetStoredTag(YWS_DATA_KIND_CLIPBOARD));
}

TEST_F(ClipboardManager, BadBlocksKeepTheStoredSet)
{
    YDKPtr<YOMObject> a = Box(10, 10, 30, 20);
    m_manager->SetObjects(YWS_DATA_KIND_DRAG, YOM_PASTE_OBJECTS, 4, List({a.Get()}));
    // Kept as a bare pointer to compare identity: the manager must go on holding this very list,
    // not an equal one read anew.
    YOSList* stored = m_manager->GetStoredObjects(YWS_DATA_KIND_DRAG);
    for (size_t size : {size_t(0), size_t(7), size_t(20)})
    {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(size, 0x5A);
        // Sizes 0 and 7 stay as they are. The block of 20 bytes begins with 2, 0, 0, 0 and goes on
        // with the filler 0x5A, so it fails at a later point than the short ones.
        if (size >= 8)
            bytes[0] = 2, bytes[1] = bytes[2] = bytes[3] = 0;
        YDKPtr<YOSData> block;
        g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 0, &block);
        YDKPtr<cliptest::FakeDataObject> data;
        data.Attach(new cliptest::FakeDataObject(YWS_DATA_KIND_DRAG));
        data->SetData(kFormat, block);
        EXPECT_FALSE(m_manager->LoadInkFromClipboard(data, true));
        EXPECT_EQ(YOM_PASTE_OBJECTS, m_manager->GetStoredKinds(YWS_DATA_KIND_DRAG));
        EXPECT_EQ(4u, m_manager->GetStoredTag(YWS_DATA_KIND_DRAG));
        EXPECT_EQ(stored, m_manager->GetStoredObjects(YWS_DATA_KIND_DRAG));
        // The flag must be down after a failure too; left up, the manager would seem to be loading
        // from then on.
        EXPECT_FALSE(m_manager->IsLoading());
        // A paste falls back on the copies stored before.
        YDKPtr<YOSList> pasted;
        if (size >= 8)
        {
            EXPECT_TRUE(m_manager->Paste(data, nullptr, YOM_PASTE_OBJECTS | YOM_PASTE_PAGES, 256, &pasted, nullptr,
                                         nullptr));
            // A null list counts as 0, so a failed paste is reported here instead of ending the
            // program.
            EXPECT_EQ(1u, pasted.IsNull() ? 0u : pasted->GetCount());
        }
    }
    // Keeping its own drag leaves the set; releasing it clears it.
    m_manager->ReleaseDragObjects(1);
    EXPECT_NE(nullptr, m_manager->GetStoredObjects(YWS_DATA_KIND_DRAG));
    m_manager->ReleaseDragObjects(0);
    EXPECT_EQ(nullptr, m_manager->GetStoredObjects(YWS_DATA_KIND_DRAG));
    EXPECT_EQ(0u, m_manager->GetStoredKinds(YWS_DATA_KIND_DRAG));
}

TEST_F(ClipboardManager, FileListsBecomeObjectsOrDocuments)
{
    SavePicture(File("a.png"), 40, 30);
    SavePicture(File("b.png"), 20, 10);
    // The extension alone decides the kind: the content is no ink at all, and the file still
    // counts as a document below.
    std::ofstream(File("c.ink")) << "not read";
    std::ofstream(File("d.txt")) << "text";
    auto files = [&](std::initializer_list<std::string> paths) {
        YDKPtr<cliptest::FakeDataObject> data = Data(YWS_DATA_KIND_CLIPBOARD, false);
        data->SetData(YWS_DATA_FILES, Files(paths));
        return data;
    };
    const uint32_t all = YOM_PASTE_OBJECTS | YOM_PASTE_DOCUMENTS;
    // The files of a list must agree. A picture next to a document gives 0, and so does a type
    // that is neither.
    EXPECT_EQ(0u, m_manager->GetPasteKind(files({File("a.png"), File("c.ink")}), all, nullptr));
    EXPECT_EQ(0u, m_manager->GetPasteKind(files({File("d.txt")}), all, nullptr));
    EXPECT_EQ(YOM_PASTE_OBJECTS, m_manager->GetPasteKind(files({File("a.png"), File("b.png")}), all, nullptr));
    EXPECT_EQ(YOM_PASTE_DOCUMENTS, m_manager->GetPasteKind(files({File("c.ink")}), all, nullptr));
    // A document is recognised, but the caller takes objects only, so there is nothing to paste.
    EXPECT_EQ(0u, m_manager->GetPasteKind(files({File("c.ink")}), YOM_PASTE_OBJECTS, nullptr));

    YDKPtr<YOSList> pasted;
    YOSBOOL fromFiles = 0;
    // A file that cannot be read is left out and the others are pasted: three paths give two
    // objects.
    ASSERT_TRUE(m_manager->Paste(files({File("a.png"), File("b.png"), File("missing.png")}), nullptr, all, 0x202,
                                 &pasted, &fromFiles, nullptr));
    EXPECT_EQ(1, fromFiles);
    ASSERT_EQ(2u, pasted->GetCount());
    YDKPtr<YOSObject> source;
    // An object made from a file carries its path as metadata. Index 1 is b.png, so the order of
    // the list is kept as well.
    ASSERT_TRUE(At(pasted, 1)->GetMetadata(L"SOURCE_FILE", &source));
    EXPECT_EQ(0, source->Compare(String(YDKFromUTF8(File("b.png").c_str()).c_str())));
    EXPECT_EQ(20.0f, Corners(At(pasted, 1)).right);

    YDKPtr<cliptest::FakeDataObject> documents = files({File("c.ink")});
    YDKPtr<YOSInterface> given;
    // Fetched before the paste, to compare it with the list that comes back.
    documents->GetData(YWS_DATA_FILES, &given);
    ASSERT_TRUE(m_manager->Paste(documents, nullptr, YOM_PASTE_DOCUMENTS, 0, &pasted, &fromFiles, nullptr));
    EXPECT_EQ(static_cast<YOSInterface*>(pasted.Get()), given.Get()) << "the path list itself";
    EXPECT_EQ(1, fromFiles);

    // A FIFO named as a picture is skipped without blocking.
    const std::string fifo = File("pipe.png");
    // Opening a FIFO for reading waits until someone writes, and nobody does here, so a manager
    // that simply opened it would hang the test.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The only file is skipped, which leaves nothing to paste, and Paste answers false.
    EXPECT_FALSE(m_manager->Paste(files({fifo}), nullptr, all, 0, &pasted, nullptr, nullptr));
}

TEST_F(ClipboardManager, TextBecomesATextBoxOfThePage)
{
    YDKPtr<YOMPage> page = Page();
    YDKPtr<cliptest::FakeDataObject> data = Data(YWS_DATA_KIND_CLIPBOARD, false);
    data->SetData(YWS_DATA_TEXT, String(L"hello\nworld"));
    EXPECT_EQ(YOM_PASTE_OBJECTS, m_manager->GetPasteKind(data, YOM_PASTE_OBJECTS, nullptr));
    // Text can become an object but no page.
    EXPECT_EQ(0u, m_manager->GetPasteKind(data, YOM_PASTE_PAGES, nullptr));
    // The box must come out the same with a page to paste into and with none.
    for (YOMObject* target : {static_cast<YOMObject*>(page.Get()), static_cast<YOMObject*>(nullptr)})
    {
        YDKPtr<YOSList> pasted;
        ASSERT_TRUE(m_manager->Paste(data, target, YOM_PASTE_OBJECTS, 0, &pasted, nullptr, nullptr));
        ASSERT_EQ(1u, pasted->GetCount());
        YDKPtr<YOMObject> box = At(pasted, 0);
        EXPECT_EQ(YOM_OBJECT_TEXT, box->GetType());
        const YOSRECT r = Corners(box);
        EXPECT_EQ(0.0f, r.left);
        EXPECT_EQ(0.0f, r.top);
        EXPECT_EQ(547.0f, r.right);
        // The bound stands first: the bottom must be 308 or more, as the box may grow with its
        // text.
        EXPECT_LE(308.0f, r.bottom);
        YDKPtr<YOSString> rtf;
        ASSERT_TRUE(box->GetText(&rtf));
        const std::wstring text = rtf->GetBuffer();
        // RTF gives font sizes in half points, so 18 points are written as 36.
        EXPECT_NE(std::wstring::npos, text.find(L"\\fs36")) << "18 points";
        EXPECT_NE(std::wstring::npos, text.find(L"world"));
    }
    // Rich text that is no RTF gives way to the plain text beside it.
    data->SetData(YWS_DATA_RICH_TEXT, String(L"<b>not rtf</b>"));
    YDKPtr<YOSList> plain;
    ASSERT_TRUE(m_manager->Paste(data, page, YOM_PASTE_OBJECTS, 0, &plain, nullptr, nullptr));
    YDKPtr<YOSString> plainRtf;
    At(plain, 0)->GetText(&plainRtf);
    EXPECT_NE(std::wstring::npos, std::wstring(plainRtf->GetBuffer()).find(L"world"));
    data->SetData(YWS_DATA_RICH_TEXT, String(L"{\\rtf1\\ansi rich {\\b words}}"));
    ASSERT_TRUE(m_manager->Paste(data, page, YOM_PASTE_OBJECTS, 0, &plain, nullptr, nullptr));
    At(plain, 0)->GetText(&plainRtf);
    EXPECT_NE(std::wstring::npos, std::wstring(plainRtf->GetBuffer()).find(L"words"));
    // Taken away, or the styled paste below would use the rich text, which brings its own
    // formatting.
    data->Forget(YWS_DATA_RICH_TEXT);

    // The editor's style once one is set: face, size and a right alignment.
    m_manager->SetTextStyleSource(
        [] { return YOMPasteTextStyleOf(0x1000 | 0x200 | 0x100, L"Serif", 24.0f, 0xFFFF0000u, 1, 1, 1); });
    YDKPtr<YOSList> styled;
    ASSERT_TRUE(m_manager->Paste(data, page, YOM_PASTE_OBJECTS, 0, &styled, nullptr, nullptr));
    YDKPtr<YOSString> rtf;
    At(styled, 0)->GetText(&rtf);
    const std::wstring text = rtf->GetBuffer();
    EXPECT_NE(std::wstring::npos, text.find(L"\\fs48"));
    EXPECT_NE(std::wstring::npos, text.find(L"Serif"));
    EXPECT_NE(std::wstring::npos, text.find(L"\\qr"));
    // With 0x1000 alone just the alignment is taken, so the zeros given for size and colour do not
    // count and the defaults of 18 points and opaque black remain.
    const YOMPasteTextStyle centred = YOMPasteTextStyleOf(0x1000, nullptr, 0, 0, 0, 0, 2);
    EXPECT_EQ(YGS_TEXT_ALIGN_CENTER, centred.alignment);
    EXPECT_EQ(18.0f, centred.size);
    EXPECT_EQ(0xFF000000u, centred.color);
}

// Without a source of its own the manager asks the view's text editor at
// each paste: face, size, colour, style and alignment where the editor's
// style mask holds them, 18-point black where it does not or there is none.
TEST_F(ClipboardManager, PlainTextTakesTheTextEditorsStyle)
{
    // The editor is shared by the whole process, so it is kept here and put back on the last line.
    // The test uses EXPECT throughout, which does not leave early and skip that.
    YDKPtr<YOMTextEditorImpl> held = YOMGlobals().textEditor;
    YDKPtr<YOMTextEditorImpl> editor;
    editor.Attach(new YOMTextEditorImpl());
    YOMGlobals().textEditor = editor;
    YDKPtr<cliptest::FakeDataObject> data = Data(YWS_DATA_KIND_CLIPBOARD, false);
    data->SetData(YWS_DATA_TEXT, String(L"pasted words"));
    // Answers a failed paste with an empty string. The searches for a wanted code then fail, and
    // the test still reaches its end.
    auto pasted = [&]() -> std::wstring {
        YDKPtr<YOSList> list;
        YDKPtr<YOSString> rtf;
        if (!m_manager->Paste(data, nullptr, YOM_PASTE_OBJECTS, 0, &list, nullptr, nullptr) || list.IsNull() ||
            !At(list, 0)->GetText(&rtf) || rtf.IsNull())
            return std::wstring();
        return rtf->GetBuffer();
    };
    // The mask holds all the style bits, so all the values show: 24 points as \fs48, the colour's
    // blue part as \blue255, bold as {\b ...} and alignment 2 as \qc.
    editor->SetAllProperties(0x1F00, 0x1F00, L"Serif", 24.0f, 0xFF0000FFu, 1, 1, 2, 0);
    std::wstring rtf = pasted();
    EXPECT_NE(std::wstring::npos, rtf.find(L"Serif")) << std::string(rtf.begin(), rtf.end());
    EXPECT_NE(std::wstring::npos, rtf.find(L"\\fs48"));
    EXPECT_NE(std::wstring::npos, rtf.find(L"\\blue255"));
    EXPECT_NE(std::wstring::npos, rtf.find(L"{\\b pasted words}"));
    EXPECT_NE(std::wstring::npos, rtf.find(L"\\qc"));

    // The style at the paste, not the one the manager was made with.
    editor->SetFontSize(30.0f);
    editor->SetTextAlignment(1);
    rtf = pasted();
    EXPECT_NE(std::wstring::npos, rtf.find(L"\\fs60"));
    EXPECT_NE(std::wstring::npos, rtf.find(L"\\qr"));

    // Bits outside the editor's mask keep the defaults.
    editor->SetAllProperties(0x200, 0x1F00, L"Serif", 12.0f, 0xFF0000FFu, 1, 1, 2, 0);
    rtf = pasted();
    EXPECT_NE(std::wstring::npos, rtf.find(L"\\fs24"));
    EXPECT_EQ(std::wstring::npos, rtf.find(L"Serif"));
    EXPECT_EQ(std::wstring::npos, rtf.find(L"\\blue255"));
    EXPECT_EQ(std::wstring::npos, rtf.find(L"\\qc"));
    EXPECT_EQ(std::wstring::npos, rtf.find(L"{\\b pasted words}"));

    // With the global empty the manager must do without an editor and fall back on its defaults.
    YOMGlobals().textEditor.Release();
    rtf = pasted();
    EXPECT_NE(std::wstring::npos, rtf.find(L"\\fs36")) << "18 points without an editor";
    EXPECT_EQ(std::wstring::npos, rtf.find(L"\\blue255"));
    YOMGlobals().textEditor = held;
}

TEST_F(ClipboardManager, PicturesPasteAtTheirNaturalSize)
{
    // The sides differ, so swapped ones would show; one pixel becomes one unit, with the corner at
    // the origin.
    std::vector<uint32_t> pixels(300 * 200, 0xFF00FF00u);
    YDKPtr<YGSBitmapImage> image;
    g_oGraphicsFactory->CreateBitmapImageFromData(300, 200, pixels.data(), &image);
    YDKPtr<cliptest::FakeDataObject> data = Data(YWS_DATA_KIND_CLIPBOARD, false);
    data->SetData(YWS_DATA_BITMAP, image);
    YDKPtr<YOSList> pasted;
    ASSERT_TRUE(m_manager->Paste(data, nullptr, YOM_PASTE_OBJECTS, 0x102, &pasted, nullptr, nullptr));
    const YOSRECT r = Corners(At(pasted, 0));
    EXPECT_EQ(0.0f, r.left);
    EXPECT_EQ(0.0f, r.top);
    EXPECT_EQ(300.0f, r.right);
    EXPECT_EQ(200.0f, r.bottom);
    // Nothing pasteable: false and no list.
    YDKPtr<cliptest::FakeDataObject> empty = Data(YWS_DATA_KIND_CLIPBOARD, false);
    // The pointer still holds the picture's list before this call, so the null check after it
    // shows that a failed paste leaves no old result behind.
    EXPECT_FALSE(m_manager->Paste(empty, nullptr, YOM_PASTE_OBJECTS, 0, &pasted, nullptr, nullptr));
    EXPECT_TRUE(pasted.IsNull());
}
} // namespace
