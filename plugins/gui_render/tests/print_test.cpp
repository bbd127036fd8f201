// The printer kind on GTK's "Print to File" printer, on an X server of its
// own: jobs complete on this test's GTK main loop, and the PDF they write is
// read back with poppler-utils (pdftoppm, pdftotext, pdfimages). The pages
// stay in the build folder as printed_page-N.png.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <chrono>
#include <cstdlib>
#include <ftw.h>
#include <string>

#include "GraphicsTestSupport.h"
#include "LogRingReader.h"
#include "YDKPlatform.h"
#include "YGSGraphicsImpl.h"
#include "YGSPrinting.h"

namespace
{

// Prints through GTK's file printer and checks the result from outside, by rendering the PDF and
// extracting its text. The fixture finds the printer and makes a scratch folder; a test then
// creates a graphics for a path, runs a job on it and pumps the GTK main loop until the job is
// done. The PDF may be read after that wait, not before. Pages are rendered at 72 dots per inch,
// so one pixel is one point and drawing coordinates serve directly as probe coordinates.
bool IsFilePrinter(GtkPrinter* printer, void*)
{
    return std::string(gtk_printer_get_name(printer)) == "Print to File";
}

// Callback for nftw: a result other than 0 ends the walk, so the first entry that cannot be
// removed stops the cleanup.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// One pixel of a rendered page as 0xRRGGBB.
uint32_t Probe(GdkPixbuf* page, int x, int y)
{
    // Rows are reached through the row stride because they may be padded, and pixels through the
    // channel count because a PNG may load with 3 or 4 channels.
    const guchar* p =
        gdk_pixbuf_get_pixels(page) + y * gdk_pixbuf_get_rowstride(page) + x * gdk_pixbuf_get_n_channels(page);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Owns the scratch folder and one reference to the printer, both for the length of one test.
class PrintTest : public yoreltest::GraphicsModuleTest
{
protected:
    // Runs once for the suite. gtk_init_check reports a missing display by its result, where
    // gtk_init would end the process.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    void SetUp() override
    {
        GraphicsModuleTest::SetUp();
        std::string pattern = std::string(std::getenv("HOME")) + "/print-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and m_dir is set
        // only once the folder exists.
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        m_dir = pattern;
        m_printer = YGSFindPrinter(&IsFilePrinter, nullptr, 20000);
        ASSERT_NE(m_printer, nullptr) << "GTK's file print backend lists \"Print to File\"";
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, so the printer may still be null and the folder
        // name still empty.
        if (m_printer != nullptr)
            g_object_unref(m_printer);
        if (!m_dir.empty())
            ::nftw(m_dir.c_str(), &RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
        GraphicsModuleTest::TearDown();
    }

    // A printer graphics writing a PDF to the path, on A4 paper.
    YDKPtr<YGSGraphics> Printer(const std::string& path)
    {
        GtkPrintSettings* settings = gtk_print_settings_new();
        const std::string uri = "file://" + path;
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        GtkPageSetup* setup = gtk_page_setup_new();
        GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
        gtk_page_setup_set_paper_size(setup, a4);
        // The page setup has its own copy of the paper size, so this one can go at once.
        gtk_paper_size_free(a4);
        YGS_GRAPHICS_INFO info{};
        // The record carries its own size; the rest is zeroed by the braces above.
        info.size = sizeof(info);
        info.flags = YGS_GRAPHICS_FLAG_PRINTER;
        info.printer = m_printer;
        info.pageSetup = setup;
        info.printSettings = settings;
        YDKPtr<YGSGraphics> graphics;
        EXPECT_TRUE(m_factory->CreatePrinterGraphics(&info, &graphics));
        // Gives up the references made here; the printer's reference stays with the fixture.
        g_object_unref(settings);
        g_object_unref(setup);
        return graphics;
    }
    // A failed query is recorded without stopping the test, and the caller then gets a null
    // pointer.
    static YDKPtr<YGSPrinterGraphics> AsPrinter(YGSGraphics* graphics)
    {
        YDKPtr<YGSPrinterGraphics> printer;
        EXPECT_TRUE(graphics->QueryInterface(IID_YGSPrinterGraphics, printer.Receive()));
        return printer;
    }
    // Runs the main loop until the graphics' last job has completed.
    static void Complete(YGSGraphics* graphics)
    {
        YDKPtr<YGSGraphicsImpl> impl;
        ASSERT_TRUE(graphics->QueryInterface(IID_YGSGraphicsImpl, impl.Receive()));
        // The end of a job is reported through the GTK main loop, so the wait has to dispatch
        // events itself; sleeping alone would leave IsPrinting true until the wait gives up.
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            while (gtk_events_pending())
                gtk_main_iteration();
            return !impl->IsPrinting();
        }));
    }
    // The arguments include the program's own name as the first entry, as argv does. A non-zero
    // exit is recorded as a failure, and the output so far is still returned.
    static std::string Run(const std::string& program, const std::vector<std::string>& arguments)
    {
        std::string output;
        EXPECT_EQ(YDKRunProcess(program.c_str(), arguments, YDK_PROCESS_CAPTURE_OUTPUT, &output), 0)
            << program << " (package poppler-utils)";
        return output;
    }
    // The pages rendered at 72 dots per inch, as prefix-1.png, prefix-2.png ...
    static std::vector<GdkPixbuf*> Render(const std::string& pdf, const std::string& prefix)
    {
        Run("pdftoppm", {"pdftoppm", "-r", "72", "-png", pdf, prefix});
        std::vector<GdkPixbuf*> pages;
        // Counts up until a file is missing, so the caller learns the number of pages from the
        // size. This suits documents below ten pages: from ten on, pdftoppm pads its numbers with
        // zeros. The caller owns the images and passes them to Free.
        for (int page = 1;; ++page)
        {
            GdkPixbuf* pixbuf =
                gdk_pixbuf_new_from_file((prefix + "-" + std::to_string(page) + ".png").c_str(), nullptr);
            if (pixbuf == nullptr)
                break;
            pages.push_back(pixbuf);
        }
        return pages;
    }
    static void Free(std::vector<GdkPixbuf*>& pages)
    {
        for (GdkPixbuf* page : pages)
            g_object_unref(page);
        // Emptied so that no released image can be reached through the vector.
        pages.clear();
    }

