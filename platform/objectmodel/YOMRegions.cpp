// Region areas, a page's region and its item list.
#include <algorithm>
#include <atomic>
#include <map>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YOMFacetTearOff.h"
#include "YOMFacetsImpl.h"
#include "YOMObjectImpl.h"

namespace
{
// Null text becomes an empty string, since a std::wstring must not be built from a null pointer.
std::wstring Text(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

YOSBOOL NewString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) ? 1 : 0;
}

// Gives -1, 0 or 1 using only operator<, so it serves numbers, tuples, maps and bools alike: false
// against true gives -1.
template <class T> int32_t RegionOrder(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One entry of an area, found by its id. AddItem overwrites a known id, so an id occurs once in an
// area.
struct AreaItem
{
    uint32_t id;
    uint32_t value1;
    uint32_t value2;
};

// A counted object that starts with one hold, its maker's. It keeps its own copy of the shape, so
// later changes to the caller's shape do not reach it.
class RegionAreaImpl final : public YOMRegionArea
{
public:
    RegionAreaImpl(YOSShape* shape, std::wstring name, std::wstring value, uint32_t flags)
        : m_name(std::move(name)), m_value(std::move(value)), m_nFlags(flags)
    {
        YOSObject* copy = nullptr;
        // Without a shape, or when cloning fails, m_pShape stays null and GetShape answers 0.
        if (shape != nullptr && shape->Clone(&copy) && copy != nullptr)
            copy->QueryInterface(IID_YOSShape, reinterpret_cast<void**>(&m_pShape));
        // The query above took its own hold for m_pShape; this drops the one that came with the
        // clone.
        YOSSafeRelease(copy);
    }
    ~RegionAreaImpl() override { YOSSafeRelease(m_pShape); }
    RegionAreaImpl(const RegionAreaImpl&) = delete;
    RegionAreaImpl& operator=(const RegionAreaImpl&) = delete;

    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        // The count is kept in a local because the members are gone after the delete.
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMRegionArea, YOSObject>(this, id, out);
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        if (out == nullptr)
            return 0;
        // The constructor clones the shape again, so the two areas share none. Items and feedback
        // are not constructor arguments and are copied after it.
        RegionAreaImpl* copy = new RegionAreaImpl(m_pShape, m_name, m_value, m_nFlags);
        copy->m_items = m_items;
        copy->m_feedback = m_feedback;
        *out = copy;
        return 1;
    }
    // Orders areas by name, value, flags, items, feedback and last the shape; the first difference
    // decides.
    int32_t Compare(YOSObject* other) override
    {
        RegionAreaImpl* area = dynamic_cast<RegionAreaImpl*>(other);
        // Anything sorts after null. An object of another class is ordered by the bytes of the
        // type ids.
        if (area == nullptr)
            return other == nullptr ? 1 : YDKCompareBytes(GetTypeId(), other->GetTypeId(), sizeof(YOSIID));
        if (area == this)
            return 0;
        if (int32_t o = YDKSign(m_name.compare(area->m_name)))
            return o;
        if (int32_t o = YDKSign(m_value.compare(area->m_value)))
            return o;
        if (int32_t o = RegionOrder(m_nFlags, area->m_nFlags))
            return o;
        // The counts are compared first, so the loop below can use one index for both lists. An
        // area with two items sorts before one with three, whatever their ids.
        if (int32_t o = RegionOrder(m_items.size(), area->m_items.size()))
            return o;
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            const AreaItem& a = m_items[i];
            const AreaItem& b = area->m_items[i];
            // Tuples compare from the left: (1, 5, 9) comes before (1, 6, 0) because 5 < 6 settles
            // it.
            if (int32_t o = RegionOrder(std::make_tuple(a.id, a.value1, a.value2), std::make_tuple(b.id, b.value1, b.value2)))
                return o;
        }
        if (int32_t o = RegionOrder(m_feedback, area->m_feedback))
            return o;
        // An area without a shape sorts before one with a shape, and two without are equal. Past
        // this line both pointers can be used.
        if (m_pShape == nullptr || area->m_pShape == nullptr)
            return RegionOrder(m_pShape != nullptr, area->m_pShape != nullptr);
        return YDKSign(m_pShape->Compare(area->m_pShape));
    }
    const YOSIID* GetTypeId() override { return &IID_YOMRegionArea; }

    // Hands out the area's own shape with a hold for the caller, not another clone, so a change
    // made through it changes the area.
    YOSBOOL GetShape(YOSShape** out) override
    {
        if (out == nullptr)
            return 0;
        *out = m_pShape;
        if (m_pShape != nullptr)
            m_pShape->Retain();
        return m_pShape != nullptr ? 1 : 0;
    }
    YOSBOOL GetAttributeName(YOSString** out) override { return NewString(m_name, out); }
    YOSBOOL GetAttributeValue(YOSString** out) override { return NewString(m_value, out); }
    uint32_t GetFlags() override { return m_nFlags; }
    YOSBOOL AddItem(uint32_t id, uint32_t value1, uint32_t value2) override
    {
        // A known id gets its new values in place and keeps its position; a new id goes to the
        // end. Compare looks at items by position, so the order of adding counts.
        for (AreaItem& item : m_items)
            if (item.id == id)
            {
                item.value1 = value1;
                item.value2 = value2;
                return 1;
            }
        m_items.push_back(AreaItem{id, value1, value2});
        return 1;
    }
    // Writes at most max ids but returns the full count. With three items and max 2, two ids are
    // written and 3 is returned; a null out just asks for the count.
    uint32_t GetItemIds(uint32_t* out, uint32_t max) override
    {
        for (uint32_t i = 0; out != nullptr && i < max && i < m_items.size(); ++i)
            out[i] = m_items[i].id;
        return uint32_t(m_items.size());
    }
    YOSBOOL GetItem(uint32_t id, uint32_t* value1, uint32_t* value2) override
    {
        for (const AreaItem& item : m_items)
            if (item.id == id)
            {
                if (value1 != nullptr)
                    *value1 = item.value1;
                if (value2 != nullptr)
                    *value2 = item.value2;
                return 1;
            }
        return 0;
    }
    // An unknown trigger writes zeros and returns 0. The return value is what tells it from a
    // stored pair of zeros.
    YOSBOOL GetFeedback(uint32_t trigger, uint32_t* action1, uint32_t* action2) override
    {
        const auto found = m_feedback.find(trigger);
        const std::pair<uint32_t, uint32_t> actions = found != m_feedback.end() ? found->second : std::make_pair(0u, 0u);
        if (action1 != nullptr)
            *action1 = actions.first;
        if (action2 != nullptr)
            *action2 = actions.second;
        return found != m_feedback.end() ? 1 : 0;
    }
    YOSBOOL SetFeedback(uint32_t trigger, uint32_t action1, uint32_t action2) override
    {
        m_feedback[trigger] = std::make_pair(action1, action2);
        return 1;
    }
    uint32_t GetFeedbackTriggers(uint32_t* out, uint32_t max) override
    {
        uint32_t i = 0;
        // The map keeps its triggers sorted, so they come out in ascending order. As with
        // GetItemIds, the full count is returned even if max is smaller.
        for (const auto& entry : m_feedback)
        {
            if (out != nullptr && i < max)
                out[i] = entry.first;
            ++i;
        }
        return i;
    }

