// The teacher's changes to the gallery, in this process on the real window
// system: new, renamed and deleted folders, the properties dialog of
// folders, items and backgrounds, inserted files, and items, folders and
// objects pasted or dropped into the folder tree. The dialogs are answered
// by a person beside the test (xdotool types into them, buttons are pressed
// on the GTK thread) while the test thread serves the window system inside
// the dialog's own loop; screenshots stay in the build folder.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "FileTestHelpers.h"
#include "GalleryTransferFixture.h"
#include "LoggingOpener.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YSAGalleryDialogs.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryItemPropertyDlg.h"
#include "YSASearchWindow.h"

// GDK's X id of a window, declared here: the X headers' macros would clash
// with the suite's names.
extern "C" unsigned long gdk_x11_drawable_get_xid(GdkDrawable* drawable);

namespace
{
using namespace gallerytransfer;
using yoreltest::PumpUntil;

// The program's help and sounds too: the dialog's help page and inserted sounds.
yoreltest::WindowSystemServices EditingServices()
{
    // Starts from the shared list and adds to the copy, leaving the other suites with the shorter
    // one.
    yoreltest::WindowSystemServices services = TransferServices();
    services.services.push_back(IID_YHSHelpManager);
    services.services.push_back(IID_YMSMultimediaFactory);
    // Replaces the function TransferServices had set, which is why the shipped content is laid out
    // again in its first line.
    services.prepare = [](yoreltest::TestInstallation& installation) {
        gallerytest::LeaveShippedContent(installation);
        // The pages as the set-up run unpacks them.
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        // The error output is joined to the normal one, so that the failure message below can show
        // why unzip stopped. With -o it overwrites without asking, as nobody could answer a
        // prompt.
        const yoreltest::ToolResult unpacked = yoreltest::RunTool(
            "unzip -oq '" + yoreltest::StageDir() + "/help/yorelhelp.zip' -d '" + help + "/' 2>&1");
        ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    };
    return services;
}

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new gallerytest::GalleryEnvironment(true, EditingServices()));
::testing::Environment* const g_tableEnvironment = ::testing::AddGlobalTestEnvironment(new WindowTableEnvironment());

// ---- What the person looks for on the screen (GTK thread)

GtkWidget* ShownWindow(const std::string& title)
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        const gchar* shown = gtk_window_get_title(GTK_WINDOW(item->data));
        // A window without a title gives null and is passed over. Being mapped is required too,
        // since a dialog that exists but is hidden cannot be typed into.
        if (shown != nullptr && title == shown && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    g_list_free(all);
    return found;
}

GtkWidget* ShownFileChooser()
{
    // Looked for by type and not by title, so the search does not depend on the wording of the
    // chooser's caption.
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    g_list_free(all);
    return found;
}

// The widgets of the type inside, in the order GTK keeps them.
void Collect(GtkWidget* widget, GType type, std::vector<GtkWidget*>& out)
{
    // The widget itself is tested before its children, so a parent comes ahead of what it
    // contains. A null widget fails this check and the next and adds nothing.
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        out.push_back(widget);
    if (GTK_IS_CONTAINER(widget))
    {
        // The list is a copy made for the caller and is freed after the walk; the children stay
        // with their container.
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
            Collect(GTK_WIDGET(child->data), type, out);
        g_list_free(children);
    }
}

GtkWidget* Find(GtkWidget* window, GType type, size_t index = 0)
{
    // A null window gives null, so the result of ShownWindow can be passed straight in. The index
    // counts from 0 among widgets of that type.
    std::vector<GtkWidget*> found;
    if (window != nullptr)
        Collect(window, type, found);
    return index < found.size() ? found[index] : nullptr;
}

GtkWidget* ButtonLabeled(GtkWidget* window, const std::string& label)
{
    std::vector<GtkWidget*> buttons;
    // A window that is not there yet passes as null and yields no buttons, which lets Press poll
    // with this function.
    Collect(window, GTK_TYPE_BUTTON, buttons);
    for (GtkWidget* button : buttons)
    {
        // The label is compared as it was set on the button. A button made without one returns
        // null and is skipped.
        const gchar* text = gtk_button_get_label(GTK_BUTTON(button));
        if (text != nullptr && label == text)
            return button;
    }
    return nullptr;
}

// A person beside the test: shell commands and steps on the GTK thread,
// run on a thread of its own while the test thread serves the window
// system (a dialog's modal loop included).
class Person
{
public:
    // The thread starts within the constructor, so the script can be running before the next line
    // of the test. Whatever it captures by reference has to be declared before the Person, because
    // the destructor waits for the script.
    explicit Person(std::function<void(Person&)> script)
        : m_thread([this, script] {
              script(*this);
              // Set last, after the script has returned, and read by the test thread in Finish.
              m_bDone = true;
          })
    {
    }
    // Leaving the block waits for the script, so values it wrote can be read after the closing
    // brace without a Finish of their own.
    ~Person() { Finish(); }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;

