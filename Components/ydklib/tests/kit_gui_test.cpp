// The kit's window, text-picture, image and pixbuf functions against the
// real window-system and graphics plug-ins on the test's X server (one
// 1024 x 768 monitor), with DejaVu fonts.
#include <gdkmm/pixbuf.h>
#include <gtkmm/main.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "WindowTestSupport.h"
#include "YDKDatabase.h"
#include "YDKImage.h"
#include "YDKPixbuf.h"
#include "YDKUtils.h"
#include "YorelFacilityDouble.h"

namespace
{
using yoreltest::PumpUntil;
using yoreltest::ShownMessageDialog;

// Measuring and rendering must use the same face, or the sizes compared in the text tests would
// not match.
const wchar_t* const kFace = L"DejaVu Sans";

// ---- windows

TEST(KitWindows, PlacementKeepsWindowsOnTheMonitorAndFindsTheTopLevel)
{
    YDKPtr<YWSWindow> wide;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Wide", 900, 700, 1200, 300, 0, 0, nullptr, &wide));
    // The window spans 900..2100 by 700..1000 and sticks out at the right and the bottom. Aligning
    // its right edge would put x at 1024 - 1200 = -176, so the left edge takes precedence;
    // vertically it fits and moves up to 468.
    YDKKeepWindowOnScreen(wide, 10, 10);
    float x = -1, y = -1;
    ASSERT_TRUE(wide->GetPosition(&x, &y));
    EXPECT_EQ(x, 0) << "wider than the monitor: its left edge on the monitor's";
    EXPECT_EQ(y, 768 - 300);

    YDKPtr<YWSWindow> small;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Small", -50, -40, 200, 100, 0, 0, nullptr, &small));
    YDKKeepWindowOnScreen(small, 10, 10);
    ASSERT_TRUE(small->GetPosition(&x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The 500 x 500 passed here doesn't enter the result: centring uses the window's own 200 x
    // 100, which gives (412, 334).
    YDKCenterWindowOnScreen(small, 500, 500);
    ASSERT_TRUE(small->GetPosition(&x, &y));
    EXPECT_EQ(x, (1024 - 200) * 0.5f);
    EXPECT_EQ(y, (768 - 100) * 0.5f);

    YDKPtr<YWSWindow> child;
    YDKPtr<YWSWindow> grandchild;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 5, 5, 50, 50, 0, 0, small, &child));
    // Two levels of nesting are needed: with a direct child alone, a function that returned just
    // the parent would pass.
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 5, 5, 20, 20, 0, 0, child, &grandchild));
    YDKPtr<YWSWindow> top;
    top.Attach(YDKGetTopLevelWindow(grandchild));
    EXPECT_EQ(top.Get(), small.Get());
    // A window without a parent is its own top level, and null in gives null out.
    top.Attach(YDKGetTopLevelWindow(small));
    EXPECT_EQ(top.Get(), small.Get());
    EXPECT_EQ(YDKGetTopLevelWindow(nullptr), nullptr);
    wide->Destroy();
    small->Destroy();
}

// Carries what the timer callback read back to the test. The seen flag also tells the test whether
// the callback has already removed itself.
struct SeenBox
{
    std::string title;
    std::string text;
    bool seen = false;
};

// Runs from the message box's own event loop, since the test is blocked inside YDKMessageBox
// meanwhile. Returning TRUE keeps the timer polling until a dialog shows up; FALSE removes it once
// the box is answered.
gboolean ReadAndCloseBox(gpointer data)
{
    SeenBox* seen = static_cast<SeenBox*>(data);
    GtkWidget* dialog = ShownMessageDialog();
    if (dialog == nullptr)
        return TRUE;
    seen->seen = true;
    seen->title = gtk_window_get_title(GTK_WINDOW(dialog));
    // g_object_get hands out a copy of a string property, which must be released with g_free. The
    // copy into a std::string has to come first.
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    seen->text = text != nullptr ? text : "";
    g_free(text);
    // The response ends the dialog and so lets the blocked YDKMessageBox call return. Without it
    // the test would hang.
    gtk_dialog_response(GTK_DIALOG(dialog), static_cast<gint>(YWS_MB_YES));
    return FALSE;
}

TEST(KitWindows, AMessageBoxShowsItsTextAsTheMessageAndItsCaptionAsTheTitle)
{
    SeenBox seen;
    // The timer has to be installed before the box opens, because the next call doesn't return
    // until somebody answers.
    const guint visitor = g_timeout_add(20, &ReadAndCloseBox, &seen);
    const uint32_t answer = YDKMessageBox(nullptr, L"Save the lesson?", L"Notebook", YWS_MB_YES | YWS_MB_NO);
    // If the callback never met a dialog, its timer still holds a pointer to the local SeenBox and
    // must go before that leaves scope. If it did, GLib has already removed the source, and
    // removing it again would log a warning.
    if (!seen.seen)
        g_source_remove(visitor);
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(answer, YWS_MB_YES);
    EXPECT_EQ(seen.title, "Notebook");
    EXPECT_EQ(seen.text, "Save the lesson?");
}