private:
    std::atomic<int32_t> m_nRefCount{1};
    YOSShape* m_pShape = nullptr; // held copy
    std::wstring m_name;
    std::wstring m_value;
    uint32_t m_nFlags;
    std::vector<AreaItem> m_items;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_feedback;
};

void CastArea(YOMChange& change, uint32_t what, YOMNode* page, YOMRegionArea* area)
{
    // Without a document behind the change, no event is sent.
    if (change.Document() != nullptr)
        change.Document()->Cast(what, false, page->AsObject(), area, true, 0, false);
}

// Puts an area at an index of the page's region (or takes it away).
void PutArea(YOMNode* page, YOMRegionArea* area, size_t index, bool add)
{
    // The page's list owns one hold on each area: taken here on adding, given back here on
    // removing. Both direct edits and undo records go through this function.
    YOMChange change(page);
    std::vector<YOMRegionArea*>& areas = YOMFacetsOf(page).areas;
    if (add)
    {
        area->Retain();
        // An index past the end is brought back to it: index 5 in a list of three areas inserts at
        // 3.
        areas.insert(areas.begin() + std::min(index, areas.size()), area);
        CastArea(change, YOM_EVENT_AREA_ADDED, page, area);
        return;
    }
    const auto found = std::find(areas.begin(), areas.end(), area);
    if (found == areas.end())
        return;
    areas.erase(found);
    // The event goes out before the list's hold is dropped, so listeners still get a live area.
    CastArea(change, YOM_EVENT_AREA_REMOVED, page, area);
    area->Release();
}

