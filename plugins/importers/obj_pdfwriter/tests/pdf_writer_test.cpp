// The PDF writer alone, without a core: the file's layout byte for byte
// (header, numbering, cross-reference table, trailer), dictionaries with
// streams, pages as drawing targets (orientation, the fitting of pictures,
// path operators, one resource dictionary for all pictures), pictures in
// bands, and writes that fail: short writes, a file that would pass 4 GiB,
// a picture whose pixels cannot be had. Outside readers check a written
// file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "PdfTestFiles.h"
#include "PdfTestTools.h"
#include "YOMPdfDocument.h"
#include "YOMPdfPageObject.h"

namespace
{
using pdftest::MemoryIO;
using pdftest::PdfFile;
using pdftest::PixelBitmap;

// Takes over a freshly made object through Attach, as the writer does for its own objects, so that
// a test can make and hold one in a single expression.
template <class T> YDKPtr<T> Own(T* object)
{
    YDKPtr<T> held;
    held.Attach(object);
    return held;
}

YDKPtr<YOMPdfDocument> NewDocument()
{
    return Own(new YOMPdfDocument());
}

// A failed write is reported but does not stop the test: the bytes that got out are still
// returned. As a document is written once, a test calls this once for each document it builds.
std::string Written(YOMPdfDocument* document)
{
    YDKPtr<MemoryIO> io = Own(new MemoryIO());
    EXPECT_TRUE(document->Write(io));
    return io->bytes;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Draws a picture of one colour. The bitmap is let go on return, so the page has to have taken
// what it needs by the time DrawImage comes back.
void DrawPicture(YGSGraphics* page, uint32_t width, uint32_t height, uint32_t color)
{
    YDKPtr<PixelBitmap> bitmap = Own(new PixelBitmap(width, height, color));
    page->DrawImage(bitmap, 0, 0);
}

// Builds the expected file from its parts, so that the offsets come from the lengths of the pieces
// and not from the writer. The header is 17 bytes and the catalog 55, which puts the catalog at
// 17, the page tree at 72 and, after the tree's 59 bytes, the table at 131.
TEST(PdfWriter, AnEmptyDocumentIsTheHeaderTwoObjectsAndTheirTable)
{
    const std::string header = std::string("%PDF-1.2\r\n%") + "\xE2\xE3\xCF\xD3" + "\r\n";
    const std::string catalog = "1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 2 0 R\r\n>>\r\nendobj\r\n";
    const std::string tree = "2 0 obj\r\n<<\r\n/Type /Pages\r\n/Count 0\r\n/Kids []\r\n>>\r\nendobj\r\n";
    // A table entry is 20 bytes with its line end, as the PDF format demands, so two of them and
    // the closing zero take 41 of the 64.
    char entries[64];
    std::snprintf(entries, sizeof(entries), "%010zu 00000 n\r\n%010zu 00000 n\r\n", header.size(),
                  header.size() + catalog.size());
    const size_t table = header.size() + catalog.size() + tree.size();
    // The 3 after xref and in /Size counts the free entry 0 along with the two objects.
    const std::string expected = header + catalog + tree + "xref\r\n0 3\r\n0000000000 65535 f\r\n" + entries +
                                 "trailer\r\n<<\r\n/Root 1 0 R\r\n/Size 3\r\n>>\r\nstartxref\r\n" +
                                 std::to_string(table) + "\r\n%%EOF";
    YDKPtr<YOMPdfDocument> document = NewDocument();
    const std::string bytes = Written(document);
    EXPECT_EQ(expected, bytes);
    // Spells the second line out in hex, apart from the literal above: the version line is 10
    // bytes, then come the percent sign, four bytes above 127 and the line end.
    EXPECT_EQ(std::string("\x25\xE2\xE3\xCF\xD3\x0D\x0A", 7), bytes.substr(10, 7));
    EXPECT_EQ("", PdfFile(bytes).Error());
}

// Pins the numbering: catalog 1, page tree 2, page 3, resources 4, contents 5, and the picture 6
// because it is drawn after the page was made.
TEST(PdfWriter, OnePageWithOnePictureIsSixObjectsInTheOrderMade)
{
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 1024, 768);
    std::vector<uint32_t> pixels;
    // Pixel i has red i, green 2i and blue 3i, so swapped channels or pixels out of order change
    // the bytes compared below.
    for (uint32_t i = 0; i < 4 * 3; ++i)
        pixels.push_back(0xFF000000u | (i * 0x10203u));
    YDKPtr<PixelBitmap> bitmap = Own(new PixelBitmap(4, 3, pixels));
    // The 100 and 200 leave no trace in the contents expected at the end: the picture is placed by
    // fitting it into the page, not by these arguments.
    page->DrawImage(bitmap, 100, 200);
    const PdfFile file(Written(document));
    ASSERT_EQ("", file.Error());
    EXPECT_EQ(6u, file.ObjectCount());
    EXPECT_TRUE(Contains(file.Bytes(), "xref\r\n0 7\r\n"));
    EXPECT_TRUE(Contains(file.Bytes(), "/Size 7\r\n"));
    EXPECT_EQ("<<\r\n/Type /Pages\r\n/Count 1\r\n/Kids [3 0 R]\r\n>>\r\n", file.Dictionary(2));
    EXPECT_EQ("<<\r\n/Type /Page\r\n/MediaBox [0.000000 0.000000 792.000000 612.000000]\r\n/Parent 2 0 R\r\n"
              "/Resources 4 0 R\r\n/Contents 5 0 R\r\n>>\r\n",
              file.Dictionary(3));
    EXPECT_EQ("<<\r\n/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]\r\n/XObject << /XImage0 6 0 R >>\r\n>>\r\n",
              file.Dictionary(4));
    const std::string image = file.Dictionary(6);
    // Only the start of the dictionary is compared, up to /Length, because the number that follows
    // depends on how well zlib packs the pixels.
    EXPECT_EQ(0u, image.find("<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /XImage0\r\n/Height 3\r\n/Width 4\r\n"
                             "/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n/Length "))
        << image;
    EXPECT_TRUE(Contains(image, "\r\n/Filter /FlateDecode\r\n>>\r\n")) << image;
    // Red, green and blue of each pixel in order; alpha dropped.
    std::string rgb;
    for (uint32_t p : pixels)
        rgb += {char(p >> 16), char(p >> 8), char(p)};
    EXPECT_EQ(rgb, file.Stream(6));
    // 4 x 3 on landscape Letter (756 x 576 inside the margin): rx 0.00529 is
    // within 0.01 of ry 0.00521, so the picture takes the whole area.
    EXPECT_EQ(" q 756 0 0 576 18 18 cm/XImage0 Do Q", file.Stream(5));
}

// The dictionary is the first object after the catalog and the page tree, hence number 3. Its
// length is not written down as a number but taken from YOMPdfCompress on the same data, the
// function the writer itself uses for a stream set with SetStream.
TEST(PdfWriter, AStreamIsDeflatedWithItsLengthAfterEveryOtherKeyAndBeforeTheFilter)
{
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfDictionaryObject> dictionary = document->NewDictionary(false);
    dictionary->AddEntry("/A", "1");
    dictionary->AddEntry("/B", "/Two");
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + i / 13);
    dictionary->SetStream(data);
    std::vector<uint8_t> deflated;
    ASSERT_TRUE(YOMPdfCompress(data, deflated));
    // Made outside any page, it is written after the pages.
    const PdfFile file(Written(document));
    ASSERT_EQ("", file.Error());
    EXPECT_EQ("<<\r\n/A 1\r\n/B /Two\r\n/Length " + std::to_string(deflated.size()) +
                  "\r\n/Filter /FlateDecode\r\n>>\r\n",
              file.Dictionary(3));
    EXPECT_EQ(std::string(data.begin(), data.end()), file.Stream(3));
}