    // Serves the window system until the person is done.
    void Finish()
    {
        // Makes a second call do nothing: tests that call Finish themselves meet it again in the
        // destructor.
        if (!m_thread.joinable())
            return;
        // A plain join would stop the test thread from serving the window system, and the script's
        // steps may need that to get on. So it pumps until the flag is set and joins afterwards.
        EXPECT_TRUE(PumpUntil([&] { return m_bDone.load(); }, std::chrono::seconds(120))) << "the person did not finish";
        m_thread.join();
    }
    static std::string Sh(const std::string& command)
    {
        // Blocks the calling thread until the command ends. Its exit status is not looked at, so a
        // command that fails shows up later as a state that did not come.
        std::string out = yoreltest::RunTool(command).output;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // Runs the step on the GTK thread and waits for it.
    void OnGtk(std::function<void()> step)
    {
        // Lives on the caller's stack and is reached by pointer from the callback, so this
        // function must not return before the callback is done with it. For the same reason it
        // must not be called on the GTK thread, which would then wait for itself.
        struct Call
        {
            std::function<void()> step;
            std::mutex lock;
            std::condition_variable done;
            bool finished = false;
        } call;
        call.step = std::move(step);
        g_idle_add(
            [](gpointer data) -> gboolean {
                Call* c = static_cast<Call*>(data);
                c->step();
                // The flag is set and the waiter woken under the lock. The waiter cannot return
                // and destroy the condition variable while notify_all is still using it.
                std::lock_guard<std::mutex> hold(c->lock);
                c->finished = true;
                c->done.notify_all();
                // FALSE removes the idle source, so the step runs once.
                return FALSE;
            },
            &call);
        std::unique_lock<std::mutex> hold(call.lock);
        // The condition is tested before sleeping, so a step that finished before this line is not
        // missed.
        call.done.wait(hold, [&] { return call.finished; });
    }
    // Waits (60 s at most) until the test answers true on the GTK thread.
    bool Until(std::function<bool()> test)
    {
        // Uses the steady clock, so a change of the system time does not stretch or cut the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            bool yes = false;
            // Runs the test on the GTK thread, where it may read widgets. The test is called again
            // and again, at most about 1200 times (60 s with pauses of 50 ms), so it must bear
            // being repeated.
            OnGtk([&] { yes = test(); });
            if (yes)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The window of that title once it shows; its X id.
    std::string WaitWindow(const std::string& title)
    {
        // Stays empty when the window does not show in time, and the caller can compare it with ""
        // to notice.
        std::string window;
        Until([&] {
            GtkWidget* shown = ShownWindow(title);
            // The id is passed on as a decimal string for the xdotool command lines. ShownWindow
            // returns mapped windows alone, so the GDK window exists here.
            if (shown != nullptr)
                window = std::to_string(gdk_x11_drawable_get_xid(gtk_widget_get_window(shown)));
            return shown != nullptr;
        });
        return window;
    }
    // Types into the focused widget of the window.
    void Type(const std::string& window, const std::string& text)
    {
        // The single quotes keep blanks, as in " Zebra ", but a single quote within the text would
        // end the argument. With --sync the typing waits until the window has the focus.
        Sh("xdotool windowfocus --sync " + window + " type --delay 30 '" + text + "'");
    }
    void Key(const std::string& window, const std::string& key)
    {
        // Takes xdotool's key names, such as Return or ctrl+v, and not text.
        Sh("xdotool windowfocus --sync " + window + " key " + key);
    }
    // Clicks the button on the GTK thread without waiting: what it opens
    // (a nested dialog) keeps the click running.
    void Press(const std::string& title, const std::string& label)
    {
        // Waits for the button first, so a script may press it right after the step that opens its
        // dialog.
        EXPECT_TRUE(Until([&] { return ButtonLabeled(ShownWindow(title), label) != nullptr; })) << label;
        struct Click
        {
            // On the heap, unlike the call in OnGtk, because Press returns before the click has
            // run. The callback takes ownership and frees it.
            std::string title, label;
        };
        g_idle_add(
            [](gpointer data) -> gboolean {
                std::unique_ptr<Click> click(static_cast<Click*>(data));
                // The button is looked up once more by title and label. A widget pointer kept from
                // the wait above could belong to a dialog that has closed since.
                if (GtkWidget* button = ButtonLabeled(ShownWindow(click->title), click->label))
                    gtk_button_clicked(GTK_BUTTON(button));
                return FALSE;
            },
            new Click{title, label});
    }
    void Shoot(const std::string& title, const std::string& name)
    {
        OnGtk([&] {
            // Lets the server catch up and draws what is still pending, so that the picture shows
            // the state the script has just reached.
            gdk_display_sync(gdk_display_get_default());
            gdk_window_process_all_updates();
            if (GtkWidget* shown = ShownWindow(title))
                yoreltest::SaveScreenOf(name, shown, 0);
        });
    }
    // Chooses the file in the file dialog once it shows (the dialog starts
    // in the file's folder, "Last Path"), and waits for the dialog to go.
    void ChooseFile(const std::string& path)
    {
        // Kept outside the polled function, so the count goes on from one poll to the next.
        int tries = 0;
        EXPECT_TRUE(Until([&] {
            GtkWidget* chooser = ShownFileChooser();
            if (chooser == nullptr)
                return false;
            // A false answer leaves the chooser open and the next poll tries again. The response
            // is sent after the chooser has taken the file, as accepting earlier would return
            // another one.
            if (!yoreltest::FileChosen(chooser, path, &tries))
                return false;
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
            return true;
        })) << path;
        // Waits for the chooser to go, so that a later search does not find the one just answered.
        EXPECT_TRUE(Until([] { return ShownFileChooser() == nullptr; })) << path;
    }

private:
    // Declared before the thread because members are initialised in this order: the thread reads
    // and writes the flag as soon as it starts.
    std::atomic<bool> m_bDone{false};
    std::thread m_thread;
};

// Folders and items share this title, so a script has to make sure that the earlier dialog is gone
// before it waits for the next.
const char* const kDialog = "Properties";

std::string EntryText(GtkWidget* dialog, size_t index = 0)
{
    GtkWidget* entry = Find(dialog, GTK_TYPE_ENTRY, index);
    // A missing entry gives a text that none of the tests expects, so an empty name and an absent
    // dialog can be told apart.
    return entry != nullptr ? gtk_entry_get_text(GTK_ENTRY(entry)) : std::string("<no entry>");
}

// Where the toolbar's button of the command shows on the screen (its
// middle); false while it does not show.
bool ToolButtonOnScreen(uint16_t command, int* x, int* y)
{
    GtkWidget* main = ShownWindow("Gallery");
    std::vector<GtkWidget*> items;
    if (main != nullptr)
        Collect(main, GTK_TYPE_TOOL_ITEM, items);
    for (GtkWidget* item : items)
    {
        // The id is stored on the item with bit 16 set: command 5 is stored as 0x10005. An item
        // without the data gives 0 and matches no command, not even command 0.
        const uintptr_t id = reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(item), "yws-bars-item-id"));
        int left = 0, top = 0;
        // A toolbar can keep a button and not show it when there is no room. Such an item is
        // skipped, since a click at its place would land on something else.
        if (id != (uintptr_t(command) | 0x10000u) || !gtk_widget_get_mapped(item) ||
            !gtk_widget_get_child_visible(item) || !gtk_widget_translate_coordinates(item, main, 0, 0, &left, &top))
            continue;
        // Adds the window's place on the screen to the button's place in the window and half its
        // size: origin 100, offset 8 and width 24 give x = 120.
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(main), &originX, &originY);
        *x = originX + left + item->allocation.width / 2;
        *y = originY + top + item->allocation.height / 2;
        return true;
    }
    return false;
}

// The colours along a row of the properties dialog's preview (the window
// of 160 x 120 the layout asks for) as the screen shows them, a letter a
// pixel: r red, b blue, g green, . anything else; `at` of the height.
std::string PreviewRow(double at)
{
    GtkWidget* dialog = ShownWindow(kDialog);
    // The preview has no name to look for, so the candidates are collected by type and told apart
    // by the size they ask for.
    std::vector<GtkWidget*> windows;
    if (dialog != nullptr)
        Collect(dialog, GTK_TYPE_FIXED, windows);
    for (GtkWidget* preview : windows)
    {
        int width = 0, height = 0, left = 0, top = 0;
        gtk_widget_get_size_request(preview, &width, &height);
        if (width != 160 || height != 120 || !gtk_widget_get_mapped(preview) ||
            !gtk_widget_translate_coordinates(preview, dialog, 0, 0, &left, &top))
            continue;
        // From here the size is the allocated one, which may be larger than the 160 x 120 asked
        // for.
        width = preview->allocation.width;
        height = preview->allocation.height;
        gdk_display_sync(gdk_display_get_default());
        // Reads one row of pixels from the dialog's window at the preview's place. With a height
        // of 120, 0.75 reads the row 90 pixels below the preview's top.
        GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gtk_widget_get_window(dialog), nullptr, left,
                                                       top + static_cast<int>(height * at), 0, 0, width, 1);
        // An empty string stands for no picture, here and when no preview is found. It has no
        // colour in it, so the polls that look for colours go on.
        if (shot == nullptr)
            return std::string();
        const int channels = gdk_pixbuf_get_n_channels(shot);
        const guchar* data = gdk_pixbuf_get_pixels(shot);
        std::string row;
        for (int x = 0; x < width; ++x)
        {
            // With a single row the offset is the column times the channels, and no row stride is
            // needed.
            const guchar* p = data + x * channels;
            // Values from 90 to 170 are neither strong nor weak, so blended pixels at an edge
            // become dots: (200, 40, 40) is r, but (200, 120, 40) is a dot.
            const auto strong = [](guchar c) { return c > 170; };
            const auto weak = [](guchar c) { return c < 90; };
            row += strong(p[0]) && weak(p[1]) && weak(p[2])   ? 'r'
                   : weak(p[0]) && weak(p[1]) && strong(p[2]) ? 'b'
                   : weak(p[0]) && strong(p[1]) && weak(p[2]) ? 'g'
                                                              : '.';
        }
        g_object_unref(shot);
        return row;
    }
    return std::string();
}

// How often the colour changes along the row, other pixels left aside.
int ColourChanges(const std::string& row)
{
    int changes = 0;
    // Remembers the last colour seen across dots, so "rr.bb" has one change, "r.r" none and "rbrb"
    // three.
    char last = 0;
    for (char c : row)
    {
        if (c == '.')
            continue;
        if (last != 0 && c != last)
            ++changes;
        last = c;
    }
    return changes;
}

// A picture of the colours (0xAARRGGBB), each filling its share of the
// width, left to right.
YDKPtr<YGSBitmapImage> Stripes(uint32_t width, uint32_t height, const std::vector<uint32_t>& colours)
{
    std::vector<uint32_t> pixels(width * height);
    // The column is scaled to an index by integer division. With two colours over a width of 40,
    // columns 0 to 19 give index 0 and 20 to 39 give 1; x stays below the width, so the index
    // stays below the number of colours.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * width + x] = colours[x * colours.size() / width];
    YDKPtr<YGSBitmapImage> picture;
    EXPECT_TRUE(YSAGetGraphicsFactory()->CreateBitmapImageFromData(width, height, pixels.data(), &picture));
    return picture;
}

