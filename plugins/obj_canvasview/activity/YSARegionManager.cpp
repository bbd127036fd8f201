/*
 * Turns the rule areas of the current page's region into sub-areas, and judges items by the
 * sub-area under their centre. Build reads the region's areas and cuts rectangles against each
 * other where they overlap, so that an overlap carries the rules of both areas, then applies the
 * placement feedback to the items. Sub-areas, known region ids and tile sizes form one cached
 * state: Clear empties it and Build fills it again, in that order. Document events arrive in
 * OnEvent on the thread that made the change, and the work that touches the cache is run on, or
 * posted to, the view thread.
 */
#include "YSARegionManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YOMDocumentManager.h"
#include "ygs/YGSGraphics.h"

namespace
{
float RegionRectWidth(const YOSRECT& r)
{
    return r.right - r.left;
}
float RegionRectHeight(const YOSRECT& r)
{
    return r.bottom - r.top;
}
// Both sides must be strictly above the threshold. The differences are signed, so a rectangle with
// swapped edges fails here, which is why callers normalize pieces first.
bool RegionRectBigEnough(const YOSRECT& r)
{
    return RegionRectWidth(r) > kYSASplitThreshold && RegionRectHeight(r) > kYSASplitThreshold;
}

// The rectangle of a rectangle shape as stored; false for other shapes.
bool RegionShapeRect(YOSShape* shape, YOSRECT* out)
{
    if (shape == nullptr || shape->GetShapeType() != YOS_SHAPE_RECTANGLE)
        return false;
    YDKPtr<YOSRectShape> rect;
    if (!shape->QueryInterface(IID_YOSRectShape, rect.Receive()) || rect.IsNull())
        return false;
    *out = rect->GetRect();
    return true;
}

// Gives a null pointer when there is no factory or the creation fails; callers test for it and
// skip the piece.
YDKPtr<YOSShape> RegionNewRectShape(const YOSRECT& r)
{
    YDKPtr<YOSRectShape> shape;
    if (g_oGeometryFactory.IsNull() ||
        !g_oGeometryFactory->CreateRectShape(r.left, r.top, r.right, r.bottom, nullptr, &shape))
        return YDKPtr<YOSShape>();
    return YDKPtr<YOSShape>(static_cast<YOSShape*>(shape));
}

// Takes the length from the string object instead of looking for a terminator. A null string or
// buffer reads as empty text.
std::wstring RegionText(YOSString* text)
{
    if (text == nullptr || text->GetBuffer() == nullptr)
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

// The strings of an attribute value: a collection of strings, or one string.
std::vector<std::wstring> RegionValueStrings(YOSObject* value)
{
    std::vector<std::wstring> strings;
    if (value == nullptr)
        return strings;
    YDKPtr<YOSString> single;
    if (value->QueryInterface(IID_YOSString, single.Receive()) && !single.IsNull())
    {
        strings.push_back(RegionText(single));
        return strings;
    }
    // Elements that are not strings are skipped, and a value of another kind gives an empty list,
    // so a required string is then simply not found.
    YDKPtr<YOSCollection> collection;
    if (!value->QueryInterface(IID_YOSCollection, collection.Receive()) || collection.IsNull())
        return strings;
    YDKPtr<YOSEnumeration> walk;
    if (!collection->CreateEnumeration(&walk) || walk.IsNull())
        return strings;
    while (walk->HasMore())
    {
        // Handed out without a reference.
        YOSInterface* element = nullptr;
        if (!walk->GetNext(&element) || element == nullptr)
            continue;
        YDKPtr<YOSString> text;
        if (element->QueryInterface(IID_YOSString, text.Receive()) && !text.IsNull())
            strings.push_back(RegionText(text));
    }
    return strings;
}

// Walks the tree depth first. An object with a home location is taken unless it is selected, and
// containers are entered either way, so a group can be listed together with its children. When
// homes is given, it grows in step with items: homes[i] belongs to items[i].
void RegionCollectItems(YOMObject* object, std::vector<YDKPtr<YOMObject>>& items, std::vector<YOSRECT>* homes)
{
    if (object == nullptr)
        return;
    YOSRECT home{};
    if (YSAGetHomeLocation(object, &home) && !object->IsSelected())
    {
        items.push_back(YDKPtr<YOMObject>(object));
        if (homes != nullptr)
            homes->push_back(home);
    }
    const uint32_t type = object->GetType();
    if (type != YOM_OBJECT_GROUP && type != YOM_OBJECT_LAYER && type != YOM_OBJECT_PAGE && type != YOM_OBJECT_SELECTION)
        return;
    const uint32_t count = object->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child))
            RegionCollectItems(child, items, homes);
    }
}