// The square 500 x 500 box gives landscape, since portrait needs a box strictly taller than wide.
// The 10 x 20000 box still gives a 612 x 792 page: its proportions do not matter beyond that
// comparison.
TEST(PdfWriter, ThePageBoxSetsOnlyTheOrientation)
{
    struct Row
    {
        float right, bottom;
        uint32_t width, height;
    } rows[] = {{1024, 768, 792, 612}, {600, 800, 612, 792}, {500, 500, 792, 612}, {10, 20000, 612, 792}};
    for (const Row& row : rows)
    {
        YDKPtr<YOMPdfDocument> document = NewDocument();
        YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, row.right, row.bottom);
        EXPECT_EQ(row.width, page->GetWidth()) << row.right << " x " << row.bottom;
        EXPECT_EQ(row.height, page->GetHeight()) << row.right << " x " << row.bottom;
    }
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> portrait = document->NewPage(0, 0, 600, 800);
    EXPECT_TRUE(
        Contains(PdfFile(Written(document)).Dictionary(3), "/MediaBox [0.000000 0.000000 612.000000 792.000000]"));
}

// The area inside the 18 point margin is 756 x 576 in landscape and 576 x 756 in portrait. A
// picture of 100 x 400 on a portrait page is scaled by 756/400 = 1.89 to 189 x 756 and centred at
// 18 + (576 - 189) / 2 = 211.5, written as 211.
TEST(PdfWriter, APictureIsFittedIntoThePageInsideTheMargin)
{
    // 1024 x 768 shows the limit of stretching: 1024/756 = 1.354 and 768/576 = 1.333 differ by
    // more than 0.01, so the shape is kept and the height becomes 567, not 576. The 8000 x 1
    // picture would be about 0.09 points high; it gets 1 point, centred at 305.
    struct Row
    {
        float right, bottom; // the page box
        uint32_t width, height; // the picture
        const char* placed;
    } rows[] = {
        {1024, 768, 756, 576, " q 756 0 0 576 18 18 cm"},
        {600, 800, 100, 400, " q 189 0 0 756 211 18 cm"},
        {1024, 768, 1024, 768, " q 756 0 0 567 18 22 cm"},
        {1024, 768, 800, 600, " q 756 0 0 567 18 22 cm"},
        {600, 800, 576, 756, " q 576 0 0 756 18 18 cm"},
        // A picture far wider than the page still gets a row.
        {1024, 768, 8000, 1, " q 756 0 0 1 18 305 cm"},
    };
    for (const Row& row : rows)
    {
        YDKPtr<YOMPdfDocument> document = NewDocument();
        YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, row.right, row.bottom);
        DrawPicture(page, row.width, row.height, 0xFF336699u);
        EXPECT_EQ(std::string(row.placed) + "/XImage0 Do Q", page->GetContentText())
            << row.width << " x " << row.height;
    }
}