// Builds on the menu fixture because these tests need the main window shown: real keys, clicks and
// drags go to it.
class GalleryEditingTest : public GalleryMenuTest
{
protected:
    // The item's descriptor as the disk has it.
    static YDKPtr<YSAGalleryItem> Reread(YSAGalleryItem* item)
    {
        YDKPtr<YSAGalleryItem> read;
        // Loads a separate object from the file, so a test can tell what was saved from what was
        // changed in memory. After a failed load the returned pointer is not to be followed.
        EXPECT_TRUE(LoadItemDescriptor(item->GetDescriptorFile().c_str(), item->GetStorageFolder().c_str(), &read))
            << Narrow(item->GetDescriptorPath());
        return read;
    }
    static std::vector<std::wstring> Children(const std::wstring& path)
    {
        std::vector<std::wstring> names;
        YWSTreeWindow* tree = g_pNavigationWindow->GetWindow();
        const uint16_t id = g_pNavigationWindow->GetFolderId(path);
        // 0xFFFF is the id of a path the tree does not have. It is tested first, so an unknown
        // folder gives an empty list without the tree being asked.
        for (uint32_t i = 0; id != 0xFFFF && i < tree->GetItemChildCount(id); ++i)
            names.push_back(g_pNavigationWindow->GetFolderPath(tree->GetItemChildId(id, i)));
        return names;
    }
    // A point of the tree over the folder's row.
    static bool PointOf(const std::wstring& path, float* x, float* y)
    {
        const uint16_t id = g_pNavigationWindow->GetFolderId(path);
        // Its ancestors open, as a person opens them to reach it.
        for (uint16_t parent = g_pNavigationWindow->GetWindow()->GetItemParent(id); parent != 0xFFFF && parent != 0;
             parent = g_pNavigationWindow->GetWindow()->GetItemParent(parent))
            g_pNavigationWindow->GetWindow()->Expand(parent, 1);
        // A condition that stays false makes this a plain 100 ms of serving the window system,
        // time for the opened rows to be laid out before they are probed.
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        // Probes a grid of points 3 apart downwards and 6 across and takes the first that hits the
        // row. The search stops at 200 by 400, so a row that lies beyond that gives false.
        for (float py = 1; py < 400; py += 3)
            for (float px = 2; px < 200; px += 6)
                if (g_pNavigationWindow->GetWindow()->GetItemAt(px, py) == id)
                {
                    *x = px;
                    *y = py;
                    return true;
                }
        return false;
    }
    void FocusTree()
    {
        // The keyboard goes to the gallery (no window manager gives it).
        Person focus([](Person&) { Person::Sh("xdotool search --onlyvisible --name '^Gallery$' windowfocus --sync"); });
        // The window needs the X focus before the tree can have it, hence the wait for xdotool
        // before SetFocus.
        focus.Finish();
        g_pNavigationWindow->GetWindow()->SetFocus();
        ASSERT_TRUE(PumpUntil([] { return g_pNavigationWindow->GetWindow()->HasFocus() != 0; }));
    }
    // A picture item of its own content (equal content would join one item).
    YDKPtr<YSAGalleryItem> Shape(const std::wstring& folder, float width)
    {
        // The width is what makes the content differ, which is why the tests pass a fresh number
        // each time: 41, 42, 43 and so on.
        return Add(folder, {Rectangle(0, 0, width, 30)}).at(0);
    }
};

