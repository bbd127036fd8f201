/*
 * Builds and runs a wizard step with three horizontal picture lists, for subjects, age ranges and
 * templates, in which a subject brings its own age ranges and a chosen range switches the
 * templates on. A selection change goes from a list's selection manager through ListCallback to a
 * method of the step, which copies the choice, replaces the entry arrays that depend on it and
 * sets the Next button. Drawing, hit areas and selection find entries by index in m_entries, so a
 * changed list has to pass through _Rebuild to get its pictures and rectangles. Initialize brings
 * a saved description into the same state, and Store writes the choices out.
 */
#include "YICDefineActivityStep.h"

#include <cmath>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICCollectionWalk.h"
#include "YICGraphicsTextMeasurer.h"
#include "YICLayoutFunctions.h"
#include "YICLessonWizardGlobals.h"
#include "YICWizardSteps.h"
#include "YOMObjectView.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kDefineStepStyle = 0x4002;
// The lists' style; a list wider than its window scrolls sideways, and the
// bar is this window system's bit.
constexpr uint32_t kListStyle = 0x9002 | YWS_SCROLL_BAR_HORIZONTAL;
// Measuring, wrapping and drawing share these flags, so the space worked out for a text matches
// the space it takes when drawn.
constexpr uint32_t kDefineTextFlags = 18;
constexpr uint32_t kActiveLabel = 0xFF000000;
constexpr uint32_t kInactiveLabel = 0xFF969696;
constexpr uint32_t kListBackground = 0xFFFFFFFF;
constexpr uint32_t kListFrame = 0xFFD9D9D9;
constexpr float kMargin = 10.0f;
// Indexed by list number, as kHeadingKeys is: the order has to stay subjects, age ranges,
// templates.
const wchar_t* const kListNames[YIC_DEFINE_LIST_COUNT] = {L"SubjectVirtualScrollWindow", L"AgeVirtualScrollWindow",
                                                         L"TemplateVirtualScrollWindow"};
const wchar_t* const kHeadingKeys[YIC_DEFINE_LIST_COUNT] = {L"STR_LABEL_SUBJECT", L"STR_LABEL_GRADE",
                                                           L"STR_LABEL_TEMPLATES"};

// Either flag is enough. _SetTemplatesEnabled switches the templates through withoutDisabledImage
// alone, so an entry with enabled set counts as active in both states.
bool IsActive(const YIC_DEFINE_ACTIVITY_DATA& entry)
{
    return entry.enabled != 0 || entry.withoutDisabledImage != 0;
}

// Wraps a copy, so later changes to the argument do not reach the boxed entry. The methods below
// therefore finish changing an entry before they box it.
YDKPtr<YOSInterface> Boxed(const YIC_DEFINE_ACTIVITY_DATA& entry)
{
    YDKPtr<YOSInterface> box;
    box.Attach(static_cast<YOSInterface*>(new YDKObject<YIC_DEFINE_ACTIVITY_DATA>(entry)));
    return box;
}

YOSRECT Rect(const YIC_DEFINE_RECT& r)
{
    return YOSRECT{r.left, r.top, r.right, r.bottom};
}
} // namespace

// One list's callback: the step answers for it.
class YICDefineActivityStep::ListCallback final : public YOMSelectionManagerCallback
{
public:
    // The step pointer is borrowed: the step creates its callbacks and deletes them in its
    // destructor.
    ListCallback(YICDefineActivityStep* step, uint32_t list) : m_pStep(step), m_nList(list) {}
    virtual ~ListCallback() = default;

