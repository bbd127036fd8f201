// The transfer tests' doubles and fixtures, shared by the suites that
// drive the store and the panes in this process: a data object and a
// clipboard manager that record what they are given, the store with the
// windows made as the program makes them, and the menus a right click
// opens over the visible main window.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "FakeApplications.h"
#include "GalleryContentTestSupport.h"
#include "MenuTestSupport.h"
#include "YDKWalk.h"
#include "YOMObjectView.h"
#include "YSAContentWindow.h"
#include "YSAGalleryManager.h"
#include "YSAGalleryProgram.h"
#include "YSAGalleryWindow.h"
#include "YSANavigationWindow.h"
#include "yws/YWSDataTransfer.h"

namespace gallerytransfer
{
using gallerytest::Narrow;

// Lists the services the transfer suites run with. A suite that needs more copies the result and
// adds to it, as EditingServices does. Since prepare holds one function, a suite that sets its own
// has to call LeaveShippedContent itself.
inline yoreltest::WindowSystemServices TransferServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YOMSerializerManager, IID_YOMObjectFactory, IID_YGSGraphicsFactory,
                         IID_YOMCanvasViewFactory, IID_YOMEditorToolsManager};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.prepare = &gallerytest::LeaveShippedContent;
    return services;
}

// The window table too, as the program binds it: its menus and item ids.
class WindowTableEnvironment : public ::testing::Environment
{
public:
    // A failed load is a fatal failure of the environment. The lookups by name through
    // g_oWindowTable, such as GalleryMenuTest::Id, depend on this load.
    void SetUp() override { ASSERT_TRUE(LoadWindowSystemFacility()); }
    void TearDown() override { UnloadWindowSystemFacility(); }
};

// A data object that keeps what it is given, in order.
class RecordingData final : public YDKCounted<YWSDataObject>
{
public:
    explicit RecordingData(uint32_t kind) : m_nKind(kind) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    uint32_t GetKind() override { return m_nKind; }
    YOSBOOL HasFormat(uint32_t format) override
    {
        // An offered format counts as present although no value is stored for it, so HasFormat can
        // answer true where GetData returns 0.
        return m_data.count(format) != 0 || std::find(offers.begin(), offers.end(), format) != offers.end();
    }
    YOSBOOL GetData(uint32_t format, YOSInterface** out) override
    {
        const auto found = m_data.find(format);
        // Nothing is rendered on demand here: an offered format, an unknown one and one stored
        // with a null value all return 0, with out left as it was.
        if (found == m_data.end() || found->second.IsNull())
            return 0;
        return YDKHandOut(found->second.Get(), out);
    }
    YOSBOOL SetData(uint32_t format, YOSInterface* data) override
    {
        m_data[format] = YDKPtr<YOSInterface>(data);
        // The map keeps the last value of a format while this log keeps each call. Setting one
        // format twice leaves one value and two entries.
        set.push_back(format);
        return 1;
    }
    // The last argument is dropped, so in the records this call looks the same as a plain SetData.
    YOSBOOL SetFormatData(uint32_t format, YOSInterface* data, uint32_t) override { return SetData(format, data); }
    YOSBOOL Clear() override
    {
        // Values and offers go, but set, offerOwners and owner stay as a history. After a Clear
        // the indexes of offers and offerOwners no longer match.
        m_data.clear();
        offers.clear();
        return 1;
    }
    YOSBOOL OfferFormat(uint32_t format, uint32_t, YWSWindow* owner) override
    {
        offers.push_back(format);
        // Pushed together with the format, so until a Clear offerOwners[i] is the window that
        // offered offers[i].
        offerOwners.push_back(owner);
        return 1;
    }
    YOSBOOL SetOwner(YWSWindow* window) override
    {
        owner = window;
        return 1;
    }
    // The file paths of format 4.
    std::vector<std::wstring> Files()
    {
        // Stays empty when the format has no value or its value is not a list, so a test can
        // compare the result without checking first.
        std::vector<std::wstring> paths;
        YDKPtr<YOSInterface> value;
        YDKPtr<YOSList> list;
        if (GetData(YWS_DATA_FILES, &value) && value->QueryInterface(IID_YOSList, list.Receive()))
            for (const std::wstring& path : ydkwalk::Texts(list))
                paths.push_back(path);
        return paths;
    }

