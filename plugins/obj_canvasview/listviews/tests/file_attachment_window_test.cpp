// The attachment list on the real window system, graphics and object model
// of the test's X server: its layout in list and grid mode, what paste and
// drop attach (numbered copies, refusals, links planted at a copy's name),
// its commands with another program's clipboard, drags, the double click
// through a recording opener, and its pixels.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>

#include "OpenerTestSupport.h"
#include "SorterFixture.h"
#include "YDKPlatform.h"
#include "YOMCodes.h"
#include "YSAFileAttachmentFiles.h"
#include "YSAFileAttachmentWindow.h"
#include "yom/YOMFacets.h"

namespace
{
using namespace sortertest;
using desktoptest::BoxAnswerer;
using desktoptest::MakeFolder;
using desktoptest::ReadFile;
using desktoptest::RecordingOpener;
using desktoptest::WriteFile;

::testing::Environment* const g_attachmentWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_attachmentModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new canvastest::ModelEnvironment());

// Equals the default background in YSA_ATTACHMENT_ARGS, 0xFFF6F8FC, without its alpha byte. Open
// leaves that argument at its default, so a screen pixel of another value was painted by an item
// or by a highlight.
constexpr uint32_t kListBackground = 0xF6F8FC;

std::wstring Wide(const std::string& text)
{
    return YDKFromUTF8(text.c_str());
}

std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// Compared before and after the attaching steps, to show that making numbered copies leaves the
// process's working folder where it was.
std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// The view reference in m_view keeps the list alive, and m_list is a plain pointer to the same
// object. Whoever releases m_view must null m_list with it, as the loops that open several lists
// do.
class AttachmentListTest : public SorterTest
{
public:
    void SetUp() override
    {
        SorterTest::SetUp();
        // Links in the folder's path are resolved first, because the tests compare full paths as
        // strings. realpath allocates its result when the buffer is null, so it is freed here;
        // free also accepts the null of a failed call, where the unresolved folder is used.
        char* real = realpath(m_opener.Folder().c_str(), nullptr);
        m_dir = real != nullptr ? real : m_opener.Folder();
        free(real);
    }
    void TearDown() override
    {
        // The list keeps its document manager as a plain pointer, so the view is let go before the
        // base fixture tears down its own things.
        m_list = nullptr;
        m_view.Release();
        SorterTest::TearDown();
    }