    uint32_t GetItemCount() override { return m_pStep->GetItemCount(m_nList); }
    // The rectangle is the entry's hitRect, which is larger than its picture and empty for an
    // inactive entry.
    YOSRECT GetItemRect(uint32_t index) override { return m_pStep->GetItemRect(m_nList, index); }
    void OnItemActivate(uint32_t) override {}
    void OnContextMenu(float, float) override {}
    void Redraw() override { m_pStep->RedrawList(m_nList); }
    void GetSelectionColors(uint32_t, uint32_t*, uint32_t*) override {}
    void OnSelectionChanging() override {}
    // The 1 ends up in the step's chosen flags; OnSubjectSelected passes 0 instead when it resets
    // the ages itself.
    void OnSelectionChanged() override
    {
        if (m_nList == YIC_LIST_SUBJECTS)
            m_pStep->OnSubjectSelected(1);
        else if (m_nList == YIC_LIST_AGES)
            m_pStep->OnAgeSelected(1);
        else
            m_pStep->OnTemplateSelected(1);
    }
    // The lists take no part in drag and drop, so these methods do nothing and report no effect,
    // format or target.
    uint32_t BeginDrag(YWSDataObject*) override { return 0; }
    void EndDrag(YWSDataObject*) override {}
    void DeleteDraggedItems() override {}
    void MoveSelectedItems(uint32_t) override {}
    void DropItems(uint32_t, YOSBOOL, float, float, YWSDataObject*, YOSList*, uint32_t, uint32_t, uint8_t) override {}
    void DrawDropTarget(YGSGraphics*, uint32_t, float, float, YOSList*, uint32_t) override {}
    int32_t ChooseDropEffect(YWSDataObject*, uint32_t, float, float) override { return 0; }
    uint32_t GetDropFormats() override { return 0; }
    uint32_t GetPasteOptions() override { return 0; }
    uint32_t GetDropTargets(uint32_t) override { return 0; }
    YOSBOOL IsDropDisabled() override { return 1; }
    YOSBOOL GetPointTransform(YOSTransform** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }

private:
    YICDefineActivityStep* m_pStep;
    uint32_t m_nList;
};

YICLessonWizardView* YICCreateDefineStep(YICLessonWizardManagerCallback* manager)
{
    return new YICDefineActivityStep(manager);
}

// The manager must not be null, as its pane is asked for straight away. _Measure has to run before
// _Layout, which takes the list height from the measured row height, and the lists must exist
// before the selection managers created on them.
YICDefineActivityStep::YICDefineActivityStep(YICLessonWizardManagerCallback* manager) : m_oManager(manager)
{
    ++YICWizardObjectCount();
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMCanvasViewFactory, m_oViewFactory.Receive());
    m_label = YDKString(YICModuleText(L"STR_LABEL_DEFINE"));
    for (uint32_t list = 0; list < YIC_DEFINE_LIST_COUNT; ++list)
        m_headings[list] = YDKString(YICModuleText(kHeadingKeys[list]));
    m_font = YDKGetDefaultFontName();
    m_oChosenAges = YICNewArray();
    _Measure();

    YWSWindow* pane = m_oManager->GetWizardPane();
    float paneWidth = 0, paneHeight = 0;
    if (pane != nullptr)
        pane->GetClientSize(&paneWidth, &paneHeight);
    // Without a factory, a pane or a window no lists or selection managers are made;
    // _ApplyNextRule then finds none and keeps Next disabled.
    if (g_oWindowFactory.IsNull() || pane == nullptr ||
        !g_oWindowFactory->CreateWindow(L"****Define Step Window****", 0, 0, paneWidth, paneHeight, kDefineStepStyle, 0,
                                        pane, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    _Layout();

    m_oManager->AvailableSubjects(&m_entries[YIC_LIST_SUBJECTS]);
    m_oManager->GetAllAgeRanges(&m_entries[YIC_LIST_AGES]);
    m_oManager->AvailableTemplates(&m_entries[YIC_LIST_TEMPLATES]);
    for (uint32_t list = 0; list < YIC_DEFINE_LIST_COUNT; ++list)
    {
        // An empty array stands in for a missing one, so the counting below needs no null test.
        if (m_entries[list].IsNull())
            m_entries[list] = YICNewArray();
        // The templates start at the plain list width; _SetTemplatesEnabled widens their virtual
        // size once an age range is chosen.
        const float virtualWidth =
            list == YIC_LIST_TEMPLATES ? m_fListWidth : _ExtentWidth(m_entries[list]->GetCount());
        if (!g_oWindowFactory->CreateVirtualScrollWindow(kListNames[list], m_listX[list], m_listY[list], m_fListWidth,
                                                         m_fListHeight, kListStyle, 0, m_pWindow, &m_lists[list]) ||
            m_lists[list].IsNull())
            continue;
        m_lists[list]->SetVirtualSize(virtualWidth, m_fListHeight);
        YDKPtr<YWSScrollBar> bar;
        // One step of the bar moves on by one entry: the text height plus the 64 wide picture and
        // the margin of 10, which is 104 for a text height of 30.
        if (m_lists[list]->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bar) && !bar.IsNull())
            bar->SetStep(static_cast<float>(static_cast<int32_t>(m_fTextHeight + 74)));
        m_lists[list]->AddCallback(m_pListener);
    }
    for (uint32_t list = 0; list < YIC_DEFINE_LIST_COUNT; ++list)
    {
        m_callbacks[list] = new ListCallback(this, list);
        if (!m_oViewFactory.IsNull() && !m_lists[list].IsNull())
            m_oViewFactory->CreateSelectionManager(nullptr, m_lists[list], m_callbacks[list], 0, 0.0f, 0.0f, 2.0f,
                                                   2.0f, 0.0f, 0.0f, 0, 0, YIC_SELECTION_FILL, YIC_SELECTION_FRAME,
                                                   YIC_SELECTION_FILL, YIC_SELECTION_FRAME, &m_selections[list]);
    }
    for (uint32_t list = 0; list < YIC_DEFINE_LIST_COUNT; ++list)
        m_entries[list] = _Rebuild(list, m_entries[list]);
    // The step window is listened to last, so its size and draw events find the lists and their
    // entries in place.
    m_pWindow->AddCallback(m_pListener);
}

