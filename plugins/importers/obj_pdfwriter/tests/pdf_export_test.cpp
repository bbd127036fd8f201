// The "pdf" serializer in this process, on the object model and the
// graphics plug-in that the test's core loads: the module's registration,
// the sizes pages are rendered at and where their pictures land, progress
// and cancel, what a list holds, atomic exports, pages without area or
// without a surface, a very large page in bounded memory, and a three-page
// export read back by outside readers and compared with the pages' own
// rendering.
#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "FileTestHelpers.h"
#include "LogRingReader.h"
#include "PdfExportTestSupport.h"
#include "PdfTestFiles.h"
#include "PdfTestTools.h"
#include "YDKPlatform.h"
#include "YOMPDFPdfwriterImpl.h"
#include "YOMPdfPageObject.h"
#include "YorelRecordingProgress.h"

namespace
{
using pdftest::PdfExportTest;
using pdftest::PdfFile;

using yoreltest::FolderNames;
using yoreltest::PathExists;

// The value of a key's line in a dictionary's text ("/Width" -> "1024").
std::string Entry(const std::string& dictionary, const std::string& key)
{
    // The line break before the key and the space after it make the match whole: a key inside
    // another value is not found, and "/Width" does not match a longer key that starts the same. A
    // missing key gives an empty string.
    const size_t at = dictionary.find("\r\n" + key + " ");
    if (at == std::string::npos)
        return std::string();
    // Skips the line break's two characters, the key and one space: for "/Width" the value begins
    // 6 + 3 = 9 past the match. If no line break follows, find gives npos and substr takes the
    // rest of the text.
    const size_t begin = at + key.size() + 3;
    return dictionary.substr(begin, dictionary.find("\r\n", begin) - begin);
}

// Takes the object number out of an indirect reference: strtoul stops at the first character that
// is no digit, so "7 0 R" gives 7. An empty value gives 0.
size_t Reference(const std::string& value)
{
    return std::strtoul(value.c_str(), nullptr, 10);
}

// What a written page holds: its media box, its content operators and its
// pictures' sizes.
struct WrittenPage
{
    // Kept as the text the file holds, so tests compare the decimals as they were written.
    std::string mediaBox;
    std::string content;
    std::vector<std::string> pictures; // "w x h"
};

// Collects the pages in the order of /Kids, following each page's references to its content and to
// its pictures. It relies on the writer putting the dictionary with /Kids in object 2, and on that
// value being there, as substr(1) of an empty string throws.
std::vector<WrittenPage> Pages(const PdfFile& file)
{
    std::vector<WrittenPage> pages;
    std::string kids = Entry(file.Dictionary(2), "/Kids");
    // The square brackets are cut off, so that what is left reads as groups of three words: "[4 0
    // R 7 0 R]" gives pages 4 and 7. With the bracket in place "[4" would not read as a number and
    // the loop would not start.
    std::istringstream references(kids.substr(1, kids.size() - 2));
    size_t number = 0;
    std::string zero, r;
    while (references >> number >> zero >> r)
    {
        const std::string page = file.Dictionary(number);
        WrittenPage written;
        written.mediaBox = Entry(page, "/MediaBox");
        written.content = file.Stream(Reference(Entry(page, "/Contents")));
        // Page to /Resources to /XObject: each step is a reference to another object, except that
        // the picture names stand in the /XObject value itself.
        const std::string pictures = Entry(file.Dictionary(Reference(Entry(page, "/Resources"))), "/XObject");
        std::istringstream names(pictures);
        std::string word;
        // A word that begins with "/XImage" is followed by the picture's object number. This
        // reuses the outer loop's variable, which is harmless because the page's dictionary is
        // already fetched and the next page reads a new number.
        while (names >> word)
            if (word.rfind("/XImage", 0) == 0 && names >> number)
            {
                const std::string image = file.Dictionary(number);
                written.pictures.push_back(Entry(image, "/Width") + " x " + Entry(image, "/Height"));
            }
        pages.push_back(written);
    }
    return pages;
}

PdfFile ReadPdf(const std::string& path)
{
    return PdfFile(yoreltest::ReadFile(path));
}

// US Letter in points, 72 to the inch: 11 x 8.5 inches are 792 x 612.
const char kLandscape[] = "[0.000000 0.000000 792.000000 612.000000]";
const char kPortrait[] = "[0.000000 0.000000 612.000000 792.000000]";

using Progress = yoreldouble::RecordingProgress;

TEST_F(PdfExportTest, TheModuleRegistersTheSerializerUntilItsShutdown)
{
    EXPECT_TRUE(m_module->HasInterface(IID_YOMSerializer));
    EXPECT_FALSE(m_module->HasInterface(IID_YOMObjectFactory));
    YDKPtr<YOMSerializer> found;
    ASSERT_TRUE(m_manager->FindSerializer(L"pdf", &found));
    // The manager hands out the very object that was registered, so the pointers are compared and
    // not just the names.
    EXPECT_EQ(found.Get(), Serializer());
    EXPECT_STREQ(L"pdf", found->GetExtension());
    EXPECT_STREQ(L"Acrobat (pdf)", found->GetDescription());
    EXPECT_EQ(6u, found->GetCapabilities());
    EXPECT_EQ(0xC00u, found->GetFlags(YOM_SERIALIZER_WRITE));
    yoreltest::ExpectInterfaceContract(found, {IID_YOMSerializer});
    YDKPtr<YOSString> name;
    ASSERT_TRUE(m_module->GetName(&name));
    EXPECT_STREQ(L"pdfwriter", name->GetBuffer());
    EXPECT_NE(0u, m_module->GetEventType());

    // Nothing is read: the list stays empty and no file is touched.
    YDKPtr<YOSList> read = List({});
    EXPECT_EQ(2u, found->Load(read, YDKFromUTF8((m_home + "/none.pdf").c_str()).c_str(), nullptr, nullptr, 0));
    EXPECT_TRUE(read->IsEmpty());

    // The lookup has to fail while the module object still exists, which shows that Shutdown
    // itself takes the registration back and not the module's destruction.
    m_module->Shutdown();
    YDKPtr<YOMSerializer> gone;
    EXPECT_FALSE(m_manager->FindSerializer(L"pdf", &gone));
    m_module.reset();
}

TEST_F(PdfExportTest, APageIsRenderedAtTheAskedSizeKeepingItsProportions)
{
    // The picture is fitted into the asked size: 1024 x 768 into 800 x 800 scales by 800 / 1024
    // and gives 800 x 600. On paper an 18 point margin leaves 756 x 576 on landscape Letter, so
    // that picture becomes 756 x 567, centred with (612 - 567) / 2 = 22.5, cut to 22. The last row
    // shows that the placement follows the finished picture: 768 * 640 / 1366 is cut to 359, and
    // 359 * 756 / 640 gives 424, where the page's own proportions would give 425.
    struct Row
    {
        const char* name;
        float pageWidth, pageHeight, width, height;
        const char* picture;
        const char* mediaBox;
        // The matrix is width, two zeros, height, then the lower left corner, since PDF counts
        // upwards from the bottom of the page.
        const char* placed;
    } rows[] = {
        {"sizes 0 take the page's", 1024, 768, 0, 0, "1024 x 768", kLandscape, " q 756 0 0 567 18 22 cm"},
        {"a square size", 1024, 768, 800, 800, "800 x 600", kLandscape, " q 756 0 0 567 18 22 cm"},
        {"a tall page", 100, 400, 0, 0, "100 x 400", kPortrait, " q 189 0 0 756 211 18 cm"},
        {"one side asked", 1024, 768, 512, 0, "512 x 384", kLandscape, " q 756 0 0 567 18 22 cm"},
        // The picture keeps the page's proportions even at scale 1.
        {"wider than the page", 1024, 768, 1366, 768, "1024 x 768", kLandscape, " q 756 0 0 567 18 22 cm"},
        {"smaller", 1366, 768, 640, 480, "640 x 359", kLandscape, " q 756 0 0 424 18 94 cm"},
    };
    for (const Row& row : rows)
    {
        // The rows share one path, so from the second row on each save also has to replace an
        // existing file.
        const std::string path = m_home + "/size.pdf";
        YDKPtr<YOMObject> page = Page(row.pageWidth, row.pageHeight);
        ASSERT_EQ(0u, Save(Serializer(), {page.Get()}, path, row.width, row.height)) << row.name;
        const PdfFile file = ReadPdf(path);
        ASSERT_EQ("", file.Error()) << row.name;
        const std::vector<WrittenPage> pages = Pages(file);
        ASSERT_EQ(1u, pages.size()) << row.name;
        EXPECT_EQ(std::vector<std::string>{row.picture}, pages[0].pictures) << row.name;
        EXPECT_EQ(row.mediaBox, pages[0].mediaBox) << row.name;
        EXPECT_EQ(std::string(row.placed) + "/XImage0 Do Q", pages[0].content) << row.name;
    }
}

TEST(PdfPictureSize, IsCappedAndRefusesPagesWithoutArea)
{
    // Two limits show in the rows. The 20000 square is held by its pixel count and comes down to
    // 8192 a side. The strip has only a million pixels and is held by its longer side: 32767 /
    // 100000 of 10 leaves 3.
    struct Row
    {
        const char* name;
        float right, bottom;
        int64_t width, height;
        bool valid;
        uint32_t pictureWidth, pictureHeight;
    } rows[] = {
        {"the page's size", 1024, 768, 1024, 768, true, 1024, 768},
        {"zero wide", 0, 768, 1024, 768, false, 0, 0},
        {"negative", -5, 768, 1024, 768, false, 0, 0},
        {"no size asked", 1024, 768, 0, 0, false, 0, 0},
        {"20000 square", 20000, 20000, 20000, 20000, true, 8192, 8192},
        {"a long strip", 100000, 10, 100000, 10, true, 32767, 3},
    };
    for (const Row& row : rows)
    {
        const YOMPdfPictureSize size = YOMPdfChoosePictureSize(0, 0, row.right, row.bottom, row.width, row.height);
        EXPECT_EQ(row.valid, size.valid) << row.name;
        // For a refused size only the flag counts; its width and height are not looked at.
        if (!row.valid)
            continue;
        // The cast comes before the multiplication, so the product is formed in 64 bits.
        EXPECT_LE(uint64_t(size.width) * size.height, kYOMPdfMaxImagePixels) << row.name;
        // One pixel of room either way, for rounding while the size is scaled down.
        EXPECT_NEAR(row.pictureWidth, size.width, 1) << row.name;
        EXPECT_NEAR(row.pictureHeight, size.height, 1) << row.name;
    }
}

TEST_F(PdfExportTest, EachPagePostsItsStepBeforeItIsWritten)
{
    YDKPtr<YOMObject> a = Page(1024, 768), b = Page(1024, 768), c = Page(1024, 768);
    YDKPtr<YOMDocument> document = Document({a.Get(), b.Get(), c.Get()});
    YDKPtr<Progress> progress;
    progress.Attach(new Progress());
    const std::string path = m_home + "/three.pdf";
    ASSERT_EQ(0u, Save(Serializer(), {static_cast<YOMObject*>(document.Get())}, path, 0, 0, progress));
    // Each step holds the percentage, the kind of work, the number of pages and the page's number
    // from 1. The percentage counts the pages already done, (page - 1) * 100 / 3, so it goes 0,
    // 33, 66 and does not reach 100.
    const std::vector<std::vector<uint32_t>> expected = {
        {0, YOM_PROGRESS_SAVE, 3, 1}, {33, YOM_PROGRESS_SAVE, 3, 2}, {66, YOM_PROGRESS_SAVE, 3, 3}};
    EXPECT_EQ(expected, progress->steps);
    const uint32_t id = YOSMakeEventId(m_module->GetEventType(), 8, 0);
    EXPECT_EQ(std::vector<uint32_t>(3, id), progress->ids);
    // Registering the same event type again has to give the number the module already uses,
    // otherwise listeners would wait for another id than the one posted.
    EXPECT_EQ(m_module->GetEventType(), g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_OBJECT_MODEL));
    EXPECT_EQ(3u, Pages(ReadPdf(path)).size());
}