    // A file of the folder (made with its folder), its full path.
    std::string File(const std::string& relative, const std::string& text = "x", mode_t mode = 0644)
    {
        // For "one/a.txt" the folder part is everything before the last slash, m_dir + "/one". It
        // is made with its parents, so a test can name a file in a new folder without preparing
        // it.
        const std::string path = m_dir + "/" + relative;
        std::string folder = path.substr(0, path.rfind('/'));
        std::system(("mkdir -p '" + folder + "'").c_str());
        WriteFile(path, text, mode);
        return path;
    }
    YDKPtr<YOSList> Attachments(const std::vector<std::string>& paths)
    {
        YDKPtr<YOSList> list = List({});
        for (const std::string& path : paths)
        {
            // The path need not name an existing file for this: the attachment is made from the
            // text of the path alone.
            YDKPtr<YOMAttachment> attachment;
            YOMGlobals().objectFactory->CreateAttachment(Wide(path).c_str(), 0, 0, &attachment);
            list->AddTail(attachment);
        }
        return list;
    }
    // A manager on a one-page lesson with the attachments, and the list of
    // the flags laid out at the size.
    void Open(uint32_t flags, float width, float height, const std::vector<std::string>& attached = {})
    {
        // The host is 40 larger than the list each way, so the list fits inside it at the
        // requested size.
        m_host = Host(width + 40, height + 40);
        ASSERT_TRUE(m_factory->CreateDocumentManager(m_host, L"Notebook", kManagerFlags, &m_manager));
        m_managers.push_back(m_manager);
        m_document = Pages(1);
        // Without attachments the key is left unset, so the empty cases cover a missing value and
        // not an empty list. The metadata is set before the list is created, so its first build
        // already finds the files.
        if (!attached.empty())
            m_document->SetMetadata(L"ATTACHMENT", Attachments(attached), 1);
        Attach(m_manager, m_document);
        YSA_ATTACHMENT_ARGS args;
        args.flags = flags;
        ASSERT_TRUE(YSAFileAttachmentWindow::Create(m_manager, nullptr, args, &m_view));
        // The class has several bases. The cast goes down in two steps, through YSAListViewSide,
        // the base that carries the YOMView part.
        m_list = static_cast<YSAFileAttachmentWindow*>(static_cast<YSAListViewSide*>(m_view.Get()));
        Resize(width, height);
    }
    void Resize(float width, float height)
    {
        // The new bounds reach the client area through events, so they are pumped until the height
        // matches to half a pixel and a layout has produced columns. The width is only asked to be
        // positive, since a scroll bar may take a part of it.
        m_list->GetScrollWindow()->SetBounds(0, 0, width, height);
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            float w = 0, h = 0;
            m_list->GetScrollWindow()->GetClientSize(&w, &h);
            return std::fabs(h - height) < 0.5f && w > 0 && m_list->GetColumns() > 0;
        }));
        // Laid out once more, so that rows, columns and item squares surely come from the final
        // client size.
        m_list->Layout();
    }
    // The names come in the map's order, which is also the order of the item indexes: the name at
    // position 2 belongs to item 2.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : m_list->GetEntries())
            names.push_back(Narrow(entry.first));
        return names;
    }
    // An empty string means that no item has the name, which the undo check relies on.
    std::string PathOf(const std::string& name) const
    {
        const auto found = m_list->GetEntries().find(Wide(name));
        return found == m_list->GetEntries().end() ? std::string() : Narrow(found->second.path);
    }
    // Paths of the document's list, every entry.
    std::vector<std::string> Listed() const
    {
        // Unlike Names, this keeps duplicates and the order of attaching. A missing or null value
        // gives no paths, and an entry that is no attachment, or has no path, shows as "?" so that
        // it still counts in comparisons.
        std::vector<std::string> paths;
        YDKPtr<YOSObject> value;
        if (!m_document->GetMetadata(L"ATTACHMENT", &value) || value.IsNull())
            return paths;
        for (const YDKPtr<YOSInterface>& item : YOMItemsOf(YOMAs<YOSList>(value.Get())))
        {
            YDKPtr<YOSString> path;
            if (YDKPtr<YOMAttachment> attachment = YOMAs<YOMAttachment>(item); !attachment.IsNull())
                attachment->GetPath(&path);
            paths.push_back(path.IsNull() ? "?" : Narrow(path->GetBuffer()));
        }
        return paths;
    }
    // The clipboard of this process holding the paths as a file list.
    static void OfferFiles(const std::vector<std::string>& paths)
    {
        YDKPtr<YWSDataObject> board;
        ASSERT_TRUE(g_oWindowSystem->GetClipboard(&board));
        YDKPtr<YOSList> list = List({});
        for (const std::string& path : paths)
        {
            YDKPtr<YOSString> text;
            g_oObjectFactory->CreateString(Wide(path).c_str(), &text);
            list->AddTail(text);
        }
        ASSERT_TRUE(board->SetData(YWS_DATA_FILES, list));
    }
    // The command answers 1 even when nothing is attached, as with a path that is attached already
    // or a missing file. What was really attached has to be read from Names, PathOf or Listed.
    void Paste(const std::vector<std::string>& paths)
    {
        OfferFiles(paths);
        EXPECT_EQ(m_list->ExecuteCommand(YOM_COMMAND_PASTE, nullptr), 1u);
    }
    bool Enabled(uint32_t code)
    {
        // False both when the list disables the command and when it leaves the command unanswered,
        // so a true result means that the list itself enabled it.
        YOM_COMMAND_STATE state{};
        state.code = code;
        const bool answered = m_list->GetCommandState(&state) != 0;
        YOMClearCommandState(state);
        return answered && state.enabled != 0;
    }
    void Select(std::initializer_list<uint32_t> indexes)
    {
        // Replaces the selection, and an empty list of indexes just clears it. OnSelectionChanged
        // is called directly, so the list has reacted to the new selection before the caller goes
        // on.
        YOMSelectionManager* selection = m_list->GetSelectionManager();
        selection->ClearSelection();
        for (uint32_t index : indexes)
            selection->Select(index);
        m_list->OnSelectionChanged();
    }
    std::vector<uint32_t> SelectedItems() const
    {
        std::vector<uint32_t> selected;
        YOMSelectionManager* selection = m_list->GetSelectionManager();
        for (uint32_t i = 0; i < selection->GetSelectedCount(); ++i)
            selected.push_back(static_cast<uint32_t>(selection->GetSelectedItem(i)));
        return selected;
    }
    static YDKPtr<YWSDataObject> DragData()
    {
        YDKPtr<YWSDataObject> data;
        g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data);
        return data;
    }
    // Empty when the folder cannot be had, so a test that builds paths on it has to check that
    // first.
    static std::string TempFolder()
    {
        std::wstring folder;
        return YSAAttachmentTempFolder(&folder) ? Narrow(folder) : std::string();
    }
    // Takes client coordinates of the list and reads the screen itself, so the window must be
    // painted and uncovered at that point. Fractions are cut off, not rounded.
    uint32_t ListPixel(float x, float y)
    {
        YOSPOINT p{x, y};
        g_oWindowSystem->ClientToScreen(m_list->GetScrollWindow(), &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // The order matters: the window is marked dirty, redrawn, given time for its frame to reach
    // the screen, and then the display connection is flushed. Reading pixels earlier could show
    // the previous state.
    void Paint()
    {
        m_list->Invalidate();
        m_list->GetScrollWindow()->Update();
        yoreltest::PumpFor(std::chrono::milliseconds(100));
        gdk_flush();
    }

    RecordingOpener m_opener;
    std::string m_dir;
    YDKPtr<YOMView> m_view;
    // Borrowed from m_view, which owns the reference.
    YSAFileAttachmentWindow* m_list = nullptr;
};

TEST_F(AttachmentListTest, LayoutInListAndGridModeInTheNamesOrder)
{
    // The scroll bar's width depends on the system, so it is asked for and not written into the
    // expected sizes.
    float bar = 0;
    {
        YOSSIZE size{0, 0};
        g_oWindowSystem->GetMetric(YWS_SIZE_SCROLL_BAR, &size);
        bar = size.width;
    }
    // Grid columns are the whole 60 pitches that fit after the 20 margin, and at least one: 200
    // gives 180 / 60 = 3, 260 gives 4, and 79 leaves 59, which is less than a pitch, so 1. Rows
    // round up: five files in four columns take two. An empty list still has one column, but no
    // rows.
    const struct
    {
        const char* name;
        uint32_t flags;
        float width, height;
        uint32_t files;
        uint32_t rows, columns;
    } cases[] = {
        {"an empty list", YSA_ATTACHMENT_LIST_MODE, 150, 300, 0, 0, 1},
        {"a list of one", YSA_ATTACHMENT_LIST_MODE, 150, 300, 1, 1, 1},
        {"a list that scrolls", YSA_ATTACHMENT_LIST_MODE, 150, 300, 7, 7, 1},
        {"a grid 200 wide", 0, 200, 300, 2, 1, 3},
        {"a grid 260 wide", 0, 260, 300, 5, 2, 4},
        {"a grid 79 wide", 0, 79, 300, 2, 2, 1},
        {"a grid taller than the view", 0, 230, 150, 12, 4, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The names alternate in case, so seven files are a, B, c, D, e, F and g. Ordinal order
        // puts capitals first: B, D, F, a, c, e, g. An order that ignored case would differ and
        // fail the check below.
        std::vector<std::string> files;
        // Made out of order: the items follow the names' ordinal order.
        for (uint32_t i = c.files; i-- > 0;)
            files.push_back(File(std::string(1, static_cast<char>(i % 2 == 0 ? 'a' + i : 'A' + i)) + ".txt"));
        Open(c.flags, c.width, c.height, files);
        EXPECT_EQ(m_list->GetRows(), c.rows);
        EXPECT_EQ(m_list->GetColumns(), c.columns);
        ASSERT_EQ(m_list->GetItemCount(), c.files);
        std::vector<std::string> sorted = Names();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Names(), sorted);
        float w = 0, h = 0;
        m_list->GetScrollWindow()->GetClientSize(&w, &h);
        const bool list = c.flags != 0;
        // Seven files in list mode need 7 * 80 + 20 = 580, and twelve in three grid columns need 4
        // * 60 + 20 = 260.
        const float content = list ? static_cast<float>(c.files) * 80 + 20 : static_cast<float>(c.rows) * 60 + 20;
        // The bar is taken off once the content is higher than the client area. The grid of 12 is
        // 260 high in a view of 150, so its width is 3 * 60 + 20 = 200 less the bar; one file in
        // list mode needs 100 of 300 and keeps the full width.
        const float across = (list ? w : static_cast<float>(c.columns) * 60 + 20) - (content > h ? bar : 0);
        EXPECT_FLOAT_EQ(m_list->GetContentSize().height, content);
        EXPECT_FLOAT_EQ(m_list->GetContentSize().width, across);
        for (uint32_t k = 0; k < c.files; ++k)
        {
            const YOSRECT r = m_list->GetItemRect(k);
            // List items are centred: a width of 150 puts the 40 wide square at 75 - 20 = 55. In a
            // grid of four columns item 4 starts the second row, at left 20 and top 80.
            const float left = list ? across * 0.5f - 20 : static_cast<float>(k % c.columns) * 60 + 20;
            const float top = list ? static_cast<float>(k) * 80 + 20 : static_cast<float>(k / c.columns) * 60 + 20;
            EXPECT_FLOAT_EQ(r.left, left) << k;
            EXPECT_FLOAT_EQ(r.top, top) << k;
            EXPECT_FLOAT_EQ(r.right - r.left, 40);
            EXPECT_FLOAT_EQ(r.bottom - r.top, 40);
        }
        // The first index past the end must give an empty rectangle, since index and item count
        // are not tied together by the caller.
        const YOSRECT past = m_list->GetItemRect(c.files);
        EXPECT_EQ(past.right, 0);
        m_view.Release();
        m_list = nullptr;
    }
}

TEST_F(AttachmentListTest, BadAttachmentValuesAreNotShownAndLeftAsTheyAre)
{
    Open(YSA_ATTACHMENT_LIST_MODE, 150, 300);
    YDKPtr<YOSString> text;
    g_oObjectFactory->CreateString(L"not a list", &text);
    // The list hears of the metadata change within this call, so the item count can be checked at
    // once, without pumping events.
    m_document->SetMetadata(L"ATTACHMENT", text, 0);
    EXPECT_EQ(m_list->GetItemCount(), 0u);
    // Nothing attached over it either.
    Paste({File("one/a.txt")});
    YDKPtr<YOSObject> value;
    ASSERT_TRUE(m_document->GetMetadata(L"ATTACHMENT", &value));
    EXPECT_FALSE(YOMAs<YOSString>(value.Get()).IsNull());

    // A list of an attachment, a path string and a stranger: two items.
    YDKPtr<YOSList> list = Attachments({File("one/b.txt")});
    YDKPtr<YOSString> path;
    g_oObjectFactory->CreateString(Wide(File("one/c.txt")).c_str(), &path);
    list->AddTail(path);
    list->AddTail(List({}));
    m_document->SetMetadata(L"ATTACHMENT", list, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "c.txt"}));
}