// Text and filled rectangles leave nothing in the contents, and a null picture is passed over
// without failing the page. The contents object is still written with a stream, one that inflates
// to nothing.
TEST(PdfWriter, APageWithoutDrawingStillWritesItsThreeObjects)
{
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 10, 10);
    page->DrawText(L"text", 0, 0, 10, 10, L"Sans", 12, 0, 0, 0, 0xFF000000u);
    page->FillRectangle(0, 0, 10, 10, 0xFFFF0000u);
    page->DrawImage(nullptr, 0, 0);
    const PdfFile file(Written(document));
    ASSERT_EQ("", file.Error());
    // Catalog, page tree, page, resources and contents: a page brings three objects even when
    // nothing is drawn.
    EXPECT_EQ(5u, file.ObjectCount());
    EXPECT_FALSE(Contains(file.Dictionary(4), "/XObject"));
    EXPECT_TRUE(Contains(file.Dictionary(5), "/Length "));
    EXPECT_EQ("", file.Stream(5));
    EXPECT_FALSE(page->HasFailed());
}

// Callers that treat the page as a general drawing target must get defined answers: sizes of zero,
// null pointers, fixed return values, and no text added to the contents.
TEST(PdfWriter, TheOtherDrawingOperationsAnswerAsATargetWithoutMarks)
{
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 10, 20);
    // Starting from -1 shows that the call really writes the zeros.
    float width = -1, height = -1;
    page->MeasureText(L"abc", L"Sans", 12, 0, 0, &width, &height);
    EXPECT_EQ(0.0f, width);
    EXPECT_EQ(0.0f, height);
    page->MeasureRichText(L"{\\rtf1 a}", &width, &height);
    EXPECT_EQ(0.0f, width + height);
    EXPECT_EQ(0.0f, page->GetRichTextHeight(L"{\\rtf1 a}", 100));
    // A pointer that is not null goes in, so that the null found afterwards proves the call
    // cleared it. It is never followed here.
    YGSBitmapImage* image = reinterpret_cast<YGSBitmapImage*>(page.Get());
    EXPECT_FALSE(page->GetImage(&image));
    EXPECT_EQ(nullptr, image);
    YOSTransform* transform = reinterpret_cast<YOSTransform*>(page.Get());
    EXPECT_FALSE(page->GetTransform(&transform));
    EXPECT_EQ(nullptr, transform);
    EXPECT_EQ(1, page->GetAntialias());
    EXPECT_EQ(1, page->Lock());
    EXPECT_EQ(1, page->Unlock());
    EXPECT_EQ(0, page->GetOpacity());
    page->SaveState();
    page->SetOpacity(128);
    page->RestoreState();
    EXPECT_EQ("", page->GetContentText());
    void* other = nullptr;
    EXPECT_FALSE(page->QueryInterface(IID_YOSObject, &other));
    // The page answers to the plain interface id but not to the object id above. The successful
    // query hands out a reference, which is given back through the pointer it returned.
    EXPECT_TRUE(page->QueryInterface(IID_YOSInterface, &other));
    static_cast<YOSInterface*>(other)->Release();
}

