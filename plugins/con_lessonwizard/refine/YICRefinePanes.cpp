// The refine step's two panes: the choice pool's update and bubble buttons,
// and the library's tabs, filter and inclusion buttons. They keep nothing of
// the activity; every click goes to the step.
#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YICActivityBucket.h"
#include "YICCollectionWalk.h"
#include "YICLessonWizardGlobals.h"
#include "YICRefineActivityStep.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSControlWindows.h"

namespace
{
constexpr uint32_t kPanePoolPaneStyle = 36866;
constexpr uint32_t kPaneButtonStyle = 4098;
constexpr uint32_t kPaneLibraryStyle = 4098;
constexpr uint32_t kPaneRowStyle = 0x5002;
// The row of controls when its layout reports no size yet.
constexpr float kPaneRowHeight = 40;
// The square update button stands at 5, 5 and so ends at 58 both ways. The pool pane's dividing
// line relies on this: it is drawn at x 63, 5 beyond the button, and runs from y 5 to 58. Change
// the size and those fixed coordinates must follow.
constexpr float kPaneButtonSize = 53;
constexpr float kPaneRefreshSize = 24;
// Besides sizing the tab pictures, this sets where the item area begins. The pane's baseline at y
// 25 is the last row of the strip and its side lines start at 26, both written as plain numbers
// that must move along with this one.
constexpr float kPaneTabHeight = 26;
constexpr uint32_t kPaneTextColor = 0xFF000000;
constexpr uint32_t kPaneFrameColor = 0xFFC0C0C0;

// Asked anew at every paint, with opaque white when there is no window system. Tab pictures take
// the colour in when they are made, so they keep the one that was current then.
uint32_t PanePanelColor()
{
    return g_oWindowSystem.IsNull() ? 0xFFFFFFFF : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
}

// The window's own font name, or the default font when there is no window system, no window or no
// name. `size` is optional and is filled on both ways out, with the heading size in the fallback,
// so a caller that passes it need not preset it.
YDKString PaneWindowFontName(YWSWindow* window, float* size = nullptr)
{
    YDKPtr<YOSString> name;
    float points = 0;
    if (!g_oWindowSystem.IsNull() && window != nullptr && g_oWindowSystem->GetWindowFont(window, &name, &points) &&
        !name.IsNull())
    {
        if (size != nullptr)
            *size = points;
        return YDKString(name->GetBuffer());
    }
    if (size != nullptr)
        *size = YIC_HEADING_SIZE;
    return YDKGetDefaultFontName();
}

// The picture decides the button's size, so it has to be rendered at its final size beforehand. A
// missing picture, parent or factory, or a failed creation, gives a null pointer, which callers
// store as it is and test before use.
YDKPtr<YWSWindow> PaneMakeButton(const wchar_t* name, float x, float y, YGSBitmapImage* image, YWSWindow* parent,
                             uint16_t id, const YDKString& tip)
{
    YDKPtr<YWSWindow> button;
    if (image == nullptr || parent == nullptr || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateButtonWindow(name, x, y, float(image->GetWidth()), float(image->GetHeight()),
                                              kPaneButtonStyle, 0, parent, id, nullptr, &button) ||
        button.IsNull())
        return YDKPtr<YWSWindow>();
    button->SetImages(image, nullptr, nullptr, nullptr);
    const YOSRECT all{0, 0, float(image->GetWidth()), float(image->GetHeight())};
    button->AddToolTip(tip.GetBuffer(), &all);
    return button;
}

// Clearing the list drops just the references held here, so each window is closed first. Null
// entries are expected: the lists keep them for buttons that could not be made.
void PaneDestroyAll(std::vector<YDKPtr<YWSWindow>>& windows)
{
    for (YDKPtr<YWSWindow>& window : windows)
        if (!window.IsNull())
            window->Close();
    windows.clear();
}

// Copies the step's records, so a caller can go on using its list, and the counted bucket pointers
// in it, even if the step builds new infos meanwhile. Null elements and ones that hold no bucket
// info are left out. A missing step or a failed call gives an empty list.
std::vector<YIC_BUCKET_INFO> PaneInfosOf(YICRefineActivityStep* step)
{
    std::vector<YIC_BUCKET_INFO> infos;
    YDKPtr<YOSArray> array;
    if (step == nullptr || !step->GetBucketInfos(&array))
        return infos;
    YICForEachElement(array, [&](YOSInterface* element) {
        if (const YIC_BUCKET_INFO* info = YICBucketInfoOf(element))
            infos.push_back(*info);
    });
    return infos;
}

// A record without a bucket is the empty entry, whose count is what the others leave of the 20
// places: after buckets of 5 and 3, `sum` is 8 and the result 12. `sum` must already hold every
// other bucket's count, so the empty entry has to come last in the infos.
uint32_t PaneCountOf(const YIC_BUCKET_INFO& info, uint32_t sum)
{
    return info.bucket.IsNull() ? YICEmptyPlaces(sum) : info.bucket->GetNumSelected();
}
} // namespace

