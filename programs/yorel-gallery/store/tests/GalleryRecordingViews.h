// What the gallery's store tells the windows, recorded as the calls came:
// the views of the folder tree, the content pane, the search bar and the
// main window in one object, for the tests of the store and its worker.
#pragma once

#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YSAGalleryManager.h"

namespace gallerytest
{
// What the store tells the windows, as the calls came (GTK thread only).
class RecordingViews final : public YSAGalleryFolderTreeView,
                             public YSAGalleryContentView,
                             public YSAGallerySearchView,
                             public YSAGalleryMainView
{
public:
    uint32_t AddFolder(const std::wstring& path, uint32_t imageKind, bool sorted) override
    {
        calls.push_back("add " + YDKToUTF8(path.c_str()) + " " + std::to_string(imageKind) + (sorted ? " sorted" : ""));
        return 1;
    }
    void RemoveFolder(const std::wstring& path) override { calls.push_back("remove " + YDKToUTF8(path.c_str())); }
    void SelectFolder(const std::wstring& path) override { calls.push_back("select " + YDKToUTF8(path.c_str())); }
    void SetFolderKey(const std::wstring& path) override { calls.push_back("key " + YDKToUTF8(path.c_str())); }
    void SetItems(const YSAGalleryItemList& items) override { calls.push_back("items" + Listed(items)); }
    void SetMessage(const std::wstring& text) override
    {
        calls.push_back("message " + YDKToUTF8(text.c_str()));
        messages.push_back(YDKToUTF8(text.c_str()));
    }
    void SelectItems(const YSAGalleryItemList& items) override { calls.push_back("selected" + Listed(items)); }
    void SetFocus() override { calls.push_back("content focus"); }
    void ClearSearch() override { calls.push_back("clear search"); }
    void UpdateCommands() override { calls.push_back("commands"); }
    void StartProgressAnimation(const std::wstring& text) override
    {
        calls.push_back("start " + YDKToUTF8(text.c_str()));
        busy = true;
    }
    void StopProgressAnimation() override
    {
        calls.push_back("stop");
        busy = false;
    }
    void SetWorkState(uint32_t state) override { calls.push_back("work state " + std::to_string(state)); }
    void PrepareFocus() override { calls.push_back("prepare focus"); }
    YWSWindow* GetWindow() override { return nullptr; }
    // The three panes share the recorder; each Enable is one line.
    void Enable(bool enable) override
    {
        calls.push_back(enable ? "enable" : "disable");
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
    bool busy = false;
    bool enabled = true;

private:
    static std::string Listed(const YSAGalleryItemList& items)
    {
        std::string names;
        for (const YDKPtr<YSAGalleryItem>& item : items)
            names += " " + YDKToUTF8(item->GetName().c_str());
        return names;
    }
};
} // namespace gallerytest
