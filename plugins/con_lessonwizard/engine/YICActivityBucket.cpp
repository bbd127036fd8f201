// Activity buckets, their filters and their data-access handles.
#include "YICActivityBucket.h"

#include <algorithm>
#include <string>

#include "YDKGlobals.h"
#include "YDKObject.h"

#define YIC_BUCKET_LOG(level, ...) YIC_WIZARD_LOG("YICActivityBucket", level, __VA_ARGS__)

namespace
{
// On success *out is a non-null empty list, so callers use it without another test. On failure it
// is null, and a null out is refused before the factory is asked.
YOSBOOL CreateList(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
    {
        YIC_WIZARD_LOG("YICActivityBucket", YOS_LOG_ERROR, L"Failed to create list\n");
        return 0;
    }
    return 1;
}

// Success needs both a found property and a non-null string, so a caller may read the text
// straight away after a 1. The extended flag only chooses which of the item's two lookups is
// asked.
YOSBOOL ItemProperty(YICItem* item, const wchar_t* name, YOSString** out, bool extended)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (item == nullptr)
        return 0;
    const YOSBOOL found = extended ? item->GetExtendedProperty(name, out) : item->GetProperty(name, out);
    return found && *out != nullptr ? 1 : 0;
}

// An item that cannot give a signature yields an empty one. FindItem compares signatures only when
// the reference has one, so such an item is not matched by accident.
YDKString SignatureOf(YICActivityItem* item)
{
    YDKString signature;
    if (!item->GetSignature(signature.Reset()))
        signature.Clear();
    return signature;
}

// Reports failure only through *out, which stays null without a factory; callers test the pointer.
void NewText(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return;
    *out = nullptr;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text.c_str(), out);
}
} // namespace

YICActivityBucketFilter::YICActivityBucketFilter(YICItem* attribute, YICItem* value, bool isNot)
    : m_oAttribute(attribute), m_oValue(value), m_bNot(isNot)
{
}

YOSBOOL YICActivityBucketFilter::GetAttribute(YICItem** out)
{
    return YDKHandOut(m_oAttribute.Get(), out);
}

YOSBOOL YICActivityBucketFilter::GetValue(YICItem** out)
{
    return YDKHandOut(m_oValue.Get(), out);
}

// Looks up the attribute's id in the map and searches the collection found there for the filter's
// value. Whatever keeps the value from being found (no map, no entry, an empty collection) counts
// as "not listed", which a plain filter rejects and a negated one accepts. With values 3 and 7
// listed, a filter on 7 gives true and its negation false; with only 3 listed the answers swap.
bool YICActivityBucketFilter::Matches(YOSMap* values)
{
    if (m_oAttribute.IsNull() || m_oValue.IsNull() || values == nullptr)
        return m_bNot;
    YDKPtr<YDKObject<unsigned int>> key;
    key.Attach(new YDKObject<unsigned int>(static_cast<unsigned int>(m_oAttribute->GetID())));
    YOSInterface* listed = nullptr;
    YDKPtr<YOSCollection> list;
    if (!values->Lookup(key.Get(), &listed) || listed == nullptr ||
        !listed->QueryInterface(IID_YOSCollection, list.Receive()))
        return m_bNot;
    YDKPtr<YOSEnumeration> walk;
    if (list->CreateEnumeration(&walk) && !walk.IsNull())
        while (walk->HasMore())
        {
            YOSInterface* element = nullptr;
            walk->GetNext(&element);
            YDKPtr<YICItem> value;
            // Values are compared by type and id rather than by address, so two objects standing
            // for the same value are equal.
            if (element != nullptr && element->QueryInterface(IID_YICItem, value.Receive()) &&
                value->GetType() == m_oValue->GetType() && value->GetID() == m_oValue->GetID())
                return !m_bNot;
        }
    return m_bNot;
}

YOSBOOL YICActivityBucketFilter::GetAttributeProperty(const wchar_t* name, YOSString** out)
{
    return ItemProperty(m_oAttribute.Get(), name, out, false);
}