// Also runs for a step whose window was never created, hence the null tests; the object count
// raised at the start of the constructor is lowered either way.
YICDefineActivityStep::~YICDefineActivityStep()
{
    // The selection managers listen to the lists: they go before their
    // callbacks, the lists with the step window.
    for (YDKPtr<YOMSelectionManager>& selection : m_selections)
        selection.Release();
    for (YDKPtr<YWSVirtualScrollWindow>& list : m_lists)
        if (!list.IsNull())
        {
            list->RemoveCallback(m_pListener, 1);
            list.Release();
        }
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    for (ListCallback*& callback : m_callbacks)
    {
        delete callback;
        callback = nullptr;
    }
    --YICWizardObjectCount();
}

// Measures two lines, one with a capital and one with a descender, as the room for a label under
// its picture. A measured height of 29.4 becomes a text height of 30 and a row height of 30 + 64 +
// 20 + 15 = 129. Without a graphics object the text height is 0 and the row height 99.
void YICDefineActivityStep::_Measure()
{
    YDKPtr<YGSGraphics> graphics;
    float width = 0, height = 0;
    if (!g_oGraphicsFactory.IsNull() && g_oGraphicsFactory->CreateBitmapImage(1, 1, &graphics) && !graphics.IsNull())
        graphics->MeasureText(L"X\ng", m_font.GetBuffer(), YIC_HEADING_SIZE, 0, kDefineTextFlags, &width, &height);
    m_fTextWidth = std::ceil(width);
    m_fTextHeight = std::ceil(height);
    m_nRowHeight = static_cast<uint16_t>(std::ceil(m_fTextHeight + 64 + 20 + 15));
}

float YICDefineActivityStep::_ScrollBarHeight()
{
    YOSSIZE size{0, 0};
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetSystemSize(YWS_SIZE_HORIZONTAL_SCROLL_BAR, &size);
    return size.height;
}

// Works out the positions of headings and lists from the top down, but moves no window; that is
// left to the caller. With a row height of 129, a bar of 17 and headings 15 high, the lists are
// 112 high: the first heading is at 10, its list at 25 and the second heading at 25 + 112 + 5 + 15
// = 157.
void YICDefineActivityStep::_Layout()
{
    m_pWindow->GetClientSize(&m_fWidth, &m_fHeight);
    m_fScrollBar = _ScrollBarHeight();
    m_fListWidth = m_fWidth - 20;
    m_fListHeight = static_cast<float>(m_nRowHeight) - m_fScrollBar;
    YDKPtr<YGSGraphics> graphics;
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImage(1, 1, &graphics);
    float top = kMargin;
    for (uint32_t list = 0; list < YIC_DEFINE_LIST_COUNT; ++list)
    {
        float lw = 0, lh = 0;
        if (!graphics.IsNull())
            graphics->MeasureText(m_headings[list].GetBuffer(), m_font.GetBuffer(), YIC_HEADING_SIZE,
                                  YGS_TEXT_STYLE_BOLD, kDefineTextFlags, &lw, &lh);
        if (list > 0)
            top = m_listY[list - 1] + m_fListHeight + 5 + 15;
        m_labelRects[list] = YIC_DEFINE_RECT{kMargin, top, lw + kMargin, top + lh};
        m_listX[list] = kMargin;
        m_listY[list] = top + lh;
    }
}