    std::vector<uint32_t> offers;
    std::vector<YWSWindow*> offerOwners;
    // The formats passed to SetData and SetFormatData in call order, repeats included.
    std::vector<uint32_t> set;
    YWSWindow* owner = nullptr;

private:
    uint32_t m_nKind;
    // Holds a reference to each value until it is replaced, cleared or the data object goes.
    std::map<uint32_t, YDKPtr<YOSInterface>> m_data;
};

// The object view's clipboard manager as far as the gallery uses it.
class RecordingClipboard final : public YDKCounted<YOMClipboardManager>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    void SetObjects(uint32_t dataKind, uint32_t kinds, uint32_t tag, YOSCollection* objects) override
    {
        // Keeps the number of objects at the time of the call and not the objects. A null
        // collection is recorded as 0, the same as an empty one.
        calls.push_back({dataKind, kinds, tag, objects != nullptr ? objects->GetCount() : 0});
    }
    void RenderData(YWSDataObject*, uint32_t, uint32_t) override {}
    YOSBOOL RenderImage(YOSCollection*, uint32_t, YGSImage**) override { return 0; }
    uint32_t GetDropEffect(uint32_t) override { return 0; }
    // The answer is the field a test has set; the data object is not looked at and the YOSBOOL
    // result is not written.
    uint32_t GetPasteKind(YWSDataObject*, uint32_t, YOSBOOL*) override { return pasteKind; }
    uint32_t GetPasteTag(YWSDataObject*, uint32_t, YOSBOOL*) override { return pasteTag; }
    // The objects set to be pasted, in a new list; nothing without them.
    YOSBOOL Paste(YWSDataObject*, YOMObject*, uint32_t acceptable, uint32_t flags, YOSList** out, YOSBOOL*,
                  YOSString**) override
    {
        // Logged before the checks below, so a Paste that returns 0 leaves an entry too.
        pastes.push_back({acceptable, flags});
        YDKPtr<YOSList> list;
        // With no objects set this is the refusal a test sees when the data holds nothing for the
        // gallery.
        if (pasteObjects.empty() || out == nullptr || !g_oObjectFactory->CreateList(&list))
            return 0;
        for (const YDKPtr<YOMObject>& object : pasteObjects)
            list->AddTail(object);
        *out = list.Detach();
        return 1;
    }
    // Logs the argument alone; no drag objects are kept here that could be released.
    void ReleaseDragObjects(YOSBOOL keepOwn) override { released.push_back(keepOwn); }

    struct Call
    {
        uint32_t dataKind, kinds, tag, count;
    };
    std::vector<Call> calls;
    std::vector<YOSBOOL> released;
    // What the next paste pretends to find. The editing tests set kind 2 with tag 1 to have a page
    // arrive as a markup, and kind 0 for data that yields nothing.
    uint32_t pasteKind = 0;
    uint32_t pasteTag = 0;
    std::vector<YDKPtr<YOMObject>> pasteObjects;
    // The accepted kinds and flags of each Paste.
    std::vector<std::pair<uint32_t, uint32_t>> pastes;
};

template <class T> inline YDKPtr<T> Adopt(T* object)
{
    // Goes through Attach, for an object fresh from new whose first reference has no holder yet.
    // Do not hand it a pointer that something else already holds.
    YDKPtr<T> held;
    held.Attach(object);
    return held;
}