TEST_F(PdfExportTest, TheListGivesThePagesInOrderAndNothingElse)
{
    // The single page is portrait and the document's pages are landscape, so the media boxes alone
    // reveal the order in which they were written.
    YDKPtr<YOMObject> single = Page(600, 800);
    YDKPtr<YOMObject> first = Page(1024, 768), second = Page(1024, 768);
    YDKPtr<YOMDocument> document = Document({first.Get(), second.Get()});
    YDKPtr<YOMObject> rectangle = Rectangle(1, 2, 3, 4, 0xFFFF0000u);
    YDKPtr<YOMDocument> empty = Document({});
    struct Row
    {
        const char* name;
        std::vector<YOSInterface*> items;
        // What Save answers: 0 for a written file, 1 when the list gives no page to write.
        uint32_t code;
        std::vector<std::string> boxes;
    } rows[] = {
        {"a page, then a document of two",
         {single.Get(), static_cast<YOMObject*>(document.Get())},
         0,
         {kPortrait, kLandscape, kLandscape}},
        {"other objects are passed over", {rectangle.Get(), single.Get(), rectangle.Get()}, 0, {kPortrait}},
        {"neither documents nor pages", {rectangle.Get()}, 1, {}},
        {"an empty list", {}, 1, {}},
        {"a document without pages", {static_cast<YOMObject*>(empty.Get())}, 1, {}},
    };
    for (const Row& row : rows)
    {
        // The file of the row before is removed first. Left in place, it would make a row that
        // writes nothing look as if it had written.
        const std::string path = m_home + "/list.pdf";
        ::unlink(path.c_str());
        YDKPtr<YOSList> list = List({});
        for (YOSInterface* item : row.items)
            list->AddTail(item);
        EXPECT_EQ(row.code, Serializer()->Save(list, YDKFromUTF8(path.c_str()).c_str(), 0, 0, nullptr, nullptr, 0))
            << row.name;
        EXPECT_EQ(row.code == 0, PathExists(path)) << row.name;
        if (row.code != 0)
            continue;
        std::vector<std::string> boxes;
        for (const WrittenPage& page : Pages(ReadPdf(path)))
            boxes.push_back(page.mediaBox);
        EXPECT_EQ(row.boxes, boxes) << row.name;
    }
    // A null list, a null path and an empty path are each refused with the same code as a list
    // without pages.
    EXPECT_EQ(1u, Serializer()->Save(nullptr, YDKFromUTF8((m_home + "/x.pdf").c_str()).c_str(), 0, 0, nullptr,
                                     nullptr, 0));
    EXPECT_EQ(1u, Serializer()->Save(List({single.Get()}), nullptr, 0, 0, nullptr, nullptr, 0));
    EXPECT_EQ(1u, Serializer()->Save(List({single.Get()}), L"", 0, 0, nullptr, nullptr, 0));
}