// ---------------------------------------------------------------------------
// The choice pool pane

YICRefineChoicePool::YICRefineChoicePool(YICRefineActivityStep* step, YICLessonWizardManagerCallback* manager,
                                         const YDKString& locale, float width, float height, float x, float y)
    : m_locale(locale), m_pStep(step), m_oManager(manager)
{
    // Counted before the first way out, because the destructor lowers the count even for a pane
    // whose window was never made. Such a pane has a null `m_pWindow`, which the other methods
    // have to allow for. The step is held by a plain pointer, since the step itself holds a
    // counted one to this pane; it must therefore outlive the pane.
    ++YICWizardObjectCount();
    if (step == nullptr || step->GetWindow() == nullptr || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"REFINE_CHOICE_POOL", x, y, width, height, kPanePoolPaneStyle, 0,
                                        step->GetWindow(), &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    // Looked up before the button is made, as _CreateUpdateButton passes this id on. Without a
    // window table it stays 0; clicks are still recognised, because they are matched by the
    // sending window.
    if (!g_oWindowTable.IsNull())
        m_nUpdateId = g_oWindowTable->GetItemId(L"WIZARD_REFRESH_BUTTON");
    _CreateUpdateButton();
    _CreateBubbles();
    // The listener is attached and the pane shown after its buttons exist, so the first paint and
    // the first click find them in place.
    m_pWindow->EnableDragDrop(1);
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
}

YICRefineChoicePool::~YICRefineChoicePool()
{
    _DestroyButtons();
    if (m_pWindow != nullptr)
    {
        // The listener goes before the window is closed, so that closing sends nothing back into a
        // half-destroyed pane. The pointer is a plain one filled by the factory, hence the
        // explicit Release that the counted members do not need.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_oRefreshImage.Release();
    m_oManager.Release();
    --YICWizardObjectCount();
}

void YICRefineChoicePool::_DestroyButtons()
{
    PaneDestroyAll(m_bubbles);
    m_bubbleIds.clear();
    if (!m_oUpdate.IsNull())
        m_oUpdate->Close();
    m_oUpdate.Release();
}

// The guard matters because _CreateBubbles uses the window without a test of its own. Running this
// destroys the bubble and update windows, so a click handler must not touch them after a call that
// may lead here.
void YICRefineChoicePool::Rebuild()
{
    if (m_pWindow == nullptr)
        return;
    _CreateUpdateButton();
    _CreateBubbles();
    m_pWindow->Invalidate(1, nullptr);
}

void YICRefineChoicePool::_CreateUpdateButton()
{
    const YDKString font = PaneWindowFontName(m_pWindow);
    YDKPtr<YGSBitmapImage> picture;
    // Released first because the scaling below writes into the same member, and because a failed
    // load should not leave the earlier picture behind.
    m_oRefreshImage.Release();
    if (YDKGetImage(L"IMAGE_REFRESH", &picture) && !picture.IsNull())
        YDKScaleImage(picture, kPaneRefreshSize, kPaneRefreshSize, &m_oRefreshImage);
    const YDKString caption(YICModuleText(L"STR_UPDATE_ACTIVITY"));
    YDKPtr<YGSBitmapImage> image;
    if (!YDKRenderText(m_oRefreshImage, caption.GetBuffer(), font.GetBuffer(), YIC_HEADING_SIZE, kPaneTextColor,
                       YDK_RENDER_PICTURE_ABOVE, int32_t(kPaneButtonSize), int32_t(kPaneButtonSize), &image) ||
        image.IsNull())
        return;
    // The old button is closed only once the new picture is ready, so a failed rendering above
    // leaves the pane with the button it had.
    if (!m_oUpdate.IsNull())
        m_oUpdate->Close();
    m_oUpdate = PaneMakeButton(L"WIZARD_REFRESH_BUTTON", 5, 5, image, m_pWindow, m_nUpdateId, caption);
}

// Works in two passes, since the room for one bubble depends on the widest of them: the first
// renders every caption at its natural size just to measure it, the second renders them again at
// the common width and makes the buttons. The infos are read once, so both passes see the same
// entries in the same order.
void YICRefineChoicePool::_CreateBubbles()
{
    const YDKString font = PaneWindowFontName(m_pWindow);
    PaneDestroyAll(m_bubbles);
    m_bubbleIds.clear();
    m_captions.clear();
    const std::vector<YIC_BUCKET_INFO> infos = PaneInfosOf(m_pStep);
    float widest = 0;
    for (const YIC_BUCKET_INFO& info : infos)
    {
        // The empty entry's real count is not known until the others are added up. It is measured
        // with 20, the highest it can show, when nothing is in the pool.
        const uint32_t count = info.bucket.IsNull() ? YIC_REFINE_POOL_PLACES : info.bucket->GetNumSelected();
        YDKPtr<YGSBitmapImage> image;
        if (YDKRenderText(info.bubble, YICBubbleCaption(info.name, count).GetBuffer(), font.GetBuffer(),
                          YIC_HEADING_SIZE, kPaneTextColor, YDK_RENDER_PICTURE_ABOVE, -1, -1, &image) &&
            !image.IsNull())
            widest = std::max(widest, float(image->GetWidth()));
    }
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    const YIC_BUBBLE_ROW row = YICLayBubbleRow(widest, infos.size(), width);
    float x = row.firstLeft;
    uint32_t placed = 0;
    for (const YIC_BUCKET_INFO& info : infos)
    {
        // `placed` holds the counts of the entries before this one, which is what the empty entry
        // at the end needs.
        const uint32_t count = PaneCountOf(info, placed);
        const YDKString caption = YICBubbleCaption(info.name, count);
        m_captions.push_back(caption.GetBuffer());
        YDKPtr<YGSBitmapImage> image;
        YDKPtr<YWSWindow> button;
        // The width is cut to whole pixels and kept at 1 or more, so that neither a row without
        // room nor a width of 0.6 asks for an empty picture.
        if (YDKRenderText(info.bubble, caption.GetBuffer(), font.GetBuffer(), YIC_HEADING_SIZE, kPaneTextColor,
                          YDK_RENDER_PICTURE_ABOVE, std::max(1, int32_t(row.buttonWidth)), int32_t(kPaneButtonSize),
                          &image) &&
            !image.IsNull())
            button = PaneMakeButton(L"WIZARD_BUBBLE_BUTTON", x, 5, image, m_pWindow, info.commandId, info.name);
        // The bubble at index i stands for the info at index i: an entry
        // whose picture failed keeps its place empty.
        m_bubbles.push_back(button);
        // Kept in step with `m_bubbles`, one id for each slot, including slots without a button.
        m_bubbleIds.push_back(info.commandId);
        // A failed picture costs an index but no room on the screen: the next bubble takes its x.
        // The step is the rendered picture's width plus a gap of 5, so pictures 70 wide follow
        // each other 75 apart.
        if (!image.IsNull())
            x += float(image->GetWidth()) + 5;
        placed += count;
    }
}

void YICRefineChoicePool::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                       int32_t right, int32_t bottom)
{
    if (sender != m_pWindow || graphics == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    graphics->FillRectangle(float(left), float(top), float(right), float(bottom), PanePanelColor());
    // The far edges are drawn at size minus 1 to stay inside the pane: in a client area 400 wide
    // the right edge falls on column 399. The fill above covers just the part to be repainted,
    // while frame and divider are drawn whole.
    graphics->DrawRectangle(0, 0, width - 1, height - 1, kPaneFrameColor, 0, 0, 0);
    const YOSPOINT line[2] = {{63, 5}, {63, 58}};
    graphics->DrawLines(line, 2, kPaneFrameColor, 1.0f, 0, 0, 0, 0);
}

void YICRefineChoicePool::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (m_pStep == nullptr || sender == nullptr)
        return;
    // Clicks are told apart by the sending window and not by the id, because a bubble carries the
    // same command id as the library tab of its bucket.
    if (!m_oUpdate.IsNull() && sender == m_oUpdate.Get())
    {
        m_pStep->Refresh();
        return;
    }
    for (size_t i = 0; i < m_bubbles.size(); ++i)
    {
        if (m_bubbles[i].IsNull() || sender != m_bubbles[i].Get())
            continue;
        YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"Change bucket button %d was clicked", int(i));
        // Read at the time of the click, with the bubble's index as the key. The empty entry, or
        // an index beyond the list, yields a null bucket, which is passed on to the step like any
        // other. The local pointer keeps the bucket alive while the step works.
        const std::vector<YIC_BUCKET_INFO> infos = PaneInfosOf(m_pStep);
        YDKPtr<YICActivityBucketDAO> bucket = i < infos.size() ? infos[i].bucket : YDKPtr<YICActivityBucketDAO>();
        // The step may rebuild this pane: nothing of it is touched after.
        m_pStep->ReplaceSelectedItems(bucket);
        return;
    }
    (void)id;
}