// ---- images

YDKPtr<YGSBitmapImage> Solid(uint32_t width, uint32_t height, uint32_t color)
{
    // Widening one factor to size_t first makes the multiplication run in that type and not in 32
    // bits.
    std::vector<uint32_t> pixels(size_t(width) * height, color);
    YDKPtr<YGSBitmapImage> image;
    g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &image);
    return image;
}

// Returns the pixels row by row without padding, so pixel (x, y) is at y * width + x. Values read
// as 0xAARRGGBB. The image must not be null.
std::vector<uint32_t> Pixels(YGSBitmapImage* image)
{
    std::vector<uint32_t> pixels(size_t(image->GetWidth()) * image->GetHeight());
    image->GetPixelData(pixels.data());
    return pixels;
}

TEST(KitImages, ScalingFitsWithoutEnlargingAndRoundsTheSurfaceUp)
{
    YDKPtr<YGSBitmapImage> image = Solid(200, 100, 0xFF3366CC);
    YDKPtr<YGSBitmapImage> out;
    // The factor is the smaller of 100/200 and 100/100, so 200 x 100 becomes 100 x 50. In the 400
    // x 400 box the factor would be 2, which is capped at 1.
    ASSERT_TRUE(YDKScaleImageToFit(image, 100, 100, &out));
    EXPECT_EQ(out->GetWidth(), 100u);
    EXPECT_EQ(out->GetHeight(), 50u);
    ASSERT_TRUE(YDKScaleImageToFit(image, 400, 400, &out));
    EXPECT_EQ(out->GetWidth(), 200u);
    EXPECT_EQ(out->GetHeight(), 100u);
    // The index 5100 falls in row 25, column 100 of the 200-wide result, away from its borders.
    EXPECT_EQ(Pixels(out)[100 * 50 + 100], 0xFF3366CCu);
    // Both fractions round up, even 10.2 to 11, so the surface covers the whole scaled picture.
    ASSERT_TRUE(YDKScaleImage(image, 10.5f, 10.2f, &out));
    EXPECT_EQ(out->GetWidth(), 11u);
    EXPECT_EQ(out->GetHeight(), 11u);
    EXPECT_FALSE(YDKScaleImage(nullptr, 10, 10, &out));
    // The pointer still held the 11 x 11 image from before; a failed call must clear it and not
    // leave a stale result.
    EXPECT_TRUE(out.IsNull());
    EXPECT_FALSE(YDKScaleImageToFit(nullptr, 10, 10, &out));
}

// Halving keeps each half's colour to the edges and a translucent half's
// alpha; each result is an image of its own.
TEST(KitImages, ScaledImageKeepsEdgesAndAlphaAndIsItsOwn)
{
    std::vector<uint32_t> pixels(8, 0xFFFF0000);
    // These are the two right-hand columns of a 4 x 2 image: 2 and 3 in the first row, 6 and 7 in
    // the second.
    for (size_t i : {2, 3, 6, 7})
        pixels[i] = 0x800000FF;
    YDKPtr<YGSBitmapImage> image;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(4, 2, pixels.data(), &image));
    YDKPtr<YGSBitmapImage> first;
    YDKPtr<YGSBitmapImage> second;
    ASSERT_TRUE(YDKScaleImage(image, 2, 1, &first));
    ASSERT_TRUE(YDKScaleImage(image, 2, 1, &second));
    // Each target pixel covers a 2 x 2 block of one colour, so an exact match is possible.
    // Blending with the neighbouring half or with transparency beyond the edge would change the
    // values.
    EXPECT_EQ(Pixels(first), (std::vector<uint32_t>{0xFFFF0000u, 0x800000FFu}));
    ASSERT_NE(first.Get(), second.Get());
    const uint32_t white[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // Painting over the first result would show in the second if the two shared their pixels, for
    // instance through a cache of scaled images.
    ASSERT_TRUE(first->SetPixelData(white));
    EXPECT_EQ(Pixels(second), (std::vector<uint32_t>{0xFFFF0000u, 0x800000FFu}));
}