// Values 1 and 2 change places on the way to PDF, for caps and joins alike: 1 becomes 2 and 2
// becomes 1. A value outside 0 to 2 writes no operator for that style, so the 3 and 5 in the
// fourth row and the 7 in the last one leave theirs out.
TEST(PdfWriter, LinesArePathOperatorsOfTheirCapJoinColourAndWidth)
{
    struct Row
    {
        uint32_t cap, join;
        const char* styles;
    } rows[] = {
        {0, 0, " 0 J 0 j"}, {1, 1, " 2 J 2 j"}, {2, 2, " 1 J 1 j"}, {3, 5, " 1 J"}, {7, 0, " 0 j"},
    };
    const YOSPOINT points[] = {{1, 2}, {3.25f, 4.5f}, {-5.126f, 1000}};
    for (const Row& row : rows)
    {
        YDKPtr<YOMPdfDocument> document = NewDocument();
        YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 10, 10);
        // From 0x80FF0080 the alpha is dropped, red FF becomes 1, green 0 and blue 0x80 becomes
        // 128/255 = 0.501961. Points are rounded to two decimals, so -5.126 turns into -5.13. The
        // arguments 1 and 9 beside the cap show nowhere in the expected text.
        page->DrawLines(points, 3, 0x80FF0080u, 2.5f, 1, row.cap, 9, row.join);
        EXPECT_EQ(std::string(" q") + row.styles +
                      " 1.000000 0.000000 0.501961 RG 2.500000 w 1.00 2.00 m 3.25 4.50 l -5.13 1000.00 l S Q",
                  page->GetContentText())
            << row.cap << "/" << row.join;
    }
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 10, 10);
    page->DrawLines(points, 0, 0xFF000000u, 1, 0, 0, 0, 0);
    page->DrawLines(nullptr, 3, 0xFF000000u, 1, 0, 0, 0, 0);
    // One point that is not finite drops the whole line, including its good first point; a PDF
    // number has no form for infinity.
    const YOSPOINT bad[] = {{1, 2}, {std::numeric_limits<float>::infinity(), 0}};
    page->DrawLines(bad, 2, 0xFF000000u, 1, 0, 0, 0, 0);
    EXPECT_EQ("", page->GetContentText());
}

