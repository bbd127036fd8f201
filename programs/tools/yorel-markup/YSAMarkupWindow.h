// The markup window: a borderless window over the current monitor holding a
// page view of its own document manager, whose control it is. Started
// without a file, the page shows a snapshot of the desktop taken before the
// window appears, at the monitor's size, so that strokes keep their places
// on the screen. Its menu and hot keys run the object view's commands; the
// page is saved as a lesson in the per-user "markups" folder (or back into
// the file it came from) when the window goes, and a running gallery is
// told to import the folder. GTK thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOMDocumentManager.h"
#include "YOMView.h"
#include "YOSSystem.h"

// The command code of the object view's full-screen switch, which ends a
// markup: the document manager runs it for Escape on a full-screen host.
constexpr uint32_t YSA_MARKUP_FULLSCREEN = 0x4003;

class YSAMarkupWindow final : public YOMControl, public YDKWindow<YWSWindow>
{
public:
    // path: a lesson to open in place of a snapshot, or null.
    explicit YSAMarkupWindow(const wchar_t* path);
    ~YSAMarkupWindow() override;

    int32_t Retain();
    int32_t Release();

    // Saves the page and tells a running gallery; then opens the file, if any.
    void SaveMarkup(const wchar_t* next);
    // Sends "IMPORT_MARKUPS" to the first running gallery; starts none.
    static void ImportMarkupsIntoGallery();
    // Closes the window, which ends the program.
    void CloseWindow();

    YWSWindow* GetMainWindow() const { return m_pWindow; }
    YOMDocumentManager* GetDocumentManager() const { return m_oManager.Get(); }
    YOMView* GetPageView() const { return m_oPageView.Get(); }
    const YOS_SYSTEM_TIME& GetSnapshotTime() const { return m_snapshotTime; }
    uint16_t GetItemForCode(uint32_t code) const;

    // YOMControl
    void OnCommandStates(const YOM_COMMAND_STATE*, uint32_t) override {}
    YOSBOOL ExecuteCommand(uint32_t code) override;
    void OnLoadBegin() override {}
    void OnLoadEnd() override {}
    void OnLoadProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnSaveBegin() override {}
    void OnSaveEnd() override {}
    void OnSaveProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnConvertBegin() override {}
    void OnConvertEnd() override {}
    void OnConvertProgress(uint32_t) override {}
    void OnDeviceConnected(YCSDevice*) override {}
    void OnDeviceDisconnected() override {}
    void OnDeviceConnection(YCSDevice*) override {}
    void OnDocumentChanged(YOMDocument*) override {}
    void UpdateTitle(YOSBOOL) override {}
    void UpdatePageNumber(int32_t, uint32_t) override {}
    // Nothing opens over a markup (a dropped file, the open command).
    YOSBOOL OnOpenRequest(const wchar_t* path, uint32_t kind, YOSBOOL allowed, uint32_t* mode) override;
    void OnClosing() override {}
    YOSBOOL QueryOpenDocument(const wchar_t* path, uint32_t kind, YOSBOOL allowed, uint32_t* mode)
    {
        return OnOpenRequest(path, kind, allowed, mode);
    }

    // Window events
    void OnWindowGroup160Code2(YWSWindow* window) override; // focus
    void OnWindowClosed(YWSWindow* window) override;        // destroyed
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;
    void OnWindowContextMenu(YWSWindow* window, float x, float y) override;

private:
    void _FillCommandMap();
    void _TakeSnapshot(const YOSRECT& monitor);
    void _PlayEnterSound();
    bool _NewMarkupPath(std::wstring* path);
    void _ToggleTools();

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YOMDocumentManager> m_oManager;
    YDKPtr<YOMView> m_oPageView;
    YDKPtr<YWSWindow> m_oMenu;
    std::map<uint16_t, uint32_t> m_commands;
    uint16_t m_nToolsItem = 0xFFFF;
    YOS_SYSTEM_TIME m_snapshotTime{};
    // Opened on a file: a page without a path (the file did not load) is
    // saved nowhere new.
    bool m_bOpenedOnFile = false;
    bool m_bControlAdded = false;
    bool m_bSaving = false;
};