// ---------------------------------------------------------------------------
// The library pane

YICRefineLibrary::YICRefineLibrary(YICRefineActivityStep* step, YICLessonWizardManagerCallback* manager,
                                   const YDKString& locale, float width, float height, float x, float y)
    : m_locale(locale), m_pStep(step), m_oManager(manager), m_fX(x), m_fY(y)
{
    // Raised ahead of the early return to match the destructor. The step's window and its bucket
    // infos must exist by now, since the tabs are made from them here. As in the pool pane, the
    // step is a plain pointer and has to outlive this object.
    ++YICWizardObjectCount();
    // A plain pane holds the tabs and the display over its item area; the
    // layout's row of controls stands below it, arranged by its boxes.
    if (step == nullptr || step->GetWindow() == nullptr || g_oWindowTable.IsNull() || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"REFINE_LIBRARY", x, y, width, height, kPaneLibraryStyle, 0,
                                        step->GetWindow(), &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    g_oWindowTable->CreateLayoutWindow(L"LAYOUT_REFINE_LIBRARY", 0, 0, 0, 0, kPaneRowStyle, 0, m_pWindow, &m_oRow);
    // Gives a null pointer when the layout has no row or no control of that name. The pane still
    // comes up then, so every later use of these members tests them first.
    const auto control = [&](const wchar_t* name) {
        YDKPtr<YWSWindow> found;
        if (!m_oRow.IsNull())
            m_oRow->GetControl(name, 1, &found);
        return found;
    };
    m_oDropDownGroup = control(L"DROP_DOWN_GROUP");
    m_oTypeLabel = control(L"TEXT_DISPLAY_TYPE");
    m_oFilter = control(L"IMAGE_TEXT_FILTER");
    m_oButtonGroup = control(L"BUTTON_GROUP");
    m_oInclude = control(L"BUTTON_INCLUDE");
    m_oExclude = control(L"BUTTON_EXCLUDE");
    m_oClear = control(L"BUTTON_CLEAR");
    m_nTypeId = g_oWindowTable->GetItemId(L"TEXT_DISPLAY_TYPE");
    m_nIncludeId = g_oWindowTable->GetItemId(L"BUTTON_INCLUDE");
    m_nExcludeId = g_oWindowTable->GetItemId(L"BUTTON_EXCLUDE");
    m_nClearId = g_oWindowTable->GetItemId(L"BUTTON_CLEAR");
    m_nImageId = g_oWindowTable->GetItemId(L"ITEM_FILTER_IMAGE");
    m_nTextId = g_oWindowTable->GetItemId(L"ITEM_FILTER_TEXT");
    if (!m_oFilter.IsNull())
    {
        // When the manager's default mode is text there are no pictures to choose, so that entry
        // is taken out. The filter is then enabled only if two or more entries remain; with a
        // single one there is nothing to switch.
        if (!m_oManager.IsNull() && m_oManager->GetDefaultItemMode() == YIC_ITEM_MODE_TEXT)
            m_oFilter->DeleteItem(m_nImageId);
        m_oFilter->Enable(m_oFilter->GetItemCount() >= 2 ? 1 : 0);
    }
    _SetButtonImages();
    YDKPtr<YWSLayoutWindow> layout;
    if (!m_oRow.IsNull() && m_oRow->QueryInterface(IID_YWSLayoutWindow, layout.Receive()) && !layout.IsNull())
    {
        // The first update lets the boxes find their natural height, which is read below. The
        // second, after SetBounds, arranges them again in the size the row really gets.
        layout->SetAutoArrange(1);
        layout->UpdateLayout(1);
        float naturalWidth = 0;
        m_oRow->GetSize(&naturalWidth, &m_fRowHeight);
        // Written as a negation so that a size that is not a number falls back to 40 as well as
        // zero or a negative one.
        if (!(m_fRowHeight > 0))
            m_fRowHeight = kPaneRowHeight;
        // The tab strip has priority over the row: in a pane 50 high a row of 40 is cut to 24,
        // leaving the 26 for the tabs. In a pane lower than the strip the row's height becomes 0.
        m_fRowHeight = std::min(m_fRowHeight, std::max(0.0f, height - kPaneTabHeight));
        m_oRow->SetBounds(1, height - m_fRowHeight, std::max(1.0f, width - 2), m_fRowHeight - 1);
        layout->UpdateLayout(1);
        // The row gets the same listener as the pane, which is why OnWindowDraw has to tell the
        // two windows apart.
        m_oRow->AddCallback(m_pListener);
    }
    _CreateTabs();
    if (!m_oFilter.IsNull())
        m_oFilter->SetSelection(step->GetItemMode() == YIC_ITEM_MODE_IMAGE ? m_nImageId : m_nTextId);
    // The tip's area is the button's size at this moment, so the tips are added after the row has
    // been arranged. A button resized later would keep the old area.
    const auto tip = [](YWSWindow* button, const wchar_t* key) {
        float w = 0, h = 0;
        if (button == nullptr)
            return;
        button->GetSize(&w, &h);
        const YOSRECT all{0, 0, w, h};
        button->AddToolTip(YICModuleText(key), &all);
    };
    tip(m_oExclude, L"STR_EXCLUDE_INSTRUCTION");
    tip(m_oInclude, L"STR_INCLUDE_INSTRUCTION");
    tip(m_oClear, L"STR_CLEAR_INSTRUCTION");
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
}

YICRefineLibrary::~YICRefineLibrary()
{
    PaneDestroyAll(m_tabs);
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (!m_oRow.IsNull())
        m_oRow->RemoveCallback(m_pListener, 1);
    m_oRow.Release();
    m_oDropDownGroup.Release();
    m_oTypeLabel.Release();
    m_oFilter.Release();
    m_oButtonGroup.Release();
    m_oInclude.Release();
    m_oExclude.Release();
    m_oClear.Release();
    m_oManager.Release();
    --YICWizardObjectCount();
}

// Where the item area ends and the row of controls begins: 260 for a pane 300 high with a row of
// 40. It never lies above the tab strip, so the area between them can be empty but not negative.
// Without a window the result is 26, and without a layout row the area reaches the pane's bottom.
float YICRefineLibrary::GetItemGroupBottom()
{
    float width = 0, height = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetClientSize(&width, &height);
    return std::max(kPaneTabHeight, height - m_fRowHeight);
}

// Any setting other than include and exclude gives the clear button. The pointer is borrowed from
// the pane and may be null.
YWSWindow* YICRefineLibrary::GetButton(int32_t setting) const
{
    return setting == YIC_INCLUSION_INCLUDE   ? m_oInclude.Get()
           : setting == YIC_INCLUSION_EXCLUDE ? m_oExclude.Get()
                                              : m_oClear.Get();
}

void YICRefineLibrary::_SetButtonImages()
{
    if (m_oInclude.IsNull() || m_oExclude.IsNull() || m_oClear.IsNull() || m_pStep == nullptr)
        return;
    // The layout's buttons carry their texts; they get the badges beside
    // them, the clear button none.
    YDKPtr<YGSImage> excluded, included;
    YDKPtr<YGSBitmapImage> excludedBitmap, includedBitmap;
    // All or nothing: if either badge cannot be had as a bitmap, both buttons go without, so they
    // never look uneven. The order of the tests matters, as each picture is queried only after the
    // call that fills it has succeeded.
    if (!m_pStep->GetInclusionImage(YIC_INCLUSION_EXCLUDE, &excluded) ||
        !m_pStep->GetInclusionImage(YIC_INCLUSION_INCLUDE, &included) ||
        !excluded->QueryInterface(IID_YGSBitmapImage, excludedBitmap.Receive()) ||
        !included->QueryInterface(IID_YGSBitmapImage, includedBitmap.Receive()))
    {
        m_oExclude->SetImage(nullptr);
        m_oInclude->SetImage(nullptr);
        m_oClear->SetImage(nullptr);
        return;
    }
    m_oExclude->SetImage(excludedBitmap);
    m_oInclude->SetImage(includedBitmap);
    m_oClear->SetImage(nullptr);
}

// Builds one picture from three: the ends at their own width and the middle repeated between them.
// With a tab of 150 and ends of 6 and 8, `k` is 136, so the middle runs from 6 to 142 and the
// right end starts there. A missing piece counts as width 0 and is skipped. The result is null for
// width 0 or when no drawing surface can be made.
YDKPtr<YGSBitmapImage> YICRefineLibrary::_TabImage(const wchar_t* left, const wchar_t* middle, const wchar_t* right,
                                                   const YDKString& label, uint32_t width)
{
    YDKPtr<YGSBitmapImage> l, m, r, image;
    YDKGetImage(left, &l);
    YDKGetImage(middle, &m);
    YDKGetImage(right, &r);
    const float lw = l.IsNull() ? 0 : float(l->GetWidth()), rw = r.IsNull() ? 0 : float(r->GetWidth());
    const float k = YICTabMiddleWidth(float(width), lw, rw);
    YDKPtr<YGSGraphics> graphics;
    if (width == 0 || g_oGraphicsFactory.IsNull() ||
        !g_oGraphicsFactory->CreateBitmapImage(width, uint32_t(kPaneTabHeight), &graphics) || graphics.IsNull())
        return image;
    const uint32_t panel = PanePanelColor();
    // The panel colour goes under the picture first, so that any see-through part of it shows the
    // pane's colour.
    const auto drawEnd = [&](YGSBitmapImage* picture, float x) {
        if (picture == nullptr)
            return;
        graphics->FillRectangle(x, 0, x + float(picture->GetWidth()), float(picture->GetHeight()), panel);
        graphics->DrawImage(picture, x, 0);
    };
    drawEnd(l, 0);
    if (!m.IsNull())
    {
        graphics->FillRectangle(lw, 0, lw + k, float(m->GetHeight()), panel);
        // One copy per pixel, whatever the middle picture's own width. A wider picture spills past
        // the end with its last copies; the right end is drawn afterwards and covers that place.
        for (float x = lw; x < lw + k; x += 1)
            graphics->DrawImage(m, x, 0);
    }
    drawEnd(r, lw + k);
    // Drawn last, over the middle, and given just the space between the ends as its box.
    graphics->DrawText(label.GetBuffer(), lw, 5, lw + k, 25, L"Arial", 8, 0, 6, 18, kPaneTextColor);
    YGSBitmapImage* drawn = nullptr;
    if (graphics->GetImage(&drawn) && drawn != nullptr)
        image = YDKPtr<YGSBitmapImage>(drawn);
    return image;
}

// Makes four pictures and one button for each info that has a bucket. The position in `m_tabs` is
// also the category number the step is given, which holds as long as the entry without a bucket is
// the last one.
void YICRefineLibrary::_CreateTabs()
{
    PaneDestroyAll(m_tabs);
    m_tabIds.clear();
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    const std::vector<YIC_BUCKET_INFO> infos = PaneInfosOf(m_pStep);
    const uint32_t tab = YICTabWidth(width, infos.size());
    float x = 0;
    for (const YIC_BUCKET_INFO& info : infos)
    {
        if (info.bucket.IsNull() || tab == 0)
            continue;
        YDKPtr<YGSBitmapImage> normal = _TabImage(L"IMAGE_TAB_DEFAULT_LEFT", L"IMAGE_TAB_DEFAULT_MID",
                                                  L"IMAGE_TAB_DEFAULT_RIGHT", info.name, tab);
        YDKPtr<YGSBitmapImage> checked = _TabImage(L"IMAGE_TAB_CHECKED_LEFT", L"IMAGE_TAB_CHECKED_MID",
                                                   L"IMAGE_TAB_CHECKED_RIGHT", info.name, tab);
        YDKPtr<YGSBitmapImage> highlighted = _TabImage(L"IMAGE_TAB_HIGHLIGHTED_LEFT", L"IMAGE_TAB_HIGHLIGHTED_MID",
                                                       L"IMAGE_TAB_HIGHLIGHTED_RIGHT", info.name, tab);
        YDKPtr<YGSBitmapImage> pressed = _TabImage(L"IMAGE_TAB_PRESSED_LEFT", L"IMAGE_TAB_PRESSED_MID",
                                                   L"IMAGE_TAB_PRESSED_RIGHT", info.name, tab);
        YDKPtr<YWSWindow> button;
        if (!normal.IsNull() && !g_oWindowFactory.IsNull() &&
            g_oWindowFactory->CreateButtonWindow(L"WIZARD_BUBBLE_BUTTON", x, 0, float(normal->GetWidth()),
                                                 float(normal->GetHeight()), kPaneButtonStyle, 0, m_pWindow,
                                                 info.commandId, nullptr, &button) &&
            !button.IsNull())
        {
            // The button takes its pictures in the order normal, pressed, checked, highlighted,
            // which differs from the order in which they are made above.
            button->SetImages(normal, pressed, checked, highlighted);
            const YOSRECT all{0, 0, float(tab), kPaneTabHeight};
            button->AddToolTip(info.name.GetBuffer(), &all);
        }
        // Stored even when null, so that later tabs keep their category number. Unlike the
        // bubbles, a failed tab also keeps its room: with a tab width of 150 the third one stands
        // at 300 whether or not the second exists.
        m_tabs.push_back(button);
        m_tabIds.push_back(info.commandId);
        x += float(tab);
    }
    // The step owns the choice; the strip just mirrors it.
    const uint32_t selected = m_pStep != nullptr ? m_pStep->GetSelectedCategory() : 0;
    if (selected < m_tabs.size() && !m_tabs[selected].IsNull())
        m_tabs[selected]->SetCheck(1u);
}

void YICRefineLibrary::SelectTab(uint32_t index)
{
    if (m_pStep == nullptr)
        return;
    // Read before the step is told of the new tab, because afterwards the step no longer knows
    // which one to uncheck. Choosing the current tab again unchecks and rechecks it, so it ends up
    // checked.
    const uint32_t current = m_pStep->GetSelectedCategory();
    if (current < m_tabs.size() && !m_tabs[current].IsNull())
        m_tabs[current]->SetCheck(0u);
    if (index < m_tabs.size() && !m_tabs[index].IsNull())
        m_tabs[index]->SetCheck(1u);
    m_pStep->SelectCategory(index);
}

void YICRefineLibrary::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (m_pStep == nullptr || sender == nullptr || m_pWindow == nullptr)
        return;
    // A control of the row is recognised by its window, by its window id or by the command id. The
    // last way is closed to image buttons, and to an item id of 0, so that an id that was never
    // found matches no command. A control missing from the layout matches nothing.
    const auto from = [&](const YDKPtr<YWSWindow>& button, uint16_t itemId) {
        return !button.IsNull() && (sender == button.Get() || (sender->GetId() == button->GetId()) ||
                                    (itemId != 0 && id == itemId && sender->GetKind() != YWS_KIND_IMAGE_BUTTON));
    };
    if (from(m_oInclude, m_nIncludeId))
        m_pStep->SetInclusion(YIC_INCLUSION_INCLUDE, m_pWindow);
    else if (from(m_oExclude, m_nExcludeId))
        m_pStep->SetInclusion(YIC_INCLUSION_EXCLUDE, m_pWindow);
    else if (from(m_oClear, m_nClearId))
        m_pStep->SetInclusion(YIC_INCLUSION_EITHER, m_pWindow);
    else
        for (size_t i = 0; i < m_tabs.size(); ++i)
            if (!m_tabs[i].IsNull() && sender == m_tabs[i].Get())
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"Tab %d was selected", int(i));
                SelectTab(uint32_t(i));
                return;
            }
}

