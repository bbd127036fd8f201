// The folder tree of the gallery: the five top folders and every folder
// below them. It shows what the manager adds, removes and selects, keeps the
// tree items' paths, makes the folder the user chooses current and offers
// the folder menu. One per process, on the GTK thread; reference counted
// (the count starts at 1).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAGalleryPane.h"
#include "YSAGalleryManager.h"
#include "yws/YWSGridTree.h"

class YGSBitmapImage;

class YSANavigationWindow final : public YDKWindow<YWSTreeWindow>,
                                public YSACountedWindow<YSANavigationWindow>, public YSAGalleryFolderTreeView
{
public:
    explicit YSANavigationWindow(YWSWindow* parent);
    YSANavigationWindow(const YSANavigationWindow&) = delete;
    YSANavigationWindow& operator=(const YSANavigationWindow&) = delete;

    YWSTreeWindow* GetWindow() const { return m_pWindow; }

    // YSAGalleryFolderTreeView. AddFolder answers the item's id, 0xFFFF
    // when the path has no backslash or an ancestor is refused.
    uint32_t AddFolder(const std::wstring& path, uint32_t imageKind, bool sorted) override;
    void RemoveFolder(const std::wstring& path) override;
    void SelectFolder(const std::wstring& path) override;
    void Enable(bool enable) override;

    // The selected item's path; empty when none.
    std::wstring GetSelectedFolder() override;
    bool CanRenameSelectedFolder();
    void RenameSelectedFolder();
    // The item of the path; 0xFFFF when none.
    uint16_t GetFolderId(const std::wstring& path) const;
    std::wstring GetFolderPath(uint16_t id) const;

    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowContextMenu(YWSWindow* sender, float x, float y) override;
    void OnWindowGroup179Code1(YWSWindow* sender, uint16_t item, const wchar_t* text, uint8_t* accept) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    // The selected folder dragged out: copied, or moved when the target
    // takes it so.
    void OnWindowGroup179Code2(YWSWindow* sender, uint16_t item) override;
    // Drops of gallery folders and items (moved, or copied with the copy
    // key) and of foreign data (copied) into the folder under the pointer.
    void OnWindowDropEnter(YWSWindow*, uint8_t button, float x, float y, YWSDataObject* data, uint32_t allowed,
                           uint32_t* effect) override;
    void OnWindowDropOver(YWSWindow*, uint8_t, float x, float y, YWSDataObject* data, uint32_t allowed,
                          uint32_t* effect) override;
    void OnWindowDropLeave(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t* effect) override;
    void OnWindowDropDrop(YWSWindow*, uint8_t, float x, float y, YWSDataObject* data, uint32_t allowed,
                          uint32_t* effect) override;
    // The effect a drop of the data on the folder would have: 0 none, 1
    // copy, 2 move.
    uint32_t DropEffect(YWSDataObject* data, uint32_t allowed, const std::wstring& target);
    // The folder under the point of the tree; empty when none.
    std::wstring FolderAt(float x, float y);

private:
    friend class YSACountedWindow<YSANavigationWindow>;
    ~YSANavigationWindow() override;

    std::map<uint16_t, std::wstring> m_oPathsById;
    std::map<std::wstring, uint16_t> m_oIdsByPath;
    YDKPtr<YGSBitmapImage> m_oGalleryImage;
    YDKPtr<YGSBitmapImage> m_oLocationImage;
    YDKPtr<YWSWindow> m_oMenu;
    uint16_t m_nInstall = 0, m_nNewFolder = 0, m_nCopy = 0, m_nSave = 0, m_nPrint = 0, m_nPaste = 0, m_nDelete = 0,
             m_nRename = 0, m_nSelectAll = 0, m_nProperties = 0, m_nExport = 0, m_nEdit = 0;
    uint32_t m_nDragButton = 0;
    // Set while the drop menu runs: the item chosen.
    uint16_t* m_pDropChoice = nullptr;

    // The drag's button value that asks for the drop menu.
    static constexpr uint32_t kDropMenuButton = 148;
    // The drop menu's answer: 1 copy, 2 move, 0 none.
    uint32_t ChooseDropEffect(YWSDataObject* data, float x, float y);
};