// Both names must stand in one /XObject dictionary, since a second key of the same name would
// leave a reader with just one of the pictures.
TEST(PdfWriter, TwoPicturesOfAPageAreNamedInOneResourceDictionary)
{
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 1024, 768);
    DrawPicture(page, 756, 576, 0xFFFF0000u);
    DrawPicture(page, 100, 400, 0xFF0000FFu);
    const std::string bytes = Written(document);
    const PdfFile file(bytes);
    ASSERT_EQ("", file.Error());
    EXPECT_EQ("<<\r\n/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]\r\n/XObject << /XImage0 6 0 R /XImage1 7 0 R >>\r\n"
              ">>\r\n",
              file.Dictionary(4));
    // The second picture is 144 wide at full height, so it starts at 18 + (756 - 144) / 2 = 324.
    EXPECT_EQ(" q 756 0 0 576 18 18 cm/XImage0 Do Q q 144 0 0 576 324 18 cm/XImage1 Do Q", file.Stream(5));

    // What comes before this needs no outside program; from here on the file goes to other
    // readers.
    PDFTEST_REQUIRE_TOOLS("qpdf", "pdftoppm");
    const std::string path = std::string(std::getenv("HOME")) + "/two-pictures.pdf";
    yoreltest::WriteFile(path, bytes);
    const pdftest::Check check = pdftest::QpdfCheck(path);
    EXPECT_TRUE(check.sound) << check.report;
    const std::string resources = pdftest::QpdfObject(path, 4);
    EXPECT_TRUE(Contains(resources, "/XObject << /XImage0 6 0 R /XImage1 7 0 R >>")) << resources;
    // Both show: red left and right of the blue band in the middle.
    const pdftest::Picture picture = pdftest::RenderPage(path, 1, 72, std::getenv("HOME"));
    ASSERT_EQ(792, picture.width);
    ASSERT_EQ(612, picture.height);
    EXPECT_EQ(0xFF0000u, picture.At(100, 300));
    EXPECT_EQ(0xFF0000u, picture.At(700, 300));
    EXPECT_EQ(0x0000FFu, picture.At(396, 300));
    EXPECT_EQ(0xFFFFFFu, picture.At(5, 5));
}