// Gives the left edge that one more picture would have after count entries, so it must use the
// same spacing as _Rebuild. Three entries at a text height of 30 need 3 * 104 + 10 + 30 = 352; the
// last picture ends at 312 and its hit area at 327, so both fit.
float YICDefineActivityStep::_ExtentWidth(uint32_t count) const
{
    return static_cast<float>(count) * (m_fTextHeight + 74) + kMargin + m_fTextHeight;
}

// Puts the picture and its label into one bitmap, 64 wide and 64 plus the text height high, so
// that _DrawList needs a single image per entry. If the bitmap or its graphics cannot be created,
// itemImage keeps its earlier value, and _DrawList skips an entry that has none.
void YICDefineActivityStep::_RenderPicture(YIC_DEFINE_ACTIVITY_DATA& entry)
{
    const float th = m_fTextHeight;
    YDKPtr<YGSBitmapImage> image;
    YDKPtr<YGSGraphics> graphics;
    if (g_oGraphicsFactory.IsNull() ||
        !g_oGraphicsFactory->CreateBitmapImageFromData(64, static_cast<uint32_t>(64 + th), nullptr, &image) ||
        image.IsNull() || !g_oGraphicsFactory->CreateImageGraphics(image, &graphics) || graphics.IsNull())
        return;
    graphics->SetAntialias(1);
    const YOSRECT labelRect{0, 64, 64, 64 + th};
    YICGraphicsTextMeasurer measurer(graphics);
    // Wrapped with the strip, font and flags that DrawText uses below; with others the line breaks
    // would not suit the drawn label.
    const YDKString label =
        YICWrapText(&measurer, entry.displayText, labelRect, m_font.GetBuffer(), YIC_HEADING_SIZE, 0, kDefineTextFlags, -1);
    graphics->DrawText(label.GetBuffer(), 0, 64, 64, 64 + th, m_font.GetBuffer(), YIC_HEADING_SIZE, 0, kDefineTextFlags,
                       YGS_TEXT_ALIGN_CENTER, IsActive(entry) ? kActiveLabel : kInactiveLabel);
    if (!entry.shownImage.IsNull())
        graphics->DrawImageScaled(entry.shownImage, 0, 0, 64, 64);
    graphics.Release();
    entry.itemImage = YDKPtr<YGSImage>(image.Get());
}

// Copies the entries into a new array with fresh pictures, rectangles and tooltips and leaves the
// given array as it is. The caller has to store the result in m_entries, which GetEntry reads.
// Elements that hold no entry are dropped, so an index in the result can differ from one in the
// source.
YDKPtr<YOSArray> YICDefineActivityStep::_Rebuild(uint32_t list, YOSArray* entries)
{
    YDKPtr<YOSArray> rebuilt = YICNewArray();
    // The old tooltips belong to the old positions and would otherwise remain beside the new ones.
    if (!m_lists[list].IsNull())
        m_lists[list]->RemoveToolTips();
    const float th = m_fTextHeight;
    float x = kMargin;
    YICForEachElement(entries, [&](YOSInterface* element) {
        YIC_DEFINE_ACTIVITY_DATA* source = YICDefineEntryOf(element);
        if (source == nullptr)
            return;
        YIC_DEFINE_ACTIVITY_DATA entry(*source);
        _RenderPicture(entry);
        // With a text height of 30 the first picture spans 40 to 104 and x moves on to 114, so the
        // second spans 144 to 208.
        entry.pictureRect = YIC_DEFINE_RECT{x + th, 10, x + th + 64, 74};
        const YOSRECT tip = Rect(entry.pictureRect);
        if (!m_lists[list].IsNull())
            m_lists[list]->AddToolTip(entry.displayText.GetBuffer(), &tip);
        // The hit area reaches half a text height past the picture on both sides and takes in the
        // label. In the same example it is 25 to 119 for the first entry and starts at 129 for the
        // second, so neighbours stay 10 apart and never overlap.
        entry.hitRect = IsActive(entry) ? YIC_DEFINE_RECT{x + th / 2, 10, x + 1.5f * th + 64, 74 + th}
                                        : YIC_DEFINE_RECT{0, 0, 0, 0};
        rebuilt->Add(Boxed(entry));
        x = entry.pictureRect.right + kMargin;
    });
    RedrawList(list);
    return rebuilt;
}

// The pointer is borrowed from the array and may end when m_entries[list] is replaced, so the
// chosen entries are kept as copies. A list or index out of range gives null.
YIC_DEFINE_ACTIVITY_DATA* YICDefineActivityStep::GetEntry(uint32_t list, uint32_t index) const
{
    YOSInterface* element = nullptr; // borrowed
    if (list >= YIC_DEFINE_LIST_COUNT || m_entries[list].IsNull() || !m_entries[list]->GetAt(index, &element))
        return nullptr;
    return YICDefineEntryOf(element);
}