TEST(KitImages, GreyOfOpaqueRedIs76AndAlphaStays)
{
    YDKPtr<YGSBitmapImage> out;
    ASSERT_TRUE(YDKCreateGrayscaleImage(Solid(2, 2, 0xFFFF0000), &out));
    // 0x4C is 76, which matches the usual red weight for brightness: 255 * 0.299 = 76.2.
    EXPECT_EQ(Pixels(out)[0], 0xFF4C4C4Cu);
    ASSERT_TRUE(YDKCreateGrayscaleImage(Solid(1, 1, 0x80FFFFFF), &out));
    EXPECT_EQ(Pixels(out)[0] >> 24, 0x80u);
    EXPECT_FALSE(YDKCreateGrayscaleImage(nullptr, &out));
}

// A folder of this test process for the files it writes.
std::string Scratch()
{
    // The static is initialised once, so every call in the process gets the same folder. mkdtemp
    // replaces the X characters inside the string it is given, which is why it needs a writable
    // buffer; if it fails, /tmp serves instead.
    static const std::string folder = [] {
        const char* home = std::getenv("HOME");
        std::string pattern = std::string(home != nullptr ? home : "/tmp") + "/kit-gui-XXXXXX";
        return ::mkdtemp(&pattern[0]) != nullptr ? pattern : std::string("/tmp");
    }();
    return folder;
}

// Binary mode keeps the bytes as they are. A file that can't be opened reads as an empty string,
// so a comparison with the expected text also proves that the file exists.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(KitImages, SavingWritesALoadableFileAndAnUnknownTypeLeavesTheOldOneAlone)
{
    const std::string folder = Scratch();
    const std::wstring png = YDKFromUTF8((folder + "/saved.png").c_str());
    YDKPtr<YGSBitmapImage> image = Solid(3, 2, 0xFF102030);
    ASSERT_TRUE(YDKSaveImageToFile(image, png.c_str()));
    YDKPtr<YOSIO> file;
    // The file is read back through the I/O and graphics factories, so the check covers what a
    // loader sees and not just that some bytes were written.
    ASSERT_TRUE(g_oIOFactory->CreateFileIO(&file));
    ASSERT_TRUE(file->Open(png.c_str(), 1));
    YDKPtr<YGSBitmapImage> loaded;
    ASSERT_TRUE(g_oGraphicsFactory->LoadImage(file, L"image/png", &loaded));
    EXPECT_EQ(loaded->GetWidth(), 3u);
    EXPECT_EQ(Pixels(loaded), Pixels(image));

    const std::string keep = folder + "/lesson.xyz";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the save is attempted.
    std::ofstream(keep) << "precious";
    EXPECT_FALSE(YDKSaveImageToFile(image, YDKFromUTF8(keep.c_str()).c_str()));
    // The type must be rejected before the target is opened for writing; otherwise the refused
    // save would already have emptied the file.
    EXPECT_EQ(FileText(keep), "precious");
    // A name without an extension is refused as well, since the type is taken from the extension.
    EXPECT_FALSE(YDKSaveImageToFile(image, YDKFromUTF8((folder + "/none").c_str()).c_str()));
    EXPECT_FALSE(YDKSaveImageToFile(nullptr, png.c_str()));
    EXPECT_EQ(YDKGetImageMimeType(L"png"), L"image/png");
    EXPECT_TRUE(YDKGetImageMimeType(L"xyz").IsEmpty());
}