TEST_F(AttachmentListTest, PasteAndDropAttachNumberedCopiesInTheirOwnFolder)
{
    Open(YSA_ATTACHMENT_LIST_MODE, 150, 300);
    const std::string before = CurrentFolder();
    const std::string temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    // A link planted at the first copy's name of c.txt points elsewhere.
    const std::string victim = File("victim.txt", "keep");
    ASSERT_EQ(::symlink(victim.c_str(), (temp + "/c[1].txt").c_str()), 0);

    // The steps build on each other in one document: "a[2].txt" is expected because an earlier
    // step took "a[1].txt". The files are made while this array is built, before the first paste.
    const struct
    {
        const char* name;
        std::vector<std::string> offered;
        std::vector<std::string> added; // names of new items
        // When set, the last name in added must be a copy of the last file in offered, lying in
        // the temporary folder with the same contents.
        bool copies;
    } steps[] = {
        {"a first file", {File("one/a.txt", "one")}, {"a.txt"}, false},
        {"the same path again", {m_dir + "/one/a.txt"}, {}, false},
        {"the name from another folder", {File("two/a.txt", "two")}, {"a[1].txt"}, true},
        {"and from a third", {File("three/a.txt", "three")}, {"a[2].txt"}, true},
        {"a name without extension", {File("one/README"), File("two/README", "again")}, {"README", "README[1]"}, true},
        {"a folder and a missing file", {m_dir + "/one", m_dir + "/one/none.txt"}, {}, false},
        {"the planted link's name", {File("one/c.txt"), File("two/c.txt", "c2")}, {"c.txt", "c[2].txt"}, true},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        const std::vector<std::string> old = Names();
        Paste(step.offered);
        std::vector<std::string> added;
        for (const std::string& name : Names())
            if (std::find(old.begin(), old.end(), name) == old.end())
                added.push_back(name);
        // The new names come in map order, not in the order offered. "c.txt" stands before
        // "c[2].txt" because the dot has a lower code than the bracket.
        EXPECT_EQ(added, step.added);
        if (step.copies)
        {
            const std::string copy = PathOf(step.added.back());
            EXPECT_EQ(copy, temp + "/" + step.added.back());
            EXPECT_EQ(ReadFile(copy), ReadFile(step.offered.back()));
        }
    }
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(temp.c_str(), &info), 0);
    // Only the owner may read, write or enter the folder of the copies.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFile(victim), "keep") << "the link was not followed";
    EXPECT_EQ(CurrentFolder(), before);
    // The copies are temporary, the others not.
    YDKPtr<YOSObject> value;
    ASSERT_TRUE(m_document->GetMetadata(L"ATTACHMENT", &value));
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(YOMAs<YOSList>(value.Get())))
    {
        YDKPtr<YOMAttachment> attachment = YOMAs<YOMAttachment>(item);
        YDKPtr<YOSString> path;
        attachment->GetPath(&path);
        // rfind with position 0 tests for a prefix, so an attachment must be marked temporary
        // exactly when its path begins with the temporary folder.
        EXPECT_EQ(attachment->IsTemporary() != 0, Narrow(path->GetBuffer()).rfind(temp, 0) == 0);
    }

    // A drop of two equal names numbers the second.
    const std::vector<std::string> dropped = {File("four/d.txt"), File("five/d.txt")};
    YDKPtr<YOSList> files = List({});
    for (const std::string& path : dropped)
    {
        YDKPtr<YOSString> text;
        g_oObjectFactory->CreateString(Wide(path).c_str(), &text);
        files->AddTail(text);
    }
    YDKPtr<YWSDataObject> data = DragData();
    data->SetData(YWS_DATA_FILES, files);
    YDKPtr<YOMView> other;
    YSASinglePageWindow* page = View(m_manager, YSA_VIEW_FLAGS_NOTEBOOK);
    ASSERT_NE(page, nullptr);
    // The page is made active first, so that both changes can be seen: to the list on entering,
    // and back to the page after the drop.
    m_manager->SetActiveView(page);
    // Preset to a value the list does not answer with, so the check shows that entering really
    // wrote the effect.
    uint32_t effect = 9;
    m_list->OnWindowDropEnter(m_list->GetScrollWindow(), 0, 10, 10, data, 3, &effect);
    EXPECT_EQ(effect, YWS_DROP_COPY);
    ASSERT_TRUE(m_manager->GetActiveView(&other));
    EXPECT_EQ(other.Get(), m_view.Get()) << "a drag over the list makes it the active view";
    m_list->OnWindowDropDrop(m_list->GetScrollWindow(), 0, 10, 10, data, 3, &effect);
    EXPECT_EQ(PathOf("d.txt"), dropped[0]);
    EXPECT_EQ(PathOf("d[1].txt"), temp + "/d[1].txt");
    // The drop done, the page is the active view again: its page commands
    // are live.
    ASSERT_TRUE(m_manager->GetActiveView(&other));
    EXPECT_EQ(other.Get(), static_cast<YOMView*>(page));
    YOM_COMMAND_STATE newPage{};
    newPage.code = 0x2000;
    m_manager->GetCommandState(&newPage);
    EXPECT_TRUE(newPage.enabled) << "New Page after a drop on the list";

    // A copy that fails (a pipe took the file's place): logged, and the
    // file attached from where it lies.
    const std::string pipe = m_dir + "/six/a.txt";
    std::system(("mkdir -p '" + m_dir + "/six'").c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Called directly, so the collecting of offered paths plays no part. The name a.txt is taken,
    // which forces a copy, and a pipe cannot be copied as a regular file.
    m_list->AttachFiles({Wide(pipe)});
    // The document's list is read here, since the pipe shares the name a.txt with an earlier
    // attachment and adds no item of its own.
    EXPECT_EQ(Listed().back(), pipe);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "cannot be read as a file").empty());

    // More paths than a paste may carry: none of them.
    std::vector<std::string> many(YSA_ATTACHMENT_MAX_PATHS + 1, File("six/e.txt"));
    const size_t count = Names().size();
    Paste(many);
    EXPECT_EQ(Names().size(), count);
    EXPECT_EQ(CurrentFolder(), before);
}

