// A picture item dragged with the real pointer from the gallery's content
// pane onto the notebook's page, from the button's release to the object
// drawn there, beside the same picture object dragged from that page onto a
// second notebook's page and back, in the same run. The system program, two
// notebooks and the gallery of a scratch installation over the stage run on
// an X server of the bench's own; the pointer and keys are XTest's. "Drawn"
// is the dropped object shown selected: its green rotation handle on the
// target page above the drop point, looked for every millisecond (the
// drag's own picture of the object under the pointer has none). Between
// rounds both pages are emptied with Ctrl+A, Delete. Twelve rounds: twelve
// samples from the gallery, 24 between the notebooks.
// Goal: the gallery's median at most 2 times the notebook-to-notebook one.
// Other work on the machine slows the programs: pin the bench to a few idle
// cores (taskset -c) when the machine is shared.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "BenchProgramStarts.h"
#include "BenchRanges.h"
#include "BenchXServer.h"
#include "ScreenPictures.h"

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 12;
constexpr double kGoal = 2;
// The dragged item's preview, found on the screen by its colour.
constexpr unsigned long kPreview = 0x2080D0;
constexpr unsigned long kHandle = 0x00FF00;

struct Box
{
    int x = 0, y = 0, width = 0, height = 0;
};

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Polls the condition every 10 ms until it holds or the limit passes.
template <class Condition> bool WaitFor(Condition condition, std::chrono::milliseconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    while (!condition())
    {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The screen kept as a picture in the bench's folder, to be looked at.
void Shot(const std::string& name)
{
    std::system(("mkdir -p '" GALLERY_DRAG_SHOTS "' && import -window root '" GALLERY_DRAG_SHOTS "/" + name +
                 ".png' 2>/dev/null")
                    .c_str());
}

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The screen and the input a person gives it.
class Desk
{
public:
    explicit Desk(Display* display) : m_display(display) {}

    // Whether a pixel of the colour is in the box (every pixel looked at).
    bool Shows(const Box& box, unsigned long colour) const
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), box.x, box.y, unsigned(box.width),
                                  unsigned(box.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        bool found = false;
        for (int y = 0; y < box.height && !found; ++y)
            for (int x = 0; x < box.width && !found; ++x)
                found = (XGetPixel(image, x, y) & 0xFFFFFF) == colour;
        XDestroyImage(image);
        return found;
    }
    // The middle of the pixels of the colour within the box; x -1 when none.
    std::pair<int, int> Middle(const Box& box, unsigned long colour) const
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), box.x, box.y, unsigned(box.width),
                                  unsigned(box.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {-1, -1};
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                if ((XGetPixel(image, x, y) & 0xFFFFFF) == colour)
                    sumX += x, sumY += y, ++count;
        XDestroyImage(image);
        if (count < 100)
            return {-1, -1};
        return {box.x + int(sumX / count), box.y + int(sumY / count)};
    }
    void MoveTo(int x, int y) const
    {
        XTestFakeMotionEvent(m_display, -1, x, y, 0);
        XFlush(m_display);
    }
    void Button(bool down) const
    {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, 0);
        XFlush(m_display);
    }
    void Click(int x, int y) const
    {
        MoveTo(x, y);
        Pause(200);
        Button(true);
        Button(false);
    }
    // Presses the button at `from`, moves in steps to `to` as a hand does;
    // the button stays down.
    void DragTo(int fromX, int fromY, int toX, int toY) const
    {
        MoveTo(fromX, fromY);
        Pause(300);
        Button(true);
        Pause(300);
        for (int step = 1; step <= 12; ++step)
        {
            MoveTo(fromX + (toX - fromX) * step / 12, fromY + (toY - fromY) * step / 12);
            Pause(100);
        }
        Pause(500);
    }
    void Keys(Window window, KeySym modifier, KeySym key) const
    {
        XRaiseWindow(m_display, window);
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        Pause(200);
        const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(m_display, modifier) : 0;
        const KeyCode code = XKeysymToKeycode(m_display, key);
        if (held != 0)
            XTestFakeKeyEvent(m_display, held, True, 0);
        XTestFakeKeyEvent(m_display, code, True, 0);
        XTestFakeKeyEvent(m_display, code, False, 0);
        if (held != 0)
            XTestFakeKeyEvent(m_display, held, False, 0);
        XFlush(m_display);
        Pause(200);
    }
    void Place(Window window, int x, int y, int width, int height) const
    {
        XMoveResizeWindow(m_display, window, x, y, unsigned(width), unsigned(height));
        XSync(m_display, False);
    }
    void Raise(Window window) const
    {
        XRaiseWindow(m_display, window);
        XSync(m_display, False);
    }
    Box Geometry(Window window) const
    {
        Box box;
        XWindowAttributes attributes;
        Window child = 0;
        if (XGetWindowAttributes(m_display, window, &attributes))
        {
            XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &box.x, &box.y, &child);
            box.width = attributes.width;
            box.height = attributes.height;
        }
        return box;
    }