// Zero stands for "not a page"; _IsPageRegionEvent relies on that to turn such objects away.
uint32_t RegionObjectId(YOSInterface* object)
{
    YDKPtr<YOMObject> page;
    if (object == nullptr || !object->QueryInterface(IID_YOMPage, page.Receive()) || page.IsNull())
        return 0;
    return page->GetId();
}

// Whether a child added or removed brings or takes items.
bool RegionHoldsItems(YOMObject* object)
{
    return object != nullptr && !YSARegionManager::CollectItems(object).empty();
}
} // namespace

// Gives what is left of e around b, at most two pieces: one from the left or top, one from the
// right or bottom. The top is looked at only when the left strip is not wider than the threshold,
// and the bottom only when the right strip is not. With e from 0 to 100 both ways, b from 40 to 60
// across at full height, and a threshold of 10, the pieces are 0 to 40 and 60 to 100 across.
std::vector<YOSRECT> YSASplitRectAround(const YOSRECT& e, const YOSRECT& b)
{
    std::vector<YOSRECT> pieces;
    if (b.left > e.left + kYSASplitThreshold)
        pieces.push_back(YOSRECT{e.left, e.top, b.left, e.bottom});
    else if (b.top > e.top + kYSASplitThreshold)
        pieces.push_back(YOSRECT{e.left, e.top, e.right, b.top});
    if (e.right > b.right + kYSASplitThreshold)
        pieces.push_back(YOSRECT{b.right, e.top, e.right, e.bottom});
    else if (e.bottom > b.bottom + kYSASplitThreshold)
        pieces.push_back(YOSRECT{e.left, b.bottom, e.right, e.bottom});
    return pieces;
}

// ---- sub-areas

bool YSARegionSubArea::ContainsPoint(float x, float y) const
{
    return !m_shape.IsNull() && m_shape->ContainsPoint(x, y);
}

YOSRECT YSARegionSubArea::GetBounds() const
{
    return m_shape.IsNull() ? YOSRECT{} : m_shape->GetBounds();
}

void YSARegionSubArea::AddArea(YOMRegionArea* area)
{
    if (area == nullptr)
        return;
    YDKPtr<YOSString> name;
    YDKPtr<YOSString> value;
    area->GetAttributeName(&name);
    area->GetAttributeValue(&value);
    // Areas with the same attribute name merge into one rule that asks for all their values; an
    // equal value is stored once.
    m_rules[RegionText(name)].insert(RegionText(value));
    m_areas.push_back(YDKPtr<YOMRegionArea>(area));
}

// Takes out one entry for the area and tells whether it was there. RemoveRegionArea uses the
// result to drop sub-areas that have just lost their last area.
bool YSARegionSubArea::RemoveArea(YOMRegionArea* area)
{
    for (size_t i = m_areas.size(); i-- > 0;)
    {
        if (m_areas[i] != area)
            continue;
        YDKPtr<YOSString> name;
        YDKPtr<YOSString> value;
        area->GetAttributeName(&name);
        area->GetAttributeValue(&value);
        auto rule = m_rules.find(RegionText(name));
        if (rule != m_rules.end())
            rule->second.erase(RegionText(value));
        m_areas.erase(m_areas.begin() + std::ptrdiff_t(i));
        return true;
    }
    return false;
}

// Areas are appended as they are added, so where several overlap the earliest one decides the
// layout flags, and likewise the feedback below.
uint32_t YSARegionSubArea::GetLayoutFlags() const
{
    return m_areas.empty() ? 0 : m_areas.front()->GetFlags();
}

uint32_t YSARegionSubArea::GetFeedback(uint32_t trigger, bool correct) const
{
    if (m_areas.empty())
        return 0;
    // One call yields the actions for both outcomes; they start at zero in case the area sets
    // neither.
    uint32_t right = 0, wrong = 0;
    m_areas.front()->GetFeedback(trigger, &right, &wrong);
    return correct ? right : wrong;
}