class GalleryTransferTest : public gallerytest::GalleryCase
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below need the running core and the store. The
        // ASSERTs here end this function alone, so a derived SetUp has to ask HasFatalFailure
        // before it touches the windows.
        GalleryCase::SetUp();
        YOSRoot* root = yoreltest::Process().core->Root();
        ASSERT_TRUE(root->GetInterface(IID_YOMCanvasViewFactory, g_pViewFactory.Receive()));
        ASSERT_TRUE(root->GetInterface(IID_YOMEditorToolsManager, g_pEditorToolsManager.Receive()));
        // The numbers of the two private formats are given out at run time, so they are fetched
        // before a test can copy or drag.
        g_nGalleryFolderFormat = g_oWindowFactory->RegisterDataFormat(YSA_GALLERY_FOLDER_DATA_FORMAT_ID);
        g_nGalleryItemFormat = g_oWindowFactory->RegisterDataFormat(YSA_GALLERY_ITEM_DATA_FORMAT_ID);
        m_clipboard = Adopt(new RecordingClipboard());
        // Set before the windows are made, so that no copy or paste of a test goes past the
        // recorder.
        Store()->SetClipboardManager(m_clipboard);
        ASSERT_TRUE(YSAMakeGalleryWindows());
        ASSERT_NE(g_pContentWindow->GetSelectionManager(), nullptr);
        // The store had its top folders before the tree came.
        for (const std::wstring& top : {Store()->GetGalleryFolderPath(), Store()->GetVoteFolderPath(),
                                        Store()->GetImportsFolderPath(), Store()->GetMarkupsFolderPath(),
                                        Store()->GetGroupWorkFolderPath()})
            g_pNavigationWindow->AddFolder(top, 0, false);
        // Reset here and in TearDown because the flag is global and a test may leave it on.
        g_bMultiKeyword = false;
        m_gallery = Store()->GetGalleryFolderPath();
    }
    void TearDown() override
    {
        // The windows go before the factories and the store, the reverse of the order in SetUp.
        YSAReleaseGalleryWindows();
        g_pViewFactory.Release();
        g_pEditorToolsManager.Release();
        g_bMultiKeyword = false;
        GalleryCase::TearDown();
    }

    // New items of the objects in the folder (shown, the new items
    // selected); with flags 1 pages are markups, 2 documents group work.
    YSAGalleryItemList Add(const std::wstring& folder, std::initializer_list<YOMObject*> objects,
                           uint32_t flags = 0)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(g_oObjectFactory->CreateList(&list));
        for (YOMObject* object : objects)
            list->AddTail(object);
        // The new items are not returned by this call. They are read back from the pane's
        // selection, which is why the folder has to be shown with its groups open.
        Store()->AddObjects(folder, list, 1, flags);
        YSAGalleryItemList selected;
        g_pContentWindow->GetSelection(selected);
        // A mismatch is recorded without stopping, since the function returns a value. Callers
        // take the item with at(0), which throws on an empty selection instead of reading past its
        // end.
        EXPECT_EQ(selected.size(), objects.size());
        return selected;
    }
    YDKPtr<YSAGalleryItem> Picture(const std::wstring& folder)
    {
        // The content is the same in each call. A test that wants two pictures needs Shape or
        // another size, because equal content joins one item.
        return Add(folder, {Rectangle(0, 0, 40, 30)}).at(0);
    }
    YDKPtr<YSAGalleryItem> Background(const std::wstring& folder)
    {
        return Add(folder, {Page(200, 150, {Rectangle(10, 10, 60, 50)})}).at(0);
    }
    YDKPtr<YSAGalleryItem> Lesson(const std::wstring& folder, float width = 300)
    {
        // Two pages in one document make a lesson, where a single page becomes a background or a
        // markup. The width lets a test make lessons with different content.
        return Add(folder, {Document({Page(width, 200, {Rectangle(0, 0, 30, 30)}),
                                      Page(width, 200, {Rectangle(5, 5, 30, 30)})})})
            .at(0);
    }
    YDKPtr<YSAGalleryItem> Markup(const std::wstring& folder, float width = 320)
    {
        return Add(folder, {Page(width, 240, {Rectangle(0, 0, 20, 20)})}, 1).at(0);
    }
    // Exactly these items selected, from the current folder.
    void Select(const YSAGalleryItemList& items)
    {
        // Adding items leaves them selected, so the old selection is cleared before the wanted one
        // is made.
        g_pContentWindow->GetSelectionManager()->ClearSelection();
        g_pContentWindow->SelectItems(items);
        YSAGalleryItemList selected;
        g_pContentWindow->GetSelection(selected);
        // This ASSERT leaves Select and not the test, which goes on with the failure recorded.
        ASSERT_EQ(selected.size(), items.size()) << "an item is not laid out (its group closed?)";
    }
    // The current folder shown with every group open, so that all its
    // items can be selected.
    void ShowOpen(const std::wstring& folder)
    {
        // The groups are opened before the folder is shown, so the layout made by ShowFolder
        // already has their items. GetGroup returns a const group, hence the cast.
        for (uint32_t type = 0; type < YSA_CONTENT_GROUP_COUNT; ++type)
            const_cast<YSAContentGroup&>(g_pContentWindow->GetGroup(type)).SetFolderExpanded(folder, true);
        Store()->ShowFolder(folder);
    }
    std::wstring Folder(const std::wstring& name)
    {
        // The name is relative to the gallery folder and may hold several levels: "Mango\\Baby"
        // gives the folder Baby inside Mango. The folder is created and its groups opened, but it
        // is not shown.
        const std::wstring path = m_gallery + L"\\" + name;
        Store()->_EnsureFolderPath(path);
        for (uint32_t type = 0; type < YSA_CONTENT_GROUP_COUNT; ++type)
            const_cast<YSAContentGroup&>(g_pContentWindow->GetGroup(type)).SetFolderExpanded(path, true);
        return path;
    }

    // The test's own reference to the recorder it gave the store, for setting paste results and
    // reading the calls.
    YDKPtr<RecordingClipboard> m_clipboard;
    std::wstring m_gallery;
};