private:
    Display* m_display;
};

// The milliseconds from the release of the button (held over the drop
// point by DragTo) until the handle shows above the point, looked at every
// millisecond; -1 when it does not within 10 s.
double ReleaseUntilDrawn(const Desk& desk, int x, int y)
{
    // The handle stands above the middle of the object, which the drop centres on the point.
    const Box around{x - 100, y - 160, 200, 180};
    const Clock::time_point released = Clock::now();
    desk.Button(false);
    while (!desk.Shows(around, kHandle))
    {
        if (Clock::now() - released > std::chrono::seconds(10))
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Millis(Clock::now() - released);
}

std::string ReadAscii(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (char c; in.get(c);)
        if (c > 0 && c < 0x7F)
            text += c;
    return text;
}

// A lesson of one empty white page.
bool WriteOnePageLesson(const std::string& folder, const std::string& name)
{
    const std::string files = folder + "/" + name + "-files";
    fs::create_directories(files + "/pages");
    std::ofstream(files + "/mimetype") << "application/x-yorel-ink";
    std::ofstream(files + "/document.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<INKDOC VERSION=\"1\" "
                                              "MIN_READER=\"1\" ID=\"1\" CURRENT_PAGE=\"0\" PAD=\"0\"><PAGE "
                                              "FILE=\"pages/p0001.xml\"/></INKDOC>";
    std::ofstream(files + "/pages/p0001.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" W=\"1024\" H=\"768\" COLOR=\"FFFFFFFF\" "
           "ACTIVE_LAYER=\"0\"><LAYER ID=\"3\"></LAYER></PAGE>";
    return std::system(("cd '" + files + "' && zip -q -X '" + folder + "/" + name +
                        ".ink' mimetype document.xml pages/p0001.xml")
                           .c_str()) == 0;
}

// A picture item of the gallery's storage in \Gallery, first by its name,
// its content the shipped pack's right arrow and its preview one colour.
bool WriteDraggedItem(const std::string& storage, const std::string& scratch)
{
    const std::string shipped = scratch + "/shipped";
    fs::create_directories(storage);
    if (std::system(("mkdir -p '" + shipped + "' && unzip -q -o '" + std::string(GALLERY_SHIPPED_PACK) + "' -d '" +
                     shipped + "'")
                        .c_str()) != 0)
        return false;
    std::string content;
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped))
    {
        std::smatch parts;
        const std::string text = ReadAscii(entry.path().string());
        if (entry.path().extension() == ".xml" &&
            std::regex_search(text, parts, std::regex("NAME=\"Arrow Right\"[^>]*FILE_NAME=\"([0-9]+\\.ink)\"")))
            content = shipped + "/" + parts[1].str();
    }
    char colour[16];
    std::snprintf(colour, sizeof(colour), "#%06lx", kPreview);
    if (content.empty() ||
        std::system(("cp '" + content + "' '" + storage + "/dragged.ink' && convert -size 50x50 'xc:" + colour +
                     "' '" + storage + "/dragged.png'")
                        .c_str()) != 0)
        return false;
    std::ofstream(storage + "/dragged.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GALLERY VERSION=\"3,00,0,0\">\n  <IMAGE "
           "SIGNATURE=\"0123456789abcdef0123456789abcdef\" NAME=\"Aardvark\" FILE_NAME=\"dragged.ink\" "
           "PREVIEW_FILE_NAME=\"dragged.png\" ATTRIBUTES=\"0x00000000\">\n    "
           "<FOLDERS><FOLDER><![CDATA[[GALLERY]]]></FOLDER></FOLDERS>\n    <KEYWORDS/>\n  </IMAGE>\n</GALLERY>\n";
    return true;
}

struct Room
{
    std::unique_ptr<benchstarts::Installation> installation;
    Display* display = nullptr;
    pid_t tray = -1, first = -1, second = -1, gallery = -1;
    Window firstWindow = 0, secondWindow = 0, galleryWindow = 0;
    std::pair<int, int> cell{-1, -1};
    std::string error;
};

Room* g_room = nullptr;

Window WaitForWindow(Display* display, const char* title, bool exact)
{
    Window found = 0;
    WaitFor([&] { return (found = benchstarts::ShownWindow(display, title, exact ? "" : " - ", exact)) != 0; },
            std::chrono::seconds(120));
    return found;
}

// The tray, two notebooks on empty lessons and the gallery showing its
// folder with the pictures group open; an error names what did not come.
void Furnish(Room& room, const fs::path& scratch)
{
    const std::string home = (scratch / "home").string();
    room.installation = std::make_unique<benchstarts::Installation>(scratch / "tree", home);
    if (!WriteOnePageLesson(home, "first") || !WriteOnePageLesson(home, "second") ||
        !WriteDraggedItem(home + "/.yorel/gallery", scratch.string()))
    {
        room.error = "the lessons or the gallery item could not be written";
        return;
    }
    room.display = benchstarts::OpenDisplay();
    if (room.display == nullptr || (room.tray = room.installation->StartSystem()) < 0)
    {
        room.error = "no display or no system program";
        return;
    }
    room.first = room.installation->Spawn("yorel-notebook", {home + "/first.ink"});
    room.firstWindow = WaitForWindow(room.display, "first.ink", false);
    room.second = room.installation->Spawn("yorel-notebook", {home + "/second.ink"});
    room.secondWindow = WaitForWindow(room.display, "second.ink", false);
    room.gallery = room.installation->Spawn("yorel-gallery", {"<GALLERY>"});
    room.galleryWindow = WaitForWindow(room.display, "Gallery", true);
    if (room.firstWindow == 0 || room.secondWindow == 0 || room.galleryWindow == 0)
    {
        room.error = "a notebook or the gallery did not show";
        return;
    }
    // The programs settle (the toolbox may come and move them) first.
    Pause(5000);
    const Desk desk(room.display);
    const Box gallery = desk.Geometry(room.galleryWindow);
    const std::string shot = (scratch / "gallery.png").string();
    // The pictures group opens with a click on its arrow, the first closed one.
    const bool open = WaitFor(
        [&] {
            if ((room.cell = desk.Middle(gallery, kPreview)).first >= 0)
                return true;
            desk.Raise(room.galleryWindow);
            yoreltest::Found arrow;
            if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0 &&
                (arrow = yoreltest::FindPicture(shot, GALLERY_IMAGES "/item_closed.png")).x >= gallery.x)
                desk.Click(arrow.x + 8, arrow.y + 8);
            return WaitFor([&] { return (room.cell = desk.Middle(gallery, kPreview)).first >= 0; },
                           std::chrono::milliseconds(1500));
        },
        std::chrono::seconds(60));
    if (!open)
    {
        Shot("gallery_drag_no_preview");
        room.error = "the dragged item's preview never showed";
    }
}

void Vacate(Room& room)
{
    for (pid_t pid : {room.gallery, room.second, room.first})
        if (pid > 0)
            benchstarts::EndGroup(pid, SIGTERM, std::chrono::seconds(30));
    if (room.tray > 0)
        benchstarts::EndGroup(room.tray, SIGTERM, std::chrono::seconds(30));
    if (room.display != nullptr)
        XCloseDisplay(room.display);
}

void BM_GalleryDragOntoPage(benchmark::State& state)
{
    if (g_room == nullptr || !g_room->error.empty())
    {
        state.SkipWithError(g_room != nullptr ? g_room->error.c_str() : "no room");
        return;
    }
    Room& room = *g_room;
    const Desk desk(room.display);
    // The first notebook on the left, the second overlapping it up to the
    // gallery (700 wide: less and the notebook widens itself again): each
    // page's part that the other never covers takes the drops.
    const Box gallery = desk.Geometry(room.galleryWindow);
    const int width = 700;
    // A selected cell is tinted: where the preview showed unselected.
    const std::pair<int, int> cell = room.cell;
    std::vector<double> fromGallery, reference;
    int lost = 0;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            desk.Place(room.firstWindow, 0, 0, width, gallery.height - 28);
            desk.Place(room.secondWindow, gallery.x - width, 0, width, gallery.height - 28);
            Pause(500);
            const Box first = desk.Geometry(room.firstWindow), second = desk.Geometry(room.secondWindow);
            const Box firstDrops{first.x + 20, first.y + 150, second.x - first.x - 40, first.height - 300};
            const Box secondDrops{first.x + first.width + 10, second.y + 150, 200, second.height - 300};
            const int firstX = firstDrops.x + firstDrops.width / 2, secondX = secondDrops.x + 100;
            const int dropY = first.y + first.height / 2;
            desk.Raise(room.galleryWindow);
            if (desk.Shows(firstDrops, kHandle) || desk.Shows(secondDrops, kHandle))
            {
                Shot("gallery_drag_not_ready");
                state.SkipWithError("a page is not empty");
                return;
            }
            // The gallery's item onto the first page.
            desk.DragTo(cell.first, cell.second, firstX, dropY);
            const double ours = ReleaseUntilDrawn(desk, firstX, dropY);
            if (round == 0)
                Shot("gallery_drag_dropped");
            // The object it made onto the second page, and back.
            desk.DragTo(firstX, dropY, secondX, dropY);
            const double there = ReleaseUntilDrawn(desk, secondX, dropY);
            desk.DragTo(secondX, dropY, firstX, dropY);
            const double back = ReleaseUntilDrawn(desk, firstX, dropY);
            for (double sample : {ours, there, back})
                if (sample < 0)
                    ++lost;
            if (ours >= 0)
                fromGallery.push_back(ours);
            if (there >= 0)
                reference.push_back(there);
            if (back >= 0)
                reference.push_back(back);
            // Both pages emptied for the next round.
            for (Window window : {room.firstWindow, room.secondWindow})
            {
                desk.Keys(window, XK_Control_L, XK_a);
                desk.Keys(window, NoSymbol, XK_Delete);
            }
            if (!WaitFor([&] { return !desk.Shows(firstDrops, kHandle) && !desk.Shows(secondDrops, kHandle); },
                         std::chrono::seconds(10)))
            {
                Shot("gallery_drag_not_emptied");
                state.SkipWithError("a page could not be emptied");
                return;
            }
        }
    }
    const double median = benchranges::Percentile(fromGallery, 0.5);
    const double referenceMedian = benchranges::Percentile(reference, 0.5);
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = benchranges::Percentile(fromGallery, 0.99);
    state.counters["ref_median_ms"] = referenceMedian;
    state.counters["ref_p99_ms"] = benchranges::Percentile(reference, 0.99);
    state.counters["ratio"] = referenceMedian > 0 ? median / referenceMedian : 0;
    state.counters["goal_met"] = referenceMedian > 0 && median <= kGoal * referenceMedian ? 1 : 0;
    state.counters["lost"] = lost;
}
BENCHMARK(BM_GalleryDragOntoPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    char scratch[] = "/tmp/yorel-bench-gallery-drag-XXXXXX";
    if (::mkdtemp(scratch) == nullptr)
        return 1;
    const pid_t server = benchxserver::Start("1366x768x24");
    benchmark::Initialize(&argc, argv);
    {
        Room room;
        Furnish(room, scratch);
        g_room = &room;
        benchmark::RunSpecifiedBenchmarks();
        g_room = nullptr;
        Vacate(room);
    }
    benchmark::Shutdown();
    if (server > 0)
        benchxserver::Stop(server);
    std::system((std::string("rm -rf '") + scratch + "'").c_str());
    return 0;
}
