// Answer checking on activity pages: the feedback the region areas ask for,
// the marks items carry as "VALIDATION" and draw turned with the item, and
// the teacher's reset, check and solve, from the menu or an answer key.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YOMObjectGeometry.h"
#include "YSARegionManager.h"
#include "ygs/YGSGraphics.h"

namespace
{
// An item belongs to the sub-area its bounding rectangle's centre lies in, so this point decides
// which feedback it gets.
YOSPOINT FeedbackCentre(YOMObject* object)
{
    const YOSRECT r = object->GetBoundingRect();
    return YOSPOINT{(r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f};
}

YOSRECT FeedbackUnion(const YOSRECT& a, const YOSRECT& b)
{
    return YOSRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// A selection object stands for its objects, any other object for itself.
YSARegionManager::ItemList FeedbackObjectsOf(YOMObject* object)
{
    YSARegionManager::ItemList objects;
    if (object == nullptr)
        return objects;
    // The children of a selection are taken as they are; FeedbackItemsOf later looks for the items
    // beneath them.
    if (object->GetType() != YOM_OBJECT_SELECTION)
    {
        objects.push_back(YDKPtr<YOMObject>(object));
        return objects;
    }
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child) && !child.IsNull())
            objects.push_back(child);
    }
    return objects;
}

// The items in and under the objects, in order.
YSARegionManager::ItemList FeedbackItemsOf(const YSARegionManager::ItemList& objects)
{
    YSARegionManager::ItemList items;
    for (const YDKPtr<YOMObject>& object : objects)
        for (const YDKPtr<YOMObject>& item : YSARegionManager::CollectItems(object))
            items.push_back(item);
    return items;
}

// The document's change brackets the teacher's commands: one undo step.
class FeedbackChange
{
public:
    // The document must not be null, as the group is opened at once. Closing it in the destructor
    // covers early returns too.
    explicit FeedbackChange(YOMDocument* document) : m_document(document) { m_document->BeginChangeGroup(0); }
    ~FeedbackChange() { m_document->EndChangeGroup(0); }
    FeedbackChange(const FeedbackChange&) = delete;
    FeedbackChange& operator=(const FeedbackChange&) = delete;

private:
    YDKPtr<YOMDocument> m_document;
};
} // namespace

// The mark sits inside the object, centred on its bottom edge. For an object from (0, 0) to (100,
// 50) and a 16 by 16 icon the result is (42, 34) to (58, 50).
YOSRECT YSAGetMarkRect(const YOSRECT& object, float w, float h)
{
    const float x1 = object.left + (object.right - object.left) * 0.5f - w * 0.5f;
    return YDKNormalizeRect(x1, object.bottom - h, x1 + w, object.bottom);
}

// Images have their own pair of icons; other objects, and null, take the text pair. The result can
// be null, which callers test for.
YGSBitmapImage* YSARegionManager::_Icon(YOMObject* object, bool right) const
{
    if (object != nullptr && object->GetType() == YOM_OBJECT_IMAGE)
        return right ? m_imageValid.Get() : m_imageInvalid.Get();
    return right ? m_textValid.Get() : m_textInvalid.Get();
}

