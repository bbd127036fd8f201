/*
 * Makes, copies, compares and frees the extra data a node carries beyond its plain state, and
 * answers queries for the interfaces built on it. The data hangs on the node's m_pFacets, which
 * stays null until YOMFacetsOf is first called; the readers here accept that null. Region areas,
 * items, preview and clip are counted references that the facets own, so copying has to clone or
 * retain them and the destructor releases them. While a node plays, its true state lies in `rest`,
 * and copying and YOMRestState use that instead of what the node shows.
 */
#include "YOMFacetsImpl.h"

#include <cstring>

#include "YOMFacetTearOff.h"
#include "YOMObjectImpl.h"
#include "yms/YMSMultimedia.h"
#include "ygs/YGSGraphics.h"

YOSBOOL YOMQueryAnimation(YOMNode* node, void** out);
YOSBOOL YOMQueryRegion(YOMNode* node, void** out);
YOSBOOL YOMQueryItemList(YOMNode* node, void** out);

YOMFacets::~YOMFacets()
{
    for (YOMRegionArea* area : areas)
        area->Release();
    for (YOSObject* item : items)
        item->Release();
    YOSSafeRelease(preview);
    YOSSafeRelease(clip);
}

// Calling this just to look creates facets and moves the tree stamp; a reader that can do without
// them should use YOMFacetsIf.
YOMFacets& YOMFacetsOf(YOMNode* node)
{
    if (node->m_pFacets == nullptr)
    {
        // Pages list the objects with facets they may play.
        YOMTreeChanged();
        node->m_pFacets = new YOMFacets();
    }
    return *node->m_pFacets;
}

void YOMDropFacets(YOMFacets* facets)
{
    delete facets;
}

// `to` is expected to have no facet content yet: areas and items are appended, and preview and
// clip are overwritten without a release.
void YOMCopyFacets(YOMNode* from, YOMNode* to)
{
    const YOMFacets* source = from->m_pFacets;
    if (source == nullptr)
        return;
    // A copy of a playing object is a copy of the object at rest.
    if (source->rest)
        to->RestoreState(*source->rest);
    YOMFacets& copy = YOMFacetsOf(to);
    copy.steps = source->steps;
    copy.options = source->options;
    copy.regionActive = source->regionActive;
    for (YOMRegionArea* area : source->areas)
    {
        YOSObject* areaCopy = nullptr;
        YOMRegionArea* typed = nullptr;
        // Clone and QueryInterface each give a reference. The typed one goes into the list and the
        // other is released below; an area that fails either call is left out of the copy.
        if (area->Clone(&areaCopy) && areaCopy != nullptr &&
            areaCopy->QueryInterface(IID_YOMRegionArea, reinterpret_cast<void**>(&typed)))
            copy.areas.push_back(typed);
        YOSSafeRelease(areaCopy);
    }
    for (YOSObject* item : source->items)
    {
        YOSObject* itemCopy = nullptr;
        // Items need no typed pointer, so the reference from Clone goes straight into the list.
        if (item->Clone(&itemCopy) && itemCopy != nullptr)
            copy.items.push_back(itemCopy);
    }
    copy.mediaPath = source->mediaPath;
    copy.mediaEntry = source->mediaEntry;
    copy.mediaType = source->mediaType;
    copy.preview = source->preview;
    if (copy.preview != nullptr)
        copy.preview->Retain();
    copy.clip = source->clip;
    if (copy.clip != nullptr)
        copy.clip->Retain();
    // A clone's attachments and media point into the same folder.
    copy.unpacked = source->unpacked;
}

bool YOMAnimates(YOMNode* node)
{
    const uint32_t kind = node->GetType();
    return kind != YOM_OBJECT_DOCUMENT && kind != YOM_OBJECT_LAYER && kind != YOM_OBJECT_SELECTION &&
           kind != YOM_OBJECT_STROKE_COLLECTION;
}

// Pages pass YOMAnimates too, so they answer all three interfaces, while other animating kinds
// answer just the first.
YOSBOOL YOMQueryFacet(YOMNode* node, const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (YOSIsEqualId(id, IID_YOMAnimation) && YOMAnimates(node))
        return YOMQueryAnimation(node, out);
    if (node->GetType() != YOM_OBJECT_PAGE)
        return 0;
    if (YOSIsEqualId(id, IID_YOMRegion))
        return YOMQueryRegion(node, out);
    if (YOSIsEqualId(id, IID_YOMItemList))
        return YOMQueryItemList(node, out);
    return 0;
}

YOMNodeState YOMRestState(YOMNode* node)
{
    const YOMFacets* facets = node->m_pFacets;
    return facets != nullptr && facets->rest ? *facets->rest : node->CaptureState();
}

namespace
{
template <class T> int32_t Order(const T& a, const T& b)
{
    // Needs nothing but operator<, so it serves sizes, flags, strings and the options map alike.
    // Sizes 1 and 3 give -1, where an unsigned subtraction would wrap.
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T> int32_t CompareValues(const std::vector<T*>& a, const std::vector<T*>& b)
{
    // The shorter list comes first whatever it contains; elements are compared only between lists
    // of equal length.
    if (int32_t o = Order(a.size(), b.size()))
        return o;
    for (size_t i = 0; i < a.size(); ++i)
        if (int32_t o = a[i]->Compare(b[i]))
            return o < 0 ? -1 : 1;
    return 0;
}
} // namespace

int32_t YOMCompareFacets(YOMNode* a, YOMNode* b)
{
    // Stands in for a node without facets, so such a node equals one whose facets were made but
    // left at their defaults.
    static const YOMFacets none;
    const YOMFacets& x = a->m_pFacets != nullptr ? *a->m_pFacets : none;
    const YOMFacets& y = b->m_pFacets != nullptr ? *b->m_pFacets : none;
    if (int32_t o = Order(x.steps.size(), y.steps.size()))
        return o;
    for (size_t i = 0; i < x.steps.size(); ++i)
    {
        if (int32_t o = Order(x.steps[i].kind, y.steps[i].kind))
            return o;
        // This orders raw bytes, not numeric values, so it serves to tell steps apart and to keep
        // a stable order.
        if (int32_t o = std::memcmp(&x.steps[i].step, &y.steps[i].step, sizeof(YOM_TRANSITION)))
            return o < 0 ? -1 : 1;
    }
    if (int32_t o = Order(x.options, y.options))
        return o;
    if (int32_t o = Order(x.regionActive, y.regionActive))
        return o;
    if (int32_t o = CompareValues(x.areas, y.areas))
        return o;
    if (int32_t o = CompareValues(x.items, y.items))
        return o;
    // Media compare by kind only: a loaded lesson keeps them elsewhere.
    return Order(x.mediaType, y.mediaType);
}