// Asks only whether one of the rule names is present on the object, not whether its values fit;
// the flags read are not used.
bool YSARegionSubArea::RulesOn(YOMObject* object) const
{
    uint32_t flags = 0;
    for (const auto& rule : m_rules)
        if (object != nullptr && object->GetMetadataFlags(rule.first.c_str(), &flags))
            return true;
    return false;
}

// Right needs every rule name present with all its required values; extra values do no harm.
// Carrying only some of the names is wrong, not none: with rules for colour and shape, an item
// that has just the right colour satisfies 1 of 2 and comes out wrong.
uint32_t YSARegionSubArea::Check(YOMObject* object) const
{
    if (object == nullptr)
        return kYSACheckNone;
    size_t satisfied = 0;
    for (const auto& rule : m_rules)
    {
        YDKPtr<YOSObject> value;
        if (!object->GetMetadata(rule.first.c_str(), &value))
            continue;
        const std::vector<std::wstring> carried = RegionValueStrings(value);
        for (const std::wstring& required : rule.second)
            if (std::find(carried.begin(), carried.end(), required) == carried.end())
                return kYSACheckWrong;
        ++satisfied;
    }
    // Must come before the comparison below, since a sub-area without rules would otherwise match
    // 0 with 0 and call every item right.
    if (satisfied == 0)
        return kYSACheckNone;
    return satisfied == m_rules.size() ? kYSACheckRight : kYSACheckWrong;
}

// ---- the manager

YSARegionManager::YSARegionManager(YOMDocumentManager* manager, YSARegionView* view)
    : m_pManager(manager), m_pView(view), m_self(std::make_shared<YSARegionManager*>(this))
{
    // The listener and the event types have to exist before SetDocument at the end, which attaches
    // the listener and builds at once. Without a factory the manager still builds but hears no
    // events.
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        // Answer keys written quietly come with the quiet type.
        m_nDocumentType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
        m_nQuietType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_QUIET);
    }
    YDKGetImage(L"IMAGE_REGION_IMAGE_VALID", &m_imageValid);
    YDKGetImage(L"IMAGE_REGION_IMAGE_INVALID", &m_imageInvalid);
    YDKGetImage(L"IMAGE_REGION_TEXT_VALID", &m_textValid);
    YDKGetImage(L"IMAGE_REGION_TEXT_INVALID", &m_textInvalid);
    YDKPtr<YOMDocument> document;
    if (m_pManager != nullptr && m_pManager->GetDocument(&document))
        SetDocument(document);
}

// Destroying m_self along with the other members makes the weak pointers in posted work expire, so
// work still queued does nothing.
YSARegionManager::~YSARegionManager()
{
    if (!m_document.IsNull() && !m_listener.IsNull())
        m_document->RemoveListener(m_listener);
}

// Setting the same document again does not rebuild. The listener leaves the old document before
// the pointer is replaced; a null document just leaves the state cleared.
void YSARegionManager::SetDocument(YOMDocument* document)
{
    if (document == m_document)
        return;
    if (!m_document.IsNull() && !m_listener.IsNull())
        m_document->RemoveListener(m_listener);
    m_document = YDKPtr<YOMDocument>(document);
    if (!m_document.IsNull() && !m_listener.IsNull())
        m_document->AddListener(m_listener);
    Rebuild();
}

void YSARegionManager::Clear()
{
    // The ids must go together with the sub-areas: AddRegion skips a known id, so keeping them
    // would leave the next Build without sub-areas.
    m_regions.clear();
    m_subAreas.clear();
    m_tileSizes.clear();
    m_bBuilt = false;
}

bool YSARegionManager::_CurrentPage(YDKPtr<YOMPage>& page) const
{
    return !m_document.IsNull() && m_document->GetCurrentPage(&page) && !page.IsNull();
}