// One folder goes through the whole test: Mango becomes Pets, then 128 letters q, Pets again and
// at last Cats. Each part starts from the name the one before it left, and the items top and below
// are used to see that the filing follows.
TEST_F(GalleryEditingTest, FoldersAreMadeAndRenamedThroughTheDialogAndTheirItemsFollow)
{
    const std::wstring apple = Folder(L"Apple");
    const std::wstring mango = Folder(L"Mango");
    const std::wstring baby = Folder(L"Mango\\Baby");
    YDKPtr<YSAGalleryItem> top = Shape(mango, 41);
    YDKPtr<YSAGalleryItem> below = Shape(baby, 42);
    Store()->ShowFolder(m_gallery);
    FocusTree();
    // Brings the commands' state up to date by hand, so the check below does not depend on when
    // the program next does it.
    g_pGalleryWindow->UpdateCommands();
    YWSWindow* toolbar = g_pGalleryWindow->GetToolbar();
    const uint16_t newFolder = g_oWindowTable->GetItemId(L"MENU_ITEM_NEW_FOLDER");
    ASSERT_TRUE(toolbar->IsItemEnabled(newFolder));

    // A new folder from the toolbar's button, its name typed with blanks around it.
    bool onScreen = false;
    {
        Person person([&](Person& p) {
            int x = -1, y = -1;
            EXPECT_TRUE(p.Until([&] { return ToolButtonOnScreen(newFolder, &x, &y); }));
            // A real click at the button's middle, with a short pause so that the pointer's
            // arrival is handled before the press.
            Person::Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 click 1");
            const std::string dialog = p.WaitWindow(kDialog);
            p.Type(dialog, " Zebra ");
            // Waits until all the typed keys have arrived, blanks included, before the picture is
            // taken and Return closes the dialog.
            p.Until([] { return EntryText(ShownWindow(kDialog)) == " Zebra "; });
            // Centred on the narrow main window at the screen's edge, the
            // dialog stays whole on the screen.
            p.OnGtk([&] {
                GtkWidget* shown = ShownWindow(kDialog);
                int x = 0, y = 0;
                gdk_window_get_origin(gtk_widget_get_window(shown), &x, &y);
                onScreen = x >= 0 && x + shown->allocation.width <= gdk_screen_get_width(gdk_screen_get_default());
            });
            p.Shoot(kDialog, "gallery_new_folder_dialog.png");
            p.Key(dialog, "Return");
        });
        // The click on the toolbar opens the dialog, not a call from the test, so this is where
        // the window system is served meanwhile. In the parts below EditFolderProperties runs the
        // dialog's loop itself.
        person.Finish();
    }
    const std::wstring zebra = m_gallery + L"\\Zebra";
    EXPECT_TRUE(onScreen);
    // The blanks typed around the name are gone from the folder's path.
    EXPECT_TRUE(Store()->FolderExists(zebra));
    EXPECT_EQ(Store()->GetCurrentPath(), zebra);
    EXPECT_EQ(Children(m_gallery), (std::vector<std::wstring>{apple, mango, zebra}));

    // Mango becomes Pets through its properties: the sub-folder and the
    // items below follow, on disk too.
    Store()->ShowFolder(mango);
    {
        Person person([&](Person& p) {
            const std::string dialog = p.WaitWindow(kDialog);
            // The old name has to be in the entry before anything is typed. The typed text then
            // replaces it, as the folder ends up as Pets and not as MangoPets.
            EXPECT_TRUE(p.Until([] { return EntryText(ShownWindow(kDialog)) == "Mango"; }));
            p.Type(dialog, "Pets");
            p.Key(dialog, "Return");
        });
        Store()->EditFolderProperties();
    }
    const std::wstring pets = m_gallery + L"\\Pets";
    EXPECT_FALSE(Store()->FolderExists(mango));
    EXPECT_TRUE(Store()->FolderExists(pets + L"\\Baby"));
    EXPECT_EQ(Store()->GetCurrentPath(), pets);
    // The same item object that was made before the renaming now has the new path; the next line
    // compares what was written to disk.
    EXPECT_EQ(top->GetFolders(), YSAStringSet{pets});
    EXPECT_EQ(Reread(top)->GetFolders(), YSAStringSet{pets});
    EXPECT_EQ(Reread(below)->GetFolders(), YSAStringSet{pets + L"\\Baby"});
    EXPECT_EQ(Children(pets), std::vector<std::wstring>{pets + L"\\Baby"});
    // The old path is gone from the tree too, not merely joined by the new one.
    EXPECT_EQ(g_pNavigationWindow->GetFolderId(mango), 0xFFFF);

    // A sibling's name keeps the dialog open with the name selected.
    {
        // Declared before the Person, whose script reads it until its thread is joined.
        yoreltest::MessageBoxAnswer answer;
        bool stillOpen = false;
        int selectionStart = -1, selectionEnd = -1;
        Person person([&](Person& p) {
            const std::string dialog = p.WaitWindow(kDialog);
            p.Type(dialog, "Apple");
            p.Key(dialog, "Return");
            // The message box opens over the dialog, so the script waits for its answer before it
            // looks at the dialog again.
            p.Until([&] { return answer.answered; });
            // gtk_editable_get_selection_bounds returns false for an empty selection, so the poll
            // also waits for the text to be selected. For "Apple" the bounds are 0 and 5.
            stillOpen = p.Until([&] {
                GtkWidget* shown = ShownWindow(kDialog);
                GtkWidget* entry = Find(shown, GTK_TYPE_ENTRY);
                return entry != nullptr &&
                       gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &selectionStart, &selectionEnd);
            });
            // Ends the dialog that the refusal kept open; without it EditFolderProperties would
            // not return.
            p.Press(kDialog, "Cancel");
        });
        Store()->EditFolderProperties();
        // Still inside the block, so the script has to be finished before its results are compared
        // here.
        person.Finish();
        EXPECT_EQ(answer.text, "A folder of this name is there already. Choose another name.");
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(selectionStart, 0);
        EXPECT_EQ(selectionEnd, 5);
    }
    EXPECT_TRUE(Store()->FolderExists(pets));

    // 200 characters pasted leave 128.
    const std::string longName(200, 'q');
    {
        Person person([&](Person& p) {
            const std::string dialog = p.WaitWindow(kDialog);
            // xclip stays in the background to hand out the selection and ends after one request.
            // Its output is redirected so that it does not hold on to the command's output.
            Person::Sh("printf '%s' '" + longName + "' | xclip -loops 1 -selection clipboard >/dev/null 2>&1");
            p.Key(dialog, "ctrl+v");
            // The letters are one byte each, so the length in bytes is the number of characters.
            p.Until([] { return EntryText(ShownWindow(kDialog)).size() == 128; });
            p.Key(dialog, "Return");
        });
        Store()->EditFolderProperties();
    }
    const std::wstring cut = m_gallery + L"\\" + std::wstring(128, L'q');
    EXPECT_TRUE(Store()->FolderExists(cut));
    EXPECT_EQ(top->GetFolders(), YSAStringSet{cut});
    // Back to the short name through the store, without a dialog. It acts on the current folder,
    // which is still the renamed one.
    EXPECT_TRUE(Store()->RenameFolder(L"Pets"));

    // Label editing: its own name changes nothing and asks nothing; blanks
    // and backslashes only are no name; a sibling's name is refused.
    const uint16_t label = g_pNavigationWindow->GetFolderId(pets);
    // Starts with a value the handler would not write, so the 0 compared below must have come from
    // the handler.
    uint8_t accept = 9;
    {
        yoreltest::MessageBoxAnswer none;
        g_pNavigationWindow->OnWindowGroup179Code1(g_pNavigationWindow->GetWindow(), label, L"Pets", &accept);
        EXPECT_FALSE(none.answered);
        EXPECT_EQ(accept, 0);
    }
    for (const std::pair<const wchar_t*, std::string>& refused :
         {std::make_pair(L"   ", std::string("A folder needs a name.")),
          std::make_pair(L" \\\\ ", std::string("A folder needs a name.")),
          std::make_pair(L"Apple", std::string("A folder of this name is there already. Choose another name."))})
    {
        // A fresh answer for each name, so that the text of the round before cannot pass for this
        // one.
        yoreltest::MessageBoxAnswer answer;
        g_pNavigationWindow->OnWindowGroup179Code1(g_pNavigationWindow->GetWindow(),
                                                   g_pNavigationWindow->GetFolderId(pets), refused.first, &accept);
        EXPECT_EQ(answer.text, refused.second);
        EXPECT_TRUE(Store()->FolderExists(pets));
    }
    // The id is looked up anew instead of using label, since a renaming may give the folder
    // another id.
    g_pNavigationWindow->OnWindowGroup179Code1(g_pNavigationWindow->GetWindow(), g_pNavigationWindow->GetFolderId(pets),
                                               L"  Cats  ", &accept);
    EXPECT_TRUE(Store()->FolderExists(m_gallery + L"\\Cats\\Baby"));
    // The item two levels down follows a rename from the tree's label just as it did one from the
    // dialog.
    EXPECT_EQ(Reread(below)->GetFolders(), YSAStringSet{m_gallery + L"\\Cats\\Baby"});
}

TEST_F(GalleryEditingTest, ARenameThatCannotSaveADescriptorLeavesEveryItemAndTheTreeAsTheyWere)
{
    const std::wstring trip = Folder(L"Trip");
    const std::wstring day = Folder(L"Trip\\Day");
    YDKPtr<YSAGalleryItem> first = Shape(trip, 43);
    YDKPtr<YSAGalleryItem> second = Shape(day, 44);
    YDKPtr<YSAGalleryItem> stuck = Lesson(day);
    // A folder where the lesson's descriptor would be written.
    const std::string descriptor = Narrow(stuck->GetDescriptorPath());
    // The file has to go first, as mkdir fails on a name that exists. A directory at this path
    // then makes the write of the descriptor fail, whatever rights the test runs with.
    ASSERT_EQ(::unlink(descriptor.c_str()), 0);
    ASSERT_EQ(::mkdir(descriptor.c_str(), 0755), 0);
    Store()->ShowFolder(trip);

    // One item out of three cannot be saved, and that is enough for the whole renaming to be
    // refused.
    EXPECT_FALSE(Store()->RenameFolder(L"Journey"));
    ::rmdir(descriptor.c_str());
    EXPECT_TRUE(Store()->FolderExists(trip));
    EXPECT_TRUE(Store()->FolderExists(day));
    EXPECT_FALSE(Store()->FolderExists(m_gallery + L"\\Journey"));
    // The first two items could be saved under the new name, so their folders are compared in
    // memory and, below, on disk. The lesson is compared in memory alone, because its descriptor
    // was removed above.
    EXPECT_EQ(first->GetFolders(), YSAStringSet{trip});
    EXPECT_EQ(second->GetFolders(), YSAStringSet{day});
    EXPECT_EQ(stuck->GetFolders(), YSAStringSet{day});
    EXPECT_EQ(Reread(first)->GetFolders(), YSAStringSet{trip});
    EXPECT_EQ(Reread(second)->GetFolders(), YSAStringSet{day});
    EXPECT_NE(g_pNavigationWindow->GetFolderId(day), 0xFFFF);
    EXPECT_EQ(g_pNavigationWindow->GetFolderId(m_gallery + L"\\Journey"), 0xFFFF);
    // The log names the item that stopped the renaming.
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, Narrow(stuck->GetName()) + " could not be saved").empty());
}