uint32_t YICDefineActivityStep::GetItemCount(uint32_t list)
{
    return list < YIC_DEFINE_LIST_COUNT && !m_entries[list].IsNull() ? m_entries[list]->GetCount() : 0;
}

YOSRECT YICDefineActivityStep::GetItemRect(uint32_t list, uint32_t index)
{
    const YIC_DEFINE_ACTIVITY_DATA* entry = GetEntry(list, index);
    return entry != nullptr ? Rect(entry->hitRect) : YOSRECT{0, 0, 0, 0};
}

void YICDefineActivityStep::RedrawList(uint32_t list)
{
    if (list < YIC_DEFINE_LIST_COUNT && !m_lists[list].IsNull())
        m_lists[list]->Redraw(1, nullptr);
}

// Reads the selection managers and not the chosen flags: Next needs at least one selected item in
// each list, and a list without a manager counts as having none.
void YICDefineActivityStep::_ApplyNextRule()
{
    bool all = true;
    for (const YDKPtr<YOMSelectionManager>& selection : m_selections)
        all = all && !selection.IsNull() && selection->GetSelectedCount() > 0;
    if (all)
        m_oManager->EnableNextButton();
    else
        m_oManager->DisableNextButton();
}

// Makes the focused subject the only selected one and resets what depends on it: the age ranges
// are replaced by those of the subject, and the templates lose their selection and are switched
// off until a range is chosen.
void YICDefineActivityStep::OnSubjectSelected(uint8_t value)
{
    YOMSelectionManager* subjects = m_selections[YIC_LIST_SUBJECTS];
    const int32_t anchor = subjects != nullptr ? subjects->GetFocusItem() : -1;
    // Without a usable focus item the earlier subject stays, and only the Next button is brought
    // up to date.
    if (anchor < 0 || static_cast<uint32_t>(anchor) >= GetItemCount(YIC_LIST_SUBJECTS))
    {
        _ApplyNextRule();
        return;
    }
    const uint32_t index = static_cast<uint32_t>(anchor);
    m_bSubjectChosen = value;
    m_chosenSubject = *GetEntry(YIC_LIST_SUBJECTS, index);
    subjects->ClearSelection();
    subjects->Select(index);
    // The selection goes by index, so it is cleared before the array is exchanged; an old index
    // would otherwise pick a range of the new subject.
    if (!m_selections[YIC_LIST_AGES].IsNull())
        m_selections[YIC_LIST_AGES]->ClearSelection();
    YDKPtr<YOSArray> ranges;
    m_oManager->AvailableAgeRanges(m_chosenSubject.key, &ranges);
    m_entries[YIC_LIST_AGES] = ranges.IsNull() ? YICNewArray() : ranges;
    if (!m_selections[YIC_LIST_TEMPLATES].IsNull())
        m_selections[YIC_LIST_TEMPLATES]->ClearSelection();
    m_bTemplateChosen = 0;
    // With no range selected, this empties m_oChosenAges and switches the templates off.
    OnAgeSelected(0);
    m_entries[YIC_LIST_AGES] = _Rebuild(YIC_LIST_AGES, m_entries[YIC_LIST_AGES]);
    RedrawList(YIC_LIST_SUBJECTS);
    _ApplyNextRule();
}

// Replaces the template entries with copies that show the enabled or the disabled image, then
// sizes the list. It renders nothing itself: a caller that changes the state has to follow it with
// _Rebuild, which draws shownImage into the entry's picture.
void YICDefineActivityStep::_SetTemplatesEnabled(bool enabled)
{
    YDKPtr<YOSArray> templates = YICNewArray();
    YICForEachElement(m_entries[YIC_LIST_TEMPLATES], [&](YOSInterface* element) {
        YIC_DEFINE_ACTIVITY_DATA* source = YICDefineEntryOf(element);
        if (source == nullptr)
            return;
        YIC_DEFINE_ACTIVITY_DATA entry(*source);
        entry.shownImage = enabled ? entry.enabledImage : entry.disabledImage;
        // An entry that lacks the wanted image shows its other one; with neither, just the label
        // is rendered.
        if (entry.shownImage.IsNull())
            entry.shownImage = enabled ? entry.disabledImage : entry.enabledImage;
        entry.withoutDisabledImage = enabled ? 1 : 0;
        templates->Add(Boxed(entry));
    });
    m_entries[YIC_LIST_TEMPLATES] = templates;
    YWSVirtualScrollWindow* window = m_lists[YIC_LIST_TEMPLATES];
    if (window == nullptr)
        return;
    // With a text height of 30 and a list 400 wide, three templates need 352 and fit, while four
    // need 456 and bring in the bar. Templates that are switched off keep the plain width and do
    // not scroll.
    const float extent = _ExtentWidth(templates->GetCount());
    if (enabled && extent > m_fListWidth)
    {
        // The horizontal bar takes its height below the pictures.
        m_fScrollBar = _ScrollBarHeight();
        window->SetSize(m_fListWidth, m_fListHeight + m_fScrollBar);
        window->SetVirtualSize(extent, m_fListHeight);
    }
    else
    {
        window->SetSize(m_fListWidth, m_fListHeight);
        window->SetVirtualSize(m_fListWidth, m_fListHeight);
    }
}