// Image columns hold PNG bytes that other readers (sqlite3, image tools)
// take as they are; what is no image reads as none.
TEST(KitImages, ARecordsImageColumnKeepsThePictureAsPng)
{
    YDKDatabaseRecord record;
    const std::wstring path = YDKFromUTF8((Scratch() + "/pictures.db").c_str());
    ASSERT_TRUE(YDKOpenDatabase(record.Database(), path.c_str(), L"SQLITE"));
    // Run is reached only if the query could be created, so a null query is never used. The smart
    // pointer is local to the call, so one statement's query doesn't linger into the next.
    const auto execute = [&](const wchar_t* sql) {
        YDKPtr<YOSDatabaseQuery> query;
        return record.Database()->CreateQuery(sql, &query) && query->Run();
    };
    ASSERT_TRUE(execute(L"CREATE TABLE [PICTURE] ( ID INTEGER PRIMARY KEY, Image BLOB, Other BLOB )"));
    // Row 1 starts with no image, and its Other column holds the eight signature bytes plus two
    // zeros: enough to look like a PNG but not to decode. Row 2 stays NULL for the failure cases.
    ASSERT_TRUE(execute(L"INSERT INTO [PICTURE] VALUES (1, NULL, x'89504E470D0A1A0A0000'), (2, NULL, NULL)"));
    std::vector<uint32_t> two = {0xFF112233, 0x80445566};
    YDKPtr<YGSBitmapImage> image;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(2, 1, two.data(), &image));

    ASSERT_TRUE(record.SetImage(L"[PICTURE]", 1, L"Image", image));
    YDKPtr<YOSData> stored;
    ASSERT_TRUE(record.GetData(L"[PICTURE]", 1, L"Image", &stored));
    // More than eight bytes must be there before memcmp reads eight, hence the fatal check.
    ASSERT_GT(stored->GetSize(), 8u);
    EXPECT_EQ(std::memcmp(stored->GetData(), "\x89PNG\r\n\x1A\n", 8), 0);
    YDKPtr<YGSBitmapImage> loaded;
    ASSERT_TRUE(record.GetImage(L"[PICTURE]", 1, L"Image", &loaded));
    EXPECT_EQ(loaded->GetWidth(), 2u);
    EXPECT_EQ(loaded->GetHeight(), 1u);
    // The second pixel has alpha 0x80, so the round trip also proves that translucent colours come
    // back unchanged.
    EXPECT_EQ(Pixels(loaded), Pixels(image));

    // Four ways to have no picture: a NULL value, bytes that don't decode, a row that doesn't
    // exist and a column that doesn't exist. All must look alike to the caller.
    const struct
    {
        int32_t id;
        const wchar_t* column;
        const char* what;
    } none[] = {{2, L"Image", "NULL"}, {1, L"Other", "a PNG signature and nothing more"}, {3, L"Image", "no row"},
                {1, L"Missing", "no such column"}};
    for (const auto& c : none)
    {
        // A raw pointer seeded with a live image shows whether the failed call resets it. It owns
        // no reference, so overwriting it with null does not disturb the image held by the smart
        // pointer.
        YGSBitmapImage* out = image.Get();
        EXPECT_FALSE(record.GetImage(L"[PICTURE]", c.id, c.column, &out)) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    // Saving null is an error and not a way to clear the column.
    EXPECT_FALSE(record.SetImage(L"[PICTURE]", 2, L"Image", nullptr));
    EXPECT_FALSE(record.GetImage(L"[PICTURE]", 2, L"Image", &loaded)) << "a refused image writes nothing";
    EXPECT_FALSE(record.SetImage(L"[PICTURE]", 1, L"Missing", image));
}

TEST(KitImages, AnImageFileIsLoggedAsSourceText)
{
    const std::string folder = Scratch();
    const std::wstring path = YDKFromUTF8((folder + "/two.png").c_str());
    std::vector<uint32_t> two = {0xFF112233, 0xFF445566};
    YDKPtr<YGSBitmapImage> image;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(2, 1, two.data(), &image));
    ASSERT_TRUE(YDKSaveImageToFile(image, path.c_str()));
    YDKCreateImageStructFromFile(path.c_str(), L"TWO");
    std::vector<std::string> lines;
    // The log ring can hold records of other functions too, so the lines are filtered by the
    // function that wrote them.
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(100000).unread)
        if (record.function == "YDKCreateImageStructFromFile")
            lines.push_back(record.text);
    // The log keeps each record without its trailing line breaks.
    const std::vector<std::string> expected = {"#define TWO_WIDTH 2", "#define TWO_HEIGHT 1",
                                               "YOSCOLOR TWO_DATA[] =", "{ ", "  ", "0xff112233", ", ",
                                               "0xff445566", " };", "", ""};
    // Every pixel and every separator is a record of its own. The comma stands between the two
    // pixels and not after the last, and line breaks show up as empty texts because trailing
    // breaks are stripped.
    EXPECT_EQ(lines, expected);
}

// ---- pixbufs