TEST_F(GalleryEditingTest, PropertiesEditOneItemsNameAndKeywordsOrSeveralItemsKeywords)
{
    const std::wstring folder = Folder(L"Shapes");
    YDKPtr<YSAGalleryItem> box = Picture(folder);
    YDKPtr<YSAGalleryItem> other = Lesson(folder);
    // Kept to show later that a change to several items leaves each name as it was.
    const std::wstring otherName = other->GetName();
    ShowOpen(folder);
    Select({box});

    // From the content menu a right click shows.
    {
        Person person([&](Person& p) {
            const std::string dialog = p.WaitWindow(kDialog);
            p.Type(dialog, "Red Box");
            // The keywords have a text view of their own. Return starts a new line there instead
            // of closing the dialog, so each line becomes a keyword and the dialog is ended with
            // its button.
            p.OnGtk([] { gtk_widget_grab_focus(Find(ShownWindow(kDialog), GTK_TYPE_TEXT_VIEW)); });
            p.Type(dialog, "red");
            p.Key(dialog, "Return");
            p.Type(dialog, "square");
            p.Shoot(kDialog, "gallery_item_properties.png");
            p.Press(kDialog, "OK");
        });
        // Has to exist before the menu opens, since it answers the menu as soon as that shows.
        yoreltest::MenuVisit visit([&](GtkWidget* shown) {
            EXPECT_TRUE(Sensitive(shown, "Properties..."));
            yoreltest::ChooseItem(shown, yoreltest::MenuItemLabeled(shown, "Properties..."));
        });
        // The item chosen in the visit opens the dialog, which the Person started above is already
        // waiting for.
        g_pContentWindow->ShowContextMenu(20, 20);
        person.Finish();
    }
    EXPECT_EQ(box->GetName(), L"Red Box");
    EXPECT_EQ(box->GetKeywords(), (YSAStringSet{L"red", L"square"}));
    EXPECT_EQ(Reread(box)->GetName(), L"Red Box");
    // The order typed does not matter, as the keywords are compared as a set.
    EXPECT_EQ(Reread(box)->GetKeywords(), (YSAStringSet{L"red", L"square"}));

    // Cancel keeps everything.
    Select({box});
    {
        Person person([&](Person& p) {
            const std::string dialog = p.WaitWindow(kDialog);
            p.Type(dialog, "Gone");
            p.Press(kDialog, "Cancel");
        });
        // Returns after Cancel has been pressed; the typed "Gone" must not reach the file, which
        // is read again below.
        Store()->EditSelectionProperties();
    }
    EXPECT_EQ(Reread(box)->GetName(), L"Red Box");

    // Several items: the name is off, the keywords go to every one.
    g_bMultiKeyword = true;
    // Opens the groups of both types, as the picture and the lesson lie in different ones and a
    // closed group lays out none of its items.
    ShowOpen(folder);
    Select({box, other});
    bool nameOff = false;
    {
        Person person([&](Person& p) {
            const std::string dialog = p.WaitWindow(kDialog);
            p.OnGtk([&] {
                GtkWidget* shown = ShownWindow(kDialog);
                nameOff = !gtk_widget_is_sensitive(Find(shown, GTK_TYPE_ENTRY));
                GtkTextBuffer* text = gtk_text_view_get_buffer(GTK_TEXT_VIEW(Find(shown, GTK_TYPE_TEXT_VIEW)));
                // The field is emptied first, so that the text shown for the first item is not
                // joined to the typed keyword.
                gtk_text_buffer_set_text(text, "", -1);
                gtk_widget_grab_focus(Find(shown, GTK_TYPE_TEXT_VIEW));
            });
            p.Type(dialog, "shape");
            p.Press(kDialog, "OK");
        });
        Store()->EditSelectionProperties();
    }
    EXPECT_TRUE(nameOff);
    // Red and square are gone: the entered keywords replace those of each item and are not added
    // to them.
    EXPECT_EQ(Reread(box)->GetKeywords(), YSAStringSet{L"shape"});
    EXPECT_EQ(Reread(other)->GetKeywords(), YSAStringSet{L"shape"});
    EXPECT_EQ(Reread(box)->GetName(), L"Red Box");
    EXPECT_EQ(Reread(other)->GetName(), otherName);
}

TEST_F(GalleryEditingTest, ABackgroundsLayoutAndPictureChangeOnACopyThatReplacesTheItemOnOK)
{
    const std::wstring folder = Folder(L"Walls");
    YDKPtr<YGSGraphicsFactory> graphics = YSAGetGraphicsFactory();
    YDKPtr<YGSBitmapImage> bitmap;
    ASSERT_TRUE(graphics->CreateBitmapImageFromData(40, 30, nullptr, &bitmap));
    // Makes a background item whose page differs from the next in its mode, so the two calls below
    // give two items.
    auto backgroundOf = [&](int32_t mode) {
        YDKPtr<YOMPage> page = Page(200, 150, {Rectangle(10, 10, 60, 50)});
        YDKPtr<YOMObject> image;
        EXPECT_TRUE(CreateImageObject(bitmap, 0, &image));
        EXPECT_TRUE(page->SetBackgroundImage(image, mode));
        return Add(folder, {page}).at(0);
    };
    auto firstPageMode = [](YSAGalleryItem* item) {
        // Goes from the item's content to its first page; -1 marks a step that failed and equals
        // none of the modes the test expects.
        YDKPtr<YOMObject> content, page;
        YDKPtr<YOMPage> asPage;
        if (!item->LoadContent(&content) || !content->GetChild(0, &page) ||
            !page->QueryInterface(IID_YOMPage, asPage.Receive()))
            return -1;
        return asPage->GetBackgroundMode();
    };
    YDKPtr<YSAGalleryItem> stretched = backgroundOf(YOM_BACKGROUND_STRETCH);
    ASSERT_EQ(stretched->GetType(), YSA_ITEM_BACKGROUND);
    stretched->SetKeywords({L"wall"});
    // SetKeywords changes the object, and Save brings the change to disk before the item is
    // replaced.
    stretched->Save();
    // The replacement is a new object, so the name is what finds it again in the folder.
    const std::wstring name = stretched->GetName();
    // 5 is not among the four modes the dialog offers.
    YDKPtr<YSAGalleryItem> odd = backgroundOf(5);
    ShowOpen(folder);

    // Stretch opens on its row; Tile chosen ends on the new item's page.
    // The rows: place, stretch, tile, center.
    int shownMode = -1;
    Select({stretched});
    {
        Person person([&](Person& p) {
            p.WaitWindow(kDialog);
            p.OnGtk([&] {
                GtkWidget* combo = Find(ShownWindow(kDialog), GTK_TYPE_COMBO_BOX);
                // Counted from 0, the rows make Stretch 1 and Tile 2. The row is read before it is
                // changed.
                shownMode = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
                gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 2);
            });
            p.Shoot(kDialog, "gallery_background_properties.png");
            p.Press(kDialog, "OK");
        });
        Store()->EditSelectionProperties();
    }
    EXPECT_EQ(shownMode, 1);
    YSAGalleryItemList items;
    Store()->GetItems(folder.c_str(), items, false, false, false);
    YDKPtr<YSAGalleryItem> replaced;
    for (const YDKPtr<YSAGalleryItem>& item : items)
        if (item->GetName() == name)
            replaced = item;
    ASSERT_FALSE(replaced.IsNull());
    // The item is not edited in place, so a pointer held from before the dialog refers to the item
    // that was replaced.
    EXPECT_NE(replaced.Get(), stretched.Get());
    EXPECT_EQ(firstPageMode(replaced), YOM_BACKGROUND_TILE);
    EXPECT_EQ(replaced->GetKeywords(), YSAStringSet{L"wall"});
    EXPECT_EQ(replaced->GetFolders(), YSAStringSet{folder});
    // Either the old descriptor file is gone or the new item uses the same path; a leftover file
    // beside the new one fails.
    EXPECT_FALSE(yoreltest::PathExists(Narrow(stretched->GetDescriptorPath())) &&
                 stretched->GetDescriptorPath() != replaced->GetDescriptorPath());

    // A mode outside the table opens on Center; a text file chosen as the
    // picture is refused and the page keeps its background.
    const std::string text = TempFile("notes.png");
    // The chooser starts in this folder, which ChooseFile relies on for files in the temporary
    // home.
    SetLastPath(YDKFromUTF8(std::getenv("HOME")).c_str());
    // The name ends in .png while the content is text, so the file can be refused only once its
    // content is read.
    yoreltest::WriteFile(text, "this is no picture\n");
    Select({odd});
    {
        yoreltest::MessageBoxAnswer answer;
        Person person([&](Person& p) {
            const std::string dialog = p.WaitWindow(kDialog);
            p.OnGtk([&] {
                shownMode = gtk_combo_box_get_active(GTK_COMBO_BOX(Find(ShownWindow(kDialog), GTK_TYPE_COMBO_BOX)));
            });
            p.Press(kDialog, "Picture...");
            p.ChooseFile(text);
            // The message comes after the chooser has closed, so the script waits for it before it
            // cancels the dialog.
            p.Until([&] { return answer.answered; });
            p.Press(kDialog, "Cancel");
        });
        Store()->EditSelectionProperties();
        person.Finish();
        EXPECT_EQ(answer.text, "The gallery cannot read this picture.");
    }
    EXPECT_EQ(shownMode, 3);
    // Center was merely displayed: a cancelled dialog leaves the page with its mode 5 and does not
    // turn it into the row shown.
    EXPECT_EQ(firstPageMode(odd), 5);
}

