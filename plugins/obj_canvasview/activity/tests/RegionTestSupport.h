// What the region manager's headless tests share: areas and items made
// through the object model's factory, a dump of the sub-area list, and a
// page view stand-in that records what the manager asks of it.
#pragma once

#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ObjectModelTestSupport.h"
#include "YOMFacetsImpl.h"
#include "YOMNode.h"
#include "activity/YSARegionManager.h"

namespace regiontest
{
constexpr uint32_t kBottomRows = kYSALayoutBottomAnchor | kYSALayoutRowTiling;
constexpr uint32_t kBottomColumns = kYSALayoutBottomAnchor | kYSALayoutColumnTiling;
constexpr uint32_t kSpreadRows = kYSALayoutSpread | kYSALayoutRowTiling;

struct AreaRow
{
    bool ellipse;
    YOSRECT rect;
    const wchar_t* name;
    const wchar_t* value;
};

inline std::string RectText(const YOSRECT& r)
{
    std::ostringstream out;
    out << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
    return out.str();
}

// "x1,y1,x2,y2 NAME=v|v;NAME=v" for each sub-area in list order.
inline std::vector<std::string> Dump(const YSARegionManager& manager)
{
    std::vector<std::string> lines;
    for (const auto& sub : manager.GetSubAreas())
    {
        std::string line = RectText(sub->GetBounds()) + (sub->GetShape()->GetShapeType() == 1 ? " ellipse " : " ");
        bool firstRule = true;
        for (const auto& rule : sub->GetRules())
        {
            line += (firstRule ? "" : ";") + YDKToUTF8(rule.first.c_str()) + "=";
            bool firstValue = true;
            for (const auto& value : rule.second)
            {
                line += (firstValue ? "" : "|") + YDKToUTF8(value.c_str());
                firstValue = false;
            }
            firstRule = false;
        }
        lines.push_back(line);
    }
    return lines;
}

// The page view as the manager sees it: redraws, cleared selections and
// menu refreshes written down, posted work queued for the test's thread.
class RecordingRegionView final : public YSARegionView
{
public:
    void RedrawPageRect(const YOSRECT& rect) override { redraws.push_back(rect); }
    void ClearViewSelections() override { ++selectionClears; }
    void RefreshActivityMenu() override { ++menuRefreshes; }
    bool PostToViewThread(std::function<void()> call) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_posted.push_back(std::move(call));
        return true;
    }
    // Runs what was posted; the number run.
    size_t RunPosted()
    {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            calls.swap(m_posted);
        }
        for (const auto& call : calls)
            call();
        return calls.size();
    }

    std::vector<YOSRECT> redraws;
    int selectionClears = 0;
    int menuRefreshes = 0;

private:
    std::mutex m_lock;
    std::vector<std::function<void()>> m_posted;
};

class RegionTest : public yomtest::ModelTest
{
protected:
    YDKPtr<YOMRegionArea> Area(const AreaRow& row, uint32_t flags = kYSALayoutRowTiling)
    {
        YDKPtr<YOSShape> shape;
        const YOSRECT& r = row.rect;
        if (row.ellipse)
        {
            YDKPtr<YOSEllipticShape> ellipse;
            EXPECT_TRUE(g_oGeometryFactory->CreateEllipticShape(r.left, r.top, r.right, r.bottom, nullptr, &ellipse));
            shape = YDKPtr<YOSShape>(static_cast<YOSShape*>(ellipse));
        }
        else
        {
            YDKPtr<YOSRectShape> rect;
            EXPECT_TRUE(g_oGeometryFactory->CreateRectShape(r.left, r.top, r.right, r.bottom, nullptr, &rect));
            shape = YDKPtr<YOSShape>(static_cast<YOSShape*>(rect));
        }
        YDKPtr<YOMRegionArea> area;
        EXPECT_TRUE(Factory()->CreateRegionArea(shape, String(row.name), String(row.value), flags, &area));
        return area;
    }
    // An area with its feedback for a placed and a checked item: actions
    // for a right and for a wrong item.
    YDKPtr<YOMRegionArea> Area(const AreaRow& row, uint32_t flags, uint32_t placedRight, uint32_t placedWrong,
                               uint32_t checkedRight = 0, uint32_t checkedWrong = 0)
    {
        YDKPtr<YOMRegionArea> area = Area(row, flags);
        area->SetFeedback(kYSATriggerPlaced, placedRight, placedWrong);
        area->SetFeedback(kYSATriggerChecked, checkedRight, checkedWrong);
        return area;
    }
    // Sets an attribute of an object to a list of strings.
    static void Attribute(YOMObject* object, const wchar_t* name, const std::vector<const wchar_t*>& values)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const wchar_t* value : values)
            list->AddTail(String(value));
        ASSERT_TRUE(object->SetMetadata(name, list, 0));
    }
    static void Bytes(YOMObject* object, const wchar_t* key, const void* bytes, uint32_t size, uint32_t flags = 0)
    {
        YDKPtr<YOSData> data;
        g_oObjectFactory->CreateData(bytes, size, 0, &data);
        ASSERT_TRUE(object->SetMetadata(key, data, flags));
    }
    static void Home(YOMObject* object, const void* bytes, uint32_t size)
    {
        Bytes(object, L"HOME_LOCATION", bytes, size);
    }
    static void Home(YOMObject* object, float x1, float y1, float x2, float y2)
    {
        const float v[4] = {x1, y1, x2, y2};
        Home(object, v, sizeof(v));
    }
    // A rectangle item at its home rectangle, carrying NAME=value.
    YDKPtr<YOMObject> Item(const YOSRECT& home, const wchar_t* name, const wchar_t* value)
    {
        YDKPtr<YOMObject> object;
        m_factory->CreateRectangle(nullptr, home.left, home.top, home.right, home.bottom, 0.0f, 0.0f, 0xFF000000u, 0,
                                   0xFF00FF00u, 255, &object);
        Home(object, home.left, home.top, home.right, home.bottom);
        if (name != nullptr)
            Attribute(object, name, {value});
        return object;
    }
    static YOSPOINT Centre(YOMObject* object)
    {
        const YOSRECT r = object->GetBoundingRect();
        return YOSPOINT{(r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f};
    }
    static std::string CentreText(YOMObject* object)
    {
        const YOSPOINT c = Centre(object);
        std::ostringstream out;
        out << c.x << ',' << c.y;
        return out.str();
    }
    static int32_t Mark(YOMObject* object) { return YSAGetValidation(object); }
    // A page of one layer holding the objects, its region given the areas,
    // in a document of its own.
    YDKPtr<YOMDocument> ActivityDocument(const std::vector<YDKPtr<YOMObject>>& objects,
                                         const std::vector<YDKPtr<YOMRegionArea>>& areas)
    {
        YDKPtr<YOMObject> layer = Layer();
        for (const YDKPtr<YOMObject>& object : objects)
            EXPECT_TRUE(layer->AppendChild(object));
        YDKPtr<YOMPage> page = Page({layer});
        YDKPtr<YOMRegion> region;
        EXPECT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
        for (const YDKPtr<YOMRegionArea>& area : areas)
            EXPECT_TRUE(region->AddArea(area));
        return Document({page});
    }
};
} // namespace regiontest
