/*
 * Pastes the clipboard along one of four paths chosen by the paste kind: objects onto target
 * pages, pages into the document, page properties onto pages, or a list handed back to the caller.
 * On the object path, stroke collections are opened first and animated objects are stripped, then
 * each target page gets its offset and its layer takes the objects through the vote question
 * filter. The order matters, because copies for several pages are made from the already stripped
 * objects. Update brackets on the document may nest: the filter opens its own inside the one
 * around the whole paste.
 */
#include "YOMPastePlacement.h"

#include <cmath>
#include <string>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKUtils.h"
#include "YOMClipboardManager.h"
#include "YOMHyperlinks.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// These strings must match the stored keys letter for letter. ONCLICK and OBJECT_NAME are left out
// because they are cleared under conditions of their own.
const wchar_t* const kPasteAnimationKeys[] = {L"ANIMATION", L"ANIMATES", L"ANIMATION_GUID",
                                              L"ANIMATION_INK_VERSION", L"ANIMAITION_INDEX"};

// A null object, an absent key and a value that is not a string all give the empty text, so
// callers can compare the result directly.
std::wstring PasteMetadataText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return std::wstring();
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() || text->GetBuffer() == nullptr ? std::wstring() : std::wstring(text->GetBuffer());
}

// Only the presence of the key counts; its value is not read. The object must not be null.
bool CarriesVoteQuestion(YOMObject* object)
{
    YDKPtr<YOSObject> value;
    return object->GetMetadata(L"YM_VOTE_QUESTION", &value) != 0;
}

// Stroke collections are not containers here, so HasVoteQuestion does not look inside them;
// FilterVoteQuestionObjects opens them before it asks.
bool IsContainerKind(uint32_t type)
{
    return type == YOM_OBJECT_GROUP || type == YOM_OBJECT_LAYER || type == YOM_OBJECT_PAGE;
}

// Groups go in whole: only stroke collections are opened, at any nesting depth. An empty
// collection adds nothing.
void AppendFlattened(YOMObject* object, YOSList** out)
{
    if (object->GetType() == YOM_OBJECT_STROKE_COLLECTION)
    {
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(object))
            AppendFlattened(child, out);
    }
    else
        YOMAppendTo(out, object);
}

// Climbs two parents, layer to page to document. A layer not yet attached gives null, and the
// caller then works without an update bracket.
YDKPtr<YOMDocument> DocumentOfLayer(YOMObject* layer)
{
    YDKPtr<YOMObject> page, document;
    if (layer == nullptr || !layer->GetParent(&page) || page.IsNull() || !page->GetParent(&document))
        return YDKPtr<YOMDocument>();
    return YOMAs<YOMDocument>(document);
}
} // namespace

bool FlattenGroups(YOSCollection* objects, YOSList** out)
{
    if (out == nullptr)
        return false;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(objects))
        AppendFlattened(object, out);
    // False also when there was nothing to append, since the list is only made for the first
    // object.
    return *out != nullptr;
}