TEST_F(GalleryEditingTest, DeletingAsksFirstCountsTheFolderItselfAndKeepsWhatIsFiledElsewhere)
{
    const std::wstring zoo = Folder(L"Zoo");
    const std::wstring pond = Folder(L"Zoo\\Pond");
    const std::wstring farm = Folder(L"Farm");
    YDKPtr<YSAGalleryItem> shared = Picture(zoo);
    Lesson(zoo);
    YDKPtr<YSAGalleryItem> gone = Markup(zoo);
    // Files the picture in a second folder, outside the one that is deleted. It has to be saved,
    // since the test later reads the descriptor.
    shared->SetFolders({zoo, farm});
    ASSERT_TRUE(shared->Save());
    Store()->ShowFolder(zoo);
    FocusTree();

    // "No" changes nothing; "yes" removes the subtree.
    {
        yoreltest::MessageBoxAnswer answer(YWS_MB_NO);
        g_pGalleryWindow->OnWindowCommand(g_pGalleryWindow->GetToolbar(), g_oWindowTable->GetItemId(L"MENU_ITEM_DELETE"));
        // The folder Zoo, its sub-folder Pond and the three items make 5.
        EXPECT_EQ(answer.text, "5 items will be deleted. Do you want to delete them?");
    }
    EXPECT_TRUE(Store()->FolderExists(pond));
    {
        yoreltest::MessageBoxAnswer answer(YWS_MB_YES);
        Store()->DeleteCurrentFolder();
        EXPECT_TRUE(answer.answered);
    }
    EXPECT_FALSE(Store()->FolderExists(zoo));
    EXPECT_FALSE(Store()->FolderExists(pond));
    // The shared picture loses the deleted folder and keeps the other, while the markup that was
    // filed in Zoo alone loses its descriptor.
    EXPECT_EQ(Reread(shared)->GetFolders(), YSAStringSet{farm});
    EXPECT_FALSE(yoreltest::PathExists(Narrow(gone->GetDescriptorPath())));
    // The deleted folder was the current one, so its parent is shown in its place.
    EXPECT_EQ(Store()->GetCurrentPath(), m_gallery);

    // Markups: not in a sub-folder, at the top folder for items not fixed;
    // the search bar's text is searched again afterwards.
    const std::wstring markups = Store()->GetMarkupsFolderPath();
    // Made through the store because Folder puts its folders below the gallery folder. The groups
    // are opened by hand for the same reason.
    Store()->_EnsureFolderPath(markups + L"\\Monday");
    for (const std::wstring& path : {markups, markups + L"\\Monday"})
        for (uint32_t type = 0; type < YSA_CONTENT_GROUP_COUNT; ++type)
            const_cast<YSAContentGroup&>(g_pContentWindow->GetGroup(type)).SetFolderExpanded(path, true);
    YDKPtr<YSAGalleryItem> topMarkup = Markup(markups);
    // 330 against the default 320 keeps the two markups from having equal content and becoming one
    // item.
    YDKPtr<YSAGalleryItem> deepMarkup = Markup(markups + L"\\Monday", 330);
    ShowOpen(markups + L"\\Monday");
    Select({deepMarkup});
    // The same kind of item gives another answer depending on the folder shown: no in Monday, yes
    // at the top folder.
    EXPECT_FALSE(Store()->CanDeleteSelection());
    ShowOpen(markups);
    Select({topMarkup});
    EXPECT_TRUE(Store()->CanDeleteSelection());
    g_pSearchWindow->GetEdit()->SetText(L"zzz");
    // The first search has to end before the deletion, or the check below could see that one and
    // not the new one.
    ASSERT_TRUE(PumpUntil([] { return !Store()->IsSearching(); }));
    Select({topMarkup});
    {
        yoreltest::MessageBoxAnswer answer(YWS_MB_YES);
        Store()->DeleteSelection();
        EXPECT_EQ(answer.text, "1 items will be deleted. Do you want to delete them?");
    }
    // Checked before the window system is served again, while the new search cannot have finished
    // unnoticed.
    EXPECT_TRUE(Store()->IsSearching()) << "the bar's text is searched again";
    ASSERT_TRUE(PumpUntil([] { return !Store()->IsSearching(); }));
    YSAGalleryItemList left;
    Store()->GetItems(markups.c_str(), left, false, false, false);
    // Two markups were filed and one deleted; the one in Monday stays.
    EXPECT_EQ(left.size(), 1u);
}

TEST_F(GalleryEditingTest, InsertedFilesBecomeItemsOfTheirKindAndUnreadableOnesAMessage)
{
    const std::wstring folder = Folder(L"Inserted");
    Store()->ShowFolder(folder);
    SetLastPath(YDKFromUTF8(std::getenv("HOME")).c_str());
    const std::string png = TempFile("sun.png");
    gallerytest::Media({"png", png, "30", "20"});
    const std::string lesson = TempFile("Week One.ink");
    // The name has a blank in it, so the way through the chooser is tried with one as well.
    ASSERT_TRUE(SaveObjectToFile(Document({Page(300, 200, {Rectangle(0, 0, 30, 30)})}), YDKFromUTF8(lesson.c_str()).c_str()));
    const std::string wav = TempFile("chime.wav");
    gallerytest::Media({"wav", wav});
    for (const std::pair<std::string, int32_t>& file :
         {std::make_pair(png, int32_t(YSA_ITEM_IMAGE)), std::make_pair(wav, int32_t(YSA_ITEM_MULTIMEDIA)),
          std::make_pair(lesson, int32_t(YSA_ITEM_LESSON))})
    {
        SCOPED_TRACE(file.first);
        {
            // The Person waits for the chooser while InsertFile runs it, and the end of this block
            // joins the script before the selection is read.
            Person person([&](Person& p) { p.ChooseFile(file.first); });
            Store()->InsertFile();
        }
        YSAGalleryItemList selected;
        g_pContentWindow->GetSelection(selected);
        // An inserted file is the sole selection afterwards, which is how the test gets at the new
        // item without knowing its name.
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0]->GetType(), file.second);
        EXPECT_EQ(selected[0]->GetFolders(), YSAStringSet{folder});
    }
    // A text file, and a picture whose head lies about where its pixels are.
    yoreltest::WriteFile(TempFile("notes.txt"), "plain words\n");
    yoreltest::WriteFile(TempFile("head.bmp"), yoreltest::ReadFile(GALLERY_HOSTILE_BMP));
    for (const std::string& bad : {TempFile("notes.txt"), TempFile("head.bmp")})
    {
        SCOPED_TRACE(bad);
        // The count from before each bad file shows that a refusal leaves no item behind.
        const size_t before = Store()->GetItemCount();
        // Declared outside the inner block, so it is in place for the whole insertion and can
        // still be read after the script has ended.
        yoreltest::MessageBoxAnswer answer;
        {
            Person person([&](Person& p) { p.ChooseFile(bad); });
            Store()->InsertFile();
        }
        EXPECT_EQ(answer.text, "The gallery cannot read this file.");
        EXPECT_EQ(Store()->GetItemCount(), before);
    }
}