// Serves both adding and removing: Redo repeats the recorded direction and Undo passes its
// opposite. Its own hold keeps a removed area alive for as long as the record exists.
class AreaRecord final : public YOMRecord
{
public:
    AreaRecord(YOMNode* page, YOMRegionArea* area, size_t index, bool added)
        : m_page(page), m_pArea(area), m_nIndex(index), m_bAdded(added)
    {
        area->Retain();
    }
    ~AreaRecord() override { m_pArea->Release(); }
    void Undo() override { PutArea(m_page.Get(), m_pArea, m_nIndex, !m_bAdded); }
    void Redo() override { PutArea(m_page.Get(), m_pArea, m_nIndex, m_bAdded); }

private:
    YOMHeld m_page;
    YOMRegionArea* m_pArea; // held
    size_t m_nIndex;
    bool m_bAdded;
};

// The areas live in the node's facets, not in this object, so separate instances for one page work
// on the same list.
class RegionImpl final : public YOMFacetTearOff<YOMRegion>
{
public:
    using YOMFacetTearOff<YOMRegion>::YOMFacetTearOff;

    YOSBOOL GetAreas(YOSList** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out))
            return 0;
        // The list is filled under the document's lock, so it shows one state of the region. A
        // page outside a document is read without a lock.
        YOMDocumentImpl* document = m_pNode->FindDocument();
        if (document != nullptr)
            document->Lock();
        // A page may have no facets yet; the caller then gets an empty list, and reading does not
        // create them.
        if (const YOMFacets* facets = YOMFacetsIf(m_pNode))
            for (YOMRegionArea* area : facets->areas)
                (*out)->AddTail(area);
        if (document != nullptr)
            document->Unlock();
        return 1;
    }
    uint32_t GetAreaCount() override
    {
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        return facets != nullptr ? uint32_t(facets->areas.size()) : 0;
    }
    YOSBOOL AddArea(YOMRegionArea* area) override
    {
        if (area == nullptr || m_pNode->IsReadOnly())
            return 0;
        YOMChange change(m_pNode);
        std::vector<YOMRegionArea*>& areas = YOMFacetsOf(m_pNode).areas;
        // The test is by pointer, so an equal but separate area, such as a clone, can still be
        // added.
        if (std::find(areas.begin(), areas.end(), area) != areas.end())
            return 0;
        const size_t index = areas.size();
        PutArea(m_pNode, area, index, true);
        change.Push(std::unique_ptr<YOMRecord>(new AreaRecord(m_pNode, area, index, true)));
        return 1;
    }
    YOSBOOL RemoveArea(YOMRegionArea* area) override
    {
        if (area == nullptr || m_pNode->IsReadOnly())
            return 0;
        YOMChange change(m_pNode);
        std::vector<YOMRegionArea*>& areas = YOMFacetsOf(m_pNode).areas;
        const auto found = std::find(areas.begin(), areas.end(), area);
        if (found == areas.end())
            return 0;
        // The position is recorded so that undo puts the area back where it was among the others.
        const size_t index = size_t(found - areas.begin());
        // The record is made before the removal. Its hold keeps the area alive when PutArea gives
        // up the page's.
        change.Push(std::unique_ptr<YOMRecord>(new AreaRecord(m_pNode, area, index, false)));
        PutArea(m_pNode, area, index, false);
        return 1;
    }
    YOSBOOL IsActive() override
    {
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        // A page without facets counts as active.
        return facets == nullptr || facets->regionActive ? 1 : 0;
    }
};

