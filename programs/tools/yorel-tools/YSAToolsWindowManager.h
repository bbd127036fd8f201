// The one owner of the program's toolboxes: a toolbox for every editor tool
// set the object view keeps (the default input's is the main one), made when
// a set appears, closed when it goes or when asked; the program ends with
// the main toolbox or the last one. GTK thread only, where the editor tools
// manager also delivers its callbacks.
#pragma once

#include <cstdint>
#include <map>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMObjectView.h"
#include "YOSInterface.h"
#include "YSAToolsWindow.h"

class YSAToolsWindowManager final : public YDKCounted<YOSInterface>, public YOMEditorToolsManagerCallback
{
public:
    // Makes and shows the toolboxes there are tool sets for, then hears of
    // tool sets added and removed.
    YSAToolsWindowManager();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // Makes and shows a toolbox for every tool set that has none; with
    // toggle, closes them all when none was missing.
    void ShowToolsWindows(bool toggle);
    void RefreshToolsWindows() { ShowToolsWindows(false); }
    // Closes every toolbox, asking no one.
    void CloseToolsWindows();
    // A toolbox other than the main one is gone; the last one ends the program.
    void OnToolsWindowClosed(YSAToolsWindow* window);

    void EditorToolsAdded(YOMEditorTools* tools) override;
    void EditorToolsRemoved(YOMEditorTools* tools) override;

    size_t GetToolboxCount() const { return m_windows.size(); }
    // The toolbox of the tool set of that UID, not retained; null when none.
    YSAToolsWindow* GetToolbox(uint32_t uid) const;
    const std::map<uint32_t, YDKPtr<YSAToolsWindow>>& GetToolboxes() const { return m_windows; }

private:
    ~YSAToolsWindowManager() override;
    // A new toolbox for the set, in the map; null (and nothing mapped) when
    // it could not be made.
    YSAToolsWindow* _Create(YOMEditorTools* tools, bool mainToolbox);

    bool m_bRegistered = false;
    std::map<uint32_t, YDKPtr<YSAToolsWindow>> m_windows;
};