TEST_F(PdfExportTest, APathThatCannotBeWrittenGivesOneAndNoProgress)
{
    YDKPtr<YOMObject> page = Page(1024, 768);
    YDKPtr<Progress> progress;
    progress.Attach(new Progress());
    const std::string file = m_home + "/a-file";
    yoreltest::WriteFile(file, "not a folder");
    // Three ways to fail: a folder that does not exist, a plain file used as a folder, and a path
    // that is itself a folder.
    for (const std::string& path : {m_home + "/missing/folder/a.pdf", file + "/a.pdf", m_home})
        EXPECT_EQ(1u, Save(Serializer(), {page.Get()}, path, 0, 0, progress)) << path;
    // No step was posted, so the path is found unusable before the first page begins.
    EXPECT_TRUE(progress->steps.empty());
    // The folder listing also catches a temporary file left behind by a failed attempt.
    EXPECT_EQ(std::vector<std::string>{"a-file"}, FolderNames(m_home));
}

TEST_F(PdfExportTest, AFailedOrCancelledExportLeavesTheOldFileByteForByte)
{
    const std::string path = m_home + "/old.pdf";
    const std::string old = "%PDF-1.2 an older export";
    yoreltest::WriteFile(path, old);
    YDKPtr<YOMObject> a = Page(1024, 768), b = Page(1024, 768), c = Page(1024, 768);
    YDKPtr<YOMDocument> document = Document({a.Get(), b.Get(), c.Get()});

    // A graphics double whose third surface gives no pixels.
    YDKPtr<pdftest::RefusingGraphicsFactory> graphics;
    // The last two numbers count surfaces from 1: the one that cannot be made and the one that
    // gives no pixels, with 0 for neither.
    graphics.Attach(new pdftest::RefusingGraphicsFactory(g_oGraphicsFactory, 0, 3));
    YDKPtr<YOMSerializer> failing;
    // A serializer of the test's own around the double; the one the module registered keeps the
    // real graphics and is used again below.
    failing.Attach(new YOMPDFPdfwriterImpl(graphics, m_module->GetEventType()));
    EXPECT_EQ(1u, Save(failing, {static_cast<YOMObject*>(document.Get())}, path));
    // One surface is made for each page, so two pages had gone through before the fault: the
    // export breaks off in the middle and not at its start.
    EXPECT_EQ(3, graphics->calls);
    EXPECT_EQ(old, yoreltest::ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"old.pdf"}, FolderNames(m_home));

    YDKPtr<Progress> cancel;
    // Cancels at the second step. The export then answers 6, apart from the 1 of a failure, and
    // the third page posts nothing.
    cancel.Attach(new Progress(2));
    EXPECT_EQ(6u, Save(Serializer(), {static_cast<YOMObject*>(document.Get())}, path, 0, 0, cancel));
    EXPECT_EQ(2u, cancel->steps.size());
    EXPECT_EQ(old, yoreltest::ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"old.pdf"}, FolderNames(m_home));

    // The same export without the fault replaces the file.
    ASSERT_EQ(0u, Save(Serializer(), {static_cast<YOMObject*>(document.Get())}, path));
    EXPECT_EQ("", ReadPdf(path).Error());
    EXPECT_EQ(std::vector<std::string>{"old.pdf"}, FolderNames(m_home));
}