YOSBOOL YICActivityBucketFilter::GetValueProperty(const wchar_t* name, YOSString** out)
{
    return ItemProperty(m_oValue.Get(), name, out, false);
}

YOSBOOL YICActivityBucketFilter::GetValueExtendedProperty(const wchar_t* name, YOSString** out)
{
    return ItemProperty(m_oValue.Get(), name, out, true);
}

void YICActivityBucketFilter::Print()
{
    YIC_WIZARD_LOG("YICActivityBucketFilter", YOS_LOG_STATUS, L"BucketFilter [Attribute=%ls] [Value=%ls] [Not=%ls]\n",
                   YICItemKey(m_oAttribute).GetBuffer(), YICItemKey(m_oValue).GetBuffer(),
                   m_bNot ? L"TRUE" : L"FALSE");
}

YICActivityBucket::YICActivityBucket(const wchar_t* locale, YOSList* filters, YICAssetBase* assets,
                                     YICRandom* random)
    : m_locale(locale), m_oAssets(assets), m_oRandom(random)
{
    YDKPtr<YOSEnumeration> walk;
    if (filters != nullptr && filters->CreateEnumeration(&walk) && !walk.IsNull())
        while (walk->HasMore())
        {
            YOSInterface* element = nullptr;
            walk->GetNext(&element);
            // The bucket list hands filters only.
            if (element != nullptr)
                m_filters.push_back(YDKPtr<YICActivityBucketFilter>(static_cast<YICActivityBucketFilter*>(element)));
        }
}

YICActivityBucket::~YICActivityBucket()
{
    // The items were constructed with a pointer to this bucket, so the bucket lets go of them
    // while its filters still exist.
    m_items.clear();
    m_filters.clear();
}

// All filters must agree, and the first refusal ends the search. A bucket without filters accepts
// everything.
bool YICActivityBucket::Matches(YOSMap* values)
{
    for (const YDKPtr<YICActivityBucketFilter>& filter : m_filters)
        if (!filter->Matches(values))
            return false;
    return true;
}

// Neither tests the filters nor looks for duplicates: the caller asks Matches first, and each call
// with an entity appends a new item. The order of the calls becomes the list order that selection
// and removal follow.
YOSBOOL YICActivityBucket::AddItem(YICItem* entity, YOSMap* values, YOSList* attributes)
{
    if (entity == nullptr)
        return 0;
    YDKPtr<YICActivityItem> item;
    item.Attach(new YICActivityItem(m_locale.GetBuffer(), entity, values, attributes, this, m_oAssets.Get()));
    m_items.push_back(item);
    return 1;
}

// Any mode other than text is treated as the picture mode, so the callers check that the mode is
// valid before they get here.
bool YICActivityBucket::IsUsable(YICActivityItem* item, int32_t mode)
{
    return mode == YIC_ITEM_MODE_TEXT || item->HasImage();
}

// A group counts as its members, not as an item of its own, and the members are not tested for
// pictures. A group of three, one item with a picture and one without give 5 in text mode and 4 in
// picture mode.
uint32_t YICActivityBucket::GetNumItems(int32_t mode)
{
    if (!YICIsValidItemMode(mode))
        return 0;
    uint32_t count = 0;
    for (const YDKPtr<YICActivityItem>& item : m_items)
        if (item->GetType() == YIC_ITEM_KIND_GROUP)
            count += uint32_t(item->GetMembers().size());
        else if (IsUsable(item.Get(), mode))
            ++count;
    return count;
}

// Unlike the other counts, this one looks at a group's own flag as well as its members' flags,
// since TakeOutOfPool can clear either. The result is what SelectItems measures against the
// capacity.
uint32_t YICActivityBucket::GetNumSelected()
{
    uint32_t count = 0;
    for (const YDKPtr<YICActivityItem>& item : m_items)
    {
        count += item->IsSelected() ? 1 : 0;
        for (const YDKPtr<YICActivityItem>& member : item->GetMembers())
            count += member->IsSelected() ? 1 : 0;
    }
    return count;
}