// The area to redraw for an item and its mark. It allows for the larger of the right and wrong
// icons, so it holds whichever mark is there before or after a change. Without icons or a
// rectangle it is just the bounding rectangle.
YOSRECT YSARegionManager::_ItemArea(YOMObject* object) const
{
    YOSRECT area = object->GetBoundingRect();
    float w = 0, h = 0;
    for (bool right : {true, false})
        if (YGSBitmapImage* icon = _Icon(object, right))
        {
            w = std::max(w, float(icon->GetWidth()));
            h = std::max(h, float(icon->GetHeight()));
        }
    YOSPOINT a{}, b{};
    float angle = 0;
    if ((w <= 0 && h <= 0) || !object->GetRect(&a, &b, &angle))
        return area;
    const YOSRECT r = YDKNormalizeRect(a.x, a.y, b.x, b.y);
    const YOSRECT mark = YSAGetMarkRect(r, w, h);
    YOSPOINT corners[4] = {
        {mark.left, mark.top}, {mark.right, mark.top}, {mark.right, mark.bottom}, {mark.left, mark.bottom}};
    YDKPtr<YOSTransform> rotation = CreateRotationAboutCenter(r.left, r.top, r.right, r.bottom, angle);
    // Starting from an unturned corner can make the area larger than the turned mark but not
    // smaller.
    YOSRECT turned{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (YOSPOINT& corner : corners)
    {
        if (!rotation.IsNull())
            rotation->TransformPoint(corner);
        turned = FeedbackUnion(turned, YOSRECT{corner.x, corner.y, corner.x, corner.y});
    }
    return FeedbackUnion(area, turned);
}

void YSARegionManager::_Redraw(const YOSRECT& rect)
{
    if (m_pView != nullptr)
        m_pView->RedrawPageRect(rect);
}

void YSARegionManager::_RedrawItem(YOMObject* item)
{
    if (m_pView != nullptr)
        m_pView->RedrawPageRect(_ItemArea(item));
}

void YSARegionManager::ApplyFeedback(YOMObject* item, uint32_t action, uint32_t flags)
{
    if (item == nullptr)
        return;
    // Bit 0 is cleared before the flags go on to SetMetadata.
    const uint32_t metadataFlags = flags & ~1u;
    switch (action)
    {
    case kYSAActionSendHome:
    {
        YOSRECT home{};
        if (!YSAGetHomeLocation(item, &home))
            return;
        // Redrawn once where it lay and again after the move; leaving out the first call would
        // leave the old picture on the page.
        _RedrawItem(item);
        // Home restores position and size, and the angle goes back to 0. An item without a home
        // location was left above with its mark in place.
        item->SetRect(home.left, home.top, home.right, home.bottom, 0.0f);
        item->SetMetadata(L"VALIDATION", nullptr, metadataFlags);
        _RedrawItem(item);
        break;
    }
    case kYSAActionMarkRight:
    case kYSAActionMarkWrong: _MarkItem(item, action == kYSAActionMarkRight, metadataFlags); break;
    case kYSAActionMarkCatchAll:
        // Right in the catch-all only when no other sub-area takes it.
        ApplyFeedback(item, FindCorrectSubArea(item) ? kYSAActionMarkWrong : kYSAActionMarkRight, kYSAFeedbackFlags);
        break;
    case kYSAActionMoveToCorrect: _MoveToCorrectSubArea(item); break;
    default: break;
    }
}

void YSARegionManager::_MarkItem(YOMObject* item, bool right, uint32_t metadataFlags)
{
    if (!IsActivityItem(item) || g_oObjectFactory.IsNull())
        return;
    const uint8_t byte = right ? 1 : 0;
    YDKPtr<YOSData> value;
    if (!g_oObjectFactory->CreateData(&byte, 1, 0, &value) || value.IsNull())
        return;
    // The mark is one byte of data, 1 for right and 0 for wrong. It is stored even when there is
    // no icon to draw.
    item->SetMetadata(L"VALIDATION", value, metadataFlags);
    if (_Icon(item, right) != nullptr)
        _RedrawItem(item);
}

void YSARegionManager::_MoveToCorrectSubArea(YOMObject* item)
{
    // The sub-area's own feedback for an item moved into it may ask for the
    // move again: the item is where it belongs by then.
    if (m_nMoveDepth > 0)
        return;
    // Raised before anything that can call back into this method through ApplyFeedback, and
    // lowered at the end. A return added between the two would block later moves for good.
    ++m_nMoveDepth;
    const SubArea target = FindCorrectSubArea(item);
    _RedrawItem(item);
    // An item that no sub-area takes as correct goes home instead.
    if (!target)
        ApplyFeedback(item, kYSAActionSendHome, kYSAFeedbackFlags);
    else
    {
        const YOSPOINT c = FeedbackCentre(item);
        // An item already in its target is neither moved nor given feedback again, so its mark
        // stays.
        if (FindSubAreaAt(c.x, c.y) != target)
        {
            // The old mark belongs to the old place. It goes before the target's feedback below,
            // which may set a new one.
            item->SetMetadata(L"VALIDATION", nullptr, 4);
            // The bottom-right corner: last in the target's reading order.
            const YOSRECT b = target->GetBounds();
            // The centre lands 2 units inside the corner: bounds ending at (200, 100) give (198,
            // 98). The layout at the end then gives the item its real place.
            MoveObjectCentreTo(item, YOSPOINT{b.right - 2, b.bottom - 2});
            // No check is run here, as the target was chosen for being correct; hence the fixed
            // true.
            ApplyFeedback(item, target->GetFeedback(kYSATriggerPlaced, true), kYSAFeedbackFlags);
        }
    }
    ReLayoutSubAreas();
    --m_nMoveDepth;
}

// The feedback depends on the trigger and on whether the sub-area accepts the item. Outside the
// sub-areas nothing happens and an existing mark stays.
void YSARegionManager::_EvaluateItem(YOMObject* item, uint32_t trigger)
{
    const YOSPOINT c = FeedbackCentre(item);
    const SubArea sub = FindSubAreaAt(c.x, c.y);
    if (sub)
        ApplyFeedback(item, sub->GetFeedback(trigger, sub->Check(item) == kYSACheckRight), kYSAFeedbackFlags);
}

void YSARegionManager::DropObjects(const ItemList& objects, const YOSPOINT& point)
{
    const ItemList items = FeedbackItemsOf(objects);
    if (items.empty())
        return;
    if (FindSubAreaAt(point.x, point.y))
    {
        // All items get the same centre before the first is evaluated, because feedback may move
        // items and lay the sub-areas out again. ReLayoutSubAreas then spreads the pile.
        for (const YDKPtr<YOMObject>& item : items)
            MoveObjectCentreTo(item, point);
        for (const YDKPtr<YOMObject>& item : items)
            _EvaluateItem(item, kYSATriggerPlaced);
    }
    else
        for (const YDKPtr<YOMObject>& item : items)
            ApplyFeedback(item, kYSAActionSendHome, kYSAFeedbackFlags);
    ReLayoutSubAreas();
}

void YSARegionManager::DropObjects(YOMObject* selection, const YOSPOINT& point)
{
    DropObjects(FeedbackObjectsOf(selection), point);
}

// Unlike a drop, the items are judged where they lie, and one outside the sub-areas is not sent
// home.
void YSARegionManager::_ObjectsMoved(const ItemList& objects)
{
    const ItemList items = FeedbackItemsOf(objects);
    if (items.empty())
        return;
    for (const YDKPtr<YOMObject>& item : items)
        _EvaluateItem(item, kYSATriggerPlaced);
    ReLayoutSubAreas();
}

void YSARegionManager::ObjectsMoved(YOMObject* object)
{
    // The object goes in as it is, without the unfolding of a selection that ObjectMoved does.
    _ObjectsMoved(ItemList{YDKPtr<YOMObject>(object)});
}

void YSARegionManager::ObjectMoved(YOMObject* selection)
{
    // The moved objects are laid out together, once.
    _ObjectsMoved(FeedbackObjectsOf(selection));
}

// Looks at the given objects themselves, not at items beneath them. Those without a mark are
// skipped, so no needless change is recorded.
void YSARegionManager::ClearValidation(const ItemList& objects)
{
    for (const YDKPtr<YOMObject>& object : objects)
    {
        YDKPtr<YOSObject> value;
        if (object.IsNull() || !object->GetMetadata(L"VALIDATION", &value))
            continue;
        _RedrawItem(object);
        object->SetMetadata(L"VALIDATION", nullptr, 4);
    }
}

void YSARegionManager::ClearValidation(YOMObject* selection)
{
    ClearValidation(FeedbackObjectsOf(selection));
}

void YSARegionManager::DrawValidationMark(YOMObject* object, YGSGraphics* graphics) const
{
    if (object == nullptr || graphics == nullptr || g_oGeometryFactory.IsNull())
        return;
    const int32_t mark = YSAGetValidation(object);
    // Both missing marks and missing icons leave the graphics untouched, since the transform is
    // not changed until the mark is sure to be drawn.
    if (mark == kYSAUnmarked)
        return;
    YGSBitmapImage* icon = _Icon(object, mark == kYSAMarkedRight);
    YOSPOINT a{}, b{};
    float angle = 0;
    if (icon == nullptr || !object->GetRect(&a, &b, &angle))
        return;
    const YOSRECT r = YDKNormalizeRect(a.x, a.y, b.x, b.y);
    const YOSRECT m = YSAGetMarkRect(r, float(icon->GetWidth()), float(icon->GetHeight()));
    // The mark turns with the object about its centre.
    YDKPtr<YOSTransform> rotation = CreateRotationAboutCenter(r.left, r.top, r.right, r.bottom, angle);
    YDKPtr<YOSTransform> previous;
    graphics->GetTransform(&previous);
    YDKPtr<YOSTransform> transform;
    if (!g_oGeometryFactory->CreateTransform(&transform) || transform.IsNull())
        return;
    // The turn goes in ahead of the transform already set, because the mark's rectangle and the
    // turning centre are both in the object's coordinates. Swapping the two would put a turned
    // mark in the wrong place.
    if (!rotation.IsNull())
        transform->Append(rotation);
    if (!previous.IsNull())
        transform->Append(previous);
    graphics->SetTransform(transform);
    graphics->DrawImageScaled(icon, m.left, m.top, m.right, m.bottom);
    graphics->SetTransform(previous);
}

// The page is looked up before the change group opens, so without one nothing is recorded. View
// selections are cleared before items move. The closing layout is needed for items sent home, as
// that action does not lay out by itself.
void YSARegionManager::_ActOnEveryItem(uint32_t action)
{
    YDKPtr<YOMPage> page;
    if (!_CurrentPage(page))
        return;
    FeedbackChange change(m_document);
    if (m_pView != nullptr)
        m_pView->ClearViewSelections();
    for (const YDKPtr<YOMObject>& item : CollectItems(page))
        ApplyFeedback(item, action, kYSAFeedbackFlags);
    ReLayoutSubAreas();
}

void YSARegionManager::ResetAnswers()
{
    _ActOnEveryItem(kYSAActionSendHome);
}

void YSARegionManager::CheckAnswers()
{
    if (m_document.IsNull())
        return;
    FeedbackChange change(m_document);
    YDKPtr<YOMPage> page;
    if (!m_bBuilt || !_CurrentPage(page))
        return;
    // The items are gathered first, because feedback can move them during the check. One that was
    // outside at the start is not checked even if it ends up in a sub-area.
    ItemList placed;
    for (const YDKPtr<YOMObject>& item : CollectItems(page))
    {
        const YOSPOINT c = FeedbackCentre(item);
        if (FindSubAreaAt(c.x, c.y))
            placed.push_back(item);
    }
    for (const YDKPtr<YOMObject>& item : placed)
        _EvaluateItem(item, kYSATriggerChecked);
    ReLayoutSubAreas();
}

void YSARegionManager::SolveActivity()
{
    _ActOnEveryItem(kYSAActionMoveToCorrect);
}

void YSARegionManager::_RunAnswerKey(YOMObject* object, const std::wstring& key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key.c_str(), &value))
        return;
    // This key just refreshes the menu, so its value is not read as a number.
    if (key == L"YM_ACTIVITY_SETTINGS")
    {
        if (m_pView != nullptr)
            m_pView->RefreshActivityMenu();
        return;
    }
    const bool solve = key == L"YM_DISPLAY_ANSWERS";
    float number = 0;
    // Solving moves every item: a text that is no number does not solve.
    if (!YSAReadAnswerNumber(value, &number))
        number = solve ? -1.0f : 0.0f;
    // -1 means do nothing. A value that can't be read becomes -1 for solving but 0 for reset and
    // check, so those two still run.
    if (number == -1.0f)
        return;
    if (key == L"YM_RESET_ANSWERS")
        ResetAnswers();
    else if (key == L"YM_SHOW_ANSWERS")
        CheckAnswers();
    else if (solve)
        SolveActivity();
}