TEST_F(GalleryEditingTest, ItemsFoldersAndObjectsArePastedOrDroppedIntoTheTreesFolders)
{
    const std::wstring from = Folder(L"From");
    const std::wstring sub = Folder(L"From\\Sub");
    const std::wstring to = Folder(L"To");
    const std::wstring third = Folder(L"Third");
    YDKPtr<YSAGalleryItem> picture = Shape(from, 45);
    Shape(sub, 46);

    // Items copied and pasted into the folder chosen in the tree.
    ShowOpen(from);
    Select({picture});
    Store()->Copy();
    g_pNavigationWindow->SelectFolder(to);
    Store()->ShowFolder(to);
    Store()->Paste();
    // Pasting files the same item in a second folder and makes no new one: From stays in the set
    // and To joins it.
    EXPECT_EQ(Reread(picture)->GetFolders(), (YSAStringSet{from, to}));

    // A folder copied into another, with its subtree; never into itself.
    Store()->ShowFolder(from);
    Store()->CopyFolder();
    g_pNavigationWindow->SelectFolder(to);
    Store()->ShowFolder(to);
    Store()->Paste();
    // The copy goes below the target under the folder's own name, with its sub-folder. The item in
    // it then has one more path.
    EXPECT_TRUE(Store()->FolderExists(to + L"\\From\\Sub"));
    EXPECT_TRUE(picture->GetFolders().count(to + L"\\From") != 0);
    YDKPtr<RecordingData> folderData = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    Store()->SetFolderDragData(folderData, from);
    // Sub lies inside the dragged folder From, so nothing is done and 0 comes back.
    EXPECT_EQ(Store()->PasteData(folderData, 1, sub), 0u);
    float x = 0, y = 0;
    ASSERT_TRUE(PointOf(sub, &x, &y));
    // 9 is no effect the handler gives, so the 0 below shows that the refusal was written.
    uint32_t effect = 9;
    g_pNavigationWindow->OnWindowDropOver(g_pNavigationWindow->GetWindow(), 0, x, y, folderData, 3, &effect);
    EXPECT_EQ(effect, 0u);

    // A drag from the pane onto the tree moves; with the copy key held it copies.
    for (const bool copyKey : {true, false})
    {
        SCOPED_TRACE(copyKey);
        ShowOpen(third);
        // A new width in each round gives each drag an item of its own, so the copy of the first
        // round does not affect the folders compared in the second.
        YDKPtr<YSAGalleryItem> dragged = Shape(third, copyKey ? 47 : 48);
        ShowOpen(third);
        Select({dragged});
        YDKPtr<RecordingData> drag = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
        // 3 allows both effects: a copy is 1 and a move 2, as the results below show.
        ASSERT_EQ(g_pContentWindow->BeginDrag(drag), 3u);
        const std::wstring target = copyKey ? to : from;
        ASSERT_TRUE(PointOf(target, &x, &y));
        // Ctrl is pressed for real on the keyboard and held just around the drop, so the steps
        // before and after it run without the key.
        if (copyKey)
            Person::Sh("xdotool keydown Control_L");
        effect = 9;
        g_pNavigationWindow->OnWindowDropDrop(g_pNavigationWindow->GetWindow(), 1, x, y, drag, 3, &effect);
        if (copyKey)
            Person::Sh("xdotool keyup Control_L");
        g_pContentWindow->EndDrag(drag);
        // The handler replaces the 9 with the effect it carried out.
        EXPECT_EQ(effect, copyKey ? 1u : 2u);
        EXPECT_EQ(Store()->GetCurrentPath(), target);
        // A copy adds the target to the item's folders, where a move leaves the target alone.
        const YSAStringSet expected = copyKey ? YSAStringSet{third, to} : YSAStringSet{from};
        EXPECT_EQ(Reread(dragged)->GetFolders(), expected);
    }

    // Out of a read-only tree only a copy.
    for (uint32_t type = 0; type < YSA_CONTENT_GROUP_COUNT; ++type)
        const_cast<YSAContentGroup&>(g_pContentWindow->GetGroup(type))
            .SetFolderExpanded(Store()->GetVoteFolderPath(), true);
    YDKPtr<YSAGalleryItem> vote = Shape(Store()->GetVoteFolderPath(), 49);
    ShowOpen(Store()->GetVoteFolderPath());
    Select({vote});
    YDKPtr<RecordingData> voteDrag = Adopt(new RecordingData(YWS_DATA_KIND_DRAG));
    // For an item of the vote folder the drag offers 1, a copy, and no move. The drop therefore
    // needs no key to become a copy.
    ASSERT_EQ(g_pContentWindow->BeginDrag(voteDrag), 1u);
    ASSERT_TRUE(PointOf(third, &x, &y));
    effect = 9;
    g_pNavigationWindow->OnWindowDropDrop(g_pNavigationWindow->GetWindow(), 1, x, y, voteDrag, 1, &effect);
    g_pContentWindow->EndDrag(voteDrag);
    EXPECT_EQ(effect, 1u);
    // The item keeps its place in the vote folder and gains the other one.
    EXPECT_EQ(vote->GetFolders(), (YSAStringSet{Store()->GetVoteFolderPath(), third}));

    // Objects from elsewhere: the clipboard manager's kind and sub-kind make
    // a page a markup; data it makes nothing of changes nothing.
    m_clipboard->pasteKind = 2;
    m_clipboard->pasteTag = 1;
    YDKPtr<YOMObject> page;
    // The recorder holds plain objects, so the page is asked for that interface before it is put
    // in the list.
    ASSERT_TRUE(Page(320, 240, {Rectangle(0, 0, 20, 20)})->QueryInterface(IID_YOMObject, page.Receive()));
    m_clipboard->pasteObjects = {page};
    YDKPtr<RecordingData> foreign = Adopt(new RecordingData(YWS_DATA_KIND_CLIPBOARD));
    EXPECT_EQ(Store()->PasteData(foreign, 1, third), 1u);
    YSAGalleryItemList selected;
    g_pContentWindow->GetSelection(selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->GetType(), YSA_ITEM_MARKUP);
    EXPECT_EQ(m_clipboard->pastes.back(), std::make_pair(15u, 0x101u));
    m_clipboard->pasteKind = 0;
    m_clipboard->pasteObjects.clear();
    const size_t before = Store()->GetItemCount();
    // The result is 1 here too, so it does not tell whether anything was pasted; the item count
    // does.
    EXPECT_EQ(Store()->PasteData(foreign, 1, third), 1u);
    EXPECT_EQ(Store()->GetItemCount(), before);
}

TEST_F(GalleryEditingTest, TheDialogsHelpButtonHandsTheDesktopsOpenerItsPage)
{
    // The help facility, as the program binds it.
    ASSERT_TRUE(LoadHelpFacility());
    // Stands in for the desktop's opener and logs what it is asked to open, so no browser is
    // needed.
    yoreltest::LoggingOpener opener(std::getenv("HOME"));
    const std::wstring folder = Folder(L"Helped");
    YDKPtr<YSAGalleryItem> box = Picture(folder);
    const std::wstring name = box->GetName();
    ShowOpen(folder);
    Select({box});
    std::string opened;
    {
        Person person([&](Person& p) {
            p.WaitWindow(kDialog);
            p.Press(kDialog, "Help");
            // Read while the dialog is still open; the next step checks that asking for help did
            // not close it.
            opened = opener.Opened();
            // The dialog stays for the teacher.
            EXPECT_NE(p.WaitWindow(kDialog), "");
            p.Press(kDialog, "Cancel");
        });
        Store()->EditSelectionProperties();
    }
    UnloadHelpFacility();
    // The facility is unloaded and the path put back before the ASSERTs below, any of which would
    // end the test early.
    opener.RestorePath();
    // The help's entry page with the topic after it; the topic's page is there.
    const size_t mark = opened.find('#');
    ASSERT_NE(mark, std::string::npos) << opened;
    EXPECT_EQ(opened.substr(mark), "#CSH/GalleryProperties.htm\n");
    const std::string entry = opened.substr(0, mark);
    ASSERT_EQ(entry.compare(0, 7, "file://"), 0) << entry;
    EXPECT_TRUE(yoreltest::PathExists(entry.substr(7, entry.rfind('/') - 7) + "/CSH/GalleryProperties.htm")) << entry;
    EXPECT_EQ(Reread(box)->GetName(), name);
}