TEST_F(PdfExportTest, PagesWithoutAreaAreLeftOutAndPagesWithoutASurfaceWrittenBlank)
{
    YDKPtr<YOMObject> a = Page(1024, 768), b = Page(1024, 768), c = Page(600, 800);
    YDKPtr<YOMDocument> document = Document({a.Get(), b.Get(), c.Get()});
    // Both corners at x = 0 give the second page a height but no width.
    ASSERT_TRUE(b->SetGeometry(YOSPOINT{0, 0}, YOSPOINT{0, 768}, 0));
    YDKPtr<Progress> progress;
    progress.Attach(new Progress());
    const std::string path = m_home + "/skipped.pdf";
    ASSERT_EQ(0u, Save(Serializer(), {static_cast<YOMObject*>(document.Get())}, path, 0, 0, progress));
    // The page left out still posts its step, so progress counts the document's pages and not
    // those written.
    EXPECT_EQ(3u, progress->steps.size());
    std::vector<WrittenPage> pages = Pages(ReadPdf(path));
    ASSERT_EQ(2u, pages.size());
    EXPECT_EQ(kLandscape, pages[0].mediaBox);
    EXPECT_EQ(kPortrait, pages[1].mediaBox);
    // The message numbers the page by its place in the document, which is why it says 2 although
    // the file's second page is the document's third.
    EXPECT_EQ(1u, yoreltest::ErrorsHolding("Page 2 has no area").size());

    // The second surface cannot be made: that page is a blank Letter page.
    ASSERT_TRUE(b->SetGeometry(YOSPOINT{0, 0}, YOSPOINT{1024, 768}, 0));
    YDKPtr<pdftest::RefusingGraphicsFactory> graphics;
    graphics.Attach(new pdftest::RefusingGraphicsFactory(g_oGraphicsFactory, 2, 0));
    YDKPtr<YOMSerializer> serializer;
    serializer.Attach(new YOMPDFPdfwriterImpl(graphics, m_module->GetEventType()));
    // A surface that cannot be made costs only that page's picture and the export still answers 0,
    // whereas a surface without pixels makes the whole export fail.
    ASSERT_EQ(0u, Save(serializer, {static_cast<YOMObject*>(document.Get())}, path));
    pages = Pages(ReadPdf(path));
    ASSERT_EQ(3u, pages.size());
    EXPECT_EQ(1u, pages[0].pictures.size());
    EXPECT_TRUE(pages[1].pictures.empty());
    EXPECT_EQ("", pages[1].content);
    EXPECT_EQ(kLandscape, pages[1].mediaBox);
    EXPECT_EQ(1u, pages[2].pictures.size());
    EXPECT_EQ(1u, yoreltest::ErrorsHolding("Page 2 is written blank").size());
}