TEST(KitPixbufs, SwappingRedAndBlueTwiceGivesTheInputBack)
{
    uint8_t bytes[] = {1, 2, 3, 4};
    uint8_t swapped[4] = {};
    // Bytes 0 and 2 of a pixel change places while bytes 1 and 3, green and alpha, stay.
    YDKSwapRedBlue(1, 1, bytes, swapped);
    EXPECT_EQ(std::vector<uint8_t>(swapped, swapped + 4), (std::vector<uint8_t>{3, 2, 1, 4}));
    // Source and target are the same buffer here, so the swap must read both bytes before it
    // writes either.
    YDKSwapRedBlue(1, 1, swapped, swapped);
    EXPECT_EQ(std::vector<uint8_t>(swapped, swapped + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    uint8_t untouched[4] = {9, 9, 9, 9};
    // With a width or height of 0 there are no pixels, and the target must not be touched.
    YDKSwapRedBlue(0, 5, bytes, untouched);
    YDKSwapRedBlue(5, 0, bytes, untouched);
    EXPECT_EQ(untouched[0], 9);
}

TEST(KitPixbufs, ImagesAndPixbufsConvertBothWays)
{
    // What every program's start does: the C++ wrappers of GDK objects.
    Gtk::Main::init_gtkmm_internals();
    EXPECT_FALSE(YDKImageToPixbuf(nullptr));
    std::vector<uint32_t> two = {0xFFFF0000, 0x800000FF};
    YDKPtr<YGSBitmapImage> image;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(2, 1, two.data(), &image));
    Glib::RefPtr<Gdk::Pixbuf> pixbuf = YDKImageToPixbuf(image);
    ASSERT_TRUE(pixbuf);
    EXPECT_EQ(pixbuf->get_width(), 2);
    EXPECT_EQ(pixbuf->get_height(), 1);
    EXPECT_EQ(pixbuf->get_n_channels(), 4);
    // Two pixels of four bytes give a row of 8 bytes without padding.
    EXPECT_EQ(pixbuf->get_rowstride(), 8);
    const guint8* p = pixbuf->get_pixels();
    // A pixbuf stores red, green, blue, alpha in byte order, so opaque red reads 255, 0, 0, 255.
    // Bytes 6 and 7 are the blue and alpha of the second pixel, which has 0x80 unmultiplied.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3], p[6], p[7]}), (std::vector<int>{255, 0, 0, 255, 255, 0x80}));
    YDKPtr<YGSBitmapImage> back;
    back.Attach(YDKPixbufToImage(pixbuf));
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(Pixels(back), two);

    // Without alpha: opaque.
    Glib::RefPtr<Gdk::Pixbuf> rgb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 3, 2);
    // The fill value is written as 0xRRGGBBAA. Its alpha of 00 has no channel to go to, so the
    // converted pixels must come out as opaque 204060. At three bytes per pixel a row has 9 bytes,
    // which Gdk-Pixbuf pads, so the conversion also has to step by the rowstride.
    rgb->fill(0x20406000);
    back.Attach(YDKPixbufToImage(rgb));
    ASSERT_FALSE(back.IsNull());
    for (uint32_t pixel : Pixels(back))
        EXPECT_EQ(pixel, 0xFF204060u);

    // A sub-pixbuf's rows lie a whole parent row apart.
    Glib::RefPtr<Gdk::Pixbuf> parent = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 8, 4);
    guint8* rows = parent->get_pixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            guint8* px = rows + y * parent->get_rowstride() + x * 4;
            // Red encodes the column and green the row, so a pixel fetched from the wrong place
            // gives itself away.
            px[0] = guint8(x * 10);
            px[1] = guint8(y * 10);
            px[2] = 7;
            px[3] = 255;
        }
    // The part starts at column 2, row 1 and shares the parent's memory. Its rows are 12 bytes of
    // pixels, but the next one starts a full parent rowstride later.
    Glib::RefPtr<Gdk::Pixbuf> part = Gdk::Pixbuf::create_subpixbuf(parent, 2, 1, 3, 2);
    std::vector<uint32_t> pixels(6);
    YDKPixbufToPixels(part, reinterpret_cast<uint8_t*>(pixels.data()));
    // The output is packed, three pixels to a row. Its first pixel comes from parent (2, 1), with
    // red 20, green 10 and blue 7, and so must be 0xFF140A07.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixels[size_t(y * 3 + x)], 0xFF000007u | (uint32_t((x + 2) * 10) << 16) | (uint32_t((y + 1) * 10) << 8))
                << x << "," << y;

    EXPECT_FALSE(YDKGetPixbuf(L"IMAGE_NOT_THERE")) << "no image table in the test";
    EXPECT_FALSE(YDKGetPixbuf(nullptr, L"IMAGE_NOT_THERE"));
}

// ---- facilities and help

TEST(KitFacilities, GraphicsAndHelpBindAndUnbind)
{
    UnloadImageTableFacility();
    EXPECT_TRUE(g_oGraphicsFactory.IsNull());
    // Reloading is more than a check: the remaining tests use the graphics factory that was just
    // unbound.
    ASSERT_TRUE(LoadImageTableFacility());
    EXPECT_FALSE(g_oGraphicsFactory.IsNull());
    EXPECT_FALSE(g_oGraphicsManager.IsNull());

    EXPECT_EQ(YDKShowHelp(L"notebook/intro.htm"), 0) << "no help facility";
    EXPECT_FALSE(LoadHelpFacility());
    YOSRoot* root = yoreltest::Process().core->Root();
    // Once facilities are registered on the root, LoadHelpFacility finds one to bind, where it
    // failed just before.
    const std::vector<YOSIID> ids = yoreldouble::RegisterFacilities(root, 1u << 3);
    ASSERT_TRUE(LoadHelpFacility());
    // The list of shown topics may already hold entries, so the test looks at its growth and not
    // at its absolute length.
    const size_t before = yoreldouble::ShownHelpTopics().size();
    EXPECT_EQ(YDKShowHelp(L"notebook/intro.htm"), 1);
    ASSERT_EQ(yoreldouble::ShownHelpTopics().size(), before + 1);
    EXPECT_EQ(yoreldouble::ShownHelpTopics().back(), L"notebook/intro.htm");
    UnloadHelpFacility();
    EXPECT_TRUE(g_oHelp.IsNull());
    // The facility is still registered at this point; unbinding alone must be enough to make help
    // unavailable. Unregistering afterwards leaves the root as it was found.
    EXPECT_EQ(YDKShowHelp(L"notebook/intro.htm"), 0);
    yoreldouble::UnregisterFacilities(root, ids);
}