TEST_F(AttachmentListTest, CommandsWithAnotherProgramsClipboard)
{
    const std::vector<std::string> files = {File("one/a.txt"), File("one/b.txt"), File("one/c.txt")};
    // b.txt twice under one path: one item, two attachments.
    Open(YSA_ATTACHMENT_LIST_MODE, 150, 400, {files[0], files[1], files[2], files[1]});
    ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

    // The states the list settles.
    for (uint32_t code : {0x3u, 0x2000u, 0x2004u, 0x4001u, 0x5002u, 0x6006u, 0x7001u, 0x8003u, 0x9004u, 0xA000u,
                          0xC002u, 0xE001u, 0x90005u})
    {
        // Both fields start at 1, so a sum of 0 proves that the list cleared them and did not
        // merely answer.
        YOM_COMMAND_STATE state{};
        state.code = code;
        state.enabled = state.checked = 1;
        EXPECT_TRUE(m_list->GetCommandState(&state)) << std::hex << code;
        EXPECT_EQ(state.enabled + state.checked, 0) << std::hex << code;
    }
    YOM_COMMAND_STATE undo{};
    undo.code = YOM_COMMAND_UNDO;
    EXPECT_FALSE(m_list->GetCommandState(&undo)) << "left to the manager";
    EXPECT_FALSE(m_list->QuerySelection(1));
    EXPECT_TRUE(m_list->QuerySelection(0));
    EXPECT_EQ(m_list->ExecuteCommand(YOM_COMMAND_COPY, nullptr), 0u) << "nothing selected";

    // COPY, read back by another program in map order.
    Select({2, 0});
    EXPECT_TRUE(m_list->QuerySelection(1));
    ASSERT_EQ(m_list->ExecuteCommand(YOM_COMMAND_COPY, nullptr), 1u);
    const std::string out = m_dir + "/copied";
    // xclip runs in the background because this process owns the clipboard and must pump events to
    // serve it. The output goes to a .tmp file that is then renamed, so the waiting loop cannot
    // find a half-written result.
    std::system(("(timeout 30 xclip -selection clipboard -t text/uri-list -o > '" + out + ".tmp'; mv '" + out +
                 ".tmp' '" + out + "') &")
                    .c_str());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return ::access(out.c_str(), R_OK) == 0; }, std::chrono::seconds(30)));
    // The items were selected as 2, 0 but come out as 0, 2, each as a file address ended by a
    // carriage return and line feed.
    EXPECT_EQ(ReadFile(out), "file://" + files[0] + "\r\nfile://" + files[2] + "\r\n");
    EXPECT_FALSE(Enabled(YOM_COMMAND_PASTE)) << "both are attached already";

    // Another program's list: a new file, a folder, one attached already,
    // a web address and a bad escape.
    const std::string fresh = File("two/new file.txt");
    const std::string offered = m_dir + "/offered";
    WriteFile(offered, "file://" + files[0] + "\r\nfile://" + m_dir + "/two\r\nhttp://example.com/x.txt\r\nfile:///bad%zz\r\nfile://" +
                           m_dir + "/two/new%20file.txt\r\n");
    // xclip has to stay running to serve its offer, hence the background. Paste becoming enabled
    // is the sign that the list has seen the new owner, so that is what the loop waits for.
    std::system(("timeout 30 xclip -quiet -selection clipboard -t text/uri-list -i '" + offered + "' &").c_str());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Enabled(YOM_COMMAND_PASTE); }, std::chrono::seconds(30)));
    ASSERT_EQ(m_list->ExecuteCommand(YOM_COMMAND_PASTE, nullptr), 1u);
    // Of the five lines one is attached. Its %20 is decoded to a space, and as the name is free
    // the file is attached from its own place and not copied.
    EXPECT_EQ(PathOf("new file.txt"), fresh);
    EXPECT_FALSE(Enabled(YOM_COMMAND_PASTE));

    // UNDO and REDO act on the lesson and keep the selection.
    Select({1});
    m_list->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_EQ(PathOf("new file.txt"), "");
    // "new file.txt" sorts last, as item 3, so its going and coming back leaves index 1 on b.txt.
    EXPECT_EQ(SelectedItems(), (std::vector<uint32_t>{1}));
    m_list->ExecuteCommand(YOM_COMMAND_REDO, nullptr);
    EXPECT_EQ(PathOf("new file.txt"), fresh);
    EXPECT_EQ(SelectedItems(), (std::vector<uint32_t>{1}));

    // DELETE of some: the first attachment of each path.
    ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "new file.txt"}));
    Select({1});
    m_list->ExecuteCommand(YOM_COMMAND_DELETE, nullptr);
    // The list was a, b, c, b, new file. Only the first b goes, so b.txt remains as an item
    // through its second attachment, and yet the selection ends up empty.
    EXPECT_EQ(Listed(), (std::vector<std::string>{files[0], files[2], files[1], fresh}));
    EXPECT_TRUE(SelectedItems().empty());
    // CUT: copied, then gone.
    Select({3});
    m_list->ExecuteCommand(YOM_COMMAND_CUT, nullptr);
    EXPECT_EQ(Listed(), (std::vector<std::string>{files[0], files[2], files[1]}));
    EXPECT_TRUE(Enabled(YOM_COMMAND_PASTE)) << "the cut file is no longer attached";
    // SELECT_ALL and DELETE: the key goes.
    m_list->ExecuteCommand(YOM_COMMAND_SELECT_ALL, nullptr);
    EXPECT_EQ(SelectedItems(), (std::vector<uint32_t>{0, 1, 2}));
    m_list->ExecuteCommand(YOM_COMMAND_DELETE, nullptr);
    YDKPtr<YOSObject> value;
    // Deleting the last attachments removes the metadata key itself and does not leave an empty
    // list behind.
    EXPECT_FALSE(m_document->GetMetadata(L"ATTACHMENT", &value));
    EXPECT_EQ(m_list->GetItemCount(), 0u);
}

