// A teacher's first half hour with the staged notebook, on an X server of
// the test's own the size of a classroom display, driven as a person drives
// it (xdotool): thumbnails dragged in the page sorter, a lesson saved under
// a name typed without its extension, the keys of every desktop program on
// a selected object, the zoom of a fresh lesson, and pages added after a
// file was dropped on the attachments. What each did is read back from the
// saved lesson; a screenshot of each is kept.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::PicturePixel;
using notebooktest::Screenshot;
using notebooktest::VisibleWindow;
using notebooktest::WindowBox;
using notebooktest::WindowTitle;
using notebooktest::Xdotool;
using yoreltest::ProcessPeer;

using NotebookTeacherTest = notebooktest::NotebookHomeTest;

// Colours far apart from each other and from the sorter's blue highlight.
const char* const kPageColours[] = {"FF0000", "00B000", "FFA000", "A000A0", "00A0A0", "808080",
                                    "800000", "005000", "C0C000", "FF80C0", "404040", "80FF80"};

std::string PageXml(int id, const std::string& objects)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"" + std::to_string(id) +
           "\" W=\"1024\" H=\"768\" COLOR=\"FFFFFFFF\" ACTIVE_LAYER=\"0\"><LAYER ID=\"" + std::to_string(id + 1) +
           "\">" + objects + "</LAYER></PAGE>";
}

std::string Rect(int id, int x1, int y1, int x2, int y2, const std::string& colour)
{
    return "<OBJ T=\"rect\" ID=\"" + std::to_string(id) + "\" X1=\"" + std::to_string(x1) + "\" Y1=\"" +
           std::to_string(y1) + "\" X2=\"" + std::to_string(x2) + "\" Y2=\"" + std::to_string(y2) + "\" FC=\"FF" +
           colour + "\"/>";
}

// A lesson of pages, each with the objects given.
void WriteLesson(const std::string& path, const std::vector<std::string>& pages)
{
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<INKDOC VERSION=\"1\" MIN_READER=\"1\" "
                           "ID=\"1\" CURRENT_PAGE=\"0\" PAD=\"0\">";
    yoreltest::ZipEntries entries = {{L"mimetype", "application/x-yorel-ink"}};
    for (size_t i = 0; i < pages.size(); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "pages/p%04zu.xml", i + 1);
        document += std::string("<PAGE FILE=\"") + name + "\"/>";
        const std::string entry = name;
        entries.push_back({std::wstring(entry.begin(), entry.end()), PageXml(static_cast<int>(10 + 10 * i), pages[i])});
    }
    entries.push_back({L"document.xml", document + "</INKDOC>"});
    yoreltest::WriteZip(path, entries);
}

// The pages of a saved lesson in their order, each as the text of its file.
std::vector<std::string> SavedPages(const std::string& lesson)
{
    std::vector<std::string> pages;
    const std::string document = Output("unzip -p '" + lesson + "' document.xml");
    const std::string key = "<PAGE FILE=\"";
    for (size_t at = document.find(key); at != std::string::npos; at = document.find(key, at + 1))
    {
        const size_t start = at + key.size();
        pages.push_back(Output("unzip -p '" + lesson + "' '" + document.substr(start, document.find('"', start) - start) +
                               "'"));
    }
    return pages;
}

// The fill colour of each page's first object ("RRGGBB"), in page order.
std::vector<std::string> SavedColours(const std::string& lesson)
{
    std::vector<std::string> colours;
    for (const std::string& page : SavedPages(lesson))
    {
        const size_t at = page.find("FC=\"");
        colours.push_back(at == std::string::npos ? "none" : page.substr(at + 6, 6));
    }
    return colours;
}

using notebooktest::Count;

// The objects on the saved lesson's first page.
size_t SavedObjects(const std::string& lesson)
{
    const std::vector<std::string> pages = SavedPages(lesson);
    return pages.empty() ? 0 : Count(pages.front(), "<OBJ ");
}

bool Near(long rgb, const std::string& colour)
{
    const long want = std::strtol(colour.c_str(), nullptr, 16);
    if (rgb < 0)
        return false;
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 60)
            return false;
    return true;
}

// Ctrl+S, and the wait until the title shows the lesson saved as the name.
bool SaveAs(const std::string& window, const std::string& name)
{
    return Xdotool("mousemove 1300 90 sleep 0.2 key ctrl+s") &&
           yoreltest::WaitFor([&] { return WindowTitle(window).find(name + " - ") == 0; }, std::chrono::seconds(30));
}