YOSPOINT ComputeInsertPosition(YOMObject* layer, bool centre, YOSCollection* objects, float width, float height,
                               YOSTransform* transform)
{
    YOSPOINT offset{0.0f, 0.0f};
    std::vector<YDKPtr<YOMObject>> pasted = YOMObjectsOf(objects);
    YOSRECT bounds{0, 0, 0, 0};
    for (size_t i = 0; i < pasted.size(); ++i)
    {
        const YOSRECT rect = pasted[i]->GetBoundingRect();
        bounds = i == 0 ? rect : YDKUnionRect(bounds, rect);
    }
    const float halfWidth = (bounds.right - bounds.left) * 0.5f;
    const float halfHeight = (bounds.bottom - bounds.top) * 0.5f;
    if (centre)
    {
        // Puts the centre of the joint bounds on the page centre. On a 1366 by 768 page, bounds
        // from (100, 100) to (300, 200) give 683 - 100 - 100 = 483 and 384 - 50 - 100 = 234, so
        // the left edge lands at 583 and the right at 783.
        offset.x = width * 0.5f - halfWidth - bounds.left;
        offset.y = height * 0.5f - halfHeight - bounds.top;
    }
    if (layer == nullptr || pasted.empty())
        return offset;

    YOSPOINT origin{0.0f, 0.0f}, corner{5.0f, 5.0f};
    if (transform != nullptr)
    {
        transform->InverseTransformPoint(origin);
        transform->InverseTransformPoint(corner);
    }
    // The diagonal from (0, 0) to (5, 5) in view units, taken back to page units and divided by
    // the square root of 2, is the step along one axis. At a plain zoom of 2 the corner becomes
    // (2.5, 2.5), so the step is 2.5 page units, still 5 on the view.
    const float step = YDKGetDistance(origin.x, origin.y, corner.x, corner.y) / 1.4142135f;
    // A degenerate view transform gives no usable step.
    if (!(step > 0.0f) || !std::isfinite(step))
        return offset;

    YDKPtr<YOSList> flat;
    FlattenGroups(objects, &flat);
    std::vector<YDKPtr<YOMObject>> leaves = YOMObjectsOf(flat);
    std::vector<YDKPtr<YOMObject>> existing = YOMChildrenOf(layer);
    bool grew = true;
    // Each pass tests every leaf at the offset reached so far, and another follows only if the
    // offset grew, because the new place may hide another equal object. The pass limit bounds the
    // search when the step is tiny compared with the page.
    for (uint32_t pass = 0; grew && pass < YOM_PLACEMENT_MAX_PASSES; ++pass)
    {
        grew = false;
        for (const YDKPtr<YOMObject>& leaf : leaves)
        {
            // A moved copy is compared: the pasted objects stay where they
            // are, so the caller applies the offset once.
            YDKPtr<YOSObject> copy;
            if (!leaf->Clone(&copy) || copy.IsNull())
                continue;
            YDKPtr<YOMObject> probe = YOMAs<YOMObject>(copy);
            if (probe.IsNull())
                continue;
            probe->SetSelected(1);
            if (std::fabs(offset.x) > YOM_GEOMETRY_TOLERANCE || std::fabs(offset.y) > YOM_GEOMETRY_TOLERANCE)
                probe->Offset(offset.x, offset.y);
            for (const YDKPtr<YOMObject>& other : existing)
            {
                // Zero means equal. The probe keeps its place during this inner loop, so two equal
                // objects in the layer add two steps before the next leaf is cloned.
                if (probe->Compare(other) != 0)
                    continue;
                // An axis stops growing once the centre of the pasted bounds reaches the page's
                // right or bottom edge. The axes are tested separately, so the offset can go on
                // along one alone.
                if (width > offset.x + bounds.left + halfWidth)
                {
                    offset.x += step;
                    grew = true;
                }
                if (height > bounds.top + halfHeight + offset.y)
                {
                    offset.y += step;
                    grew = true;
                }
            }
            probe->SetSelected(0);
        }
    }
    return offset;
}

bool HasVoteQuestion(YOMObject* object)
{
    if (object == nullptr)
        return false;
    if (IsContainerKind(object->GetType()))
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(object))
            if (HasVoteQuestion(child))
                return true;
    // A container can carry the key itself, so it is tested as well once its children have none.
    return CarriesVoteQuestion(object);
}

void RemoveVoteQuestion(YOMObject* layerOrPage)
{
    if (layerOrPage == nullptr)
        return;
    const uint32_t type = layerOrPage->GetType();
    if (type == YOM_OBJECT_LAYER)
    {
        // The direct child is removed whole, even if the question sits deep inside a group. Only
        // the first match goes, which is enough while a layer holds at most one; for a page this
        // applies to each layer.
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(layerOrPage))
            if (HasVoteQuestion(child))
            {
                layerOrPage->RemoveChild(child);
                return;
            }
    }
    else if (type == YOM_OBJECT_PAGE)
    {
        for (const YDKPtr<YOMObject>& layer : YOMChildrenOf(layerOrPage))
            RemoveVoteQuestion(layer);
    }
}

void FilterVoteQuestionObjects(YOMObject* layer, YOSList* objects)
{
    if (layer == nullptr || objects == nullptr)
        return;
    // A stroke collection stands for its strokes; the layer takes those.
    YDKPtr<YOSList> flat = YOMNewList();
    if (flat.IsNull())
        return;
    bool hadCollection = false;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(objects))
    {
        hadCollection = hadCollection || object->GetType() == YOM_OBJECT_STROKE_COLLECTION;
        AppendFlattened(object, &flat);
    }
    // Without a collection the caller's own list is used, so questions removed below disappear
    // from it too.
    YOSList* list = hadCollection ? flat.Get() : objects;

    std::vector<YDKPtr<YOMObject>> questions;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(list))
        if (HasVoteQuestion(object))
            questions.push_back(object);
    // Keeps the last question: of A, B and C, A and B are removed. Writing i + 1 avoids the
    // unsigned wrap that size() - 1 would give on an empty list.
    for (size_t i = 0; i + 1 < questions.size(); ++i)
        list->Remove(questions[i]);

    if (!questions.empty() && HasVoteQuestion(layer))
    {
        YDKPtr<YOMDocument> document = DocumentOfLayer(layer);
        if (!document.IsNull())
            document->BeginUpdate();
        // The old question goes before the new objects arrive, so the search cannot hit the one
        // being added.
        RemoveVoteQuestion(layer);
        layer->AddChildren(list, 1);
        if (!document.IsNull())
            document->EndUpdate(0);
    }
    else
        layer->AddChildren(list, 1);
}