TEST_F(AttachmentListTest, DragsOutCopyAndTheDoubleClickOpensOnlySafeFiles)
{
    const std::string notes = File("notes.txt");
    const std::string launcher = File("evil.desktop", "[Desktop Entry]\nExec=xterm\n");
    const std::string script = File("run.sh", "#!/bin/sh\n", 0755);
    Open(YSA_ATTACHMENT_LIST_MODE, 150, 400, {notes, launcher, script});
    ASSERT_EQ(Names(), (std::vector<std::string>{"evil.desktop", "notes.txt", "run.sh"}));

    Select({1});
    YDKPtr<YWSDataObject> data = DragData();
    // The drag offers a copy, so the dragged file stays attached and in its place.
    EXPECT_EQ(m_list->BeginDrag(data), YWS_DROP_COPY);
    YDKPtr<YOSInterface> dragged;
    ASSERT_TRUE(data->GetData(YWS_DATA_FILES, &dragged));
    YDKPtr<YOSList> paths = YOMAs<YOSList>(dragged.Get());
    ASSERT_EQ(paths->GetCount(), 1u);
    // Ends what BeginDrag started, including the reference the list holds on itself during a drag.
    m_list->EndDrag(data);

    const struct
    {
        uint32_t index;
        int answer;
        bool opened;
        // The number of questions shown. The launcher and the executable script expect 0: they are
        // refused before the user is asked, so even a prepared "yes" cannot open them.
        size_t asked;
    } cases[] = {{1, YWS_MB_YES, true, 1}, {1, YWS_MB_NO, false, 1}, {0, YWS_MB_YES, false, 0},
                 {2, YWS_MB_YES, false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Names()[c.index] + (c.answer == YWS_MB_NO ? " declined" : ""));
        m_opener.Reset();
        std::vector<std::string> boxes;
        {
            // Lives just for the activation, which runs the question in a nested loop. The texts
            // are copied out before the answerer goes.
            BoxAnswerer answer(c.answer);
            m_list->OnItemActivate(c.index);
            boxes = answer.texts;
        }
        ASSERT_EQ(boxes.size(), c.asked);
        if (c.asked > 0)
        {
            EXPECT_NE(boxes[0].find(notes), std::string::npos) << boxes[0];
        }
        if (c.opened)
        {
            EXPECT_EQ(m_opener.Wait(), (std::vector<std::string>{"1", notes}));
        }
        else
        {
            // An opener started by mistake would run as its own process, so it gets a moment to
            // leave its record before the check.
            yoreltest::PumpFor(std::chrono::milliseconds(200));
            EXPECT_FALSE(m_opener.Ran());
        }
    }
}