uint32_t YICActivityBucket::GetNumWithInclusion(int32_t setting)
{
    uint32_t count = 0;
    for (const YDKPtr<YICActivityItem>& item : m_items)
        if (item->GetType() == YIC_ITEM_KIND_GROUP)
        {
            for (const YDKPtr<YICActivityItem>& member : item->GetMembers())
                count += member->GetInclusion() == setting ? 1 : 0;
        }
        else if (item->GetInclusion() == setting)
        {
            ++count;
        }
    return count;
}

// Counts by the same rule as GetNumItems (members untested, single items usable in the mode), so
// that CanSetInclusionSetting can subtract one from the other.
uint32_t YICActivityBucket::GetNumEligibleWithInclusion(int32_t mode, int32_t setting)
{
    if (!YICIsValidItemMode(mode))
        return 0;
    uint32_t count = 0;
    for (const YDKPtr<YICActivityItem>& item : m_items)
        if (item->GetType() == YIC_ITEM_KIND_GROUP)
        {
            for (const YDKPtr<YICActivityItem>& member : item->GetMembers())
                count += member->GetInclusion() == setting ? 1 : 0;
        }
        else if (item->GetInclusion() == setting && IsUsable(item.Get(), mode))
        {
            ++count;
        }
    return count;
}

// Groups are flattened into their members, and the group itself is not listed. The mode is only
// checked for validity; picture mode does not drop text-only items here, which is the work of
// RemoveTextOnlyItems.
YOSBOOL YICActivityBucket::GetItems(int32_t mode, YOSList** out, int32_t inclusion)
{
    if (out != nullptr)
        *out = nullptr;
    if (!YICIsValidItemMode(mode) || (inclusion != YIC_INCLUSION_ANY && !YICIsValidInclusion(inclusion)) ||
        !CreateList(out))
        return 0;
    const auto Wanted = [inclusion](YICActivityItem* item) {
        return inclusion == YIC_INCLUSION_ANY || item->GetInclusion() == inclusion;
    };
    for (const YDKPtr<YICActivityItem>& item : m_items)
        if (item->GetType() == YIC_ITEM_KIND_GROUP)
        {
            for (const YDKPtr<YICActivityItem>& member : item->GetMembers())
                if (Wanted(member.Get()))
                    (*out)->AddTail(member.Get());
        }
        else if (Wanted(item.Get()))
        {
            (*out)->AddTail(item.Get());
        }
    return 1;
}

// A group counts as having pictures without a look at its members, the same rule by which
// RemoveTextOnlyItems keeps it.
YOSBOOL YICActivityBucket::HasImageItems()
{
    for (const YDKPtr<YICActivityItem>& item : m_items)
        if (item->GetType() == YIC_ITEM_KIND_GROUP || item->HasImage())
            return 1;
    return 0;
}

// Clears only the selected flags; inclusion settings and capacity stay, so a following SelectItems
// takes the INCLUDE items first again.
void YICActivityBucket::ClearSelection()
{
    for (const YDKPtr<YICActivityItem>& item : m_items)
    {
        item->SetSelected(0);
        for (const YDKPtr<YICActivityItem>& member : item->GetMembers())
            member->SetSelected(0);
    }
}

// Tops the selection up to the capacity and lists only the items newly selected, so it can be
// called again after places have come free. With capacity 5, two items selected and one more set
// to INCLUDE, that one is taken first and two places are left to draw for. Too few candidates is
// no failure: the list is just shorter.
YOSBOOL YICActivityBucket::SelectItems(int32_t mode, YOSList** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (!YICIsValidItemMode(mode) || !CreateList(out))
        return 0;
    std::vector<YICActivityItem*> candidates;
    uint32_t count = GetNumSelected();
    count = SelectIncludedItems(mode, count, m_items, candidates, *out);
    // The test also keeps the unsigned subtraction from wrapping when more items are selected than
    // the capacity.
    if (count < m_nCapacity)
        PickRandomItems(m_nCapacity - count, candidates, *out);
    return 1;
}