void YICRefineLibrary::OnWindowListSelectionChanged(YWSWindow* sender)
{
    YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"Drop-Down was changed");
    // This test also covers a missing filter: a sender that is not null cannot equal a null
    // filter, so the pointer is sound below. A selection that is neither of the two entries leaves
    // the mode alone.
    if (m_pStep == nullptr || sender == nullptr || sender != m_oFilter.Get())
        return;
    const uint16_t chosen = m_oFilter->GetSelection();
    if (chosen == m_nImageId)
        m_pStep->SetItemMode(YIC_ITEM_MODE_IMAGE);
    else if (chosen == m_nTextId)
        m_pStep->SetItemMode(YIC_ITEM_MODE_TEXT);
}

void YICRefineLibrary::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                    int32_t right, int32_t bottom)
{
    // Paints for the row arrive here too. It needs just its background, and the return keeps the
    // pane's frame and lines, which are in the pane's coordinates, from being drawn into it.
    if (graphics != nullptr && sender != nullptr && !m_oRow.IsNull() && sender->GetId() == m_oRow->GetId())
    {
        graphics->FillRectangle(float(left), float(top), float(right), float(bottom), PanePanelColor());
        return;
    }
    if (sender != m_pWindow || graphics == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    graphics->FillRectangle(float(left), float(top), float(right), float(bottom), PanePanelColor());
    const float group = GetItemGroupBottom();
    graphics->DrawRectangle(0, group, width - 1, height - 1, kPaneFrameColor, 0, 0, 0);
    // The line under the strip starts where the last tab ends, so the tabs appear open towards the
    // items: three tabs of 150 make it start at 450. With no tabs, or when the last could not be
    // made, it starts at 0 and spans the full width.
    float end = 0;
    if (!m_tabs.empty() && !m_tabs.back().IsNull())
    {
        float x = 0, y = 0, w = 0, h = 0;
        m_tabs.back()->GetPosition(&x, &y);
        m_tabs.back()->GetSize(&w, &h);
        end = x + w;
    }
    const YOSPOINT baseline[2] = {{end, 25}, {width, 25}};
    const YOSPOINT leftSide[2] = {{0, 26}, {0, group}};
    const YOSPOINT rightSide[2] = {{width - 1, 26}, {width - 1, group}};
    graphics->DrawLines(baseline, 2, kPaneFrameColor, 1.0f, 0, 0, 0, 0);
    graphics->DrawLines(leftSide, 2, kPaneFrameColor, 1.0f, 0, 0, 0, 0);
    graphics->DrawLines(rightSide, 2, kPaneFrameColor, 1.0f, 0, 0, 0, 0);
}