// A menu of the menu bar (its x) and an item in it (its y), as a person
// clicks them.
bool Choose(int menuX, int itemY)
{
    return Xdotool("mousemove " + std::to_string(menuX) + " 12 sleep 0.3 click 1 sleep 0.8 mousemove " +
                   std::to_string(menuX + 40) + " " + std::to_string(itemY) + " sleep 0.3 click 1 sleep 0.5");
}

// Where the sorter shows its first thumbnails: the centre of cell i and the
// side of a cell's page.
struct SorterCells
{
    int x = 0, first = 0, pitch = 0, side = 0;
    int Centre(int i) const { return first + pitch * i; }
    // Just above cell i: the place that drops before it.
    int Before(int i) const { return Centre(i) - side / 2 - 8; }
    bool operator==(const SorterCells& other) const
    {
        return x == other.x && first == other.first && pitch == other.pitch && side == other.side;
    }
};

// The cells found from the pictures of two neighbouring pages of the order
// shown (neither the selected one, whose cell is tinted).
SorterCells FindCells(const std::string& shot, const std::vector<std::string>& order, int selected)
{
    const WindowBox right{1150, 60, 216, 690};
    SorterCells cells;
    for (int i = 1; i + 1 < 5; ++i)
    {
        if (i == selected || i + 1 == selected)
            continue;
        const WindowBox one = notebooktest::ColourBox(shot, "#" + order[i], right);
        const WindowBox next = notebooktest::ColourBox(shot, "#" + order[i + 1], right);
        if (one.width == 0 || next.width == 0)
            return cells;
        cells.x = one.x + one.width / 2;
        cells.pitch = (next.y + next.height / 2) - (one.y + one.height / 2);
        cells.first = one.y + one.height / 2 - cells.pitch * i;
        cells.side = one.width;
        return cells;
    }
    return cells;
}

// Ten drags in the page sorter of a twelve-page lesson, up and down: each
// page lands where it was dropped, and the saved lesson has all twelve in
// that order.
TEST_F(NotebookTeacherTest, TenDragsInThePageSorterLoseNoPage)
{
    const std::string lesson = m_home + "/twelve.ink";
    std::vector<std::string> pages;
    std::vector<std::string> order;
    for (int i = 0; i < 12; ++i)
    {
        pages.push_back(Rect(100 + 10 * i, 0, 0, 1024, 768, kPageColours[i]));
        order.push_back(kPageColours[i]);
    }
    WriteLesson(lesson, pages);
    notebooktest::WithNotebook({lesson}, "twelve.ink - ", [&](ProcessPeer&, const std::string& window) {
        // The cells as the list shows them once its layout has settled (the
        // same in two pictures a second apart); the current page's cell is
        // the selected one.
        int selected = 0;
        SorterCells cells;
        const auto settle = [&] {
            // The list scrolled back to its top with its scroll bar's arrow,
            // as a person brings its first pages into view again.
            Xdotool("mousemove 1352 114 sleep 0.2 click 1 sleep 0.1 click 1 sleep 0.1 click 1 sleep 0.3");
            return yoreltest::WaitFor(
                [&] {
                    const SorterCells earlier = cells;
                    ::usleep(700 * 1000);
                    cells = FindCells(Screenshot("notebook_sorter_drag.png"), order, selected);
                    return cells.pitch > 0 && cells == earlier;
                },
                std::chrono::seconds(60));
        };
        ASSERT_TRUE(settle());
        Screenshot("notebook_sorter_before.png");

        // (from, to): the thumbnail dragged and the cell it is dropped
        // before, all within the list's first cells (a drag at its lower
        // edge would scroll it).
        const std::pair<int, int> drags[] = {{2, 0}, {0, 2}, {3, 1}, {1, 4}, {3, 0},
                                             {0, 3}, {2, 4}, {1, 3}, {3, 2}, {0, 4}};
        for (const auto& drag : drags)
        {
            const int from = drag.first, to = drag.second;
            SCOPED_TRACE("thumbnail " + std::to_string(from + 1) + " dropped before " + std::to_string(to + 1));
            // Pressed on the thumbnail, out of it into the gap below, then
            // along the column to the drop place.
            const int x = cells.x, start = cells.Centre(from), away = start + cells.side / 2 + 10;
            const int target = cells.Before(to);
            std::string path = "mousemove " + std::to_string(x) + " " + std::to_string(start) +
                               " sleep 0.3 mousedown 1 sleep 0.3 mousemove " + std::to_string(x) + " " +
                               std::to_string(away) + " sleep 0.3";
            for (int step = 1; step <= 6; ++step)
                path += " mousemove " + std::to_string(x) + " " +
                        std::to_string(away + (target - away) * step / 6) + " sleep 0.15";
            ASSERT_TRUE(Xdotool(path + " sleep 0.5 mouseup 1"));
            const std::string moved = order[from];
            order.erase(order.begin() + from);
            selected = from < to ? to - 1 : to;
            order.insert(order.begin() + selected, moved);
            // Each page shows in its cell, the moved one where it was dropped.
            std::string seen;
            ASSERT_TRUE(yoreltest::WaitFor(
                [&] {
                    const std::string shot = Screenshot("notebook_sorter_drag.png");
                    const SorterCells now = FindCells(shot, order, selected);
                    bool all = now.pitch > 0;
                    seen.clear();
                    for (int i = 0; i < 5 && all; ++i)
                    {
                        const long pixel = PicturePixel(shot, now.x, now.Centre(i));
                        char text[16];
                        std::snprintf(text, sizeof(text), " %06lX", pixel);
                        seen += text;
                        all = Near(pixel, order[i]);
                    }
                    return all;
                },
                std::chrono::seconds(30)))
                << seen;
            ASSERT_TRUE(settle());
        }
        Screenshot("notebook_sorter_after_ten_drags.png");
        ASSERT_TRUE(SaveAs(window, "twelve.ink"));
    });
    EXPECT_EQ(notebooktest::LessonPages(lesson), 12) << "no page lost";
    EXPECT_EQ(SavedColours(lesson), order);
}