// Gathers the selected ranges afresh on each call, so a range that was unselected drops out, and
// several can be chosen together. The templates depend on whether there is a range, not on which
// one it is.
void YICDefineActivityStep::OnAgeSelected(uint8_t value)
{
    m_oChosenAges = YICNewArray();
    YOMSelectionManager* ages = m_selections[YIC_LIST_AGES];
    for (uint32_t i = 0; i < GetItemCount(YIC_LIST_AGES) && ages != nullptr; ++i)
        if (ages->IsSelected(i))
        {
            m_bAgesChosen = value;
            m_oChosenAges->Add(Boxed(*GetEntry(YIC_LIST_AGES, i)));
        }
    _SetTemplatesEnabled(m_oChosenAges->GetCount() > 0);
    m_entries[YIC_LIST_TEMPLATES] = _Rebuild(YIC_LIST_TEMPLATES, m_entries[YIC_LIST_TEMPLATES]);
    _ApplyNextRule();
}

// Keeps the focused template as the only selected one, as OnSubjectSelected does for subjects.
// Without a usable focus item the earlier choice stays and only Next is updated.
void YICDefineActivityStep::OnTemplateSelected(uint8_t value)
{
    YOMSelectionManager* templates = m_selections[YIC_LIST_TEMPLATES];
    const int32_t anchor = templates != nullptr ? templates->GetFocusItem() : -1;
    if (anchor >= 0 && static_cast<uint32_t>(anchor) < GetItemCount(YIC_LIST_TEMPLATES))
    {
        const uint32_t index = static_cast<uint32_t>(anchor);
        m_bTemplateChosen = value;
        m_chosenTemplate = *GetEntry(YIC_LIST_TEMPLATES, index);
        templates->ClearSelection();
        templates->Select(index);
        RedrawList(YIC_LIST_TEMPLATES);
    }
    _ApplyNextRule();
}

// Writes the copies kept when the choices were made, without asking whether all three are
// complete. Null data is ignored.
void YICDefineActivityStep::Store(YICActivityData* data)
{
    if (data == nullptr)
        return;
    data->SetSubjectName(m_chosenSubject.displayText);
    data->SetSubjectKey(m_chosenSubject.key);
    data->SetTemplateInfo(m_chosenTemplate.templateInfo);
    YDKPtr<YOSArray> ages = YICNewArray();
    // The ages of the chosen ranges go into one flat array, repeats included: the ranges 6, 7 and
    // 7, 8 give 6, 7, 7, 8.
    YICForEachElement(m_oChosenAges, [&](YOSInterface* element) {
        YIC_DEFINE_ACTIVITY_DATA* range = YICDefineEntryOf(element);
        if (range != nullptr)
            YICForEachElement(range->ages, [&](YOSInterface* age) { ages->Add(age); });
    });
    data->SetAges(ages);
}