void FilterVoteQuestionObject(YOMObject* layer, YOMObject* object)
{
    if (object == nullptr)
        return;
    YDKPtr<YOSList> list = YOMListOf({YDKPtr<YOMObject>(object)});
    FilterVoteQuestionObjects(layer, list);
}

void ClearObjectAnimation(YOMObject* object, YOMObject* page, bool removeTrigger)
{
    if (object == nullptr)
        return;
    if (removeTrigger && page != nullptr)
    {
        const std::wstring animates = PasteMetadataText(object, L"ANIMATES");
        std::wstring trigger;
        size_t start = 0;
        // Takes the first part between colons that starts with "Trigger": "Fade:Trigger3:x" gives
        // "Trigger3". An empty or exhausted text ends the loop, because start moves past its size.
        while (start <= animates.size() && trigger.empty())
        {
            size_t end = animates.find(L':', start);
            if (end == std::wstring::npos)
                end = animates.size();
            const std::wstring part = animates.substr(start, end - start);
            if (!part.empty() && part.compare(0, 7, L"Trigger") == 0)
                trigger = part;
            start = end + 1;
        }
        YDKPtr<YOMObject> layer;
        // Only the page's active layer is searched, and the whole name must match. The trigger's
        // name has to be read before the keys are cleared below, as ANIMATES is one of them.
        if (!trigger.empty() && page->GetActiveChild(&layer) && !layer.IsNull())
            for (const YDKPtr<YOMObject>& child : YOMChildrenOf(layer))
                if (PasteMetadataText(child, L"OBJECT_NAME") == trigger)
                {
                    layer->RemoveChild(child);
                    break;
                }
    }
    // Click actions of other kinds stay.
    if (PasteMetadataText(object, L"ONCLICK") == L"ANIMATION")
        object->SetMetadata(L"ONCLICK", nullptr, 0);
    for (const wchar_t* key : kPasteAnimationKeys)
        object->SetMetadata(key, nullptr, 0);
    YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(object);
    if (!animation.IsNull())
        animation->RemoveAll(YOM_ANIMATION_ALL);
}

namespace
{
// An update bracket opened on demand and closed once.
class PasteBracket
{
public:
    explicit PasteBracket(YOMDocument* document) : m_document(document) {}
    ~PasteBracket()
    {
        // Runs on every return path, but only if Open really began an update; with a null document
        // it never does. The document is held as a raw pointer and must outlive the bracket.
        if (m_bOpen)
            m_document->EndUpdate(0);
    }
    PasteBracket(const PasteBracket&) = delete;
    PasteBracket& operator=(const PasteBracket&) = delete;
    void Open()
    {
        if (!m_bOpen && m_document != nullptr)
        {
            m_document->BeginUpdate();
            m_bOpen = true;
        }
    }

private:
    YOMDocument* m_document;
    bool m_bOpen = false;
};

// A shallow result is a new list of the same objects; a deep one gives a page objects of its own.
// Null if copying fails, and the caller then skips that page.
YDKPtr<YOSList> CopiesFor(const std::vector<YDKPtr<YOMObject>>& objects, bool deep)
{
    if (!deep)
        return YOMListOf(objects);
    YDKPtr<YOSObject> copy;
    if (!YDKDeepCopy(YOMListOf(objects), &copy))
        return YDKPtr<YOSList>();
    return YOMAs<YOSList>(copy);
}

uint32_t PastePages(YOMDocument* document, const std::vector<YDKPtr<YOMObject>>& pasted, uint32_t index,
                    YOSList** out)
{
    if (document == nullptr)
        return YOM_PASTED_NOTHING;
    PasteBracket bracket(document);
    if (pasted.size() > 1)
        bracket.Open();
    uint32_t at = index;
    for (const YDKPtr<YOMObject>& page : pasted)
    {
        if (page->GetType() != YOM_OBJECT_PAGE || !document->InsertChild(page, at))
            continue;
        // Advances only after an insertion, so pages stay in order without gaps: from index 3, a
        // page, a stroke and a page land at 3 and 4.
        ++at;
        if (out != nullptr)
            YOMAppendTo(out, page);
    }
    // Runs after the loop so that it sees all the inserted pages.
    ConvertPageLinksToIds(document);
    return YOM_PASTED_PAGES;
}
} // namespace