// Does nothing once built, until Clear is called. The region has to be read before the items,
// because IsActivityItem and FindSubAreaAt both search m_subAreas.
void YSARegionManager::Build()
{
    if (m_bBuilt || m_document.IsNull())
        return;
    YDKPtr<YOMPage> page;
    if (!_CurrentPage(page))
        return;
    m_fStandardW = 0;
    m_fStandardH = 0;
    YDKPtr<YOMRegion> region;
    if (!page->QueryInterface(IID_YOMRegion, region.Receive()) || region.IsNull())
        return;
    AddRegion(region);
    // An inactive region keeps its sub-areas, but its items are neither measured nor marked and
    // m_bBuilt stays false. A later Build gets here again without doubling the sub-areas, as the
    // region's id is already listed.
    if (!region->IsActive())
        return;
    for (const YDKPtr<YOMObject>& item : CollectItems(page))
    {
        if (!IsActivityItem(item))
            continue;
        YOSRECT home{};
        if (YSAGetHomeLocation(item, &home))
            UpdateStandardSize(home);
        const YOSRECT r = item->GetBoundingRect();
        // The centre of the bounding box decides, so an item lying across two sub-areas counts for
        // just one. A box from 10 to 30 across is tested at 20.
        const SubArea sub = FindSubAreaAt((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
        if (!sub)
            continue;
        // Opening a page shows the marks but never sends an item home.
        const uint32_t action = sub->GetFeedback(kYSATriggerPlaced, sub->Check(item) == kYSACheckRight);
        // A check of none also counts as not correct: an item that only carries names used by
        // another sub-area gets the wrong-placement action here.
        if (action != kYSAActionSendHome)
            ApplyFeedback(item, action, kYSABuildFeedbackFlags);
    }
    m_bBuilt = true;
}

void YSARegionManager::Rebuild()
{
    Clear();
    Build();
}

void YSARegionManager::Refresh()
{
    // The page view hears region changes on the thread that makes them.
    _OnViewThreadOrPost([this] { Rebuild(); });
}

void YSARegionManager::AddRegion(YOMRegion* region)
{
    const uint32_t id = RegionObjectId(region);
    if (std::find(m_regions.begin(), m_regions.end(), id) != m_regions.end())
        return;
    m_regions.push_back(id);
    YDKPtr<YOSList> areas;
    if (!region->GetAreas(&areas) || areas.IsNull())
        return;
    YDKPtr<YOSEnumeration> walk;
    if (!areas->CreateEnumeration(&walk) || walk.IsNull())
        return;
    while (walk->HasMore())
    {
        // Handed out without a reference.
        YOSInterface* element = nullptr;
        if (!walk->GetNext(&element) || element == nullptr)
            continue;
        YDKPtr<YOMRegionArea> area;
        if (element->QueryInterface(IID_YOMRegionArea, area.Receive()) && !area.IsNull())
            AddRegionArea(area);
    }
}

// Cuts the new area against the existing rectangles. With an old area from 0 to 100 across, a new
// one from 60 to 160, equal heights and a threshold of 10, the result is 0 to 60 with the old
// rules, 60 to 100 with both, and 100 to 160 with the new rules.
void YSARegionManager::AddRegionArea(YOMRegionArea* area)
{
    if (area == nullptr)
        return;
    m_tileSizes.clear();
    YDKPtr<YOSShape> shape;
    if (!area->GetShape(&shape) || shape.IsNull())
        return;
    YOSRECT r{};
    if (!RegionShapeRect(shape, &r))
    {
        // Other shapes are not cut: they become one sub-area whole and may lie over others, in
        // which case FindSubAreaAt takes the one added last.
        auto sub = std::make_shared<YSARegionSubArea>(shape);
        sub->AddArea(area);
        m_subAreas.push_back(sub);
        return;
    }
    // Holds the parts of the new area not yet given to an existing sub-area. The loop below runs
    // backwards from the starting size, so pieces appended on the way are not visited again.
    std::vector<YOSRECT> pending{YDKNormalizeRect(r)};
    for (size_t n = m_subAreas.size(); n-- > 0;)
    {
        // A copy of the shared pointer, not a reference, because the push_back calls below may
        // move the vector's storage.
        const SubArea s = m_subAreas[n];
        YOSRECT sr{};
        if (!RegionShapeRect(s->GetShape(), &sr) || !YDKRectsIntersect(sr, r))
            continue;
        const YOSRECT b = YDKIntersectRect(sr, r);
        if (!RegionRectBigEnough(b))
            continue;
        for (size_t p = pending.size(); p-- > 0;)
        {
            if (!YDKRectsIntersect(pending[p], b))
                continue;
            const YOSRECT piece = pending[p];
            pending.erase(pending.begin() + std::ptrdiff_t(p));
            for (const YOSRECT& rest : YSASplitRectAround(piece, b))
                pending.push_back(rest);
            // The list was changed inside its own loop, so the walk ends here after one piece has
            // been replaced by its remainders.
            break;
        }
        for (const YOSRECT& rest : YSASplitRectAround(sr, b))
        {
            const YOSRECT normal = YDKNormalizeRect(rest);
            if (!RegionRectBigEnough(normal))
                continue;
            YDKPtr<YOSShape> pieceShape = RegionNewRectShape(normal);
            if (pieceShape.IsNull())
                continue;
            // The copy has to be made before s receives the new area below; otherwise the parts
            // outside the overlap would take on its rules too.
            auto copy = std::make_shared<YSARegionSubArea>(*s);
            copy->SetShape(pieceShape);
            m_subAreas.push_back(copy);
        }
        // The existing sub-area itself shrinks to the overlap, so holders of its pointer see the
        // new shape and the added rule.
        YDKPtr<YOSShape> overlap = RegionNewRectShape(b);
        if (!overlap.IsNull())
            s->SetShape(overlap);
        s->AddArea(area);
        // Nothing of the new area is left to place, so the remaining sub-areas need no look.
        if (pending.empty())
            break;
    }
    // What no existing sub-area took becomes sub-areas with this area's rule alone. Pieces not
    // above the threshold in both directions are dropped.
    for (size_t p = pending.size(); p-- > 0;)
    {
        const YOSRECT normal = YDKNormalizeRect(pending[p]);
        if (!RegionRectBigEnough(normal))
            continue;
        YDKPtr<YOSShape> pieceShape = RegionNewRectShape(normal);
        if (pieceShape.IsNull())
            continue;
        auto sub = std::make_shared<YSARegionSubArea>(pieceShape);
        sub->AddArea(area);
        m_subAreas.push_back(sub);
    }
}

// One area may sit in several sub-areas, so all are visited, backwards so that erasing shifts only
// those already seen. Sub-areas still covered by another area stay, and pieces cut earlier are not
// joined again.
void YSARegionManager::RemoveRegionArea(YOMRegionArea* area)
{
    m_tileSizes.clear();
    for (size_t i = m_subAreas.size(); i-- > 0;)
        if (m_subAreas[i]->RemoveArea(area) && !m_subAreas[i]->HasAreas())
            m_subAreas.erase(m_subAreas.begin() + std::ptrdiff_t(i));
}

// Searches from the back, so the sub-area added last wins where shapes overlap. Null means the
// point is outside all of them.
YSARegionManager::SubArea YSARegionManager::FindSubAreaAt(float x, float y) const
{
    for (size_t i = m_subAreas.size(); i-- > 0;)
        if (m_subAreas[i]->ContainsPoint(x, y))
            return m_subAreas[i];
    return nullptr;
}

// Goes by rules alone, not position, and takes the first match in list order; null when the object
// satisfies no sub-area.
YSARegionManager::SubArea YSARegionManager::FindCorrectSubArea(YOMObject* object) const
{
    for (const auto& sub : m_subAreas)
        if (sub->Check(object) == kYSACheckRight)
            return sub;
    return nullptr;
}

bool YSARegionManager::IsActivityItem(YOMObject* object) const
{
    // Some sub-area's check is not "none": the item carries one of its names.
    for (const auto& sub : m_subAreas)
        if (sub->RulesOn(object))
            return true;
    return false;
}

YSARegionManager::ItemList YSARegionManager::CollectItems(YOMObject* root)
{
    return _CollectItems(root, nullptr);
}

YSARegionManager::ItemList YSARegionManager::_CollectItems(YOMObject* root, std::vector<YOSRECT>* homes)
{
    ItemList items;
    RegionCollectItems(root, items, homes);
    return items;
}

// Keeps the largest width and height separately, each limited by the cap, so the result may
// combine two items. Homes of 80 by 50 and 60 by 70 give 80 by 70 if the cap allows. Build resets
// both to zero first.
void YSARegionManager::UpdateStandardSize(const YOSRECT& home)
{
    m_fStandardW = std::min(std::max(m_fStandardW, home.right - home.left), kYSAStandardSizeCap);
    m_fStandardH = std::min(std::max(m_fStandardH, home.bottom - home.top), kYSAStandardSizeCap);
}

// ---- document events

void YSARegionManager::_OnViewThreadOrPost(std::function<void()> work)
{
    if (_OnViewThread())
    {
        work();
        return;
    }
    // The work captures the manager's bare pointer, so the posted call first checks through this
    // weak pointer that the manager still exists.
    std::weak_ptr<YSARegionManager*> self = m_self;
    // Without a view there is no way to the GTK thread: the change is left.
    if (m_pView == nullptr || !m_pView->PostToViewThread([self, work] {
            if (self.lock())
                work();
        }))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"A document event of another thread could not reach the GTK thread");
}

void YSARegionManager::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr)
        return;
    const uint32_t type = YOSEventTypeNumber(record->id);
    // Zero is refused separately so that it cannot match a type number that is itself zero.
    if (type == 0 || (type != m_nDocumentType && type != m_nQuietType))
        return;
    const uint32_t group = YOSEventGroup(record->id);
    const uint32_t code = YOSEventCode(record->id);
    YOMObject* first = static_cast<YOMObject*>(YOMEventValue(event, 1));
    if (group == 11 && code <= 1)
    {
        // The objects are put in pointers that the work captures by value, since it may run after
        // this call has returned and must not go back to the event.
        YDKPtr<YOMObject> region(first);
        YDKPtr<YOMRegionArea> area(static_cast<YOMRegionArea*>(YOMEventValue(event, 2)));
        _OnViewThreadOrPost([this, region, area, code] { _OnAreaEvent(region, area, code); });
    }
    else if (group == 0 && code == 1)
    {
        const wchar_t* key = static_cast<const wchar_t*>(YOMEventValue(event, 2));
        if (first == nullptr || key == nullptr)
            return;
        YDKPtr<YOMObject> object(first);
        // The key text lives only during the call; the value is read again
        // when the work runs.
        std::wstring name(key);
        // Filtering here keeps other metadata changes from being posted to the view thread at all.
        if (name != L"HOME_LOCATION" && name != L"YM_RESET_ANSWERS" && name != L"YM_SHOW_ANSWERS" &&
            name != L"YM_DISPLAY_ANSWERS" && name != L"YM_ACTIVITY_SETTINGS")
            return;
        _OnViewThreadOrPost([this, object, name] { _OnMetadataEvent(object, name.c_str()); });
    }
    else if (group == 1 && code <= 1)
    {
        YDKPtr<YOMObject> child(static_cast<YOMObject*>(YOMEventValue(event, 2)));
        if (!RegionHoldsItems(child))
            return;
        // Items coming or going leave the sub-areas as they are; only the cached tile sizes depend
        // on them.
        _OnViewThreadOrPost([this] { m_tileSizes.clear(); });
    }
}