// The peak of the process's resident memory, and the counter set back to
// what is resident now.
uint64_t PeakResidentBytes()
{
    // The kernel gives the value in kB after the 6 characters of "VmHWM:"; strtoull skips the
    // blanks before the number and stops at the unit. 0 means the line was not found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}
// Reads the memory resident at this moment in the same way; taken before the export, it is the
// base from which the peak's growth is measured.
uint64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

TEST_F(PdfExportTest, AVeryLargePageExportsCoarserInBoundedMemory)
{
    // Covers x from a quarter to three quarters and y from a quarter to a half of the 20000
    // square, so the picture can be checked inside and outside it.
    YDKPtr<YOMObject> rectangle = Rectangle(5000, 5000, 15000, 10000, 0xFFFF0000u);
    YDKPtr<YOMObject> page = Page(20000, 20000, {rectangle.Get()});
    const std::string path = m_home + "/large.pdf";
    // The peak counts from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    const uint64_t before = ResidentBytes();
    ASSERT_EQ(0u, Save(Serializer(), {page.Get()}, path));
    const uint64_t peak = PeakResidentBytes();
    // At four bytes a pixel, 20000 x 20000 would need about 1526 MiB, far over this limit of 512,
    // while 8192 x 8192 takes 256. The test therefore fails if the page is ever rendered at full
    // size.
    EXPECT_LT(peak - before, 512ull << 20) << "from " << before << " to " << peak;
    std::printf("resident memory grew by %llu MiB at the most\n",
                static_cast<unsigned long long>((peak - before) >> 20));
    const std::vector<WrittenPage> pages = Pages(ReadPdf(path));
    ASSERT_EQ(1u, pages.size());
    ASSERT_EQ(1u, pages[0].pictures.size());
    uint64_t width = 0, height = 0;
    ASSERT_EQ(2, std::sscanf(pages[0].pictures[0].c_str(), "%lu x %lu", &width, &height));
    EXPECT_LE(width * height, kYOMPdfMaxImagePixels);
    // The cap has to be nearly used up as well, so that a large page does not come out coarser
    // than the limit demands.
    EXPECT_GT(width * height, kYOMPdfMaxImagePixels * 99 / 100);

    // At 36 dpi the square picture is 288 pixels high on landscape Letter,
    // from (54, 9); the rectangle spans a quarter to three quarters across
    // and a quarter to a half down.
    PDFTEST_REQUIRE_TOOLS("pdftoppm");
    // At 36 dpi a point is half a pixel: 792 x 612 become 396 x 306, and the picture's 576 points
    // become 288 pixels.
    const pdftest::Picture picture = pdftest::RenderPage(path, 1, 36, m_home);
    ASSERT_EQ(396, picture.width);
    ASSERT_EQ(306, picture.height);
    // 144 and 108 of 288 are page position 10000, 7500, the middle of the rectangle. The next two
    // points lie outside it, near the top left corner at about 2014, 2014 and below it at 10000,
    // 15000.
    EXPECT_TRUE(pdftest::Near(0xFF0000u, picture.At(54 + 144, 9 + 108), 4));
    EXPECT_TRUE(pdftest::Near(0xFFFFFFu, picture.At(54 + 29, 9 + 29), 4));
    EXPECT_TRUE(pdftest::Near(0xFFFFFFu, picture.At(54 + 144, 9 + 216), 4));
}

// The page's own rendering at its size: 0xRRGGBB words, rows top to bottom.
std::vector<uint32_t> OwnRendering(YOMObject* page, uint32_t width, uint32_t height)
{
    // Draws the page straight through the graphics plug-in, without the serializer, to have
    // something to compare the PDF with. An empty result means that the surface or its pixels
    // could not be had.
    YDKPtr<YGSGraphics> surface;
    std::vector<uint32_t> pixels(size_t(width) * height);
    YGSBitmapImage* image = nullptr;
    if (!g_oGraphicsFactory->CreateBitmapImage(width, height, &surface) || surface.IsNull())
        return {};
    surface->SetAntialias(1);
    // White goes down before the page draws, so whatever the page leaves uncovered compares as
    // paper.
    surface->FillRectangle(0, 0, float(width), float(height), 0xFFFFFFFFu);
    page->Draw(surface, 0);
    if (!surface->GetImage(&image) || image == nullptr || !image->GetPixelData(pixels.data()))
        return {};
    // The top byte is dropped, because the rendered pictures are compared as 0xRRGGBB.
    for (uint32_t& p : pixels)
        p &= 0xFFFFFFu;
    return pixels;
}

// Where the picture of a page of `width` x `height` pixels lands at 72 dpi,
// in pixels from the top left of the rendered page.
struct Placement
{
    double x, y, width, height;
};

// Compares a rendered PDF page with the page's own rendering: inside the
// picture, wherever the page's rendering is one colour for 3 pixels around,
// the PDF shows that colour; outside the picture the paper is white.
// Answers the number of differing pixels.
int CompareWithOwnRendering(const pdftest::Picture& rendered, const std::vector<uint32_t>& own, uint32_t width,
                            uint32_t height, const Placement& at, std::string* first)
{
    int differences = 0;
    for (int y = 0; y < rendered.height; ++y)
        for (int x = 0; x < rendered.width; ++x)
        {
            // Maps the middle of the output pixel back into the page's own pixels. With the
            // picture at x = 18, 756 wide for 1024 pixels, output pixel 396 gives 378.5 * 1024 /
            // 756, about 512.7.
            const double u = (x + 0.5 - at.x) * width / at.width, v = (y + 0.5 - at.y) * height / at.height;
            uint32_t expected = 0xFFFFFFu;
            // Reaches 2 page pixels past the picture, so that its blurred outer rim falls to the
            // edge test below and is not held against white paper.
            if (u > -2 && v > -2 && u < width + 2 && v < height + 2)
            {
                // Passing over 4 pixels at each side also keeps the search below inside the array:
                // cu and cv are then at least 4 and at most 4 less than the size, and the search
                // goes 3 either way.
                if (u < 4 || v < 4 || u > width - 4 || v > height - 4)
                    continue; // the picture's edge
                const int cu = int(u), cv = int(v);
                expected = own[size_t(cv) * width + size_t(cu)];
                bool uniform = true;
                for (int dv = -3; dv <= 3 && uniform; ++dv)
                    for (int du = -3; du <= 3 && uniform; ++du)
                        uniform = own[size_t(cv + dv) * width + size_t(cu + du)] == expected;
                // Near a change of colour the reader's scaling mixes neighbouring pixels, so only
                // the middle of even areas can be compared.
                if (!uniform)
                    continue;
            }
            if (!pdftest::Near(rendered.At(x, y), expected, 8))
            {
                // The count goes on over the whole page, but only the first difference is
                // described.
                if (differences++ == 0 && first != nullptr)
                {
                    char text[96];
                    std::snprintf(text, sizeof(text), "at %d,%d: %06X, the page's own %06X", x, y,
                                  rendered.At(x, y), expected);
                    *first = text;
                }
            }
        }
    return differences;
}

TEST_F(PdfExportTest, OutsideReadersAcceptAThreePageExportThatShowsThePages)
{
    PDFTEST_REQUIRE_TOOLS("qpdf", "pdfinfo", "pdftoppm");
    // 1: a red rectangle on a landscape page; 2: a portrait page with a
    // blue band; 3: an empty page.
    YDKPtr<YOMObject> red = Rectangle(100, 100, 300, 200, 0xFFFF0000u);
    YDKPtr<YOMObject> blue = Rectangle(50, 600, 550, 700, 0xFF0000FFu);
    YDKPtr<YOMObject> first = Page(1024, 768, {red.Get()}), second = Page(600, 800, {blue.Get()}),
                      third = Page(1024, 768);
    YDKPtr<YOMDocument> document = Document({first.Get(), second.Get(), third.Get()});
    const std::string path = m_home + "/lesson.pdf";
    ASSERT_EQ(0u, Save(Serializer(), {static_cast<YOMObject*>(document.Get())}, path));

    const pdftest::Check check = pdftest::QpdfCheck(path);
    EXPECT_TRUE(check.sound) << check.report;
    const pdftest::Info info = pdftest::PdfSummary(path, 3);
    EXPECT_EQ("3", info.pages);
    EXPECT_EQ("1.2", info.version);
    EXPECT_EQ((std::vector<std::string>{"792 x 612", "612 x 792", "792 x 612"}), info.sizes);

    // Every page renders; the pictures show what the pages' own rendering
    // shows, where the page geometry puts it.
    const struct
    {
        YOMObject* page;
        uint32_t width, height;
        // Measured from the top, while the PDF's own offsets count from the bottom: 612 - 22 - 567
        // = 23 for landscape and 792 - 18 - 756 = 18 for portrait.
        Placement at;
    } shown[] = {
        {first, 1024, 768, {18, 612 - 22 - 567, 756, 567}},
        {second, 600, 800, {22, 18, 567, 756}},
        {third, 1024, 768, {18, 612 - 22 - 567, 756, 567}},
    };
    for (int number = 1; number <= 3; ++number)
    {
        const auto& expected = shown[number - 1];
        const std::string png = m_home + "/page-" + std::to_string(number) + ".png";
        // At 72 dpi a pixel is a point, so the placements above hold in pixels as they stand.
        const pdftest::Picture rendered = pdftest::RenderPage(path, number, 72, m_home, png);
        ASSERT_FALSE(rendered.Empty()) << number;
        EXPECT_EQ(0u, yoreltest::ReadFile(png).find("\x89PNG")) << number;
        const std::vector<uint32_t> own = OwnRendering(expected.page, expected.width, expected.height);
        // Has to stop the test here, as the comparison indexes into these pixels without checking
        // their number.
        ASSERT_FALSE(own.empty());
        std::string first;
        EXPECT_EQ(0, CompareWithOwnRendering(rendered, own, expected.width, expected.height, expected.at, &first))
            << "page " << number << ", first " << first;
    }
    // Page 2's picture: 600 x 800 is narrower than Letter inside the margin,
    // so the picture is as high as the area and centred across it.
    EXPECT_EQ(" q 567 0 0 756 22 18 cm/XImage0 Do Q", Pages(ReadPdf(path))[1].content);

    // The red lies within 2 pixels of where the geometry puts it.
    const pdftest::Picture page1 = pdftest::RenderPage(path, 1, 72, m_home);
    const pdftest::Box box = pdftest::ColorBox(page1, 0xFF0000u, 40);
    // Output pixels per page pixel, about 0.738: the red, from 100 to 300 across, should reach
    // from 91.8 to 239.5, and from 100 to 200 down, from 96.8 to 170.7.
    const double scale = 756.0 / 1024;
    EXPECT_NEAR(18 + 100 * scale, box.left, 2);
    EXPECT_NEAR(23 + 100 * scale, box.top, 2);
    EXPECT_NEAR(18 + 300 * scale, box.right, 2);
    EXPECT_NEAR(23 + 200 * scale, box.bottom, 2);

    // Page 1 at 150 dpi, kept to look at.
    ::mkdir(PDF_SCREENSHOTS, 0755);
    const std::string kept = std::string(PDF_SCREENSHOTS) + "/pdf-export-page1.png";
    EXPECT_FALSE(pdftest::RenderPage(path, 1, 150, m_home, kept).Empty());
    EXPECT_TRUE(PathExists(kept));
}
} // namespace
