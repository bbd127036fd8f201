// What the gallery's store tells the windows, recorded as the calls came:
// the views of the folder tree, the content pane, the search bar and the
// main window in one object, for the tests of the store and its worker.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "YDKPlatform.h"
#include "YSAGalleryManager.h"

namespace gallerytest
{
// What the store tells the windows, as the calls came on the thread that
// made the recorder (the GTK thread's).
class RecordingViews final : public YSAGalleryFolderTreeView,
                             public YSAGalleryContentView,
                             public YSAGallerySearchView,
                             public YSAGalleryMainView
{
public:
    uint32_t AddFolder(const std::wstring& path, uint32_t imageKind, bool sorted) override
    {
        Record("add " + YDKToUTF8(path.c_str()) + " " + std::to_string(imageKind) + (sorted ? " sorted" : ""));
        return 1;
    }
    void RemoveFolder(const std::wstring& path) override { Record("remove " + YDKToUTF8(path.c_str())); }
    void SelectFolder(const std::wstring& path) override { Record("select " + YDKToUTF8(path.c_str())); }
    void SetFolderKey(const std::wstring& path) override { Record("key " + YDKToUTF8(path.c_str())); }
    void SetItems(const YSAGalleryItemList& items) override { Record("items" + Listed(items)); }
    void SetMessage(const std::wstring& text) override
    {
        if (Record("message " + YDKToUTF8(text.c_str())))
            messages.push_back(YDKToUTF8(text.c_str()));
    }
    void SelectItems(const YSAGalleryItemList& items) override { Record("selected" + Listed(items)); }
    void GetSelection(YSAGalleryItemList& items) override
    {
        items.insert(items.end(), selection.begin(), selection.end());
    }
    void SetFocus() override { Record("content focus"); }
    void ClearSearch() override { Record("clear search"); }
    void UpdateCommands() override { Record("commands"); }
    void StartProgressAnimation(const std::wstring& text) override
    {
        if (Record("start " + YDKToUTF8(text.c_str())))
            busy = true;
    }
    void StopProgressAnimation() override
    {
        if (Record("stop"))
            busy = false;
    }
    void SetWorkState(uint32_t state) override { Record("work state " + std::to_string(state)); }
    void PrepareFocus() override { Record("prepare focus"); }
    YWSWindow* GetWindow() override { return nullptr; }
    // The three panes share the recorder; each Enable is one line.
    void Enable(bool enable) override
    {
        if (Record(enable ? "enable" : "disable"))
            enabled = enable;
    }
    YSA_GALLERY_VIEWS Views(YDKEventManager* events = nullptr)
    {
        YSA_GALLERY_VIEWS views;
        views.search = this;
        views.content = this;
        views.tree = this;
        views.main = this;
        views.events = events;
        return views;
    }
    // The calls that begin with the text.
    std::vector<std::string> Of(const std::string& start) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls)
        {
            if (call.compare(0, start.size(), start) == 0)
                found.push_back(call);
        }
        return found;
    }

    std::vector<std::string> calls;
    std::vector<std::string> messages;
    // Calls that came from another thread than the recorder's (counted,
    // never recorded: the windows are the GTK thread's alone).
    std::atomic<int> offThread{0};
    // What the content pane has selected.
    YSAGalleryItemList selection;
    bool busy = false;
    bool enabled = true;

private:
    bool Record(const std::string& call)
    {
        if (std::this_thread::get_id() != m_owner)
        {
            ++offThread;
            return false;
        }
        calls.push_back(call);
        return true;
    }
    static std::string Listed(const YSAGalleryItemList& items)
    {
        std::string names;
        for (const YDKPtr<YSAGalleryItem>& item : items)
            names += " " + YDKToUTF8(item->GetName().c_str());
        return names;
    }

    const std::thread::id m_owner = std::this_thread::get_id();
};
} // namespace gallerytest