    std::string m_dir;
    GtkPrinter* m_printer = nullptr;
};

TEST_F(PrintTest, TwoPagesBecomeATwoPagePdf)
{
    const std::string pdf = m_dir + "/two.pdf";
    YDKPtr<YGSGraphics> graphics = Printer(pdf);
    ASSERT_FALSE(graphics.IsNull());
    YDKPtr<YGSPrinterGraphics> printer = AsPrinter(graphics);
    yoreltest::ExpectInterfaceContract(printer, {IID_YGSGraphics, IID_YGSPrinterGraphics, IID_YGSGraphicsImpl});
    YDKPtr<YGSOffScreenGraphics> offscreen;
    EXPECT_FALSE(graphics->QueryInterface(IID_YGSOffScreenGraphics, offscreen.Receive()));
    YGSBitmapImage* image = nullptr;
    EXPECT_FALSE(graphics->GetImage(&image));
    // A4 in points, cut to integers.
    EXPECT_EQ(graphics->GetWidth(), 595u);
    // 210 x 297 mm is 595.27 x 841.89 points, hence 841 here and about 842 in the rendered page
    // below.
    EXPECT_EQ(graphics->GetHeight(), 841u);
    float width = 0, height = 0;
    printer->GetPageSize(&width, &height);
    EXPECT_EQ(width, 595.0f);
    EXPECT_EQ(height, 841.0f);
    // Before the job there is nothing to draw on, but text still measures.
    float textWidth = 0, textHeight = 0;
    printer->MeasureText(L"Page two", L"DejaVu Sans", 24, 0, 0, &textWidth, &textHeight);
    EXPECT_GT(textWidth, 50);
    // A green fill of the whole page before the job; the white probes on page 1 would catch it if
    // it were kept.
    printer->FillRectangle(0, 0, 595, 841, 0xFF00FF00);

    // Page 1: a blue rectangle, and a recording of two overlapping squares
    // at half opacity, which a printer replays shape by shape.
    YDKPtr<YGSGraphics> recording = Recording(595, 841);
    // The squares share the area from (400,150) to (450,200), and its middle (425,175) is probed
    // later.
    recording->FillRectangle(350, 100, 450, 200, 0xFFFF0000);
    recording->FillRectangle(400, 150, 500, 250, kBlue);
    printer->BeginPrintJob(L"Two pages");
    printer->StartPage();
    printer->FillRectangle(100, 100, 300, 200, kBlue);
    printer->SetOpacity(128);
    printer->DrawImage(AsImage(recording), 0, 0);
    // Back to opaque, or the text on page 2 would be drawn at half opacity as well.
    printer->SetOpacity(255);
    printer->EndPage();
    printer->StartPage();
    printer->DrawText(L"Page two", 50, 50, 545, 150, L"DejaVu Sans", 24, 0, 0, 0, 0xFF000000);
    printer->EndPage();
    printer->EndPrintJob();
    // After the job nothing is drawn, and nothing fails.
    printer->FillRectangle(0, 0, 10, 10, kBlue);
    printer->EndPage();
    Complete(graphics);
    // Both pointers refer to the same graphics, so both are released before the PDF is read.
    graphics.Release();
    printer.Release();

    // A relative prefix puts these images in the working directory, outside the scratch folder
    // that TearDown removes.
    std::vector<GdkPixbuf*> pages = Render(pdf, "printed_page");
    ASSERT_EQ(pages.size(), 2u);
    for (GdkPixbuf* page : pages)
    {
        EXPECT_NEAR(gdk_pixbuf_get_width(page), 595, 1);
        EXPECT_NEAR(gdk_pixbuf_get_height(page), 842, 1);
    }
    // Inside the blue rectangle, which spans 100 to 300 across and 100 to 200 down.
    EXPECT_EQ(Probe(pages[0], 200, 150), 0x0000FFu);
    EXPECT_EQ(Probe(pages[0], 50, 50), 0xFFFFFFu);
    EXPECT_EQ(Probe(pages[0], 50, 500), 0xFFFFFFu);
    // Replayed, the red square shows through the blue one where they meet.
    const uint32_t overlap = Probe(pages[0], 425, 175);
    // Red at half opacity on white gives about (255,127,127), and blue over that about
    // (127,63,191). Blended as one flat picture, the blue square would hide the red and give about
    // (127,127,255), so the green channel tells the two apart.
    EXPECT_GT(overlap >> 16, 0x60u) << std::hex << overlap;
    EXPECT_LT((overlap >> 8) & 0xFF, 0x60u) << std::hex << overlap;
    EXPECT_GT(overlap & 0xFF, 0xA0u) << std::hex << overlap;
    // The same point was blue on page 1: a page does not inherit the drawing of the one before.
    EXPECT_EQ(Probe(pages[1], 200, 150), 0xFFFFFFu);
    Free(pages);
    // The numbers after -f and -l are the first and last page, and the final dash sends the text
    // to standard output.
    EXPECT_EQ(Run("pdftotext", {"pdftotext", "-f", "1", "-l", "1", pdf, "-"}).find("Page two"), std::string::npos);
    EXPECT_NE(Run("pdftotext", {"pdftotext", "-f", "2", "-l", "2", pdf, "-"}).find("Page two"), std::string::npos);
    // Vector shapes only: no bitmap in the file.
    const std::string images = Run("pdfimages", {"pdfimages", "-list", pdf});
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;
}

