#include "YSARegionManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YOMDocumentManager.h"

namespace
{
constexpr float kRegionEpsilon = 0.0001f;

float RegionRectWidth(const YOSRECT& r)
{
    return r.right - r.left;
}
float RegionRectHeight(const YOSRECT& r)
{
    return r.bottom - r.top;
}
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

YDKPtr<YOSShape> RegionNewRectShape(const YOSRECT& r)
{
    YDKPtr<YOSRectShape> shape;
    if (g_oGeometryFactory.IsNull() || !g_oGeometryFactory->CreateRectShape(r.left, r.top, r.right, r.bottom, nullptr,
                                                                            &shape))
        return YDKPtr<YOSShape>();
    return YDKPtr<YOSShape>(static_cast<YOSShape*>(shape));
}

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

void RegionCollectItems(YOMObject* object, std::vector<YDKPtr<YOMObject>>& items)
{
    if (object == nullptr)
        return;
    YOSRECT home{};
    if (YSAGetHomeLocation(object, &home) && !object->IsSelected())
        items.push_back(YDKPtr<YOMObject>(object));
    const uint32_t type = object->GetType();
    if (type != YOM_OBJECT_GROUP && type != YOM_OBJECT_LAYER && type != YOM_OBJECT_PAGE &&
        type != YOM_OBJECT_SELECTION)
        return;
    const uint32_t count = object->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child))
            RegionCollectItems(child, items);
    }
}
} // namespace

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

YOSRECT YSAGetLayoutRect(const YOSRECT& bounds, uint32_t flags, float tw, float th)
{
    YOSRECT r{bounds.left + kYSALayoutMargin, bounds.top + kYSALayoutMargin, bounds.right - kYSALayoutMargin,
              bounds.bottom - kYSALayoutMargin};
    if (tw == 0 || th == 0)
        return r;
    // The spare room beside a whole number of tiles; a product within the
    // epsilon of the length still fits.
    auto spare = [](float length, float tile) {
        if (!(length > 0) || !(tile > 0) || !std::isfinite(length / tile))
            return 0.0f;
        float k = std::floor(length / tile);
        if ((k + 1) * tile <= length + kRegionEpsilon)
            k += 1;
        while (k > 0 && k * tile > length + kRegionEpsilon)
            k -= 1;
        return length - k * tile;
    };
    const float restW = spare(r.right - r.left, tw);
    if (restW > 0)
    {
        r.left += std::floor(restW * 0.5f);
        r.right -= std::floor(restW * 0.5f);
    }
    const float restH = spare(r.bottom - r.top, th);
    if (restH > 0 && (flags & kYSALayoutSpread) != kYSALayoutSpread)
    {
        r.top += std::floor(restH * 0.2f);
        r.bottom -= std::floor(restH * 0.8f);
    }
    r.left += tw / 2;
    r.top += th / 2;
    r.right -= tw / 2;
    r.bottom -= th / 2;
    return r;
}

bool YSACalculateGridSize(const YOSRECT& bounds, uint32_t flags, uint32_t n, float standardW, float standardH,
                          float* tw, float* th)
{
    *tw = standardW;
    *th = standardH;
    if ((flags & kYSALayoutFitToGrid) == 0 ||
        (std::fabs(standardW) < kRegionEpsilon && std::fabs(standardH) < kRegionEpsilon))
        return true;
    // A zero standard side would divide by zero below.
    if (!(standardW >= 1.0f) || !(standardH >= 1.0f))
        return false;
    const float availW = (bounds.right - kYSALayoutMargin) - (bounds.left + kYSALayoutMargin);
    const float availH = (bounds.bottom - kYSALayoutMargin) - (bounds.top + kYSALayoutMargin);
    if (!(availW >= 1.0f) || !(availH >= 1.0f))
        return false;
    uint64_t rows = uint64_t(std::floor(std::max(0.0f, availH / standardH)));
    uint64_t columns = uint64_t(std::floor(std::max(0.0f, availW / standardW)));
    float w = standardW;
    float h = standardH;
    // Each pass adds a row or a column, so n passes always suffice.
    for (uint32_t pass = 0; rows * columns < n && pass < n; ++pass)
    {
        if (flags & kYSALayoutRowTiling)
        {
            rows += 1;
            h = std::floor(availH / float(rows));
            w = std::floor(h * (standardW / standardH));
            if (!(w >= 1.0f) || !(h >= 1.0f))
                return false;
            columns = uint64_t(std::floor(availW / w));
        }
        else if (flags & kYSALayoutColumnTiling)
        {
            columns += 1;
            w = std::floor(availW / float(columns));
            h = std::floor(w * (standardH / standardW));
            if (!(w >= 1.0f) || !(h >= 1.0f))
                return false;
            rows = uint64_t(std::floor(availH / h));
        }
        else
        {
            *tw = w;
            *th = h;
            return true;
        }
    }
    // No whole tile fits: the sub-area is smaller than one tile.
    if (rows * columns < n || rows == 0 || columns == 0)
        return false;
    *tw = w;
    *th = h;
    return true;
}