// ---- text pictures

std::vector<YGS_GRAPHICS_TEXT_INFO> Measured(std::initializer_list<std::pair<float, float>> sizes)
{
    // Builds lines with chosen sizes, so that layout can be checked without fonts. The text is a
    // placeholder, and the position fields start at 0 for the layout to fill in.
    std::vector<YGS_GRAPHICS_TEXT_INFO> lines;
    for (const auto& size : sizes)
        lines.push_back(YGS_GRAPHICS_TEXT_INFO{YDKString(L"line"), size.first, size.second, 0, 0, 0, 0});
    return lines;
}

TEST(KitText, LayoutPlacesPictureAndLinesByTheFlags)
{
    // The width is 5 + 16 + 5 + 41 + 5 = 72: margin, picture, gap, the text width 40.2 rounded up,
    // margin. The height is the taller part, 16, plus 10. The line is centred in it: (26 - 12.5) /
    // 2 = 6.75.
    YDK_TEXT_LAYOUT left = YDKLayoutText(Measured({{40.2f, 12.5f}}), 16, 16, 0, -1, -1);
    EXPECT_EQ(left.width, 72);
    EXPECT_EQ(left.height, 26);
    EXPECT_EQ(left.pictureX, 5);
    EXPECT_EQ(left.pictureY, 5);
    ASSERT_EQ(left.lines.size(), 1u);
    EXPECT_EQ(left.lines[0].left, 26);
    EXPECT_EQ(left.lines[0].right, 67);
    EXPECT_EQ(left.lines[0].top, 6.75f);
    EXPECT_EQ(left.lines[0].bottom, 6.75f + 12.5f);

    // Flags 1 and 3 both put the picture on the right, at 72 - 5 - 16 = 51, and the text then runs
    // from 5 to 46.
    for (uint32_t flags : {1u, 3u})
    {
        YDK_TEXT_LAYOUT right = YDKLayoutText(Measured({{40.2f, 12.5f}}), 16, 16, flags, -1, -1);
        EXPECT_EQ(right.pictureX, 72 - 5 - 16) << flags;
        EXPECT_EQ(right.lines[0].left, 5) << flags;
        EXPECT_EQ(right.lines[0].right, 72 - 10 - 16) << flags;
    }

    // With neither text nor picture the two margins of 5 remain, so the image never has size 0.
    YDK_TEXT_LAYOUT empty = YDKLayoutText({}, 0, 0, 0, -1, -1);
    EXPECT_EQ(empty.width, 10);
    EXPECT_EQ(empty.height, 10);

    // Above: centred block under the picture; spread: the gap between lines.
    YDK_TEXT_LAYOUT above = YDKLayoutText(Measured({{30, 10}, {50.5f, 10}}), 20, 20, 2, -1, -1);
    EXPECT_EQ(above.width, 51 + 10);
    EXPECT_EQ(above.height, 20 + 20 + 10);
    EXPECT_EQ(above.pictureX, (61 - 20) * 0.5f);
    EXPECT_EQ(above.pictureY, 5);
    // The picture and its margin take 25. Of the 50 in height, 50 - 20 - 20 - 5 = 5 is left over,
    // and half of it goes above the text: 27.5. The second line follows directly at 37.5.
    EXPECT_EQ(above.lines[0].top, (50 - 20 - 20 - 5) * 0.5f + 25);
    EXPECT_EQ(above.lines[1].top, above.lines[0].bottom);
    // Spreading shares the free height among the gaps: 70 - 30 - 10 = 30 over two gaps is 15, so
    // the second line starts at 15 + 15 = 30.
    YDK_TEXT_LAYOUT spread = YDKLayoutText(Measured({{30, 10}, {30, 10}, {30, 10}}), 0, 0, 0x10, 100, 70);
    EXPECT_EQ(spread.lines[0].top, 5);
    EXPECT_EQ(spread.lines[1].top, 15 + (70 - 30 - 10) / 2.0f);
    YDK_TEXT_LAYOUT below = YDKLayoutText(Measured({{30, 10}}), 20, 20, 4, 60, 60);
    EXPECT_EQ(below.pictureY, 60 - 5 - 20);

    // A final line break doesn't open another line, but an empty line in the middle is kept.
    EXPECT_EQ(YDKSplitLines(YDKString(L"one\ntwo\n")).size(), 2u);
    EXPECT_EQ(YDKSplitLines(YDKString(L"one\n\ntwo")).size(), 3u);
    EXPECT_TRUE(YDKSplitLines(YDKString(L"")).empty());
}

