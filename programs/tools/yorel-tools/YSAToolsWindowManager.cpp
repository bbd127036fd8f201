/*
 * Keeps one toolbox per editor tool set, in a map keyed by the set's UID. ShowToolsWindows fills
 * the map in bulk and EditorToolsAdded adds single entries, both through _Create, which maps a
 * toolbox before anyone shows it. Closing runs the other way: the manager calls Close on the
 * window, and the entry goes when OnToolsWindowClosed is called with that window. Both
 * ShowToolsWindows and OnToolsWindowClosed end by shutting the program down if the map is empty.
 */
#include "YSAToolsWindowManager.h"

#include <vector>

#include "YDKGlobals.h"
#include "YOSObject.h"
#include "YSAToolsGlobals.h"
#include "yws/YWSEvents.h"

YSAToolsWindowManager::YSAToolsWindowManager()
{
    ShowToolsWindows(true);
    if (YOMEditorToolsManager* manager = YSAToolsState().editorToolsManager.Get())
    {
        // Registered only after the first pass over the existing sets. The flag lets the
        // destructor remove the callback only if it was added.
        manager->AddCallback(this);
        m_bRegistered = true;
    }
}

YSAToolsWindowManager::~YSAToolsWindowManager()
{
    if (m_bRegistered)
        if (YOMEditorToolsManager* manager = YSAToolsState().editorToolsManager.Get())
            manager->RemoveCallback(this);
    // Toolboxes still open go with their last reference.
    std::map<uint32_t, YDKPtr<YSAToolsWindow>> windows;
    // The member map is already empty when the references are dropped at the end of this scope.
    windows.swap(m_windows);
}

YSAToolsWindow* YSAToolsWindowManager::GetToolbox(uint32_t uid) const
{
    const auto found = m_windows.find(uid);
    return found != m_windows.end() ? found->second.Get() : nullptr;
}

YSAToolsWindow* YSAToolsWindowManager::_Create(YOMEditorTools* tools, bool mainToolbox)
{
    YDKPtr<YSAToolsWindow> window;
    window.Attach(new YSAToolsWindow(tools, mainToolbox));
    if (window->GetMainWindow() == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"No toolbox could be made for the tools of input %u",
                static_cast<unsigned>(tools->GetUID()));
        return nullptr;
    }
    // The map's reference outlives the local one, so the raw pointer returned is good only while
    // the entry stays.
    m_windows[tools->GetUID()] = window;
    return window.Get();
}

void YSAToolsWindowManager::ShowToolsWindows(bool toggle)
{
    YOMEditorToolsManager* manager = YSAToolsState().editorToolsManager.Get();
    if (manager == nullptr)
        return;
    std::vector<YDKPtr<YSAToolsWindow>> made;
    YDKPtr<YOMEditorTools> mainTools;
    // The main set must come first: the loop below goes over all sets and skips those already
    // mapped, so this one isn't made there as an ordinary toolbox.
    if (manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &mainTools) && !mainTools.IsNull() &&
        m_windows.find(mainTools->GetUID()) == m_windows.end())
        if (YSAToolsWindow* window = _Create(mainTools, true))
            made.emplace_back(window);
    YDKPtr<YOSArray> all;
    if (manager->GetAllEditorTools(&all) && !all.IsNull())
        for (uint32_t i = 0; i < all->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            YDKPtr<YOMEditorTools> tools;
            if (!all->GetAt(i, &item) || item == nullptr ||
                !item->QueryInterface(IID_YOMEditorTools, tools.Receive()) || tools.IsNull() ||
                m_windows.find(tools->GetUID()) != m_windows.end())
                continue;
            if (YSAToolsWindow* window = _Create(tools, false))
                made.emplace_back(window);
        }
    for (const YDKPtr<YSAToolsWindow>& window : made)
        window->ShowWindow(true);
    // With two sets and two toolboxes open, nothing is made and a toggle closes both; with one of
    // them missing, only that one is made and nothing closes.
    if (made.empty() && toggle)
        CloseToolsWindows();
    // A program that shows no toolbox has nothing to do.
    if (m_windows.empty())
        YSAShutdownTools();
}

void YSAToolsWindowManager::CloseToolsWindows()
{
    // Each closing toolbox takes itself out of the map.
    std::vector<YDKPtr<YSAToolsWindow>> windows;
    // Iterating the map itself would break when an entry is erased during Close.
    for (const auto& entry : m_windows)
        windows.push_back(entry.second);
    for (const YDKPtr<YSAToolsWindow>& window : windows)
        window->Close();
}

void YSAToolsWindowManager::OnToolsWindowClosed(YSAToolsWindow* window)
{
    for (auto entry = m_windows.begin(); entry != m_windows.end(); ++entry)
        if (entry->second.Get() == window)
        {
            m_windows.erase(entry);
            break;
        }
    if (m_windows.empty())
        YSAShutdownTools();
}

void YSAToolsWindowManager::EditorToolsAdded(YOMEditorTools* tools)
{
    if (tools == nullptr)
        return;
    if (m_windows.find(tools->GetUID()) != m_windows.end())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"Error - tools added that already exists");
        return;
    }
    if (YSAToolsWindow* window = _Create(tools, false))
        window->ShowWindow(true);
}

void YSAToolsWindowManager::EditorToolsRemoved(YOMEditorTools* tools)
{
    if (tools == nullptr)
        return;
    const auto found = m_windows.find(tools->GetUID());
    if (found == m_windows.end())
        return;
    // Holds the toolbox through Close, which may erase the map entry and with it the map's
    // reference.
    YDKPtr<YSAToolsWindow> window = found->second;
    window->Close();
}