// Restores the choices in the order in which they depend on each other: subject, age ranges,
// template. Returns 0 with Next enabled when all three are found, and 1 with Next disabled when
// one is missing. A null description also returns 0, but changes nothing.
uint32_t YICDefineActivityStep::Initialize(YICActivityData*, YICActivityDataDTO* description, YOSBOOL)
{
    if (description == nullptr)
        return 0;
    m_bSubjectChosen = m_bAgesChosen = m_bTemplateChosen = 0;
    for (const YDKPtr<YOMSelectionManager>& selection : m_selections)
        if (!selection.IsNull())
            selection->ClearSelection();
    m_oChosenAges = YICNewArray();
    for (uint32_t i = 0; i < GetItemCount(YIC_LIST_SUBJECTS) && m_bSubjectChosen == 0; ++i)
    {
        YIC_DEFINE_ACTIVITY_DATA* subject = GetEntry(YIC_LIST_SUBJECTS, i);
        if (subject == nullptr || subject->key != description->subjectKey)
            continue;
        m_bSubjectChosen = 1;
        m_chosenSubject = *subject;
        if (!m_selections[YIC_LIST_SUBJECTS].IsNull())
            m_selections[YIC_LIST_SUBJECTS]->Select(i);
        YDKPtr<YOSArray> ranges;
        m_oManager->AvailableAgeRanges(m_chosenSubject.key, &ranges);
        // The ranges must be stored here, because the next loop reads them from m_entries and
        // selects them by their index there.
        m_entries[YIC_LIST_AGES] = _Rebuild(YIC_LIST_AGES, ranges.IsNull() ? YICNewArray() : ranges);
    }
    if (m_bSubjectChosen != 0)
        for (uint32_t i = 0; i < GetItemCount(YIC_LIST_AGES); ++i)
        {
            YIC_DEFINE_ACTIVITY_DATA* range = GetEntry(YIC_LIST_AGES, i);
            YOSInterface* first = nullptr; // borrowed
            if (range == nullptr || range->ages.IsNull() || !range->ages->GetAt(0, &first))
                continue;
            auto* age = dynamic_cast<YDKObject<unsigned int>*>(first);
            // A range is judged by its first age alone. With minAge 6 and maxAge 9, a range that
            // starts at 8 is selected even if it runs to 10, while one that starts at 5 is not.
            if (age == nullptr || int32_t(age->GetValue()) < description->minAge ||
                int32_t(age->GetValue()) > description->maxAge)
                continue;
            m_bAgesChosen = 1;
            m_oChosenAges->Add(Boxed(*range));
            if (!m_selections[YIC_LIST_AGES].IsNull())
                m_selections[YIC_LIST_AGES]->Select(i);
        }
    const bool ranges = m_oChosenAges->GetCount() > 0;
    // Comes before the search for the template, as both calls replace the template entries; the
    // chosen copy is then taken from the final ones. Without a restored range the search is
    // skipped.
    _SetTemplatesEnabled(ranges);
    m_entries[YIC_LIST_TEMPLATES] = _Rebuild(YIC_LIST_TEMPLATES, m_entries[YIC_LIST_TEMPLATES]);
    for (uint32_t i = 0; ranges && i < GetItemCount(YIC_LIST_TEMPLATES) && m_bTemplateChosen == 0; ++i)
    {
        YIC_DEFINE_ACTIVITY_DATA* entry = GetEntry(YIC_LIST_TEMPLATES, i);
        if (entry == nullptr || entry->templateInfo.IsNull() || entry->templateInfo->id != description->templateId)
            continue;
        m_bTemplateChosen = 1;
        m_chosenTemplate = *entry;
        if (!m_selections[YIC_LIST_TEMPLATES].IsNull())
            m_selections[YIC_LIST_TEMPLATES]->Select(i);
    }
    if (m_bSubjectChosen != 0 && m_bAgesChosen != 0 && m_bTemplateChosen != 0)
    {
        m_oManager->EnableNextButton();
        return 0;
    }
    m_oManager->DisableNextButton();
    return 1;
}

// The focus follows the click, so that key presses go to the clicked window.
void YICDefineActivityStep::OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t,
                                              int32_t, uint32_t)
{
    if (sender != nullptr)
        sender->SetFocus();
}

void YICDefineActivityStep::OnWindowKeyDown(YWSWindow*, uint8_t key)
{
    YICCloseOnWizardKey(m_oManager, key);
}

void YICDefineActivityStep::OnWindowSize(YWSWindow* sender)
{
    // The pane gives the step its size once the dialog is laid out: the
    // lists follow its width.
    if (sender == nullptr || sender != m_pWindow)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    // Compares with the size that _Layout stored last, so the test has to come before _Layout is
    // called again.
    if (width == m_fWidth && height == m_fHeight)
        return;
    _Layout();
    for (uint32_t list = 0; list < YIC_DEFINE_LIST_COUNT; ++list)
    {
        if (m_lists[list].IsNull())
            continue;
        m_lists[list]->Move(m_listX[list], m_listY[list]);
        // This list only moves here: its height depends on whether it needs the bar, which
        // _SetTemplatesEnabled decides below.
        if (list == YIC_LIST_TEMPLATES)
            continue;
        m_lists[list]->SetSize(m_fListWidth, m_fListHeight);
        m_lists[list]->SetVirtualSize(_ExtentWidth(GetItemCount(list)), m_fListHeight);
    }
    // The copies made here carry their pictures and rectangles along, and neither depends on the
    // width of the list.
    _SetTemplatesEnabled(!m_oChosenAges.IsNull() && m_oChosenAges->GetCount() > 0);
    m_pWindow->Redraw(1, nullptr);
}