// The whole item list before and after one change.
class ItemsRecord final : public YOMRecord
{
public:
    // Takes one hold per entry in each list, so an object in both is held twice and the destructor
    // can release the lists separately.
    ItemsRecord(YOMNode* page, std::vector<YOSObject*> before, std::vector<YOSObject*> after)
        : m_page(page), m_before(std::move(before)), m_after(std::move(after))
    {
        for (YOSObject* item : m_before)
            item->Retain();
        for (YOSObject* item : m_after)
            item->Retain();
    }
    ~ItemsRecord() override
    {
        for (YOSObject* item : m_before)
            item->Release();
        for (YOSObject* item : m_after)
            item->Release();
    }
    void Undo() override { Put(m_page.Get(), m_before); }
    void Redo() override { Put(m_page.Get(), m_after); }

    static void Put(YOMNode* page, const std::vector<YOSObject*>& items)
    {
        YOMChange change(page);
        std::vector<YOSObject*>& held = YOMFacetsOf(page).items;
        // The new entries are retained before the old ones are released. An object in both lists
        // would otherwise lose its last hold if nothing else held it.
        for (YOSObject* item : items)
            item->Retain();
        for (YOSObject* item : held)
            item->Release();
        held = items;
        change.Cast(YOM_EVENT_CONTENT_CHANGED, page);
    }

private:
    YOMHeld m_page;
    std::vector<YOSObject*> m_before, m_after; // held
};

class ItemListImpl final : public YOMFacetTearOff<YOMItemList>
{
public:
    using YOMFacetTearOff<YOMItemList>::YOMFacetTearOff;

    YOSBOOL Add(YOSObject* item) override
    {
        // The list stores a clone, so later changes to the caller's object do not reach the page.
        YOSObject* copy = nullptr;
        if (item == nullptr || m_pNode->IsReadOnly() || !item->Clone(&copy) || copy == nullptr)
            return 0;
        std::vector<YOSObject*> after = _Items();
        after.push_back(copy);
        _Change(after);
        // Drops the hold that came with the clone; the page's list and the undo record now have
        // their own.
        copy->Release();
        return 1;
    }
    YOSBOOL Clear() override
    {
        if (m_pNode->IsReadOnly())
            return 0;
        // Clearing an empty list succeeds without an undo record or an event.
        if (!HasItems())
            return 1;
        _Change({});
        return 1;
    }
    YOSBOOL HasItems() override { return GetCount() != 0 ? 1 : 0; }
    uint32_t GetCount() override
    {
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        return facets != nullptr ? uint32_t(facets->items.size()) : 0;
    }
    // Hands out the stored object itself, not a clone, with a hold for the caller.
    YOSBOOL GetAt(uint32_t index, YOSObject** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        if (facets == nullptr || index >= facets->items.size())
            return 0;
        *out = facets->items[index];
        (*out)->Retain();
        return 1;
    }

private:
    // Returns a copy of the pointers without taking holds. Callers can edit it while the page's
    // own list stays as it was.
    std::vector<YOSObject*> _Items()
    {
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        return facets != nullptr ? facets->items : std::vector<YOSObject*>();
    }
    void _Change(const std::vector<YOSObject*>& after)
    {
        YOMChange change(m_pNode);
        // The record has to come before Put: _Items() still gives the old list here, and the
        // record's holds keep dropped objects alive for undo.
        change.Push(std::unique_ptr<YOMRecord>(new ItemsRecord(m_pNode, _Items(), after)));
        ItemsRecord::Put(m_pNode, after);
    }
};
} // namespace

// The caller must pass a valid out. The cast to the interface comes before the one to void*,
// because the caller will read the address back as a YOMRegion.
YOSBOOL YOMQueryRegion(YOMNode* node, void** out)
{
    *out = static_cast<YOMRegion*>(new RegionImpl(node));
    return 1;
}

YOSBOOL YOMQueryItemList(YOMNode* node, void** out)
{
    *out = static_cast<YOMItemList*>(new ItemListImpl(node));
    return 1;
}

// Null name or value is stored as an empty string. The new area's one hold belongs to the caller.
YOMRegionArea* YOMCreateRegionArea(YOSShape* shape, const wchar_t* name, const wchar_t* value, uint32_t flags)
{
    return new RegionAreaImpl(shape, Text(name), Text(value), flags);
}
