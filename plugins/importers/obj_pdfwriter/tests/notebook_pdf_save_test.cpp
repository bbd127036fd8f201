// The staged notebook on an X server of the test's own, with a lesson of
// three pages: the core's loader gives it the PDF plug-in, Save As lists
// "Acrobat (pdf)" (the open list is kept as a screenshot), a name ending in
// ".pdf" brings up the page selection dialog with its picture sizes (kept
// as a screenshot), and OK writes a PDF of one page per lesson page at the
// size chosen; its page choices write the current page or the pages typed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "NotebookTestSupport.h"
#include "PdfTestFiles.h"
#include "PdfTestTools.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::QuitWindow;
using notebooktest::VisibleWindow;
using yoreltest::ProcessPeer;

using NotebookPdfTest = notebooktest::NotebookHomeTest;

std::string PageXml(int id, int width, int height, const std::string& objects)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"" + std::to_string(id) + "\" W=\"" +
           std::to_string(width) + "\" H=\"" + std::to_string(height) +
           "\" COLOR=\"FFFFFFFF\" ACTIVE_LAYER=\"0\"><LAYER ID=\"" + std::to_string(id + 1) + "\">" + objects +
           "</LAYER></PAGE>";
}

// A red rectangle on a landscape page, a portrait page, an empty page.
void WriteThreePageLesson(const std::string& path)
{
    yoreltest::WriteZip(
        path, {{L"mimetype", "application/x-yorel-ink"},
               {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<INKDOC VERSION=\"1\" MIN_READER=\"1\" ID=\"1\" CURRENT_PAGE=\"0\" PAD=\"0\">"
                                 "<PAGE FILE=\"pages/p0001.xml\"/><PAGE FILE=\"pages/p0002.xml\"/>"
                                 "<PAGE FILE=\"pages/p0003.xml\"/></INKDOC>"},
               {L"pages/p0001.xml", PageXml(10, 1024, 768,
                                            "<OBJ T=\"rect\" ID=\"12\" X1=\"100\" Y1=\"100\" X2=\"300\" Y2=\"200\" "
                                            "LC=\"FFFF0000\" FC=\"FFFF0000\"/>")},
               {L"pages/p0002.xml", PageXml(20, 600, 800, "")},
               {L"pages/p0003.xml", PageXml(30, 1024, 768, "")}});
}