// Save in a fresh lesson with a name typed without ".ink" writes the
// lesson under the name with ".ink"; Save As of that name again asks before
// it replaces the file: Cancel leaves it as it was, Replace writes it (and
// nothing asks a second time).
TEST_F(NotebookTeacherTest, SaveWithABareNameWritesALessonAndReplacingAsksFirst)
{
    notebooktest::WithNotebook({}, "Untitled - ", [&](ProcessPeer&, const std::string& window) {
        ASSERT_TRUE(Xdotool("mousemove 600 400 sleep 0.2 key ctrl+s"));
        std::string dialog;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(dialog = VisibleWindow("^Save$")).empty(); },
                                       std::chrono::seconds(60)));
        ASSERT_TRUE(notebooktest::EnterFileName(m_home + "/bare"));
        const std::string lesson = m_home + "/bare.ink";
        struct stat info;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return ::stat(lesson.c_str(), &info) == 0; }, std::chrono::seconds(60)));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("bare.ink - ") == 0; },
                                       std::chrono::seconds(30)))
            << WindowTitle(window);
        EXPECT_EQ(notebooktest::LessonPages(lesson), 1);
        EXPECT_NE(::stat((m_home + "/bare").c_str(), &info), 0) << "nothing under the bare name";
        const std::string before = yoreltest::ReadFile(lesson);

        // The same name again: the question, then Cancel, then Cancel of
        // the dialog.
        ASSERT_TRUE(notebooktest::OpenSaveAs(window).size() > 0);
        ASSERT_TRUE(notebooktest::EnterFileName(m_home + "/bare"));
        std::string question;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(question = VisibleWindow("^Replace$")).empty(); },
                                       std::chrono::seconds(30)));
        yoreltest::WaitFor([&] { return notebooktest::WindowGeometry(question).width > 0; }, std::chrono::seconds(10));
        Screenshot("notebook_save_replace_question.png");
        ASSERT_TRUE(Xdotool("key Escape"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Replace$").empty(); }, std::chrono::seconds(20)));
        ASSERT_FALSE(VisibleWindow("^Save$").empty()) << "the dialog stays for another name";
        ASSERT_TRUE(Xdotool("sleep 0.5 key Escape"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Save$").empty(); }, std::chrono::seconds(20)));
        EXPECT_EQ(yoreltest::ReadFile(lesson), before) << "not replaced";

        // Once more, and Replace: asked once, the lesson is written again.
        struct stat was;
        ASSERT_EQ(::stat(lesson.c_str(), &was), 0);
        ::sleep(1);
        ASSERT_TRUE(notebooktest::OpenSaveAs(window).size() > 0);
        ASSERT_TRUE(notebooktest::EnterFileName(m_home + "/bare"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("^Replace$").empty(); }, std::chrono::seconds(30)));
        ASSERT_TRUE(Xdotool("sleep 0.5 key Return"));
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return ::stat(lesson.c_str(), &info) == 0 && info.st_mtime != was.st_mtime; },
            std::chrono::seconds(30)));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^Save$").empty(); }, std::chrono::seconds(20)));
        ::sleep(1);
        EXPECT_TRUE(VisibleWindow("^Replace$").empty()) << "asked twice";
        EXPECT_EQ(notebooktest::LessonPages(lesson), 1);
    });
}