// INCLUDE items are selected at once in list order; EITHER items usable in
// the mode become candidates for the places left.
uint32_t YICActivityBucket::SelectIncludedItems(int32_t mode, uint32_t count, const Items& items,
                                                std::vector<YICActivityItem*>& candidates, YOSList* out)
{
    // A full bucket returns before any candidate is gathered. SelectItems then skips the draw, so
    // an incomplete candidate list does no harm.
    if (count >= m_nCapacity)
        return count;
    for (const YDKPtr<YICActivityItem>& held : items)
    {
        YICActivityItem* item = held.Get();
        if (item->GetType() == YIC_ITEM_KIND_GROUP)
        {
            // Members share the running count and the candidate list with the single items, so a
            // group gets no quota of its own. The group object itself is not selected here.
            count = SelectIncludedItems(mode, count, item->GetMembers(), candidates, out);
        }
        else if (!item->IsSelected() && item->GetInclusion() != YIC_INCLUSION_EXCLUDE)
        {
            if (item->GetInclusion() == YIC_INCLUSION_INCLUDE)
            {
                item->SetSelected(1);
                out->AddTail(item);
                ++count;
            }
            else if (IsUsable(item, mode))
            {
                candidates.push_back(item);
            }
        }
        // Leaves only this level of the recursion. The caller's loop makes the same test as soon
        // as the group returns, so the whole walk ends.
        if (count >= m_nCapacity)
            break;
    }
    return count;
}

// Draws from the run's generator, never more often than there are
// candidates: a draw that hits a candidate already taken is lost, and the
// places still open after the last draw go to the candidates left, in list
// order.
void YICActivityBucket::PickRandomItems(uint32_t places, const std::vector<YICActivityItem*>& candidates,
                                        YOSList* out)
{
    const uint32_t count = uint32_t(candidates.size());
    uint32_t taken = 0;
    // The selected flag doubles as the mark for "already taken", so a repeated draw changes
    // neither the list nor the number taken.
    const auto Take = [&](YICActivityItem* item) {
        if (item == nullptr || item->IsSelected())
            return;
        item->SetSelected(1);
        out->AddTail(item);
        ++taken;
    };
    // Drawing is needed only when there are more candidates than places; otherwise the loop below
    // takes them all in list order and the generator does not advance. With 2 places and 3
    // candidates, draws of 1, 1, 1 take candidate 1 once, and the loop below then adds candidate
    // 0.
    if (count > places && !m_oRandom.IsNull())
        for (uint32_t draws = 0; draws < count && taken < places; ++draws)
            Take(candidates[m_oRandom->Draw(count)]);
    for (YICActivityItem* item : candidates)
    {
        if (taken >= places)
            break;
        Take(item);
    }
}

// Refuses items that are not selected and those set to INCLUDE, which hold their place. The count
// goes down only on a real removal, and callers must not pass zero, as it would wrap.
bool YICActivityBucket::TakeOutOfPool(YICActivityItem* item, uint32_t& count, YOSList* list)
{
    if (!item->IsSelected() || item->GetInclusion() == YIC_INCLUSION_INCLUDE)
        return false;
    item->SetSelected(0);
    list->AddTail(item);
    item->Print();
    --count;
    return true;
}

// Frees up to `count` places in list order, from the front. INCLUDE items are passed over, so
// fewer may come free than asked for.
uint32_t YICActivityBucket::ClearSelectedNotIncluded(uint32_t count, YOSList* list)
{
    YIC_BUCKET_LOG(YOS_LOG_STATUS, L"Remove following items from pool:\n");
    if (count == 0)
        return 0;
    YDKPtr<YOSList> own;
    // Without a list from the caller a local one collects the items, because the result is read
    // from the list's length.
    if (list == nullptr)
    {
        if (!CreateList(&own))
            return 0;
        list = own.Get();
    }
    for (const YDKPtr<YICActivityItem>& item : m_items)
    {
        if (count == 0)
            break;
        // A group taken out by its own flag uses up one of the count and its members are left
        // alone; they are visited only when the group itself stayed.
        if (TakeOutOfPool(item.Get(), count, list) || item->GetType() != YIC_ITEM_KIND_GROUP)
            continue;
        for (const YDKPtr<YICActivityItem>& member : item->GetMembers())
        {
            if (count == 0)
                break;
            TakeOutOfPool(member.Get(), count, list);
        }
    }
    return list->GetCount();
}