TEST_F(NotebookPdfTest, SaveAsOffersThePdfWriterAndWritesEveryPage)
{
    PDFTEST_REQUIRE_TOOLS("pdfinfo", "xdotool", "import", "compare");
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        const std::string lesson = m_home + "/lesson.ink";
        WriteThreePageLesson(lesson);
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        ASSERT_GT(notebook.Pid(), 0);
        std::string main;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(main = VisibleWindow("lesson.ink - ")).empty(); },
                                       std::chrono::seconds(90)));

        const std::string dialog = notebooktest::OpenSaveAs(main);
        ASSERT_FALSE(dialog.empty());

        // The list of formats, opened: the screenshot shows "Acrobat (pdf)".
        ::mkdir(PDF_SCREENSHOTS, 0755);
        const std::string formats = std::string(PDF_SCREENSHOTS) + "/notebook-save-as-pdf-formats.png";
        EXPECT_TRUE(notebooktest::ShootFormatList(dialog, formats, m_home + "/formats-closed.png"));

        // A name ending in ".pdf" chooses the PDF writer, which asks for the
        // pages' picture size first.
        const std::string file = m_home + "/lesson.pdf";
        ASSERT_TRUE(notebooktest::EnterFileName(file));
        std::string pages;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(pages = VisibleWindow("^Select Pages$")).empty(); },
                                       std::chrono::seconds(60)));
        const std::string shot = std::string(PDF_SCREENSHOTS) + "/notebook-save-pdf.png";
        const notebooktest::WindowBox selection = notebooktest::WindowGeometry(pages);
        ASSERT_GT(selection.width, 100);
        // The dialog paints after it shows: the picture is taken once it
        // is no longer one colour.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                const std::string crop = notebooktest::CropOf(selection);
                return std::system(("import -window root -crop " + crop + " " + shot + " 2>/dev/null").c_str()) == 0 &&
                       Output("convert " + shot + " -format '%k' info: 2>/dev/null") != "1";
            },
            std::chrono::seconds(20)));
        struct stat info;
        EXPECT_NE(0, ::stat(file.c_str(), &info)) << "written before OK";
        // OK, in the middle of the button row.
        ASSERT_TRUE(notebooktest::ClickIn(pages, selection.width / 2, selection.height - 18));

        ASSERT_TRUE(yoreltest::WaitFor([&] { return ::stat(file.c_str(), &info) == 0; }, std::chrono::seconds(60)));
        // The file appears whole: it is put in place only once written.
        const pdftest::Info pdf = pdftest::PdfSummary(file, 3);
        EXPECT_EQ("3", pdf.pages);
        EXPECT_EQ("1.2", pdf.version);
        EXPECT_EQ((std::vector<std::string>{"792 x 612", "612 x 792", "792 x 612"}), pdf.sizes);
        // The dialog's size was medium (640 x 480) unless changed.
        const pdftest::PdfFile written(yoreltest::ReadFile(file));
        EXPECT_EQ("", written.Error());
        EXPECT_NE(std::string::npos, written.Bytes().find("/Height 480\r\n/Width 640\r\n"));
        EXPECT_NE(std::string::npos, written.Bytes().find("/Height 480\r\n/Width 360\r\n"));

        EXPECT_TRUE(QuitWindow(main));
        EXPECT_EQ(0, notebook.WaitExit(std::chrono::seconds(20)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The Select Pages dialog as a person uses it: "Current page" clicked, or
// the pages typed into its field (which chooses "Pages").
TEST_F(NotebookPdfTest, SelectPagesWritesTheCurrentPageOrThePagesTyped)
{
    PDFTEST_REQUIRE_TOOLS("pdfinfo", "xdotool", "import");
    const std::string lesson = m_home + "/lesson.ink";
    WriteThreePageLesson(lesson);
    notebooktest::WithNotebook({lesson}, "lesson.ink - ", [&](ProcessPeer&, const std::string& main) {
        // Current page (of the lesson as it opened: the first), then pages
        // 2 to 3 typed.
        const struct
        {
            const char* name;
            const char* pages;
        } cases[] = {{"current", "1"}, {"typed", "2"}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            ASSERT_FALSE(notebooktest::OpenSaveAs(main).empty());
            const std::string file = m_home + "/" + c.name + ".pdf";
            ASSERT_TRUE(notebooktest::EnterFileName(file));
            std::string pages;
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !(pages = VisibleWindow("^Select Pages$")).empty(); },
                                           std::chrono::seconds(60)));
            notebooktest::WindowBox box;
            ASSERT_TRUE(yoreltest::WaitFor([&] { return (box = notebooktest::WindowGeometry(pages)).width > 100; },
                                           std::chrono::seconds(20)));
            if (std::string(c.name) == "current")
                ASSERT_TRUE(notebooktest::ClickIn(pages, 20, 44));
            else
                ASSERT_TRUE(notebooktest::ClickIn(pages, 180, 73) &&
                            notebooktest::Xdotool("sleep 0.3 type --delay 80 2-3"));
            ASSERT_TRUE(notebooktest::Xdotool("sleep 0.5"));
            ::mkdir(PDF_SCREENSHOTS, 0755);
            std::system(("import -window root -crop " + notebooktest::CropOf(box) + " " + PDF_SCREENSHOTS +
                         "/notebook-select-pages-" + c.name + ".png 2>/dev/null")
                            .c_str());
            ASSERT_TRUE(notebooktest::ClickIn(pages, box.width / 2, box.height - 18));
            struct stat info;
            ASSERT_TRUE(yoreltest::WaitFor([&] { return ::stat(file.c_str(), &info) == 0; }, std::chrono::seconds(60)));
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] { return pdftest::PdfSummary(file, std::atoi(c.pages)).pages == c.pages; },
                std::chrono::seconds(20)))
                << pdftest::PdfSummary(file, 0).pages;
        }
    });
}
} // namespace