bool YSARegionManager::_IsPageRegionEvent(YOMObject* region)
{
    YDKPtr<YOMPage> page;
    if (!_CurrentPage(page))
        return false;
    const uint32_t id = RegionObjectId(region);
    return id != 0 && id == page->GetId();
}

// Both page and region are tested when the work runs, not when the event came, as the current page
// may have changed in between. A region that Build has not read is ignored.
void YSARegionManager::_OnAreaEvent(YOMObject* region, YOMRegionArea* area, uint32_t code)
{
    if (region == nullptr || area == nullptr || !_IsPageRegionEvent(region))
        return;
    const uint32_t id = RegionObjectId(region);
    if (std::find(m_regions.begin(), m_regions.end(), id) == m_regions.end())
        return;
    if (code == 0)
        AddRegionArea(area);
    else
        RemoveRegionArea(area);
    // Starts again from the region's own list of areas, which also renews the standard size and
    // the items' marks.
    Rebuild();
}

// A moved home only makes the tile sizes stale; the four other keys that OnEvent lets through go
// to the answer handling. The key belongs to the posted work and must not be kept after the call.
void YSARegionManager::_OnMetadataEvent(YOMObject* object, const wchar_t* key)
{
    if (std::wcscmp(key, L"HOME_LOCATION") == 0)
    {
        m_tileSizes.clear();
        return;
    }
    _RunAnswerKey(object, key);
}
