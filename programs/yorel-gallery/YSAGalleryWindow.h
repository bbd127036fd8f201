// The gallery's main window: a narrow top-level as tall as the work area at
// its right edge, holding the toolbar, the search bar, the folder tree and
// the content pane from top to bottom, laid out by the window itself. It
// turns toolbar commands, the help key and the import messages of the
// command line into the manager's operations, follows the focus of the
// panes for the toolbar, paints the frames of the panes, imports content
// packs dropped on it and ends the program when it goes. One per process,
// on the GTK thread; reference counted (the count starts at 1).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "YDKEventManager.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAGalleryPane.h"
#include "YSAGalleryManager.h"

class YWSDataObject;

// The pane that takes the height the others leave (bit 1 of a pane's flags).
constexpr uint32_t YSA_PANE_STRETCH = 0x2;

// Where a pane stands after the last layout, in main-window pixels.
struct YSA_PANE_RECT
{
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The panes' places: each stands 6 pixels from the left and 6 below the one
// above; panes without the stretch bit keep their heights, the last with it
// takes what remains when there is room. Sizes in and out, in order.
struct YSA_PANE_PLACE
{
    float width = 0, height = 0;
    uint32_t flags = 0;
    bool hasFlags = true;
};
void YSALayOutPanes(float width, float height, std::vector<YSA_PANE_PLACE>& panes, std::vector<YSA_PANE_RECT>& rects);

// The entries of a file list whose extension, lower-cased, is "ycf".
std::vector<std::wstring> YSACollectPackFiles(YWSDataObject* data);

class YSAGalleryWindow final : public YDKWindow<YWSWindow>,
                                public YSACountedWindow<YSAGalleryWindow>, public YSAGalleryMainView
{
public:
    YSAGalleryWindow();
    YSAGalleryWindow(const YSAGalleryWindow&) = delete;
    YSAGalleryWindow& operator=(const YSAGalleryWindow&) = delete;

    bool IsValid() const { return m_pWindow != nullptr; }
    YWSWindow* GetWindow() override { return m_pWindow; }
    YDKEventManager* GetEventManager() const { return m_pEventManager; }

    // Appends the pane; with the stretch bit it becomes the only pane that
    // stretches. The main window hears the pane's focus.
    void AddPane(YWSWindow* pane, uint32_t flags);
    // False when the pane is not there.
    bool RemovePane(YWSWindow* pane);
    YWSWindow* GetToolbarHost() const { return m_oToolbarHost; }
    YWSWindow* GetToolbar() const { return m_oToolbar; }
    // The rectangle of the pane's last layout; false for a pane never laid out.
    bool GetPaneRect(YWSWindow* pane, YSA_PANE_RECT* out) const;

    // YSAGalleryMainView
    void UpdateCommands() override;
    void StartProgressAnimation(const std::wstring& text) override;
    void StopProgressAnimation() override;
    void SetWorkState(uint32_t state) override;
    void PrepareFocus() override {}
    bool IsAnimating() const;

    int32_t PostCall(YDK_PROCESS_FUNCTION function, void* data);
    int32_t WaitForCall(int32_t callId);

    // The show state of the top-level (0 normal, 1 minimized).
    uint32_t GetShowState();
    void SetShowState(uint32_t state);
    // The two messages of the command line's import words.
    uint16_t GetImportMarkupsMessage() const { return m_nImportMarkupsMessage; }
    uint16_t GetImportGroupWorkMessage() const { return m_nImportGroupWorkMessage; }
    // The window that last had the focus of the two panes: 1 the tree, 0 the content pane.
    uint8_t GetActivePane() const { return m_nActivePane; }

    // Data dropped on the main window: packs among its files are imported.
    uint32_t DropData(YWSDataObject* data, uint32_t allowed);

    void OnEvent(YOSEvent* event) override;
    void OnWindowGroup160Code2(YWSWindow* sender) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowClosed(YWSWindow* sender) override;
    void OnWindowClose(YWSWindow* sender, uint8_t* answer) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowDropEnter(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                           uint32_t* effect) override;
    void OnWindowDropOver(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                          uint32_t* effect) override;
    void OnWindowDropLeave(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t,
                           uint32_t* effect) override;
    void OnWindowDropDrop(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                          uint32_t* effect) override;

private:
    friend class YSACountedWindow<YSAGalleryWindow>;
    ~YSAGalleryWindow() override;

    void _LayOut();
    YDKPtr<YWSWindow> _CreateHostedToolbar(const wchar_t* name, YWSWindow* host);
    YWSWindow* _TreeWindow() const;
    YWSWindow* _ContentWindow() const;
    bool _IsDropTarget(YWSWindow* sender) const;
    uint32_t _DragEffect(YWSDataObject* data, uint32_t allowed);

    YDKEventManager* m_pEventManager = nullptr;
    std::vector<YDKPtr<YWSWindow>> m_panes;
    std::map<YWSWindow*, uint32_t> m_paneFlags;
    std::map<YWSWindow*, YSA_PANE_RECT> m_paneRects;
    YDKPtr<YWSWindow> m_oToolbarHost;
    YDKPtr<YWSWindow> m_oToolbar;
    YDKPtr<YOSEvent> m_oTimerEvent;
    YDKPtr<YOSTimerEventSource> m_oTimer;
    uint8_t m_nActivePane = 1;
    uint16_t m_nImportGroupWorkMessage = 0xFFFF;
    uint16_t m_nImportMarkupsMessage = 0xFFFF;
    uint16_t m_nNewFolder = 0, m_nInsertFile = 0, m_nCopy = 0, m_nPaste = 0, m_nDelete = 0, m_nImport = 0,
             m_nExport = 0, m_nHelp = 0;
};