// Holds a reference to each item in a vector, so the callers can walk the same choice several
// times. Null entries and objects of other types are skipped.
std::vector<YDKPtr<YICActivityItem>> YICActivityBucket::ItemsOf(YOSList* items) const
{
    std::vector<YDKPtr<YICActivityItem>> result;
    YDKPtr<YOSEnumeration> walk;
    if (items != nullptr && items->CreateEnumeration(&walk) && !walk.IsNull())
        while (walk->HasMore())
        {
            YOSInterface* element = nullptr;
            walk->GetNext(&element);
            YDKPtr<YICActivityItem> item;
            if (element != nullptr && element->QueryInterface(IID_YICActivityItem, item.Receive()))
                result.push_back(item);
        }
    return result;
}

// Changes the setting of the given items and keeps the selection in step: INCLUDE brings them in
// and pushes others out, EXCLUDE takes them out and draws replacements, EITHER leaves the
// selection alone and both result lists null. Room is not checked here; CanSetInclusionSetting
// answers that beforehand.
YOSBOOL YICActivityBucket::SetInclusionSetting(int32_t mode, YOSList* items, int32_t setting, YOSList** added,
                                               YOSList** removed)
{
    if (added != nullptr)
        *added = nullptr;
    if (removed != nullptr)
        *removed = nullptr;
    const std::vector<YDKPtr<YICActivityItem>> chosen = ItemsOf(items);
    if (setting == YIC_INCLUSION_EITHER)
    {
        YIC_BUCKET_LOG(YOS_LOG_STATUS, L"Set EITHER\n");
        for (const YDKPtr<YICActivityItem>& item : chosen)
            item->SetInclusion(YIC_INCLUSION_EITHER);
        return 1;
    }
    if (setting == YIC_INCLUSION_INCLUDE)
    {
        YIC_BUCKET_LOG(YOS_LOG_STATUS, L"Set INCLUDE\n");
        YIC_BUCKET_LOG(YOS_LOG_STATUS, L"Adding following items to pool:\n");
        YDKPtr<YOSList> joining;
        YDKPtr<YOSList> leaving;
        if (!CreateList(&joining) || !CreateList(&leaving))
            return 0;
        // Only items not yet selected join. This has to be noted before the flags change, because
        // the number joining decides how many others must leave.
        for (const YDKPtr<YICActivityItem>& item : chosen)
            if (!item->IsSelected())
            {
                joining->AddTail(item.Get());
                item->Print();
            }
        // Set before the clearing below, so that chosen items already in the pool are protected
        // from it. With 5 selected and 2 chosen, one of them already in, one item joins and one
        // unprotected item leaves: still 5.
        for (const YDKPtr<YICActivityItem>& item : chosen)
            item->SetInclusion(YIC_INCLUSION_INCLUDE);
        ClearSelectedNotIncluded(joining->GetCount(), leaving.Get());
        for (const YDKPtr<YICActivityItem>& item : ItemsOf(joining.Get()))
            item->SetSelected(1);
        if (added != nullptr)
            *added = joining.Detach();
        if (removed != nullptr)
            *removed = leaving.Detach();
        return 1;
    }
    if (setting == YIC_INCLUSION_EXCLUDE)
    {
        YIC_BUCKET_LOG(YOS_LOG_STATUS, L"Set EXCLUDE\n");
        YIC_BUCKET_LOG(YOS_LOG_STATUS, L"Remove following items from pool:\n");
        YDKPtr<YOSList> leaving;
        if (!CreateList(&leaving))
            return 0;
        // Collected while the flags still tell who was in the pool; items excluded from outside it
        // are not reported as removed.
        for (const YDKPtr<YICActivityItem>& item : chosen)
            if (item->IsSelected())
            {
                leaving->AddTail(item.Get());
                item->Print();
            }
        for (const YDKPtr<YICActivityItem>& item : ItemsOf(leaving.Get()))
            item->SetSelected(0);
        // Must come before SelectItems, which would otherwise find the items just taken out among
        // its candidates and could pick them again.
        for (const YDKPtr<YICActivityItem>& item : chosen)
            item->SetInclusion(YIC_INCLUSION_EXCLUDE);
        YDKPtr<YOSList> joining;
        SelectItems(mode, &joining);
        if (added != nullptr)
            *added = joining.Detach();
        if (removed != nullptr)
            *removed = leaving.Detach();
        return 1;
    }
    return 0;
}