uint32_t InsertObjectsAtPoint(YOMDocument* document, YOSList* targets, uint32_t index, uint32_t flags,
                              YOSTransform* transform, YOSList** out, YOSBOOL* fromFiles, YOSString** fileType)
{
    // The output is in and out: a list already there is released, so the caller must pass null or
    // a reference it owns.
    if (out != nullptr && *out != nullptr)
    {
        (*out)->Release();
        *out = nullptr;
    }
    // Declared at function level because transform may point to it until the end.
    YDKPtr<YOSTransform> identity;
    if (transform == nullptr && !g_oGeometryFactory.IsNull() && g_oGeometryFactory->CreateTransform(&identity))
        transform = identity;
    std::vector<YDKPtr<YOMObject>> pages = YOMObjectsOf(targets);
    YOMObject* first = pages.empty() ? nullptr : pages.front().Get();
    YDKPtr<YWSDataObject> data;
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->GetClipboard(&data);

    YDKPtr<YOMClipboardManager> clipboard;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&clipboard) || clipboard.IsNull())
        return YOM_PASTED_NOTHING;
    YDKPtr<YOSList> pastedList;
    if (!clipboard->Paste(data, first, flags, YOM_PASTE_SIZE_DROP | 1, &pastedList, fromFiles, fileType) ||
        pastedList.IsNull())
        return YOM_PASTED_NOTHING;
    YOSBOOL ownPosition = 0;
    // The source bits are masked off so that the comparisons below see the kind alone.
    const uint32_t kind =
        clipboard->GetPasteKind(data, flags, &ownPosition) & ~(YOM_PASTE_FROM_OBJECT_FORMAT | YOM_PASTE_FROM_FILES);
    std::vector<YDKPtr<YOMObject>> pasted = YOMObjectsOf(pastedList);

    if (kind == YOM_PASTE_OBJECTS)
    {
        if (pages.empty())
            return YOM_PASTED_NOTHING;
        PasteBracket bracket(document);
        if (pages.size() >= 2)
            bracket.Open();
        // Stroke collections stand for their strokes.
        YDKPtr<YOSList> flat;
        FlattenGroups(pastedList, &flat);
        std::vector<YDKPtr<YOMObject>> objects = YOMObjectsOf(flat);
        for (const YDKPtr<YOMObject>& object : objects)
        {
            YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(object);
            if (animation.IsNull() || animation->GetCount(YOM_ANIMATION_ALL) == 0)
                continue;
            bracket.Open();
            // The trigger object is left alone here; only the pasted object loses its settings and
            // its name.
            ClearObjectAnimation(object, first, false);
            object->SetMetadata(L"OBJECT_NAME", nullptr, 0);
        }
        for (const YDKPtr<YOMObject>& page : pages)
        {
            YDKPtr<YOSList> copies = CopiesFor(objects, pages.size() > 1);
            YDKPtr<YOMObject> layer;
            if (copies.IsNull() || !page->GetActiveChild(&layer) || layer.IsNull())
                continue;
            float left = 0, top = 0, right = 0, bottom = 0;
            page->GetBounds(&left, &top, &right, &bottom, nullptr);
            // Objects that bring no position of their own are centred. The offset is worked out
            // per page, as sizes and layer contents differ.
            const YOSPOINT offset = ComputeInsertPosition(layer, ownPosition == 0, copies, right - left,
                                                          bottom - top, transform);
            const bool moves =
                std::fabs(offset.x) > YOM_GEOMETRY_TOLERANCE || std::fabs(offset.y) > YOM_GEOMETRY_TOLERANCE;
            for (const YDKPtr<YOMObject>& copy : YOMObjectsOf(copies))
                if (moves)
                    copy->Offset(offset.x, offset.y);
            // The caller gets a separate list, so removals by the filter below do not change it.
            if (pages.size() == 1 && out != nullptr && *out == nullptr)
                *out = YOMListOf(YOMObjectsOf(copies)).Detach();
            FilterVoteQuestionObjects(layer, copies);
        }
        if (document != nullptr)
            ConvertPageLinksToIds(document);
        return YOM_PASTED_OBJECTS;
    }
    if (kind == YOM_PASTE_PAGE_PROPERTIES)
    {
        if (pages.empty())
            return (flags & YOM_PASTE_AS_PAGES) != 0 ? PastePages(document, pasted, index, out) : YOM_PASTED_NOTHING;
        if (pasted.empty())
            return YOM_PASTED_NOTHING;
        PasteBracket bracket(document);
        if (pages.size() >= 2)
            bracket.Open();
        // Only the first pasted page is the source. The flags 0x2E are 0x02 + 0x04 + 0x08 + 0x20:
        // background image, background mode, objects and items, but not colour, animations or
        // metadata.
        for (const YDKPtr<YOMObject>& page : pages)
            CopyPageProperties(page, pasted.front(), YOM_PAGE_TEMPLATE_PASTE);
        return YOM_PASTED_PAGE_PROPERTIES;
    }
    if (kind == YOM_PASTE_PAGES)
        return PastePages(document, pasted, index, out);
    if (kind == YOM_PASTE_DOCUMENTS)
    {
        // Detach passes the list's reference to the caller; with no output the list is released on
        // return.
        if (out != nullptr)
            *out = pastedList.Detach();
        return YOM_PASTED_DATA;
    }
    return YOM_PASTED_NOTHING;
}