// The whole files are compared, which asks for more than equal pixels: the deflated bytes must
// match too, so the way a picture is cut into bands may not show in its stream.
TEST(PdfWriter, APictureInBandsIsThePictureDrawnWhole)
{
    const uint32_t width = 37, height = 23;
    std::vector<uint32_t> pixels(size_t(width) * height);
    // A multiplier scatters the values, so that a row lost, repeated or moved would alter the
    // stream.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    YDKPtr<YOMPdfDocument> whole = NewDocument();
    YDKPtr<YOMPdfPageObject> wholePage = whole->NewPage(0, 0, 1, 1);
    YDKPtr<PixelBitmap> bitmap = Own(new PixelBitmap(width, height, pixels));
    wholePage->DrawImage(bitmap, 0, 0);
    YDKPtr<YOMPdfDocument> bands = NewDocument();
    YDKPtr<YOMPdfPageObject> bandPage = bands->NewPage(0, 0, 1, 1);
    ASSERT_TRUE(bandPage->BeginImage(width, height));
    // The 23 rows go in as four bands of 5 and a last one of 3.
    for (uint32_t row = 0; row < height; row += 5)
        ASSERT_TRUE(bandPage->AddImageRows(pixels.data() + size_t(row) * width, std::min(5u, height - row)));
    ASSERT_TRUE(bandPage->EndImage());
    EXPECT_EQ(Written(whole), Written(bands));

    // Rows missing, rows too many, a picture inside a picture: the page fails.
    struct Case
    {
        // The draw functions ignore what the page's calls return, because a failure has to stick
        // to the page and come out in Write. The buffer holds 23 rows, so the case with a row too
        // many still reads pixels that exist.
        const char* name;
        std::function<void(YOMPdfPageObject*)> draw;
    } cases[] = {
        {"rows missing",
         [&](YOMPdfPageObject* page) {
             page->BeginImage(width, height);
             page->AddImageRows(pixels.data(), height - 1);
             page->EndImage();
         }},
        {"rows too many",
         [&](YOMPdfPageObject* page) {
             page->BeginImage(width, 2);
             page->AddImageRows(pixels.data(), 3);
         }},
        {"never ended", [&](YOMPdfPageObject* page) { page->BeginImage(width, height); }},
        {"begun twice",
         [&](YOMPdfPageObject* page) {
             page->BeginImage(width, height);
             page->BeginImage(width, height);
         }},
        {"rows without a picture", [&](YOMPdfPageObject* page) { page->AddImageRows(pixels.data(), 1); }},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOMPdfDocument> document = NewDocument();
        YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 1, 1);
        c.draw(page);
        YDKPtr<MemoryIO> io = Own(new MemoryIO());
        // HasFailed is asked after Write, so the test leaves open whether an unfinished picture is
        // noticed by the page beforehand or during the write.
        EXPECT_FALSE(document->Write(io)) << c.name;
        EXPECT_TRUE(page->HasFailed()) << c.name;
    }
}

TEST(PdfWriter, APictureWithoutItsPixelsFailsTheDocument)
{
    // The second bitmap is 8193 x 8192, one column more than 64 x 1024 x 1024 pixels, and carries
    // no pixel data: its size alone must be enough to turn it down.
    struct Case
    {
        const char* name;
        YDKPtr<PixelBitmap> bitmap;
    } cases[] = {
        {"pixels refused", Own(new PixelBitmap(4, 4, std::vector<uint32_t>(16), true))},
        {"more than 64 Mpx", Own(new PixelBitmap(8193, 8192, std::vector<uint32_t>()))},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOMPdfDocument> document = NewDocument();
        YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 1, 1);
        page->DrawImage(c.bitmap, 0, 0);
        EXPECT_TRUE(page->HasFailed()) << c.name;
        YDKPtr<MemoryIO> io = Own(new MemoryIO());
        EXPECT_FALSE(document->Write(io)) << c.name;
        // The pages are written before the table, so a failed page leaves a beginning of a file
        // without one.
        EXPECT_FALSE(Contains(io->bytes, "xref")) << c.name;
    }
}

TEST(PdfWriter, APageOutlivingItsDocumentTakesNoPicture)
{
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 1, 1);
    // Releasing the document runs its destructor, which makes the page forget it. The page lives
    // on through the pointer held here, but has no document left to take a new object from.
    document.Release();
    EXPECT_FALSE(page->BeginImage(2, 2));
    DrawPicture(page, 2, 2, 0xFF000000u);
    EXPECT_TRUE(page->HasFailed());
}