// Tells whether SetInclusionSetting has room for all the items at once, judging by their number
// alone. EITHER needs no room.
YOSBOOL YICActivityBucket::CanSetInclusionSetting(int32_t mode, YOSList* items, int32_t setting)
{
    if (items == nullptr)
        return 0;
    const int64_t count = items->GetCount();
    if (setting == YIC_INCLUSION_EITHER)
        return 1;
    // INCLUDE may claim only places not already held by INCLUDE items. With capacity 5 and 3
    // included, 2 more fit and 3 do not. The signed 64-bit arithmetic lets the difference go
    // negative instead of wrapping.
    if (setting == YIC_INCLUSION_INCLUDE)
        return int64_t(m_nCapacity) - int64_t(GetNumWithInclusion(YIC_INCLUSION_INCLUDE)) >= count ? 1 : 0;
    // EXCLUDE needs a spare item for each one given: those neither selected nor already excluded.
    // Of 10 items with 5 selected and 3 excluded, 2 are spare, so at most 2 can be excluded.
    if (setting == YIC_INCLUSION_EXCLUDE)
        return int64_t(GetNumItems(mode)) - int64_t(GetNumSelected()) -
                           int64_t(GetNumEligibleWithInclusion(mode, YIC_INCLUSION_EXCLUDE)) >=
                       count
                   ? 1
                   : 0;
    return 0;
}

// Resolves a stored reference by key first, then by signature. Several items may share a key, so a
// signature that fits neither an item nor its members moves the search on to the next one.
YOSBOOL YICActivityBucket::FindItem(const YIC_ACTIVITY_ITEM_DTO& reference, YICActivityItem** out)
{
    if (out != nullptr)
        *out = nullptr;
    YICActivityItem* found = nullptr;
    for (const YDKPtr<YICActivityItem>& item : m_items)
    {
        if (item->GetKey() != reference.name)
            continue;
        // A reference without a signature takes the first item with the key, which may be a group
        // as a whole.
        if (reference.signature.IsEmpty() || SignatureOf(item.Get()) == reference.signature)
        {
            found = item.Get();
            break;
        }
        // Members are reached only through an outer item whose key matched; their own keys are not
        // compared.
        for (const YDKPtr<YICActivityItem>& member : item->GetMembers())
            if (SignatureOf(member.Get()) == reference.signature)
            {
                found = member.Get();
                break;
            }
        if (found != nullptr)
            break;
    }
    if (found == nullptr)
        return 0;
    if (out != nullptr)
        YDKHandOut(found, out);
    return 1;
}

// Puts a referenced item back into the pool and makes room for it: each successful call raises the
// capacity by one, even if the item was selected before. It is therefore meant to run once per
// reference.
YOSBOOL YICActivityBucket::SelectItem(const YIC_ACTIVITY_ITEM_DTO& reference, YICActivityItem** out)
{
    YDKPtr<YICActivityItem> item;
    if (!FindItem(reference, &item))
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    ++m_nCapacity;
    item->SetSelected(1);
    if (out != nullptr)
        *out = item.Detach();
    return 1;
}