// With an object selected, Ctrl+C and Ctrl+V copy and paste it, Delete
// and BackSpace delete the selection, Ctrl+Z undoes and Ctrl+Shift+Z redoes;
// the Edit menu shows the keys.
TEST_F(NotebookTeacherTest, TheEditingKeysActOnTheSelection)
{
    const std::string lesson = m_home + "/keys.ink";
    WriteLesson(lesson, {Rect(4, 100, 100, 924, 668, "3366CC")});
    notebooktest::WithNotebook({lesson}, "keys.ink - ", [&](ProcessPeer&, const std::string& window) {
        const int pageX = 590, pageY = 390;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return PicturePixel(Screenshot("notebook_keys_lesson.png"), pageX, pageY) == 0x3366CC; },
            std::chrono::seconds(30)));
        const std::string click = "mousemove " + std::to_string(pageX) + " " + std::to_string(pageY) +
                                  " sleep 0.3 click 1 sleep 0.5 ";
        // Each step's keys, then the objects the saved lesson holds.
        const struct
        {
            const char* what;
            std::string keys;
            size_t objects;
        } steps[] = {
            {"copied and pasted", click + "key ctrl+c sleep 0.5 key ctrl+v", 2},
            {"the pasted copy deleted", "key Delete", 1},
            {"the delete undone", "key ctrl+z", 2},
            {"and redone", "key ctrl+shift+z", 1},
            {"the rectangle deleted with BackSpace", click + "key BackSpace", 0},
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.what);
            ASSERT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("keys.ink - ") == 0; },
                                           std::chrono::seconds(30)));
            ASSERT_TRUE(Xdotool(step.keys + " sleep 0.5"));
            ASSERT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("keys.ink* - ") == 0; },
                                           std::chrono::seconds(30)))
                << WindowTitle(window);
            ASSERT_TRUE(SaveAs(window, "keys.ink"));
            EXPECT_TRUE(yoreltest::WaitFor([&] { return SavedObjects(lesson) == step.objects; },
                                           std::chrono::seconds(20)))
                << SavedObjects(lesson);
        }
        // The Edit menu with its keys beside its items.
        ASSERT_TRUE(Xdotool("mousemove 61 12 sleep 0.3 click 1 sleep 1"));
        Screenshot("notebook_edit_menu_keys.png");
        ASSERT_TRUE(Xdotool("key Escape"));
    });
}

// In a fresh lesson View > Zoom Out makes the page smaller, Zoom In larger
// and Whole Page shows it as at the start.
TEST_F(NotebookTeacherTest, TheZoomItemsWorkInAFreshLesson)
{
    notebooktest::WithNotebook({}, "Untitled - ", [&](ProcessPeer&, const std::string&) {
        // The page view, right of where a toolbox would float.
        const std::string region = "-crop 880x640+300+90";
        const auto shoot = [&](const std::string& name) {
            const std::string shot = Screenshot(name);
            const std::string cut = m_home + "/" + name;
            std::system(("convert " + shot + " " + region + " +repage " + cut + " 2>/dev/null").c_str());
            return cut;
        };
        const auto differ = [&](const std::string& a, const std::string& b) {
            return Output("compare -metric AE " + a + " " + b + " null: 2>&1; true") != "0";
        };
        std::string start;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                start = shoot("notebook_zoom_start.png");
                return Output("convert " + start + " -format '%k' info: 2>/dev/null") != "1";
            },
            std::chrono::seconds(30)));
        // Zoom In, Zoom Out and Whole Page are the View menu's first items;
        // out first, as the lesson opened at the whole page.
        ASSERT_TRUE(Choose(104, 58));
        std::string out;
        EXPECT_TRUE(yoreltest::WaitFor([&] { return differ(out = shoot("notebook_zoom_out.png"), start); },
                                       std::chrono::seconds(20)))
            << "Zoom Out";
        ASSERT_TRUE(Choose(104, 37));
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                const std::string in = shoot("notebook_zoom_in.png");
                return differ(in, out) && differ(in, start);
            },
            std::chrono::seconds(20)))
            << "Zoom In";
        ASSERT_TRUE(Choose(104, 79));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !differ(shoot("notebook_zoom_whole_page.png"), start); },
                                       std::chrono::seconds(20)))
            << "Whole Page";
    });
}

