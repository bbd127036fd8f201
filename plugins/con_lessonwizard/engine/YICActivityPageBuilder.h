// The activity page of a run, built without a window: the page the activity
// data holds gets the locked category titles, the chosen items in rows in
// the choice-pool area with their home places and metadata, and the locked
// clip (BuildContent, what the review step shows); then, when the wizard
// finishes, the objective group below the page's edge, the answer region's
// areas and the stored description "SAVED_ACTIVITY_DATA" (Complete). The
// review step and the refresh of a stored activity both call it.
//
// Metadata formats are read by the page view and live in lesson files, so
// they never change: "HOME_LOCATION" four 32-bit floats left, top, right,
// bottom, "HOME_LOCATION_INDEX" an unsigned 16-bit index and each
// "ANIMATION" kind a 32-bit word, all little-endian; "LOCKED" one byte 1.
//
// Building again removes what the builder added before and nothing else, so
// the page holds the same objects after every build. Texts (the items', the
// categories' and the objective) are user data: tabs become four blanks and
// other control characters but line feeds are left out.
//
// Used on the wizard's thread only; nothing locks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityData.h"
#include "YICActivityDataDTO.h"
#include "YICActivityItem.h"

class YGSBitmapImage;
class YGSGraphics;

// The clip every activity page carries, from the clip library, and its place.
constexpr const wchar_t* YIC_ACTIVITY_CLIP_ID = L"{2741AA6C-AC9A-4639-8B2A-27E59A9EFDA5}";
constexpr YOSRECT YIC_ACTIVITY_CLIP_RECT = {15.0f, 714.0f, 60.0f, 759.0f};
// The longest objective the page shows.
constexpr uint32_t YIC_OBJECTIVE_MAX_LENGTH = 450;
// The frame colour of the objective note.
constexpr uint32_t YIC_OBJECTIVE_FRAME_COLOR = 0xFF772981;
// Area flag: the page view tiles the objects dropped into the area.
constexpr uint32_t YIC_AREA_FLAG_TILE = 0x10000000;

// The text a page shows of user data: tabs as four blanks, other control
// characters but line feed left out.
std::wstring YICPageText(const std::wstring& text);

// "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}" as a GUID; false for
// a text of another form.
bool YICParseGuidText(const wchar_t* text, YOSGUID& out);

// The pictures of the objective group, drawn in code: the tab and the eight
// corners and edges of the note's frame (with the shadow right and
// below). Null without the graphics factory.
enum YIC_OBJECTIVE_PICTURE
{
    YIC_PICTURE_TAB,
    YIC_PICTURE_TOP_LEFT,
    YIC_PICTURE_TOP,
    YIC_PICTURE_TOP_RIGHT,
    YIC_PICTURE_LEFT,
    YIC_PICTURE_RIGHT,
    YIC_PICTURE_BOTTOM_LEFT,
    YIC_PICTURE_BOTTOM,
    YIC_PICTURE_BOTTOM_RIGHT,
    YIC_PICTURE_COUNT
};
YDKPtr<YGSBitmapImage> YICObjectivePicture(YIC_OBJECTIVE_PICTURE picture);
// A one-pixel edge repeated to `length` (a horizontal edge along its
// width, a vertical one along its height).
YDKPtr<YGSBitmapImage> YICStretchFramePiece(YGSBitmapImage* edge, float length);

class YICActivityPageBuilder
{
public:
    // `source` (the wizard manager) answers the buckets the description
    // names; it and `data` must outlive the builder. An empty face is the
    // default font.
    YICActivityPageBuilder(YICActivityData* data, YICActivityBucketSource* source, const YDKString& locale,
                           const YDKString& fontFace = YDKString());
    ~YICActivityPageBuilder();
    YICActivityPageBuilder(const YICActivityPageBuilder&) = delete;
    YICActivityPageBuilder& operator=(const YICActivityPageBuilder&) = delete;

    // Titles, items and the clip on the activity data's page; false without
    // a page, its object container, the template or the object factory.
    YOSBOOL BuildContent();
    // The objective (trimmed, cut to YIC_OBJECTIVE_MAX_LENGTH) into the
    // activity data; the objective group when it is not empty; the answer
    // areas; the stored description. False when the page has no page or
    // the description could not be stored.
    YOSBOOL Complete(const YDKString& objective);

    // The operations of the two, for the review step and the tests.
    void SetupCategoryTextAreas();
    float FitWordsToWidth(const std::wstring& text, float width);
    void ComputeItemCells(uint32_t count);
    void FitItemTextSize(const std::wstring& text);
    void PlaceItems();
    void AddClipObject(const wchar_t* clipId, const YOSRECT& rect);
    YOSBOOL AddObjectiveGroup();
    YOSBOOL BuildActivityRegions();
    YOSBOOL SetPageMetaData();

    const std::vector<YOSRECT>& Cells() const { return m_cells; }
    uint32_t ItemsPerRow() const { return m_nPerRow; }
    float ItemFontSize() const { return m_fItemSize; }
    float TitleSize() const { return m_fTitleSize; }
    // The item objects in pool order; null where an item has none.
    std::vector<YOMObject*> ItemObjects() const;

private:
    struct Record
    {
        YDKPtr<YICActivityItemDAO> item;
        bool image = false;
        YDKPtr<YOMObject> object;
        std::wstring text;
    };
    struct Title
    {
        YDKPtr<YOMObject> object;
        YOSRECT rect;
        std::wstring text;
        // The laid-out height of the object's text, once asked.
        float height = -1;
    };

    YDKPtr<YOMObject> MakeText(const std::wstring& text, float size, int32_t alignment, const YOSRECT& rect,
                               uint32_t fill);
    std::wstring RichText(const std::wstring& text, float size, int32_t alignment);
    YGSGraphics* Measurer();
    void FitCategoryTitles(std::vector<Title>& titles);
    static float TitleHeight(Title& title);
    std::wstring TitleText(YICItem* value, const std::wstring& topic, bool numeric) const;
    std::wstring ItemText(YICActivityItemDAO* item) const;
    void SetItemObjectMetadata(YOMObject* object, YICActivityItemDAO* item);
    void Add(YOMObject* object);
    void RemoveAdded();
    void SetObjectiveAnimation(YOMObject* group, float gx, float gy, float px, float py);

    YICActivityData* m_pData;
    YICActivityBucketSource* m_pSource;
    YDKString m_locale;
    YDKString m_face;
    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YOMObject> m_container;
    YDKPtr<YGSGraphics> m_measurer;
    std::vector<Record> m_records;
    std::vector<YOSRECT> m_cells;
    float m_fCellWidth = 0;
    float m_fCellHeight = 0;
    uint32_t m_nPerRow = 1;
    float m_fItemSize = 26;
    float m_fTitleSize = 26;
    // What this builder put on the page, taken off again by the next build.
    std::vector<YDKPtr<YOMObject>> m_added;
    std::vector<YDKPtr<YOMRegionArea>> m_areas;
    // Measured widths of words by size, and rich texts by text, size and
    // alignment: rebuilding converts and measures nothing twice.
    std::map<std::pair<std::wstring, float>, float> m_widths;
    std::map<std::pair<std::wstring, std::pair<float, int32_t>>, std::wstring> m_rich;
};