// Stores the setting without touching the selection, so no item joins or leaves the pool, unlike
// with SetInclusionSetting.
YOSBOOL YICActivityBucket::SetItemInclusionSetting(int32_t setting, const YIC_ACTIVITY_ITEM_DTO& reference)
{
    YDKPtr<YICActivityItem> item;
    if (!FindItem(reference, &item))
        return 0;
    item->SetInclusion(setting);
    return 1;
}

// The kept items go into a new list that is swapped in, which preserves their order and avoids
// erasing during the walk. Groups stay whole.
void YICActivityBucket::RemoveTextOnlyItems()
{
    Items kept;
    for (const YDKPtr<YICActivityItem>& item : m_items)
        if (item->GetType() == YIC_ITEM_KIND_GROUP || item->HasImage())
            kept.push_back(item);
        else
            YIC_BUCKET_LOG(YOS_LOG_STATUS, L"Removing text only item [Name=%ls] \n", item->GetKey().GetBuffer());
    m_items.swap(kept);
}

// Fits the bucket to the mode before items are chosen. Dropping text-only items is final: a later
// call for text does not bring them back.
void YICActivityBucket::PrepareForMode(bool image)
{
    if (image)
        RemoveTextOnlyItems();
    const uint32_t usable = GetNumItems(image ? YIC_ITEM_MODE_IMAGE : YIC_ITEM_MODE_TEXT);
    // The capacity is only ever lowered here. With 4 usable items a capacity of 6 becomes 4; with
    // 9 it stays 6.
    if (usable < m_nCapacity)
        m_nCapacity = usable;
}

// Joins the property of each filter's value with colons, in filter order: two values "a" and "b"
// give "a:b". Negated filters and values without the property are left out. If nothing remains the
// name is empty but still a success, and Print shows such a bucket as Distractor.
YOSBOOL YICActivityBucket::GetName(const wchar_t* property, YOSString** out)
{
    std::wstring name;
    for (const YDKPtr<YICActivityBucketFilter>& filter : m_filters)
    {
        if (filter->IsNot())
            continue;
        YDKPtr<YOSString> text;
        if (!filter->GetValueExtendedProperty(property, &text))
            continue;
        if (!name.empty())
            name += L":";
        name += text->GetBuffer();
    }
    NewText(name, out);
    return out != nullptr && *out != nullptr ? 1 : 0;
}

// A bucket without filters answers 0 and no list, whereas GetFilterStrings answers 1 with an empty
// list.
YOSBOOL YICActivityBucket::GetFilters(YOSList** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (m_filters.empty() || !CreateList(out))
        return 0;
    for (const YDKPtr<YICActivityBucketFilter>& filter : m_filters)
        (*out)->AddTail(filter.Get());
    return 1;
}

// Writes each filter as attribute key, value key and negation, for instance "x::y::FALSE".
// MatchesFilterStrings compares these texts exactly, so a change of the format makes texts stored
// earlier stop matching.
YOSBOOL YICActivityBucket::GetFilterStrings(YOSList** out)
{
    if (!CreateList(out))
        return 0;
    for (const YDKPtr<YICActivityBucketFilter>& filter : m_filters)
    {
        YDKPtr<YICItem> attribute;
        YDKPtr<YICItem> value;
        filter->GetAttribute(&attribute);
        filter->GetValue(&value);
        const std::wstring text = std::wstring(YICItemKey(attribute).GetBuffer()) + L"::" +
                                  YICItemKey(value).GetBuffer() + L"::" + (filter->IsNot() ? L"TRUE" : L"FALSE");
        YDKPtr<YOSString> string;
        NewText(text, &string);
        if (!string.IsNull())
            (*out)->AddTail(string.Get());
    }
    return 1;
}