// A file dragged from another program onto the attachments: New Page and
// Duplicate Page of the Insert menu then add pages, also once the
// attachment has been undone.
TEST_F(NotebookTeacherTest, PagesAreAddedAfterAFileWasDroppedOnTheAttachments)
{
    const std::string lesson = m_home + "/attach.ink";
    WriteLesson(lesson, {Rect(4, 100, 100, 924, 668, "3366CC")});
    const std::string file = m_home + "/worksheet.txt";
    yoreltest::WriteFile(file, "a worksheet");
    notebooktest::WithNotebook({lesson}, "attach.ink - ", [&](ProcessPeer&, const std::string& window) {
        ASSERT_TRUE(yoreltest::WaitFor([&] { return PicturePixel(Screenshot("notebook_attach_start.png"), 590, 390) ==
                                                    0x3366CC; },
                                       std::chrono::seconds(30)));
        // The attachments tab (the second button under the side panel), then
        // back to work on the page.
        ASSERT_TRUE(Xdotool("mousemove 1268 726 sleep 0.3 click 1 sleep 1 mousemove 590 390 sleep 0.3 click 1 sleep 0.5"));
        const WindowBox list{1230, 110, 120, 120};
        const auto listShows = [&](bool icon) {
            const std::string shot = Screenshot("notebook_attach_list.png");
            return (Output("convert " + shot + " -crop " + notebooktest::CropOf(list) +
                           " -format '%k' info: 2>/dev/null") != "1") == icon;
        };
        ASSERT_TRUE(yoreltest::WaitFor([&] { return listShows(false); }, std::chrono::seconds(20)));

        // The file dragged from a window of another program onto the list.
        {
            ProcessPeer source(NOTEBOOK_FILE_DRAG_SOURCE, {"400,300", file});
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("^Files to drag$").empty(); },
                                           std::chrono::seconds(30)));
            std::string path = "mousemove 480 360 sleep 0.3 mousedown 1 sleep 0.3";
            for (int x = 500; x <= 1290; x += 110)
                path += " mousemove " + std::to_string(x) + " " + std::to_string(360 + (x - 500) / 20) + " sleep 0.15";
            ASSERT_TRUE(Xdotool(path + " mousemove 1290 400 sleep 0.5 mouseup 1"));
            EXPECT_TRUE(yoreltest::WaitFor([&] { return listShows(true); }, std::chrono::seconds(30)))
                << "the file is attached";
            source.Signal(SIGTERM);
            source.WaitExit(std::chrono::seconds(20));
        }
        // Insert > New Page and Insert > Duplicate Page.
        const auto addPages = [&] {
            ASSERT_TRUE(Choose(155, 37));
            ASSERT_TRUE(Choose(155, 58));
            Xdotool("mousemove 155 12 sleep 0.3 click 1 sleep 1");
            Screenshot("notebook_attach_insert_menu.png");
            Xdotool("key Escape");
        };
        addPages();
        ASSERT_TRUE(SaveAs(window, "attach.ink"));
        EXPECT_EQ(notebooktest::LessonPages(lesson), 3);
        EXPECT_NE(Output("unzip -Z1 '" + lesson + "'").find("/worksheet.txt"), std::string::npos);

        // Undone (the two pages, then the attachment), the items add pages
        // again.
        ASSERT_TRUE(Xdotool("mousemove 590 390 sleep 0.3 key ctrl+z sleep 0.5 key ctrl+z sleep 0.5 key ctrl+z"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return listShows(false); }, std::chrono::seconds(30)))
            << "the attachment is undone";
        addPages();
        ASSERT_TRUE(SaveAs(window, "attach.ink"));
        EXPECT_EQ(notebooktest::LessonPages(lesson), 3);
        EXPECT_EQ(Output("unzip -Z1 '" + lesson + "'").find("/worksheet.txt"), std::string::npos);
    });
}
} // namespace
