// The notebook's main window: menu bar, toolbar, status bar and the page
// view of its document manager, whose control it is.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOMDocumentManager.h"
#include "YOMView.h"
#include "YSATabViewWindow.h"
#include "YSAVoteViewWindow.h"

class YCMComponentManager;
class YDKRegistryKey;
class YGSBitmapImage;

// Window event codes the kit's template leaves unnamed.
constexpr uint32_t YSA_NOTEBOOK_MARGIN = 3;

// The ids of every item of a menu or toolbar, those of its sub-menus included.
std::set<uint16_t> YSAItemsOf(YWSWindow* bar);

struct YSA_STATUS_DATA
{
    uint32_t kind = 0; // 0 loading, 1 saving, 2 capture device, 3 converting
    std::wstring text;
    YDKPtr<YGSBitmapImage> image;
};

class YSANotebookWindow final : public YOMControl, public YDKWindow<YWSWindow>
{
public:
    // document: none for a new one; device: the three numbers of the id,
    // or none.
    YSANotebookWindow(const wchar_t* document, uint32_t startFlags, const uint32_t* device, bool showProperties);
    ~YSANotebookWindow() override;

    int32_t Retain();
    int32_t Release();

    // A file from outside the window: taken by an empty document, else
    // handed to a new notebook process.
    void OpenExternalFile(const wchar_t* path);
    // Runs the call once the window's start is over: at once when no lesson
    // is loading, else when the load ends.
    void WhenStarted(std::function<void()> call);

    YWSWindow* GetMainWindow() const { return m_pWindow; }
    YOMDocumentManager* GetDocumentManager() const { return m_oManager.Get(); }
    YOMView* GetPageView() const { return m_oPageView.Get(); }
    YWSWindow* GetToolbar() const { return m_oToolbar.Get(); }
    YWSWindow* GetStatusBar() const { return m_oStatusBar.Get(); }
    YWSWindow* GetMenuBar() const { return m_oMenu.Get(); }
    YSATabViewWindow* GetTabView() const { return m_pTabView.get(); }
    YSAVoteViewWindow* GetVotePane() const { return m_pVotePane; }
    uint16_t GetItemForCode(uint32_t code) const;
    uint32_t GetCodeForItem(uint16_t item) const;
    uint16_t GetMessagePaneId() const { return m_nMessagePane; }
    uint16_t GetPagePaneId() const { return m_nPagePane; }
    const std::vector<YSA_STATUS_DATA>& GetStatusStack() const { return m_statusStack; }

    // YOMControl
    void OnCommandStates(const YOM_COMMAND_STATE* states, uint32_t count) override;
    YOSBOOL ExecuteCommand(uint32_t code) override;
    void OnLoadBegin() override;
    void OnLoadEnd() override;
    void OnLoadProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnSaveBegin() override;
    void OnSaveEnd() override;
    void OnSaveProgress(uint32_t value, uint32_t a, uint32_t b) override;
    void OnConvertBegin() override;
    void OnConvertEnd() override;
    void OnConvertProgress(uint32_t percent) override;
    void OnDeviceConnected(YCSDevice* device) override;
    void OnDeviceDisconnected() override;
    void OnDeviceConnection(YCSDevice* device) override;
    void OnDocumentChanged(YOMDocument* document) override;
    void UpdateTitle(YOSBOOL modified) override;
    void UpdatePageNumber(int32_t index, uint32_t count) override;
    YOSBOOL OnOpenRequest(const wchar_t* path, uint32_t kind, YOSBOOL allowed, uint32_t* mode) override;
    void OnClosing() override {}
    void OnDeviceAttached(YCSDevice* device) { OnDeviceConnected(device); }
    void OnDeviceDetached() { OnDeviceDisconnected(); }
    YOSBOOL QueryOpen(const wchar_t* path, uint32_t kind, YOSBOOL allowed, uint32_t* mode)
    {
        return OnOpenRequest(path, kind, allowed, mode);
    }

    // Window events
    void OnWindowSize(YWSWindow* window) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowClosed(YWSWindow* window) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;
    void OnWindowGroup160Code2(YWSWindow* window) override; // focus
    void OnWindowGroup160Code6(YWSWindow* window) override; // shown, hidden or docked
    void OnWindowGroup160Code7(YWSWindow* window) override; // enabled

    void SaveLayout();
    void LoadLayout();

private:
    void _FillCommandMap();
    void _CreateTabView(bool showProperties);
    void _LoadToolbarLayout(YDKRegistryKey& key);
    void _PushStatus(uint32_t kind, const std::wstring& text, YGSBitmapImage* image, bool show);
    void _PopStatus(uint32_t kind, bool show);
    void _ShowStatus(const YSA_STATUS_DATA* entry);
    void _UpdateViewOptionMarks();
    void _UpdateDynamicItem(const YOM_COMMAND_STATE& state, uint16_t item);
    int32_t _DynamicItemIndex(uint32_t code, uint16_t item);
    void _CheckItem(uint16_t id, bool on);
    YDKPtr<YCMComponentManager> _ComponentManager();
    void _LaunchApplication(const wchar_t* name, const wchar_t* commandLine);
    bool _IsFullScreen();

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YOMDocumentManager> m_oManager;
    // The window manager holds the main window while the notebook lives.
    YDKPtr<YOMWindowManager> m_oWindowManager;
    YDKPtr<YOMView> m_oPageView;
    YDKPtr<YWSWindow> m_oMenu;
    YDKPtr<YWSWindow> m_oToolbar;
    YDKPtr<YWSWindow> m_oStatusBar;
    std::unique_ptr<YSATabViewWindow> m_pTabView;
    YSAVoteViewWindow* m_pVotePane = nullptr;
    uint16_t m_tabIds[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    std::map<uint16_t, uint32_t> m_commands;
    std::map<uint32_t, uint16_t> m_items;
    // The items the menu bar and the toolbar hold (sub-menus included): the
    // command map also names items of the object view's context menus, and
    // the bars share few items, so a state goes only where its item is.
    std::set<uint16_t> m_menuItems;
    std::set<uint16_t> m_toolbarItems;
    uint16_t m_nPagePane = 0xFFFF;
    uint16_t m_nMessagePane = 0xFFFF;
    uint16_t m_nDownloadInkPane = 0xFFFF;
    std::vector<YSA_STATUS_DATA> m_statusStack;
    uint16_t m_viewOptions[10] = {};
    bool m_bFullScreenSwitch = false;
    bool m_bControlAdded = false;
    // A document load asked for and not ended yet: until it ends, the lesson
    // is not the empty one that a further file may take.
    bool m_bLoadAsked = false;
    // A load between its begin and end notices, and what waits for its end.
    bool m_bLoading = false;
    std::function<void()> m_whenStarted;
};