// The menus a right click opens, shown over the visible main window.
class GalleryMenuTest : public GalleryTransferTest
{
protected:
    void SetUp() override
    {
        GalleryTransferTest::SetUp();
        // A fatal failure in the base SetUp returns here as usual, and then the main window may
        // not exist.
        if (HasFatalFailure())
            return;
        g_pGalleryWindow->GetWindow()->Show(1);
        // Mapped on the server: a menu over it takes its grab.
        ASSERT_TRUE(yoreltest::PumpUntil([] {
            bool mapped = false;
            GList* all = gtk_window_list_toplevels();
            for (GList* item = all; item != nullptr; item = item->next)
            {
                GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item->data));
                GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
                // An open menu sits in a toplevel of its own whose child is a GtkMenu. It is
                // skipped, so that a menu left over from before is not taken for the main window.
                if (window != nullptr && gdk_window_is_viewable(window) && (child == nullptr || !GTK_IS_MENU(child)))
                    mapped = true;
            }
            // Frees the list; the widgets in it belong to GTK.
            g_list_free(all);
            return mapped;
        }));
        ASSERT_TRUE(yoreltest::MenusLetGo());
    }
    static uint16_t Id(const wchar_t* name) { return g_oWindowTable->GetItemId(name); }
    static std::vector<std::string> Labels(GtkWidget* shell)
    {
        std::vector<std::string> labels;
        GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
        for (GList* child = children; child != nullptr; child = child->next)
            if (GTK_IS_MENU_ITEM(child->data) && gtk_widget_get_visible(GTK_WIDGET(child->data)))
            {
                // A missing label becomes an empty string, so the result keeps one entry for each
                // visible item and positions can be compared.
                const gchar* text = gtk_menu_item_get_label(GTK_MENU_ITEM(child->data));
                labels.push_back(text != nullptr ? text : "");
            }
        g_list_free(children);
        return labels;
    }
    static bool Sensitive(GtkWidget* shell, const std::string& label)
    {
        GtkWidget* item = yoreltest::MenuItemLabeled(shell, label);
        // False for a greyed item and for one that is not in the menu, so a test that expects
        // false does not show that the item exists.
        return item != nullptr && gtk_widget_is_sensitive(item);
    }
};
} // namespace gallerytransfer