// Compares the filters as a collection in which order is free but repeats count. An empty list
// matches a bucket without filters.
YOSBOOL YICActivityBucket::MatchesFilterStrings(YOSList* texts)
{
    YDKPtr<YOSList> own;
    if (texts == nullptr || !GetFilterStrings(&own) || own->GetCount() != texts->GetCount())
        return 0;
    std::vector<std::wstring> left;
    YDKPtr<YOSEnumeration> walk;
    if (own->CreateEnumeration(&walk) && !walk.IsNull())
        while (walk->HasMore())
        {
            YOSInterface* element = nullptr;
            walk->GetNext(&element);
            // The cast needs no query because GetFilterStrings adds nothing but the strings it
            // made itself; the texts from the caller are queried below.
            left.push_back(static_cast<YOSString*>(element)->GetBuffer());
        }
    // The same pointer receives the enumeration of the caller's texts next, so the first one is
    // let go before that.
    walk.Release();
    if (!texts->CreateEnumeration(&walk) || walk.IsNull())
        return 0;
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        YDKPtr<YOSString> text;
        if (element == nullptr || !element->QueryInterface(IID_YOSString, text.Receive()))
            return 0;
        const auto equal = std::find(left.begin(), left.end(), std::wstring(text->GetBuffer()));
        if (equal == left.end())
            return 0;
        // Each match is used up. Own texts A, A, B against A, B, B fail at the second B. As the
        // counts were equal at the start, finding every text leaves nothing over.
        left.erase(equal);
    }
    return 1;
}

void YICActivityBucket::Print()
{
    YDKString name;
    GetName(YIC_PROPERTY_KEY, name.Reset());
    YIC_BUCKET_LOG(YOS_LOG_STATUS, L"Bucket [Name=%ls] [NumTextItems=%d] [NumImageItems=%d] [Capacity=%d]\n",
                   name.IsEmpty() ? L"Distractor" : name.GetBuffer(), int(GetNumItems(YIC_ITEM_MODE_TEXT)),
                   int(GetNumItems(YIC_ITEM_MODE_IMAGE)), int(m_nCapacity));
    for (const YDKPtr<YICActivityBucketFilter>& filter : m_filters)
        filter->Print();
    for (const YDKPtr<YICActivityItem>& item : m_items)
        item->Print();
}

// A handle to a bucket that remembers the sequence number it was made under. Its reading methods
// check that number before they touch the bucket, so a handle kept beyond its build answers with
// zeros instead of old data.
YICActivityBucketDAO::YICActivityBucketDAO(YICActivityBucket* bucket, YICActivitySequenceSource* service,
                                           int32_t sequence)
    : m_oBucket(bucket), m_pService(service), m_nSequence(sequence)
{
}

YOSBOOL YICActivityBucketDAO::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICActivityBucketDAO>(this, id, out);
}

bool YICActivityBucketDAO::ValidSequenceNumber()
{
    return !m_oBucket.IsNull() && YICValidSequenceNumber("YICActivityBucketDAO", m_pService, m_nSequence);
}

// A zero can mean an empty selection or a handle that is no longer valid; the result does not tell
// them apart.
uint32_t YICActivityBucketDAO::GetNumSelected()
{
    return ValidSequenceNumber() ? m_oBucket->GetNumSelected() : 0;
}

uint32_t YICActivityBucketDAO::GetCapacity()
{
    return ValidSequenceNumber() ? m_oBucket->GetCapacity() : 0;
}

// With a particular inclusion setting only items usable in the mode are counted, as in the total
// for YIC_INCLUSION_ANY, so the two can be compared.
uint32_t YICActivityBucketDAO::GetNumItems(int32_t mode, int32_t inclusion)
{
    if (!ValidSequenceNumber())
        return 0;
    return inclusion == YIC_INCLUSION_ANY ? m_oBucket->GetNumItems(mode)
                                          : m_oBucket->GetNumEligibleWithInclusion(mode, inclusion);
}

YOSBOOL YICActivityBucketDAO::GetName(const wchar_t* property, YOSString** out)
{
    return ValidSequenceNumber() ? m_oBucket->GetName(property, out) : 0;
}

YOSBOOL YICActivityBucketDAO::GetFilterStrings(YOSList** out)
{
    if (!ValidSequenceNumber())
    {
        // The bucket, which would clear the result itself, is not reached on this path, so the
        // handle does it.
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return m_oBucket->GetFilterStrings(out);
}
