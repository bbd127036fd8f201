#include "YSAPageDialogCommands.h"

#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMSettingsManagerImpl.h"
#include "YOMView.h"
#include "YSAGridSettingsDlg.h"
#include "YSAPageBackgroundDlg.h"
#include "YSAPageSettingsDlg.h"
#include "ycs/YCSDevices.h"

namespace
{
// The copy flags of the background: mode alone; colour and mode; the
// picture with the layer's objects and items on top.
constexpr uint32_t kBackgroundModeFlags = YOM_PAGE_BACKGROUND_MODE;
constexpr uint32_t kBackgroundColorFlags = YOM_PAGE_COLOR | YOM_PAGE_BACKGROUND_MODE;
constexpr uint32_t kBackgroundImageFlags = YOM_PAGE_BACKGROUND_IMAGE | YOM_PAGE_OBJECTS | YOM_PAGE_ITEMS;

// The active view's selected objects; `noSelection` unless they are pages
// only, one at least. A page sorter's selection holds pages.
YDKPtr<YOSList> PageDialogSelection(YOMView* view, bool* noSelection)
{
    YDKPtr<YOMObject> selection;
    if (view != nullptr)
        view->GetSelectedObjects(&selection);
    const std::vector<YDKPtr<YOMObject>> items = YOMChildrenOf(selection);
    bool pages = !items.empty();
    for (const YDKPtr<YOMObject>& item : items)
        pages = pages && item->GetType() == YOM_OBJECT_PAGE;
    *noSelection = !pages;
    return YOMListOf(items);
}
} // namespace

uint32_t YSABackgroundCopyFlags(bool color, bool image, bool mode)
{
    uint32_t flags = color ? kBackgroundColorFlags : kBackgroundModeFlags;
    if (image)
        flags |= kBackgroundImageFlags;
    else if (!mode && !color)
        flags = 0;
    return flags;
}

bool YSAPageDialogCommands::Execute(YOMDocumentManagerImpl& manager, uint32_t code)
{
    if (code != YOM_COMMAND_BACKGROUND_DIALOG && code != YOM_COMMAND_GRID_DIALOG &&
        code != YOM_COMMAND_PAGE_SETTINGS_DIALOG)
        return false;
    if (manager.m_document.IsNull() || (!manager.m_host.IsNull() && !manager.m_host->IsEnabled()))
        return true;
    // The dialogs run nested loops in which the host may let go of us.
    YDKPtr<YOMDocumentManagerImpl> self(&manager);
    if (code == YOM_COMMAND_BACKGROUND_DIALOG)
        _Background(manager);
    else if (code == YOM_COMMAND_GRID_DIALOG)
        _Grid(manager);
    else
        _PageSettings(manager);
    return true;
}

void YSAPageDialogCommands::_RefreshViews(YOMDocumentManagerImpl& manager)
{
    const std::vector<YOMView*> views = manager.m_views;
    for (YOMView* view : views)
        view->RefreshAll();
}

void YSAPageDialogCommands::_Background(YOMDocumentManagerImpl& manager)
{
    YDKPtr<YOMDocument> document = manager.m_document;
    bool noSelection = true;
    YDKPtr<YOSList> selection = PageDialogSelection(manager.m_activeView, &noSelection);
    YSAPageBackgroundDlg dialog(document, selection, noSelection);
    if (dialog.DoModal(manager.m_host) != YWS_RESULT_OK)
        return;
    YOMPage* background = dialog.GetPreviewPage();
    if (background == nullptr)
        return;
    // The colour is set again from its own value: the page's change then
    // carries it, as any colour the user picks.
    if (dialog.ColorSet())
        background->SetFillColor(background->GetFillColor());
    const uint32_t flags = YSABackgroundCopyFlags(dialog.ColorSet(), dialog.ImageSet(), dialog.ModeSet());
    document->BeginUpdate();
    for (const YDKPtr<YOMObject>& page : YOMObjectsOf(dialog.GetPages()))
        CopyPageProperties(page, background, flags);
    if (dialog.ForNewPages() && !manager.m_pageTemplate.IsNull())
    {
        CopyPageProperties(manager.m_pageTemplate, background, flags);
        document->SetMetadata(L"PAGE_TEMPLATE_OBJECT", manager.m_pageTemplate, 0);
    }
    document->EndUpdate(0);
    _RefreshViews(manager);
}

void YSAPageDialogCommands::_Grid(YOMDocumentManagerImpl& manager)
{
    YSAGridSettingsDlg dialog(manager.m_name.c_str());
    dialog.SetDisplayGrid(manager.m_bDisplayGrid);
    dialog.SetGridSpacing(static_cast<int32_t>(manager.m_nGridSpacing));
    dialog.SetSnapToGrid(manager.m_bSnapToGrid);
    dialog.SetSnapToAngle(manager.m_bSnapToAngle);
    dialog.SetSaveSettings(false);
    if (dialog.DoModal(manager.m_host) != YWS_RESULT_OK)
        return;
    manager.m_bSnapToGrid = dialog.GetSnapToGrid();
    manager.m_bSnapToAngle = dialog.GetSnapToAngle();
    manager.m_bDisplayGrid = dialog.GetDisplayGrid();
    manager.m_nGridSpacing = static_cast<uint32_t>(dialog.GetGridSpacing());
    if (dialog.GetSaveSettings())
        if (YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get())
            settings->SetGridSettings(dialog.GetSnapToGrid() ? 1 : 0, dialog.GetSnapToAngle() ? 1 : 0,
                                      dialog.GetDisplayGrid() ? 1 : 0, dialog.GetGridSpacing(), nullptr);
    _RefreshViews(manager);
}

void YSAPageDialogCommands::_PageSettings(YOMDocumentManagerImpl& manager)
{
    YDKPtr<YOMDocument> document = manager.m_document;
    YDKPtr<YOMPage> pageTemplate = manager.m_pageTemplate;
    float left = 0, top = 0, right = YOM_PAGE_WIDTH, bottom = YOM_PAGE_HEIGHT;
    if (!pageTemplate.IsNull())
        pageTemplate->GetBounds(&left, &top, &right, &bottom, nullptr);
    bool noSelection = true;
    YDKPtr<YOSList> selection = PageDialogSelection(manager.m_activeView, &noSelection);
    YDKPtr<YCSDevice> device;
    manager.GetDevice(&device);
    YSAPageSettingsDlg dialog(manager.m_name.c_str(), document, selection, noSelection, device, right - left,
                              bottom - top);
    if (dialog.DoModal(manager.m_host) != YWS_RESULT_OK)
        return;
    float width = 0, height = 0;
    dialog.GetPageSize(&width, &height);
    const bool applyWidth = dialog.m_bApplyWidth;
    const bool applyHeight = dialog.m_bApplyHeight;
    if (!applyWidth && !applyHeight)
        return;
    const std::vector<YDKPtr<YOMObject>> pages = YOMObjectsOf(dialog.GetPages());
    document->BeginUpdate();
    for (const YDKPtr<YOMObject>& page : pages)
    {
        float l = 0, t = 0, r = 0, b = 0;
        if (!page->GetBounds(&l, &t, &r, &b, nullptr))
            continue;
        ResizeObjectTo(page, applyWidth ? l + width : r, applyHeight ? t + height : b);
    }
    document->EndUpdate(0);
    if (dialog.GetSetNewPageSize() && !pageTemplate.IsNull())
        pageTemplate->SetBounds(0, 0, applyWidth ? width : right - left, applyHeight ? height : bottom - top, 0);
    _RefreshViews(manager);
}
