// The about dialog: the about picture, composed over the panel colour,
// above a grid of the installed software, one row per installed component
// group with its title and version. Made by the manager's ShowAboutWindow,
// run once modally over the caller's window, destroyed; GTK thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YCMComponentManager.h"
#include "YDKWindow.h"

class YWSGridWindow;

// "%d.%.2d.%.2d" of version words 0, 1 and 3 when word 3 is not 0, else
// "%d.%.2d" of words 0 and 1: 6,2,3,15 gives "6.02.03", 6,2,0,15 "6.02".
std::wstring YCMAboutVersionText(const YCMVersion& version);

class YCMAboutWindow final : public YDKWindow<YWSWindow>
{
public:
    // `manager` lists the installed components; the row of the component
    // named `selected` is selected when it is listed, else the first row.
    YCMAboutWindow(YCMComponentManager* manager, const wchar_t* selected);
    ~YCMAboutWindow() override;

    // The dialog's result, or 2 (cancel) when no dialog could be made.
    uint32_t Run(YWSWindow* parent);
    // The running dialog and its grid (tests drive them), else null.
    YWSWindow* GetDialog() const { return m_pWindow; }
    YWSGridWindow* GetGrid() const { return m_grid.Get(); }
    YCMComponent* GetRowComponent(uint16_t row) const;

private:
    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void _ShowPicture();
    void _FillList();
    void _AddRow(YCMComponent* component);
    void _FreeRows();

    YDKPtr<YCMComponentManager> m_manager;
    std::wstring m_selected;
    YDKPtr<YWSGridWindow> m_grid;
    std::vector<std::pair<uint16_t, YDKPtr<YCMComponent>>> m_rows;
};