void YSAFitSizeToTile(float w, float h, float tw, float th, float standardW, float standardH, float* width,
                      float* height)
{
    *width = w;
    *height = h;
    if (!(standardW > tw) && !(standardH > th))
        return;
    if (!(w > 0) || !(h > 0))
        return;
    if (w > h)
    {
        *width = tw;
        *height = h / w * tw;
        if (*height > th)
        {
            *height = th;
            *width = w / h * th;
        }
    }
    else
    {
        *height = th;
        *width = w / h * th;
        if (*width > tw)
        {
            *width = tw;
            *height = h / w * tw;
        }
    }
}

bool YSAGetHomeLocation(YOMObject* object, YOSRECT* out)
{
    if (object == nullptr)
        return false;
    YDKPtr<YOSObject> value;
    if (!object->GetMetadata(L"HOME_LOCATION", &value) || value.IsNull())
        return false;
    YDKPtr<YOSData> data;
    if (!value->QueryInterface(IID_YOSData, data.Receive()) || data.IsNull())
        return false;
    float v[4];
    if (data->GetSize() != sizeof(v) || data->GetData() == nullptr)
        return false;
    std::memcpy(v, data->GetData(), sizeof(v));
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    *out = YOSRECT{v[0], v[1], v[2], v[3]};
    return true;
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
    m_rules[RegionText(name)].insert(RegionText(value));
    m_areas.push_back(YDKPtr<YOMRegionArea>(area));
}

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

uint32_t YSARegionSubArea::GetLayoutFlags() const
{
    return m_areas.empty() ? 0 : m_areas.front()->GetFlags();
}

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
    if (satisfied == 0)
        return kYSACheckNone;
    return satisfied == m_rules.size() ? kYSACheckRight : kYSACheckWrong;
}

// ---- the manager

YSARegionManager::YSARegionManager(YOMDocumentManager* manager, YOMView* view) : m_pManager(manager), m_pView(view)
{
    YDKPtr<YOMDocument> document;
    if (m_pManager != nullptr && m_pManager->GetDocument(&document))
        SetDocument(document);
}

YSARegionManager::~YSARegionManager() = default;

void YSARegionManager::SetDocument(YOMDocument* document)
{
    if (document == m_document)
        return;
    m_document = YDKPtr<YOMDocument>(document);
    Rebuild();
}

void YSARegionManager::Clear()
{
    m_regions.clear();
    m_subAreas.clear();
    m_bBuilt = false;
}

void YSARegionManager::Build()
{
    if (m_bBuilt || m_document.IsNull())
        return;
    YDKPtr<YOMPage> page;
    if (!m_document->GetCurrentPage(&page) || page.IsNull())
        return;
    m_fStandardW = 0;
    m_fStandardH = 0;
    YDKPtr<YOMRegion> region;
    if (!page->QueryInterface(IID_YOMRegion, region.Receive()) || region.IsNull())
        return;
    AddRegion(region);
    if (!region->IsActive())
        return;
    for (const YDKPtr<YOMObject>& item : CollectItems(page))
    {
        YOSRECT home{};
        if (IsActivityItem(item) && YSAGetHomeLocation(item, &home))
            UpdateStandardSize(home);
    }
    m_bBuilt = true;
}