// Returns its results through pointers because ASSERT_TRUE can be used in void functions only. A
// failed assertion leaves this function but not the calling test, whose sizes then stay at their
// initial 0.
void Measure(const wchar_t* text, float* w, float* h)
{
    YDKPtr<YGSGraphics> g;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapGraphics(1000, 50, &g));
    g->MeasureText(text, kFace, 12, 0, YGS_TEXT_SINGLE_LINE, 18, w, h);
}

TEST(KitText, RenderedTextTakesTheSizeItsMeasuredLinesGive)
{
    float w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    Measure(L"Lesson", &w1, &h1);
    Measure(L"Gallery items", &w2, &h2);
    YDKPtr<YGSBitmapImage> out;
    ASSERT_TRUE(YDKRenderText(nullptr, L"Lesson\nGallery items\n", kFace, 12, 0xFF000000, 0, -1, -1, &out));
    // The width follows the wider line, while the heights are added first and rounded up once.
    // Rounding line by line could give a row more.
    EXPECT_EQ(out->GetWidth(), uint32_t(std::ceil(std::max(w1, w2)) + 10));
    EXPECT_EQ(out->GetHeight(), uint32_t(std::ceil(h1 + h2) + 10));
    ASSERT_TRUE(YDKRenderText(nullptr, L"", kFace, 12, 0xFF000000, 0, -1, -1, &out));
    EXPECT_EQ(out->GetWidth(), 10u);
    EXPECT_EQ(out->GetHeight(), 10u);

    // A picture beside the text, drawn where the layout puts it.
    YDKPtr<YGSBitmapImage> picture = Solid(16, 16, 0xFF00C000);
    ASSERT_TRUE(YDKRenderText(picture, L"Lesson", kFace, 12, 0xFF000000, 0, -1, -1, &out));
    // Text width, picture, the gap of 5 between them and the two margins.
    EXPECT_EQ(out->GetWidth(), uint32_t(std::ceil(w1) + 16 + 5 + 10));
    EXPECT_EQ(out->GetHeight(), uint32_t(std::max(std::ceil(h1), 16.0f) + 10));
    const std::vector<uint32_t> pixels = Pixels(out);
    // The picture is centred vertically, so this is the row through its middle; column 5 + 8 is
    // its middle horizontally.
    const uint32_t y = (out->GetHeight() - 16) / 2 + 8;
    EXPECT_EQ(pixels[size_t(y) * out->GetWidth() + 5 + 8], 0xFF00C000u);
    EXPECT_EQ(pixels[size_t(y) * out->GetWidth() + 2] >> 24, 0u) << "the margin stays clear";

    // A 100 x 40 picture in a 60 x 110 image is scaled to 50 x 20.
    YDKPtr<YGSBitmapImage> large = Solid(100, 40, 0xFF0000FF);
    // The margins leave 50 x 100 of the 60 x 110 image. The width is the tighter limit: 50/100 =
    // 0.5, and 40 * 0.5 = 20.
    ASSERT_TRUE(YDKRenderText(large, L"x", kFace, 12, 0xFF000000, 2, 60, 110, &out));
    EXPECT_EQ(out->GetWidth(), 60u);
    EXPECT_EQ(out->GetHeight(), 110u);
    const std::vector<uint32_t> scaled = Pixels(out);
    EXPECT_EQ(scaled[size_t(5 + 10) * 60 + 5 + 25], 0xFF0000FFu) << "inside the 50 x 20 picture at (5, 5)";
    // The scaled picture covers rows 5 to 24, so row 30 is clear of it. The text is black, so even
    // a pixel with ink on it has a blue value of 0.
    EXPECT_EQ(scaled[size_t(5 + 25) * 60 + 5 + 25] & 0xFF, 0u) << "below it";
}