TEST_F(AttachmentListTest, NamesShowUnderTheIconsInListModeOnly)
{
    const std::vector<std::string> files = {File("a.txt"),
                                            File("a rather long name that cannot fit under the icon.txt")};
    for (uint32_t flags : {0u, YSA_ATTACHMENT_LIST_MODE})
    {
        SCOPED_TRACE(flags);
        Open(flags, 200, 300, files);
        Paint();
        const YOSRECT r = m_list->GetItemRect(0);
        // The icon's middle is drawn; the name band below is text in list
        // mode and background in the grid.
        EXPECT_NE(ListPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), kListBackground);
        bool text = false;
        // The scan stays inside the 20 high name band, from 2 to 18 below the square, and reaches
        // 10 past it on both sides, because a name may be wider than the 40 of its item. One pixel
        // off the background is enough.
        for (float y = r.bottom + 2; y < r.bottom + 18; y += 1)
            for (float x = r.left - 10; x < r.right + 10; x += 1)
                text = text || ListPixel(x, y) != kListBackground;
        EXPECT_EQ(text, flags != 0);
        // The selection manager's highlight.
        Select({0});
        Paint();
        // This point lies 2 outside the item's square, where neither icon nor name is drawn, so a
        // change there comes from the highlight.
        EXPECT_NE(ListPixel(r.left - 2, r.top + 20), kListBackground);
        if (flags != 0)
        {
            YOSPOINT origin{0, 0};
            g_oWindowSystem->ClientToScreen(m_list->GetScrollWindow(), &origin);
            yoreltest::SaveScreen("attachment_list.png", static_cast<int>(origin.x), static_cast<int>(origin.y), 200,
                                  300);
        }
        m_view.Release();
        m_list = nullptr;
    }
}
TEST_F(AttachmentListTest, ContextMenusSendTheirCommandsThroughTheManager)
{
    Open(YSA_ATTACHMENT_LIST_MODE, 150, 400, {File("one/a.txt"), File("one/b.txt")});
    // The menu's commands go to the manager, which passes them to its active view, so the list has
    // to be that view.
    m_manager->SetActiveView(m_view);
    const std::string fresh = File("two/c.txt");
    // The cases run in order on one document. The second attaches c.txt; the third offers nothing
    // new, so the clipboard still holds c.txt, now attached, and Paste is greyed.
    const struct
    {
        const char* name;
        std::vector<uint32_t> selected;
        std::vector<std::string> offered;
        std::vector<std::string> labels;
        bool paste;
        const char* choose;
        std::vector<std::string> names;
    } cases[] = {
        {"nothing selected, nothing new", {}, {m_dir + "/one/a.txt"}, {"Paste", "Select All"}, false, "Select All",
         {"a.txt", "b.txt"}},
        {"a file selected, one new offered", {1}, {fresh}, {"Cut", "Copy", "Paste", "Select All"}, true, "Paste",
         {"a.txt", "b.txt", "c.txt"}},
        {"a file selected and cut", {0}, {}, {"Cut", "Copy", "Paste", "Select All"}, false, "Cut",
         {"b.txt", "c.txt"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Select({});
        for (uint32_t index : c.selected)
            m_list->GetSelectionManager()->Select(index);
        if (!c.offered.empty())
            OfferFiles(c.offered);
        std::vector<std::string> labels;
        bool paste = false;
        // Set up before the menu opens, because OnContextMenu runs a nested loop and returns once
        // the menu has closed. The visitor reads the labels and chooses an item from inside that
        // loop.
        yoreltest::MenuVisit visit([&](GtkWidget* shown) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(shown));
            for (GList* child = children; child != nullptr; child = child->next)
                if (GTK_IS_MENU_ITEM(child->data) && !GTK_IS_SEPARATOR_MENU_ITEM(child->data))
                    labels.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(child->data)));
            // Frees the list returned by GTK, not the menu items, which belong to the menu.
            g_list_free(children);
            if (GtkWidget* item = yoreltest::MenuItemLabeled(shown, "Paste"))
                paste = gtk_widget_is_sensitive(item) != 0;
            yoreltest::ChooseItem(shown, yoreltest::MenuItemLabeled(shown, c.choose));
        });
        m_list->OnContextMenu(20, 20);
        EXPECT_TRUE(visit.visited);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(paste, c.paste);
        // The chosen command may arrive after the menu has closed, so events are pumped until the
        // names match.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return Names() == c.names; })) << ::testing::PrintToString(Names());
        if (std::string(c.choose) == "Select All")
        {
            EXPECT_EQ(SelectedItems(), (std::vector<uint32_t>{0, 1}));
        }
        EXPECT_EQ(m_list->GetShownMenu(), nullptr);
        // The closed menu must have released its input grabs before the next case opens another.
        ASSERT_TRUE(yoreltest::MenusLetGo());
    }
    EXPECT_EQ(SelectedItems().size(), 0u) << "the cut items left the selection";
}
} // namespace