TEST_F(PrintTest, StartPageChangesNothing)
{
    // Index 0 is the job without StartPage, index 1 the one with it.
    std::vector<std::vector<GdkPixbuf*>> rendered;
    for (bool start : {false, true})
    {
        const std::string pdf = m_dir + (start ? "/started.pdf" : "/plain.pdf");
        YDKPtr<YGSGraphics> graphics = Printer(pdf);
        YDKPtr<YGSPrinterGraphics> printer = AsPrinter(graphics);
        printer->BeginPrintJob(L"Pages");
        for (int page = 0; page < 2; ++page)
        {
            if (start)
            {
                // Called twice to show that a repeated start adds no blank page.
                printer->StartPage();
                printer->StartPage();
            }
            // The left edge moves from 100 on the first page to 150 on the second, so the two
            // pages differ from each other.
            printer->FillEllipse(100 + 50 * page, 100, 300, 400, 0xFF336699);
            printer->EndPage();
        }
        printer->EndPrintJob();
        Complete(graphics);
        rendered.push_back(Render(pdf, m_dir + (start ? "/started" : "/plain")));
    }
    ASSERT_EQ(rendered[0].size(), 2u);
    ASSERT_EQ(rendered[1].size(), 2u);
    for (size_t page = 0; page < 2; ++page)
    {
        GdkPixbuf* a = rendered[0][page];
        GdkPixbuf* b = rendered[1][page];
        // One length serves for both images in the comparison below, so their sizes must agree
        // first.
        ASSERT_EQ(gdk_pixbuf_get_height(a) * gdk_pixbuf_get_rowstride(a),
                  gdk_pixbuf_get_height(b) * gdk_pixbuf_get_rowstride(b));
        EXPECT_EQ(std::memcmp(gdk_pixbuf_get_pixels(a), gdk_pixbuf_get_pixels(b),
                              gdk_pixbuf_get_height(a) * gdk_pixbuf_get_rowstride(a)),
                  0)
            << page;
    }
    Free(rendered[0]);
    Free(rendered[1]);
}