TEST(KitText, RoundRectanglesClampTheirRadiusAndMake600Points)
{
    struct
    {
        YOSRECT rect;
        float radius;
        YOSRECT inset;
    } cases[] = {
        {{0, 0, 100, 40}, 10, {10, 10, 90, 30}},
        {{0, 0, 100, 40}, -10, {10, 10, 90, 30}},
        {{0, 0, 100, 40}, 50, {20, 20, 80, 20}},
    };
    for (auto& c : cases)
    {
        YDKPtr<YOSShape> shape;
        // The call overwrites its rectangle, so it works on a copy.
        YOSRECT rect = c.rect;
        ASSERT_TRUE(YDKCreateRoundRectShape(&rect, c.radius, &shape));
        EXPECT_EQ(rect.left, c.inset.left) << c.radius;
        EXPECT_EQ(rect.top, c.inset.top) << c.radius;
        EXPECT_EQ(rect.right, c.inset.right) << c.radius;
        EXPECT_EQ(rect.bottom, c.inset.bottom) << c.radius;
        YDKPtr<YOSPolygonShape> polygon;
        ASSERT_TRUE(shape.QueryInterface(polygon));
        // Called without a buffer, GetPoints reports the number of points. It must be the same for
        // all three radii.
        EXPECT_EQ(polygon->GetPoints(nullptr, 0, 0), YDK_ROUND_RECT_POINTS);
    }
}

TEST(KitText, ButtonsFillOnceOrOneGradientRowPerImageRow)
{
    YDKPtr<YGSBitmapImage> plain;
    // Equal start and end colours ask for a plain fill; the second button differs in these two
    // colours alone, so the sizes can be compared.
    ASSERT_TRUE(YDKCreateTextButtonImage(8, 20, 270, L"OK", kFace, 12, 0, 0xFF336699, 0xFF336699, 0xFF000000,
                                         0xFFFFFFFF, &plain));
    YDKPtr<YGSBitmapImage> gradient;
    ASSERT_TRUE(YDKCreateTextButtonImage(8, 20, 270, L"OK", kFace, 12, 0, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
                                         0xFFFFFFFF, &gradient));
    const uint32_t w = gradient->GetWidth();
    const uint32_t h = gradient->GetHeight();
    // With at least 300 rows for 256 grey levels, neighbouring rows differ by less than one level,
    // so a tolerance of 1 is meaningful. It also keeps h - 20 below from wrapping around.
    ASSERT_GE(h, 300u);
    EXPECT_EQ(plain->GetHeight(), h);
    const std::vector<uint32_t> flat = Pixels(plain);
    const std::vector<uint32_t> rows = Pixels(gradient);
    // Away from the border and the text: the fill colour, or the row's own
    // gradient step.
    const uint32_t x = 12;
    // The 20 rows left out at either end keep the samples off the border, and every seventh row is
    // enough to follow the gradient.
    for (uint32_t y = 20; y < h - 20; y += 7)
    {
        EXPECT_EQ(flat[size_t(y) * w + x], 0xFF336699u) << y;
        // The expected grey grows linearly with the row: at y = 20 of 300 it is 255 * 20 / 300 =
        // 17. Red, green and blue are equal in this gradient, so the lowest byte suffices.
        const int expected = int(255 * y / h);
        const int got = int(rows[size_t(y) * w + x] & 0xFF);
        EXPECT_LE(std::abs(got - expected), 1) << y;
    }
}

TEST(KitText, AutoSizeDrawsAtTheGivenSizeOrTheLargestThatFits)
{
    const YOSRECT low{0, 0, 200, 2};
    const YOSRECT tall{0, 0, 400, 1000};
    // A given size is returned unchanged, although 12 can't fit into a height of 2. Size 0 asks
    // for a search, which yields 0 when nothing fits and stops at 72 however much room there is.
    EXPECT_EQ(YDKFitTextSize(12, L"Text", &low), 12);
    EXPECT_EQ(YDKFitTextSize(0, L"Text", &low), 0);
    EXPECT_EQ(YDKFitTextSize(0, L"Text", &tall), 72);
    const YOSRECT mid{0, 0, 400, 30};
    const float fitted = YDKFitTextSize(0, L"Text", &mid);
    EXPECT_GT(fitted, 1);
    EXPECT_LT(fitted, 72);
    YDKPtr<YGSGraphics> g;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapGraphics(400, 30, &g));
    // Antialiasing is switched off beforehand so that a drawing function which turns it on and
    // forgets to restore it is noticed.
    g->SetAntialias(0);
    YDKDrawTextAutoSize(g, 0, 0, L"Text", &mid);
    EXPECT_FALSE(g->GetAntialias()) << "the antialiasing is restored";
    YGSBitmapImage* drawn = nullptr;
    ASSERT_TRUE(g->GetImage(&drawn));
    // Any pixel that isn't fully transparent counts as ink; the exact shapes depend on the font
    // rendering and are not compared.
    bool inked = false;
    for (uint32_t pixel : Pixels(drawn))
        inked = inked || (pixel >> 24) != 0;
    EXPECT_TRUE(inked);
    // Null text and a null graphics object must simply be tolerated; reaching the end of the test
    // is the check.
    YDKDrawTextAutoSize(g, 0, 0, nullptr, &mid);
    YDKDrawTextAutoSize(nullptr, 0, 0, L"Text", &mid);
}
} // namespace