void YICDefineActivityStep::OnWindowPositionChanged(YWSWindow* sender, int32_t)
{
    if (sender != nullptr)
        sender->Redraw(1, nullptr);
}

// The step window and the lists share one listener, so the sender tells what to paint: the step
// window gets its background, edge lines and headings, a list goes to _DrawList.
void YICDefineActivityStep::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                         int32_t right, int32_t bottom)
{
    if (graphics == nullptr || sender == nullptr)
        return;
    if (sender == m_pWindow)
    {
        const uint32_t background =
            g_oWindowSystem.IsNull() ? 0xFFFFFFFF : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
        graphics->FillRectangle(0, 0, m_fWidth, m_fHeight, background);
        graphics->SetAntialias(1);
        const YOSPOINT topLine[2] = {{0, 0}, {m_fWidth, 0}};
        // One unit above the full height, so that the line falls inside the window.
        const YOSPOINT bottomLine[2] = {{0, m_fHeight - 1}, {m_fWidth, m_fHeight - 1}};
        graphics->DrawLines(topLine, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 0, 0, 0);
        graphics->DrawLines(bottomLine, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 0, 0, 0);
        for (uint32_t list = 0; list < YIC_DEFINE_LIST_COUNT; ++list)
        {
            const YIC_DEFINE_RECT& r = m_labelRects[list];
            graphics->DrawText(m_headings[list].GetBuffer(), r.left, r.top, r.right, r.bottom, m_font.GetBuffer(),
                               YIC_HEADING_SIZE, YGS_TEXT_STYLE_BOLD, kDefineTextFlags, YGS_TEXT_ALIGN_LEFT,
                               YIC_HEADING_COLOR);
        }
        return;
    }
    for (uint32_t list = 0; list < YIC_DEFINE_LIST_COUNT; ++list)
        if (sender == m_lists[list].Get())
            _DrawList(list, graphics, left, top, right, bottom);
}

// Works in the coordinates of the whole scrolled content. Pictures are drawn at their own
// rectangles; the scroll position serves to find the visible part and is not subtracted from them.
void YICDefineActivityStep::_DrawList(uint32_t list, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                                      int32_t bottom)
{
    YWSVirtualScrollWindow* window = m_lists[list];
    graphics->FillRectangle(float(left), float(top), float(right), float(bottom), kListBackground);
    float x = 0, y = 0, width = 0, height = 0;
    YDKPtr<YWSScrollBar> bar;
    // A bar that is missing or hidden counts as position 0.
    if (window->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bar) && !bar.IsNull() && bar->IsVisible())
        x = bar->GetPosition();
    if (window->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) && !bar.IsNull() && bar->IsVisible())
        y = bar->GetPosition();
    window->GetClientSize(&width, &height);
    const YOSRECT visible{x, y, x + width, y + height};
    for (uint32_t i = 0; i < GetItemCount(list); ++i)
    {
        const YIC_DEFINE_ACTIVITY_DATA* entry = GetEntry(list, i);
        if (entry == nullptr || entry->itemImage.IsNull())
            continue;
        const YOSRECT picture = Rect(entry->pictureRect);
        // At position 100 in a list 400 wide the visible part is 100 to 500, so a picture from 40
        // to 104 is still drawn for the sliver that shows.
        if (YDKRectsIntersect(picture, visible))
            graphics->DrawImage(entry->itemImage, picture.left, picture.top);
    }
    // Drawn after the pictures, so that they do not cover the selection.
    if (!m_selections[list].IsNull())
        m_selections[list]->Draw(graphics);
    // The frame follows the visible part and so stays at the window's edge while the content
    // scrolls. In the same example it runs from 100 to 499, which keeps its right line inside the
    // window.
    graphics->DrawRectangle(visible.left, visible.top, visible.right - 1, visible.bottom - 1, kListFrame, 1.0f, 0, 0);
}