// A write cut off at any of the tried lengths must fail and leave an exact beginning of the good
// file.
TEST(PdfWriter, AShortWriteAnywhereFailsTheDocument)
{
    // A document is written once, so a new one is built for every limit. The page's local pointer
    // may go, as the document keeps its pages.
    auto build = [] {
        YDKPtr<YOMPdfDocument> document = NewDocument();
        YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 1024, 768);
        DrawPicture(page, 64, 48, 0xFF808080u);
        const YOSPOINT line[] = {{0, 0}, {10, 10}};
        page->DrawLines(line, 2, 0xFF000000u, 1, 0, 0, 0, 0);
        return document;
    };
    const std::string whole = Written(build());
    // The limits run 0, 1, 2, 3, 5, 7, 10, 14, 19 and so on: dense over the header, where pieces
    // are short, and wider apart later to keep the count of rounds low.
    for (size_t limit = 0; limit < whole.size(); limit += 1 + limit / 3)
    {
        YDKPtr<MemoryIO> io = Own(new MemoryIO(0, limit));
        EXPECT_FALSE(build()->Write(io)) << limit;
        EXPECT_EQ(whole.substr(0, io->bytes.size()), io->bytes) << limit;
    }
}

TEST(PdfWriter, AFileThatWouldPass4GiBFailsBeforeItsTable)
{
    // A stream already near the end of what 32-bit positions hold: the
    // objects' offsets would wrap, so the write stops before the table.
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> page = document->NewPage(0, 0, 1024, 768);
    DrawPicture(page, 64, 48, 0xFF808080u);
    // The stream claims to stand 400 bytes before the largest 32-bit position, too little for a
    // page with a picture.
    YDKPtr<MemoryIO> io = Own(new MemoryIO(0xFFFFFFFFu - 400));
    EXPECT_FALSE(document->Write(io));
    EXPECT_LE(io->bytes.size(), 400u);
    EXPECT_FALSE(Contains(io->bytes, "xref"));

    // Near the end with room enough (the offsets are longer numbers there).
    const size_t size = Written(NewDocument()).size() + 64;
    YDKPtr<YOMPdfDocument> fits = NewDocument();
    YDKPtr<MemoryIO> last = Own(new MemoryIO(uint32_t(0xFFFFFFFFu - size)));
    EXPECT_TRUE(fits->Write(last));
    // These are the leading digits of positions just below 4294967295, so the offsets count from
    // the stream's starting position, not from the first byte written.
    EXPECT_TRUE(Contains(last->bytes, "\r\nstartxref\r\n42949"));
}

TEST(PdfWriter, OutsideReadersAcceptAFileOfBothOrientationsPicturesAndLines)
{
    PDFTEST_REQUIRE_TOOLS("qpdf", "pdfinfo", "pdftoppm");
    YDKPtr<YOMPdfDocument> document = NewDocument();
    YDKPtr<YOMPdfPageObject> landscape = document->NewPage(0, 0, 1024, 768);
    DrawPicture(landscape, 1024, 768, 0xFF00FF00u);
    const YOSPOINT diagonal[] = {{36, 36}, {300, 200}, {700, 100}};
    landscape->DrawLines(diagonal, 3, 0xFF000000u, 4, 0, 2, 0, 2);
    YDKPtr<YOMPdfPageObject> portrait = document->NewPage(0, 0, 600, 800);
    DrawPicture(portrait, 300, 800, 0xFF0000FFu);
    // Nothing is drawn here; the square box makes the third page landscape, as the sizes below
    // expect.
    YDKPtr<YOMPdfPageObject> empty = document->NewPage(0, 0, 1, 1);
    const std::string path = std::string(std::getenv("HOME")) + "/three.pdf";
    yoreltest::WriteFile(path, Written(document));
    const pdftest::Check check = pdftest::QpdfCheck(path);
    EXPECT_TRUE(check.sound) << check.report;
    const pdftest::Info info = pdftest::PdfSummary(path, 3);
    EXPECT_EQ("3", info.pages);
    EXPECT_EQ("1.2", info.version);
    EXPECT_EQ((std::vector<std::string>{"792 x 612", "612 x 792", "792 x 612"}), info.sizes);
    // Rendering goes page by page, so a page that a reader cannot draw is named by its number.
    for (int number = 1; number <= 3; ++number)
        EXPECT_FALSE(pdftest::RenderPage(path, number, 72, std::getenv("HOME")).Empty()) << number;
}
} // namespace