TEST_F(GalleryEditingTest, ThePreviewIsDrawnAgainForANewLayoutAndForAPictureBrowsedTo)
{
    const std::wstring folder = Folder(L"Papers");
    // A picture red on its left half, blue on its right: stretched over the
    // page it changes colour once along a row, tiled again and again.
    YDKPtr<YOMPage> page = Page(200, 150, {Rectangle(5, 5, 15, 15)});
    YDKPtr<YOMObject> halves;
    // 40 x 30 has the shape of the page, 200 x 150, at a fifth of its size. Tiled at its own size
    // it repeats five times across, up to 9 changes: 5 inside the tiles and 4 where they meet.
    ASSERT_TRUE(CreateImageObject(Stripes(40, 30, {0xFFFF0000u, 0xFF0000FFu}), 0, &halves));
    ASSERT_TRUE(page->SetBackgroundImage(halves, YOM_BACKGROUND_STRETCH));
    YDKPtr<YSAGalleryItem> paper = Add(folder, {page}).at(0);
    ASSERT_EQ(paper->GetType(), YSA_ITEM_BACKGROUND);
    const std::wstring name = paper->GetName();
    const std::string meadow = TempFile("meadow.png");
    // Plain green, a colour the first picture lacks, so a green row can come only from the picture
    // browsed to.
    ASSERT_TRUE(YDKSaveImageToFile(Stripes(30, 20, {0xFF00FF00u}), YDKFromUTF8(meadow.c_str()).c_str()));
    SetLastPath(YDKFromUTF8(std::getenv("HOME")).c_str());
    ShowOpen(folder);
    Select({paper});

    std::string stretched, tiled, browsed;
    {
        Person person([&](Person& p) {
            p.WaitWindow(kDialog);
            // Each poll stores the row it read, so the last one is there for the comparison and
            // the message after the dialog. At 0.75 of the height the row runs well below the
            // small rectangle on the page.
            p.Until([&] { return ColourChanges(stretched = PreviewRow(0.75)) == 1; });
            p.OnGtk([] { gtk_combo_box_set_active(GTK_COMBO_BOX(Find(ShownWindow(kDialog), GTK_TYPE_COMBO_BOX)), 2); });
            // Asks for 6 changes and not 9, which leaves room for edges that the scaling blurs.
            p.Until([&] { return ColourChanges(tiled = PreviewRow(0.75)) >= 6; });
            p.Shoot(kDialog, "gallery_background_tiled.png");
            p.Press(kDialog, "Picture...");
            p.ChooseFile(meadow);
            p.Until([&] {
                browsed = PreviewRow(0.75);
                // More than three quarters of the row has to be green: of 160 pixels, at least
                // 121.
                return std::count(browsed.begin(), browsed.end(), 'g') > static_cast<long>(browsed.size()) * 3 / 4;
            });
            p.Shoot(kDialog, "gallery_background_browsed.png");
            p.Press(kDialog, "OK");
        });
        Store()->EditSelectionProperties();
    }
    // The script does not look at what its polls return, so a state that did not come in time
    // fails here, with the row printed.
    EXPECT_EQ(ColourChanges(stretched), 1) << stretched;
    EXPECT_GE(ColourChanges(tiled), 6) << tiled;
    EXPECT_GT(std::count(browsed.begin(), browsed.end(), 'g'), static_cast<long>(browsed.size()) * 3 / 4) << browsed;

    // The item that replaces it has the browsed picture, tiled.
    YSAGalleryItemList items;
    Store()->GetItems(folder.c_str(), items, false, false, false);
    // One item in the folder means that the replaced one is gone.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetName(), name);
    YDKPtr<YOMObject> content, first, background;
    YDKPtr<YOMPage> asPage;
    // Goes through the descriptor on disk to the page's background, so the saved content is tested
    // and not the dialog's copy.
    ASSERT_TRUE(Reread(items[0])->LoadContent(&content) && content->GetChild(0, &first) &&
                first->QueryInterface(IID_YOMPage, asPage.Receive()) && asPage->GetBackground(&background));
    EXPECT_EQ(asPage->GetBackgroundMode(), YOM_BACKGROUND_TILE);
    float left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(background->GetBounds(&left, &top, &right, &bottom, nullptr));
    // 30 x 20 is the size of the green picture; the first one was 40 x 30.
    EXPECT_FLOAT_EQ(right - left, 30);
    EXPECT_FLOAT_EQ(bottom - top, 20);
}

TEST_F(GalleryEditingTest, TheRealPointerDragsAnItemOntoAFolderOfTheTreeMovingItOrWithCtrlCopyingIt)
{
    const std::wstring shelf = Folder(L"Shelf");
    const std::wstring box = Folder(L"Box");
    // The keys and the pointer go to the gallery (no window manager gives them).
    Person focus([](Person&) { Person::Sh("xdotool search --onlyvisible --name '^Gallery$' windowfocus --sync"); });
    // Done once, before both drags; without the focus the Ctrl key would go to another window.
    focus.Finish();
    for (const bool copyKey : {true, false})
    {
        SCOPED_TRACE(copyKey);
        YDKPtr<YSAGalleryItem> dragged = Shape(shelf, copyKey ? 51 : 52);
        ShowOpen(shelf);
        // Adding the item left it selected. Cleared, the press itself has to pick up the item
        // under the pointer.
        g_pContentWindow->GetSelectionManager()->ClearSelection();
        const YSAGalleryItemList& view = g_pContentWindow->GetViewItems();
        // The pane gives rectangles by index, so the item's place among the shown ones is looked
        // up first.
        const auto at = std::find(view.begin(), view.end(), dragged);
        ASSERT_NE(at, view.end());
        const YOSRECT cell = g_pContentWindow->GetItemRect(static_cast<uint32_t>(at - view.begin()));
        // The middle of the cell's width, 20 below its top. The point is in the pane's coordinates
        // and is turned into screen coordinates below, which xdotool works with.
        YOSPOINT from{(cell.left + cell.right) / 2, cell.top + 20};
        g_oWindowSystem->ClientToScreen(g_pContentWindow->GetWindow(), &from);
        YOSPOINT to{0, 0};
        // PointOf may open rows and serves the window system for a moment, so it runs before the
        // pointer is pressed.
        ASSERT_TRUE(PointOf(box, &to.x, &to.y));
        g_oWindowSystem->ClientToScreen(g_pNavigationWindow->GetWindow(), &to);
        const YSAStringSet expected = copyKey ? YSAStringSet{shelf, box} : YSAStringSet{box};
        // Pressed on the cell, out of it in steps, Ctrl held on the way
        // for a copy, let go over the folder's row.
        Person person([&](Person&) {
            const auto point = [](float x, float y) {
                return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
            };
            // The whole drag becomes one xdotool command, with pauses that give the window system
            // time to handle each event.
            std::string drag = "xdotool mousemove " + point(from.x, from.y) + " sleep 0.3 mousedown 1 sleep 0.3";
            // Twelve equal steps: from x = 300 to x = 60 the pointer moves 20 at a time, and step
            // 12 ends on the target itself. A single jump would not show the motion a drag starts
            // from.
            for (int step = 1; step <= 12; ++step)
            {
                drag += " mousemove " +
                        point(from.x + (to.x - from.x) * step / 12, from.y + (to.y - from.y) * step / 12) + " sleep 0.1";
                // Ctrl goes down a third of the way, after the press, so it counts for the drop
                // and not for the click on the item.
                if (copyKey && step == 4)
                    drag += " keydown Control_L sleep 0.1";
            }
            drag += " sleep 0.5 mouseup 1 sleep 0.3";
            if (copyKey)
                drag += " keyup Control_L";
            Person::Sh(drag);
        });
        // The test thread serves the window system here during the entire drag; nothing else in
        // the test does.
        person.Finish();
        // The drop may be handled after the last xdotool event, so the result is awaited for up to
        // 30 s and then compared on disk.
        EXPECT_TRUE(PumpUntil([&] { return dragged->GetFolders() == expected; }, std::chrono::seconds(30)));
        EXPECT_EQ(Reread(dragged)->GetFolders(), expected);
        EXPECT_EQ(Store()->GetCurrentPath(), box);
    }
}
} // namespace