TEST_F(PrintTest, AJobThatCannotWriteItsFileIsLogged)
{
    // Only m_dir exists; the folders below it are not created, so the file cannot be opened.
    YDKPtr<YGSGraphics> graphics = Printer(m_dir + "/missing/folder/lost.pdf");
    YDKPtr<YGSPrinterGraphics> printer = AsPrinter(graphics);
    printer->BeginPrintJob(L"Lost");
    printer->FillRectangle(10, 10, 100, 100, kBlue);
    printer->EndPage();
    printer->EndPrintJob();
    // A failed job has to leave the printing state too, or this wait would fail.
    Complete(graphics);
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "OnPrintJobDone");
    ASSERT_EQ(logged.size(), 1u);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(logged[0].rfind("The print job \"Lost\" failed: ", 0), 0u) << logged[0];
    // Some reason must follow the prefix.
    EXPECT_GT(logged[0].size(), std::string("The print job \"Lost\" failed: ").size());

    // A job to a folder that exists succeeds.
    YDKPtr<YGSGraphics> again = Printer(m_dir + "/found.pdf");
    AsPrinter(again)->BeginPrintJob(L"Found");
    again->FillRectangle(10, 10, 100, 100, kBlue);
    // The job ends without EndPage here and still has to produce its file.
    AsPrinter(again)->EndPrintJob();
    Complete(again);
    EXPECT_EQ(::access((m_dir + "/found.pdf").c_str(), R_OK), 0);
}

TEST_F(PrintTest, RecordsWithoutAPrinterAreRefused)
{
    YGS_GRAPHICS_INFO info{};
    info.size = sizeof(info);
    info.flags = YGS_GRAPHICS_FLAG_PRINTER;
    // A non-null marker that is never dereferenced: it shows that a refused call sets the result
    // to null instead of leaving it as it was.
    YGSGraphics* graphics = reinterpret_cast<YGSGraphics*>(1);
    EXPECT_FALSE(m_factory->CreatePrinterGraphics(&info, &graphics));
    EXPECT_EQ(graphics, nullptr);
    graphics = reinterpret_cast<YGSGraphics*>(1);
    EXPECT_FALSE(m_factory->CreateGraphics(&info, &graphics));
    EXPECT_EQ(graphics, nullptr);
    const std::vector<std::string> logged =
        yoreltest::TextsFrom(yoreltest::ReadLogRing(), "CreatePrinterGraphics");
    // One message from each refused call; the one made through CreateGraphics is logged under the
    // same name.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "The printer record names no printer"), 2);

    // A window record makes a window graphics whatever the operation.
    info.flags = 0;
    YDKPtr<YGSGraphics> window;
    ASSERT_TRUE(m_factory->CreatePrinterGraphics(&info, &window));
    YDKPtr<YGSPrinterGraphics> printer;
    EXPECT_FALSE(window->QueryInterface(IID_YGSPrinterGraphics, printer.Receive()));
}

TEST_F(PrintTest, DefaultPrinterIsAnsweredWithinSixSeconds)
{
    // The steady clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    YDKPtr<YGSGraphics> graphics;
    const bool found = m_factory->CreateDefaultPrinterGraphics(&graphics) != 0;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    // Machines without a print server (as CI) have no default printer.
    EXPECT_EQ(found, !graphics.IsNull());
    // Whether a printer exists depends on the machine, so the size is checked only when one was
    // found.
    if (found)
    {
        EXPECT_GT(graphics->GetWidth(), 0u);
    }
}
} // namespace