void YSARegionManager::Rebuild()
{
    Clear();
    Build();
}

void YSARegionManager::AddRegion(YOMRegion* region)
{
    if (std::find(m_regions.begin(), m_regions.end(), region) != m_regions.end())
        return;
    m_regions.push_back(region);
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

void YSARegionManager::AddRegionArea(YOMRegionArea* area)
{
    if (area == nullptr)
        return;
    YDKPtr<YOSShape> shape;
    if (!area->GetShape(&shape) || shape.IsNull())
        return;
    YOSRECT r{};
    if (!RegionShapeRect(shape, &r))
    {
        auto sub = std::make_shared<YSARegionSubArea>(shape);
        sub->AddArea(area);
        m_subAreas.push_back(sub);
        return;
    }
    std::vector<YOSRECT> pending{YDKNormalizeRect(r)};
    for (size_t n = m_subAreas.size(); n-- > 0;)
    {
        const std::shared_ptr<YSARegionSubArea> s = m_subAreas[n];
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
            auto copy = std::make_shared<YSARegionSubArea>(*s);
            copy->SetShape(pieceShape);
            m_subAreas.push_back(copy);
        }
        YDKPtr<YOSShape> overlap = RegionNewRectShape(b);
        if (!overlap.IsNull())
            s->SetShape(overlap);
        s->AddArea(area);
        if (pending.empty())
            break;
    }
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

void YSARegionManager::RemoveRegionArea(YOMRegionArea* area)
{
    for (size_t i = m_subAreas.size(); i-- > 0;)
        if (m_subAreas[i]->RemoveArea(area) && !m_subAreas[i]->HasAreas())
            m_subAreas.erase(m_subAreas.begin() + std::ptrdiff_t(i));
}

std::shared_ptr<YSARegionSubArea> YSARegionManager::FindSubAreaAt(float x, float y) const
{
    for (size_t i = m_subAreas.size(); i-- > 0;)
        if (m_subAreas[i]->ContainsPoint(x, y))
            return m_subAreas[i];
    return nullptr;
}

std::shared_ptr<YSARegionSubArea> YSARegionManager::FindCorrectSubArea(YOMObject* object) const
{
    for (const auto& sub : m_subAreas)
        if (sub->Check(object) == kYSACheckRight)
            return sub;
    return nullptr;
}

bool YSARegionManager::IsActivityItem(YOMObject* object) const
{
    for (const auto& sub : m_subAreas)
        if (sub->Check(object) != kYSACheckNone)
            return true;
    return false;
}

std::vector<YDKPtr<YOMObject>> YSARegionManager::CollectItems(YOMObject* root)
{
    std::vector<YDKPtr<YOMObject>> items;
    RegionCollectItems(root, items);
    return items;
}

void YSARegionManager::UpdateStandardSize(const YOSRECT& home)
{
    m_fStandardW = std::min(std::max(m_fStandardW, home.right - home.left), kYSAStandardSizeCap);
    m_fStandardH = std::min(std::max(m_fStandardH, home.bottom - home.top), kYSAStandardSizeCap);
}

void YSARegionManager::FitObjectToTile(YOMObject* item, float tw, float th) const
{
    if (item == nullptr)
        return;
    YOSRECT source{};
    if (!YSAGetHomeLocation(item, &source))
        source = item->GetBoundingRect();
    float width = 0, height = 0;
    YSAFitSizeToTile(source.right - source.left, source.bottom - source.top, tw, th, m_fStandardW, m_fStandardH,
                     &width, &height);
    YOSPOINT first{}, second{};
    float angle = 0;
    if (!item->GetRect(&first, &second, &angle))
        return;
    item->SetRect(first.x, first.y, first.x + width, first.y + height, 0.0f);
}

void YSARegionManager::MoveObjectCentreTo(YOMObject* object, const YOSPOINT& point)
{
    if (object == nullptr)
        return;
    const YOSRECT r = object->GetBoundingRect();
    object->Offset(point.x - (r.left + r.right) * 0.5f, point.y - (r.top + r.bottom) * 0.5f, 0, 0);
}
