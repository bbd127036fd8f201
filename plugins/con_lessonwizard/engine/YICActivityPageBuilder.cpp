// The activity page builder: titles, items, clip, objective group, answer
// areas and the stored description.
#include "YICActivityPageBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICCollectionWalk.h"
#include "YICValueOrder.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

#define YIC_PAGE_LOG(level, ...) YIC_WIZARD_LOG("YICReviewActivityStep", level, __VA_ARGS__)

namespace
{
// Titles and items both start from this size and are only ever made smaller, so text never grows
// to fill a large box.
constexpr float kStartSize = 26.0f;
constexpr float kSmallestSize = 8.0f;
constexpr float kTitleInset = 3.0f;
constexpr int32_t kAlignCentre = 16;
constexpr int32_t kAlignLeft = 8;
constexpr uint32_t kTextColor = 0xFF000000;
constexpr float kGroupWidth = 500.0f;
constexpr float kObjectiveTextSize = 12.0f;
// Stretches the note beyond the sum of its parts; see the height worked out in AddObjectiveGroup.
constexpr float kFrameFactor = 1.2f;

// Moves both ends inwards: for " ab " start becomes 1 and end 3, which gives "ab". Text of blanks
// only meets in the middle and gives an empty string.
std::wstring Trimmed(const std::wstring& text)
{
    size_t start = 0, end = text.size();
    while (start < end && std::iswspace(wint_t(text[start])))
        ++start;
    while (end > start && std::iswspace(wint_t(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

// Turns a null string or a null buffer into an empty string, because building a std::wstring from
// null is undefined.
std::wstring TextOf(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer()) : std::wstring();
}

// Lesson files read these blocks on any host: little-endian by definition.
void PutLittle32(uint8_t* to, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        to[i] = uint8_t(word >> (8 * i));
}

// The result is null when there is no object factory or the creation fails; the callers here pass
// it on unchecked.
YDKPtr<YOSData> Block(const void* bytes, uint32_t size)
{
    YDKPtr<YOSData> data;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateData(bytes, size, 0, &data);
    return data;
}

YDKPtr<YOSData> Word32(uint32_t word)
{
    uint8_t bytes[4];
    PutLittle32(bytes, word);
    return Block(bytes, 4);
}

YDKPtr<YOSString> StringOf(const wchar_t* text)
{
    YDKPtr<YOSString> string;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text, &string);
    return string;
}

void Lock(YOMObject* object)
{
    const uint8_t one = 1;
    object->SetMetadata(L"LOCKED", Block(&one, 1), 0);
}

// The object's own corners (its bounding rectangle also holds its line).
YOSRECT BoundsOf(YOMObject* object)
{
    YOSPOINT a{0, 0}, b{0, 0};
    float angle = 0;
    object->GetGeometry(&a, &b, &angle);
    // The two points may be any pair of opposite corners, so the smaller coordinates are taken as
    // left and top. Callers can then rely on right minus left not being negative.
    return YOSRECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void SetBounds(YOMObject* object, const YOSRECT& r)
{
    // Also sets the angle to 0, so an object that was rotated stands upright afterwards.
    object->SetGeometry(YOSPOINT{r.left, r.top}, YOSPOINT{r.right, r.bottom}, 0.0f);
}

// The height of the laid-out text, not of its box. It is 0 for null and for an object that is not
// text, which callers take to mean that there is nothing to shrink or centre.
float ContentHeight(YOMObject* object)
{
    YDKPtr<YOMTextObject> text;
    float w = 0, h = 0;
    if (object != nullptr && object->QueryInterface(YOSIdOf<YOMTextObject>(), text.Receive()) && !text.IsNull())
        text->GetTextSize(&w, &h);
    return h;
}

bool ReadsAsNumber(const std::wstring& name)
{
    const std::wstring trimmed = Trimmed(name);
    // Only the first word counts, so "3 cm" reads as a number through "3". Without a blank, find
    // gives npos and the whole text is the token.
    const std::wstring token = trimmed.substr(0, trimmed.find(L' '));
    if (token.empty())
        return false;
    return YICIsNumberText(token) || YICIsFractionText(token) || YICIsPercentText(token);
}
} // namespace

// Makes text fit for the page: a tab becomes four spaces, newlines stay, and the other control
// characters (below 0x20 and from 0x7F to 0x9F) go. "a\r\nb" becomes "a\nb". The result can be
// longer than the input, so length limits have to be applied again afterwards.
std::wstring YICPageText(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
    {
        if (c == L'\t')
            out += L"    ";
        else if (c == L'\n' || !(c < 0x20 || (c >= 0x7F && c < 0xA0)))
            out += c;
    }
    return out;
}

bool YICParseGuidText(const wchar_t* text, YOSGUID& out)
{
    unsigned int d1 = 0, d2 = 0, d3 = 0, b[8] = {};
    wchar_t tail = 0;
    // Exactly eleven conversions are wanted. The twelfth, the character after the closing brace,
    // is there to catch trailing text, which would raise the count to 12. The output is written
    // only after the match, so a refused text leaves it unchanged.
    if (text == nullptr || std::swscanf(text, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}%lc", &d1, &d2, &d3,
                                        &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &tail) != 11)
        return false;
    out.Data1 = d1;
    out.Data2 = uint16_t(d2);
    out.Data3 = uint16_t(d3);
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = uint8_t(b[i]);
    return true;
}

YICActivityPageBuilder::YICActivityPageBuilder(YICActivityData* data, YICActivityBucketSource* source,
                                               const YDKString& locale, const YDKString& fontFace)
    : m_pData(data), m_pSource(source), m_locale(locale), m_face(fontFace)
{
    if (m_face.IsEmpty())
        m_face = YDKGetDefaultFontName();
    // The object factory may stay null if there is no root; each user of it checks, and
    // BuildContent refuses to run.
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&m_objects);
}

YICActivityPageBuilder::~YICActivityPageBuilder() = default;

// One entry per record, in item order. An entry is null where the item's object could not be made,
// so indexes still match the items.
std::vector<YOMObject*> YICActivityPageBuilder::ItemObjects() const
{
    std::vector<YOMObject*> objects;
    for (const Record& record : m_records)
        objects.push_back(record.object.Get());
    return objects;
}

YGSGraphics* YICActivityPageBuilder::Measurer()
{
    // A one-pixel image is enough, as it is only used to measure text and never drawn on. It is
    // made on first need and kept; null means that nothing can be measured.
    if (m_measurer.IsNull() && !g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImage(1, 1, &m_measurer);
    return m_measurer.Get();
}

// Converting is repeated for the same words while sizes are tried, so results are cached by text,
// size and alignment. Face and colour are not in the key because each conversion of this builder
// uses the same ones. A failed conversion gives an empty string and is not cached, so it is tried
// again.
std::wstring YICActivityPageBuilder::RichText(const std::wstring& text, float size, int32_t alignment)
{
    const auto key = std::make_pair(text, std::make_pair(size, alignment));
    const auto known = m_rich.find(key);
    if (known != m_rich.end())
        return known->second;
    YDKPtr<YOSString> rtf;
    if (g_oGraphicsFactory.IsNull() ||
        !g_oGraphicsFactory->ConvertRichText(text.c_str(), m_face.GetBuffer(), size, kTextColor, 0, alignment, &rtf))
        return std::wstring();
    return m_rich.emplace(key, Trimmed(TextOf(rtf))).first->second;
}

// Gives null when the rich text is empty or the object cannot be created. The object is not on the
// page yet; that takes a call of Add.
YDKPtr<YOMObject> YICActivityPageBuilder::MakeText(const std::wstring& text, float size, int32_t alignment,
                                                   const YOSRECT& r, uint32_t fill)
{
    YDKPtr<YOMObject> object;
    const std::wstring rtf = RichText(text, size, alignment);
    if (!m_objects.IsNull() && !rtf.empty())
        m_objects->CreateText(nullptr, r.left, r.top, r.right, r.bottom, 0.0f, 0, 0, fill, 255, rtf.c_str(), &object);
    return object;
}

void YICActivityPageBuilder::Add(YOMObject* object)
{
    if (object == nullptr || m_container.IsNull())
        return;
    // Only objects the container accepted are remembered, since this list is what RemoveAdded
    // takes off the page again.
    if (m_container->AppendChild(object))
        m_added.push_back(YDKPtr<YOMObject>(object));
}

// Undoes an earlier build, so that building again does not leave two sets of objects and areas.
// Objects go in the reverse order of adding, each through its current parent.
void YICActivityPageBuilder::RemoveAdded()
{
    for (auto it = m_added.rbegin(); it != m_added.rend(); ++it)
    {
        YDKPtr<YOMObject> parent;
        // An object that no longer has a parent is already off the page and needs nothing more.
        if (!(*it)->GetParent(&parent) || parent.IsNull())
            continue;
        const int32_t index = parent->IndexOfChild(*it);
        // The index is looked up anew for each object because every removal can shift the others.
        if (index >= 0)
            parent->RemoveChildAt(uint32_t(index));
    }
    m_added.clear();
    YDKPtr<YOMRegion> region;
    if (!m_pData->activityPage.IsNull())
        m_pData->activityPage->QueryInterface(YOSIdOf<YOMRegion>(), region.Receive());
    for (const YDKPtr<YOMRegionArea>& area : m_areas)
        if (!region.IsNull())
            region->RemoveArea(area);
    m_areas.clear();
}

// Builds titles, then items, then the clip. The order matters: the cells must exist before the
// item text is fitted, and all texts must be fitted before the first item object is made, because
// the items share one size. It can be called again on the same page, since it first removes what
// it added before.
YOSBOOL YICActivityPageBuilder::BuildContent()
{
    YOMPage* page = m_pData != nullptr ? m_pData->activityPage.Get() : nullptr;
    if (page == nullptr || m_pData->templateInfo.IsNull())
    {
        YIC_PAGE_LOG(YOS_LOG_ERROR, L"Page is invalid, unable to build the activity page.\n");
        return 0;
    }
    // The container is fetched again on each build, so it belongs to the page now in the data.
    m_container.Release();
    if (!page->GetObjectContainer(&m_container) || m_container.IsNull() || m_objects.IsNull())
        return 0;
    YIC_PAGE_LOG(YOS_LOG_STATUS,
                 L"Entering YICReviewActivityStep::Initialize(), Number of "
                 L"objects on the page -- %d",
                 int(m_container->GetChildCount()));
    RemoveAdded();
    // The item size only shrinks while fitting, so it has to be reset here; otherwise a rebuild
    // with shorter texts would keep the smaller size of the last one.
    m_fItemSize = kStartSize;
    m_records.clear();

    SetupCategoryTextAreas();
    YIC_PAGE_LOG(YOS_LOG_STATUS, L"Number of Objects on the page -- %d", int(m_container->GetChildCount()));

    YDKPtr<YOSList> pool;
    m_pData->GetChoicePool(&pool);
    const std::vector<YDKPtr<YICActivityItemDAO>> items = YICElementsAs<YICActivityItemDAO>(pool);
    ComputeItemCells(uint32_t(items.size()));
    // No cells (an empty pool): no items, the rest is built.
    if (!m_cells.empty())
        for (const YDKPtr<YICActivityItemDAO>& item : items)
        {
            Record record;
            record.item = item;
            // In image mode an item without a single picture falls back to text, so both sorts can
            // stand on one page.
            record.image = m_pData->mode == YIC_ITEM_MODE_IMAGE && item->HasImage();
            record.text = ItemText(item);
            // Only items shown as text may shrink the shared size. After the last one it suits the
            // most demanding of them.
            if (!record.image)
                FitItemTextSize(record.text);
            m_records.push_back(record);
        }
    // Record and cell share the index i. A record whose object cannot be made is skipped but not
    // erased, so the later items keep their cells.
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        Record& record = m_records[i];
        const YOSRECT cell = m_cells[i];
        YDKPtr<YOMObject> object;
        if (record.image)
        {
            if (!record.item->LoadImageObject(&object) || object.IsNull())
            {
                YIC_PAGE_LOG(YOS_LOG_ERROR, L"*****No image available for %ls *****", record.text.c_str());
                continue;
            }
            const YOSRECT own = BoundsOf(object);
            YOSRECT fitted = cell;
            // The cell goes in as the limit and comes back as the picture's rectangle in its own
            // proportions.
            YDKFitRectAspectRatio(own.right - own.left, own.bottom - own.top, fitted);
            SetBounds(object, fitted);
        }
        else
        {
            object = MakeText(record.text, m_fItemSize, kAlignCentre, cell, 0);
            if (object.IsNull())
                continue;
            // A text box keeps the cell's height: it takes its text's, so
            // that the text, not its box, stands in the cell's middle.
            YOSRECT made = BoundsOf(object);
            const float content = ContentHeight(object);
            if (content > 0 && content < made.bottom - made.top)
            {
                made.bottom = made.top + content;
                SetBounds(object, made);
            }
            // Centres the box in the cell: text 20 high in a cell 100 high moves down by 40. If
            // the text was not shorter than the box, the box kept the cell's height and does not
            // move.
            object->Offset(0.0f, (m_fCellHeight - (made.bottom - made.top)) * 0.5f);
        }
        // The home index takes two bytes, low byte first: item 300 is stored as 2C 01.
        uint8_t index[2] = {uint8_t(i & 0xFF), uint8_t((i >> 8) & 0xFF)};
        object->SetMetadata(L"HOME_LOCATION_INDEX", Block(index, 2), 0);
        record.object = object;
    }
    // Objects reach the page only here, after all of them have their sizes, because a row is
    // aligned by its lowest item.
    PlaceItems();
    AddClipObject(YIC_ACTIVITY_CLIP_ID, YIC_ACTIVITY_CLIP_RECT);
    return 1;
}

// Finishes the page after BuildContent: objective, answer areas, then the stored description. The
// answer is that of the description alone; a missing objective group or failed areas do not change
// it.
YOSBOOL YICActivityPageBuilder::Complete(const YDKString& objective)
{
    if (m_pData == nullptr || m_pData->activityPage.IsNull())
        return 0;
    if (m_container.IsNull())
        m_pData->activityPage->GetObjectContainer(&m_container);
    std::wstring text = Trimmed(objective.GetBuffer() != nullptr ? objective.GetBuffer() : L"");
    // Cutting can leave a blank at the new end, so the text is trimmed a second time.
    if (text.size() > YIC_OBJECTIVE_MAX_LENGTH)
        text = Trimmed(text.substr(0, YIC_OBJECTIVE_MAX_LENGTH));
    // Stored before the steps below, because AddObjectiveGroup reads the objective from the data,
    // not from the argument.
    m_pData->objective = YDKString(text.c_str());
    if (!text.empty())
        AddObjectiveGroup();
    BuildActivityRegions();
    return SetPageMetaData();
}

// ---- titles

std::wstring YICActivityPageBuilder::TitleText(YICItem* value, const std::wstring& topic, bool numeric) const
{
    YDKString name;
    if (value != nullptr)
        value->GetExtendedProperty(m_locale.GetBuffer(), name.Reset());
    const std::wstring text = YICPageText(name.GetBuffer() != nullptr ? name.GetBuffer() : L"");
    // A bare number says little as a title, so the topic goes before it: topic "Sides" and value
    // "4" give "Sides: 4".
    return numeric ? topic + L": " + text : text;
}

std::wstring YICActivityPageBuilder::ItemText(YICActivityItemDAO* item) const
{
    YDKString text;
    // The locale serves as the property name: the item's text is stored under it.
    item->GetProperty(m_locale.GetBuffer(), text.Reset());
    return YICPageText(text.GetBuffer() != nullptr ? text.GetBuffer() : L"");
}

// Tries each word of the text by itself, as a line can break at blanks but not inside a word.
// Without a measurer it gives the start size.
float YICActivityPageBuilder::FitWordsToWidth(const std::wstring& text, float width)
{
    float result = kStartSize;
    YGSGraphics* graphics = Measurer();
    if (graphics == nullptr)
        return result;
    size_t from = 0;
    while (from < text.size())
    {
        // find gives npos after the last word; the minimum turns that into the text's end, and
        // from then steps past it and ends the loop.
        const size_t blank = std::min(text.find(L' ', from), text.size());
        const std::wstring word = text.substr(from, blank - from);
        from = blank + 1;
        if (word.empty())
            continue;
        for (float size = kStartSize; size > kSmallestSize;)
        {
            // A word's width at a size never changes: rebuilding measures
            // nothing twice.
            const auto key = std::make_pair(word, size);
            auto known = m_widths.find(key);
            if (known == m_widths.end())
            {
                float w = 0, h = 0;
                graphics->MeasureRichText(RichText(word, size, kAlignCentre).c_str(), &w, &h);
                known = m_widths.emplace(key, w).first;
            }
            const float w = known->second;
            if (w <= width)
            {
                // The first size that fits is the largest tried for this word; the minimum over
                // the words decides for the whole text.
                result = std::min(result, size);
                break;
            }
            // Steps of 2 down to 12, then steps of 1, where a point more or less shows more: 26,
            // 24 and so on to 12, then 11, 10 and 9.
            size -= size <= 12.0f ? 1.0f : 2.0f;
        }
    }
    return result;
}

// Makes all titles first, fits them together, centres them and only then puts them on the page, so
// the trial objects that fitting throws away never get there.
void YICActivityPageBuilder::SetupCategoryTextAreas()
{
    float size = kStartSize;
    std::vector<Title> titles;
    for (YDKObject<YIC_TOPIC_DATA>* box : YICTopicsOf(m_pData->templateInfo->topics))
    {
        YIC_TOPIC_DATA& topic = box->GetValue();
        YDKString topicName;
        if (!topic.chosenItem.IsNull())
            topic.chosenItem->GetProperty(m_locale.GetBuffer(), topicName.Reset());
        const std::wstring name = YICPageText(topicName.GetBuffer() != nullptr ? topicName.GetBuffer() : L"");
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
        if (categories.empty())
            continue;
        // The first category decides for the whole topic, so its titles either all carry the
        // topic's name or none does.
        const bool numeric = ReadsAsNumber(TitleText(categories.front()->GetValue().chosenValue, name, false));
        float t = kStartSize;
        for (YDKObject<YIC_CATEGORY_DATA>* category : categories)
            t = std::min(t, FitWordsToWidth(TitleText(category->GetValue().chosenValue, name, numeric),
                                            category->GetValue().areaRect.width));
        size = t;
        for (YDKObject<YIC_CATEGORY_DATA>* category : categories)
        {
            const YIC_OBJECT_RECT& r = category->GetValue().categoryRect;
            // A box narrower or lower than the margins holds no title.
            if (r.width <= 2 * kTitleInset || r.height <= 2 * kTitleInset)
                continue;
            Title title;
            title.text = TitleText(category->GetValue().chosenValue, name, numeric);
            // The margin is taken from each side: a box of 100 by 40 leaves 94 by 34 for the
            // title.
            title.rect = YOSRECT{r.x + kTitleInset, r.y + kTitleInset, r.x + r.width - kTitleInset,
                                 r.y + r.height - kTitleInset};
            title.object = MakeText(title.text, size, kAlignCentre, title.rect, 0);
            // Only titles that have an object are kept, which is why the loops below use it
            // without a check.
            if (!title.object.IsNull())
                titles.push_back(title);
        }
    }
    m_fTitleSize = size;
    FitCategoryTitles(titles);
    for (Title& title : titles)
    {
        const float h = title.rect.bottom - title.rect.top;
        const float content = TitleHeight(title);
        // Centring waits until the size is settled, because fitting remakes the objects at the top
        // of their boxes and would lose the shift.
        if (h > content)
            title.object->Offset(0.0f, (h - content) * 0.5f);
    }
    for (Title& title : titles)
    {
        Lock(title.object);
        Add(title.object);
    }
    YIC_PAGE_LOG(YOS_LOG_STATUS, L"Number of Category text objects added -- %d", int(titles.size()));
}

float YICActivityPageBuilder::TitleHeight(Title& title)
{
    // A height below 0 means not measured yet. The value is kept because fitting and centring both
    // ask for it.
    if (title.height < 0)
        title.height = ContentHeight(title.object);
    return title.height;
}

// Shrinks all titles together as long as one of them is higher than its box. The size falls by 2
// each round and stops at 8, so 11 goes to 9 and then to 8. At 8 it ends even if a title is still
// too high.
void YICActivityPageBuilder::FitCategoryTitles(std::vector<Title>& titles)
{
    for (;;)
    {
        const float c = m_fTitleSize;
        if (std::fabs(c - kSmallestSize) < 0.0001f)
            return;
        // If no title overflows, next stays equal to c and the comparison below ends the loop.
        float next = c;
        if (c < kSmallestSize)
            next = kSmallestSize;
        else
            for (Title& title : titles)
                if (TitleHeight(title) > title.rect.bottom - title.rect.top)
                {
                    next = std::max(c - 2.0f, kSmallestSize);
                    break;
                }
        if (std::fabs(next - c) < 0.0001f)
            return;
        for (Title& title : titles)
        {
            YDKPtr<YOMObject> remade = MakeText(title.text, next, kAlignCentre, title.rect, 0);
            if (!remade.IsNull())
            {
                title.object = remade;
                // The old height belongs to the replaced object, so it is marked for measuring
                // again. If remaking fails, the title keeps both its old object and its height.
                title.height = -1;
            }
        }
        m_fTitleSize = next;
    }
}

// ---- items

void YICActivityPageBuilder::ComputeItemCells(uint32_t n)
{
    m_cells.clear();
    m_fCellWidth = m_fCellHeight = 0;
    const YICTemplateInfo* info = m_pData->templateInfo.Get();
    const YIC_OBJECT_RECT pool = info->choicePoolRect;
    const uint32_t rows = n > 8 ? 2 : 1;
    const uint32_t c = n > 8 ? (n + 1) / 2 : n;
    // Kept for PlaceItems, which has to split the records into the same rows. At least 1, as it is
    // the step of a loop there.
    m_nPerRow = std::max<uint32_t>(c, 1);
    // An empty pool has no cells (refresh mode gets here).
    if (c == 0)
        return;
    float cw = std::min((pool.width - 10) / float(c), 250.0f);
    float ch = std::min((pool.height - 10) / float(rows), 250.0f);
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(info->topics);
    if (!topics.empty())
    {
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories =
            YICCategoriesOf(topics.front()->GetValue().categories);
        if (!categories.empty())
        {
            // A cell is kept 10 smaller than the first topic's first answer area in each
            // direction, so that an item made to the cell's size also fits where it is dropped.
            cw = std::min(cw, categories.front()->GetValue().areaRect.width - 10);
            ch = std::min(ch, categories.front()->GetValue().areaRect.height - 10);
        }
    }
    // A pool or area under 10 wide or high would give a negative size; 0 keeps left from passing
    // right.
    cw = std::max(cw, 0.0f);
    ch = std::max(ch, 0.0f);
    m_cells.resize(n);
    // The width the cells leave over is shared out as c + 1 equal gaps: a pool 900 wide with 4
    // cells of 150 has gaps of 60.
    const float g = (pool.width - float(c) * cw) / float(c + 1);
    auto left = [&](uint32_t k) { return pool.x + g + float(k) * (cw + g) + 5; };
    if (rows == 1)
    {
        // Centres the single row: a pool at 100 with height 110 and cells 80 high gives a top of
        // 100 + 5 + 50 - 40 = 115, which leaves 15 above and below.
        const float top = pool.y + 5 + (pool.height - 10) / 2 - ch / 2;
        for (uint32_t k = 0; k < n; ++k)
            m_cells[k] = YOSRECT{left(k), top, left(k) + cw, top + ch};
    }
    else
    {
        // With an odd count the second row is one short and moves right by half a step, so that
        // its cells stand under the gaps of the first row. With 9 items, 4 cells are centred under
        // 5.
        const float s = n % 2 == 1 ? (cw + g) / 2 : 0.0f;
        for (uint32_t k = 0; k < c; ++k)
        {
            m_cells[k] = YOSRECT{left(k), pool.y + 5, left(k) + cw, pool.y + 5 + ch};
            // Row two starts 5 below row one: in a pool 110 high with cells of 50, the rows run
            // from 5 to 55 and from 60 to 110.
            if (k + c < n)
                m_cells[k + c] = YOSRECT{left(k) + s, pool.y + 5 + ch + 5, left(k) + s + cw, pool.y + 10 + 2 * ch};
        }
    }
    m_fCellWidth = m_cells[0].right - m_cells[0].left;
    m_fCellHeight = m_cells[0].bottom - m_cells[0].top;
}

void YICActivityPageBuilder::FitItemTextSize(const std::wstring& text)
{
    // Takes the width first and the height after it. The result goes into the shared size, so a
    // later text starts from what the earlier ones left and can only lower it.
    m_fItemSize = std::min(m_fItemSize, FitWordsToWidth(text, m_fCellWidth));
    YGSGraphics* graphics = Measurer();
    if (graphics == nullptr)
        return;
    while (graphics->GetRichTextHeight(RichText(text, m_fItemSize, kAlignCentre).c_str(), m_fCellWidth) > m_fCellHeight)
    {
        m_fItemSize -= 2.0f;
        // Steps of 2 can jump past the smallest size, as from 9 to 7, so the size is set back to
        // 8. Fitting ends there even if the text is still too high.
        if (m_fItemSize <= kSmallestSize)
        {
            m_fItemSize = kSmallestSize;
            return;
        }
    }
}

// Sets the objects of each row on one common bottom line and adds them to the page. Bottoms at
// 180, 200 and 190 move down by 20, 0 and 10.
void YICActivityPageBuilder::PlaceItems()
{
    const size_t n = m_records.size();
    const size_t c = std::max<size_t>(m_nPerRow, 1);
    for (size_t start = 0; start < n; start += c)
    {
        const size_t end = std::min(start + c, n);
        // Records without an object leave their cells empty.
        bool any = false;
        float lowest = 0;
        for (size_t j = start; j < end; ++j)
            if (!m_records[j].object.IsNull())
            {
                // The first object sets the value outright; comparing it with the initial 0 would
                // be wrong for a row that lies at negative coordinates.
                lowest =
                    any ? std::max(lowest, BoundsOf(m_records[j].object).bottom) : BoundsOf(m_records[j].object).bottom;
                any = true;
            }
        for (size_t j = start; j < end; ++j)
        {
            YOMObject* object = m_records[j].object.Get();
            if (object == nullptr)
                continue;
            YOSRECT r = BoundsOf(object);
            const float d = lowest - r.bottom;
            r.top += d;
            r.bottom += d;
            SetBounds(object, r);
            // Must come after SetBounds, because the home location is read from the object's
            // bounds as they are now.
            SetItemObjectMetadata(object, m_records[j].item);
            Add(object);
        }
    }
}

// Stores on the object what the activity needs to know about it: one entry per attribute with its
// value keys, the entity's key, and the place it started from.
void YICActivityPageBuilder::SetItemObjectMetadata(YOMObject* object, YICActivityItemDAO* item)
{
    YDKPtr<YOSMap> map;
    if (item->GetMetaData(&map) && !map.IsNull())
    {
        YDKPtr<YOSEnumeration> keys;
        if (map->CreateEnumeration(&keys) && !keys.IsNull())
            while (keys->HasMore())
            {
                YOSInterface* key = nullptr;
                keys->GetNext(&key);
                YDKObject<YDKString>* name = YDKObject<YDKString>::FromElement(key);
                YOSInterface* value = nullptr;
                YDKPtr<YOSObject> stored;
                // A single unusable entry is passed over and the others are still stored.
                if (name == nullptr || !map->Lookup(name, &value) || value == nullptr ||
                    !value->QueryInterface(YOSIdOf<YOSObject>(), stored.Receive()))
                    continue;
                object->SetMetadata(name->GetValue().GetBuffer(), stored, 0);
            }
    }
    YDKString key;
    item->GetProperty(YIC_PROPERTY_KEY, key.Reset());
    object->SetMetadata(L"ENTITY_NAME", StringOf(key.GetBuffer() != nullptr ? key.GetBuffer() : L""), 0);
    const YOSRECT r = BoundsOf(object);
    const float corners[4] = {r.left, r.top, r.right, r.bottom};
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i)
    {
        uint32_t word = 0;
        // Copies the bits of the float instead of converting its value: 1.0 is 0x3F800000 and ends
        // up as 00 00 80 3F. memcpy does this without breaking the aliasing rules.
        std::memcpy(&word, &corners[i], 4);
        PutLittle32(bytes + 4 * i, word);
    }
    object->SetMetadata(L"HOME_LOCATION", Block(bytes, 16), 0);
}

// The clip is an extra: if the ID cannot be parsed or the clip is not found, nothing is added and
// the page is built without it.
void YICActivityPageBuilder::AddClipObject(const wchar_t* clipId, const YOSRECT& r)
{
    YOSGUID id = {};
    if (!YICParseGuidText(clipId, id) || g_oRoot.IsNull() || m_objects.IsNull())
        return;
    YDKPtr<YMSMultimediaFactory> media;
    YDKPtr<YMSMultimediaClip> clip;
    if (!g_oRoot->GetInterface(&media) || media.IsNull() || !media->FindClip(id, &clip) || clip.IsNull())
        return;
    YDKPtr<YOMObject> object;
    if (!m_objects->CreateMultimedia(r.left, r.top, r.right, r.bottom, 0.0f, clip, nullptr, 255, &object) ||
        object.IsNull())
        return;
    // Locked like the titles, unlike the item objects, which get no lock.
    Lock(object);
    Add(object);
}

// ---- objective group

YOSBOOL YICActivityPageBuilder::AddObjectiveGroup()
{
    if (m_container.IsNull())
        return 0;
    YDKPtr<YGSBitmapImage> pictures[YIC_PICTURE_COUNT];
    for (int i = 0; i < YIC_PICTURE_COUNT; ++i)
        pictures[i] = YICObjectivePicture(YIC_OBJECTIVE_PICTURE(i));
    // Only an earlier objective goes: the template's groups and picture
    // items that are groups stay.
    for (uint32_t i = m_container->GetChildCount(); i-- > 0;)
    {
        YDKPtr<YOMObject> child;
        YDKPtr<YOSObject> mark;
        if (m_container->GetChild(i, &child) && !child.IsNull() && child->GetMetadata(L"OBJECTIVE_GROUP", &mark) &&
            !mark.IsNull())
            m_container->RemoveChildAt(i);
    }
    if (m_objects.IsNull() || Measurer() == nullptr)
        return 0;
    // All pictures are needed, as their sizes are read below without further checks.
    for (const YDKPtr<YGSBitmapImage>& picture : pictures)
        if (picture.IsNull())
            return 0;

    std::wstring text =
        YICPageText(Trimmed(m_pData->objective.GetBuffer() != nullptr ? m_pData->objective.GetBuffer() : L""));
    // Cut again because YICPageText turns each tab into four characters, which can take a text of
    // permitted length over the limit.
    if (text.size() > YIC_OBJECTIVE_MAX_LENGTH)
        text.resize(YIC_OBJECTIVE_MAX_LENGTH);
    const std::wstring rtf = RichText(text + L"\n", kObjectiveTextSize, kAlignLeft);

    const float leftWidth = float(pictures[YIC_PICTURE_LEFT]->GetWidth());
    const float rightWidth = float(pictures[YIC_PICTURE_RIGHT]->GetWidth());
    const float topHeight = float(pictures[YIC_PICTURE_TOP]->GetHeight());
    const float bottomHeight = float(pictures[YIC_PICTURE_BOTTOM]->GetHeight());
    const float tabWidth = float(pictures[YIC_PICTURE_TAB]->GetWidth());
    const float tabHeight = float(pictures[YIC_PICTURE_TAB]->GetHeight());
    // The same width and the same rich text are used for the words object below, so the height
    // measured here holds for it too.
    const float textWidth = kGroupWidth - leftWidth - rightWidth;
    const float h = std::ceil(Measurer()->GetRichTextHeight(rtf.c_str(), textWidth) + 1.0f);
    // Rounded up to whole pixels because it becomes the bitmap's height. With a top piece of 15, a
    // bottom piece of 25 and text 39 high, the sum is 84, times 1.2 is 100.8, and H is 101.
    const float H = std::ceil((bottomHeight + topHeight + 5.0f + h) * kFrameFactor);

    YOSPOINT first{0, 0}, second{0, 0};
    float angle = 0;
    m_pData->activityPage->GetGeometry(&first, &second, &angle);
    const float x0 = std::min(first.x, second.x), x1 = std::max(first.x, second.x);
    const float y0 = std::min(first.y, second.y), y1 = std::max(first.y, second.y);
    // Centres the group across the page: on a page from 0 to 800 it starts at 150.
    const float L = std::ceil(x0 + ((x1 - x0) - kGroupWidth) * 0.5f);
    const float T = y1 - tabHeight;

    // The note's frame: white inside, its corners and edges around it.
    YDKPtr<YGSBitmapImage> frame;
    YDKPtr<YGSGraphics> draw;
    if (!g_oGraphicsFactory->CreateBitmapImageFromData(uint32_t(kGroupWidth), uint32_t(H), nullptr, &frame) ||
        frame.IsNull() || !g_oGraphicsFactory->CreateImageGraphics(frame, &draw) || draw.IsNull())
        return 0;
    const float W = kGroupWidth;
    // The edge pieces span what the corners leave: 15 on the left or top and 25 on the right or
    // bottom, 40 together. At a width of 500 the top edge is 460 long and runs from 15 to 475.
    const float edge = W - 40.0f;
    draw->FillRectangle(15, 15, W - 25, H - 25, 0xFFFFFFFF);
    draw->DrawImage(pictures[YIC_PICTURE_TOP_LEFT], 0, 0);
    draw->DrawImage(YICStretchFramePiece(pictures[YIC_PICTURE_TOP], edge), 15, 0);
    draw->DrawImage(pictures[YIC_PICTURE_TOP_RIGHT], W - 25, 0);
    draw->DrawImage(YICStretchFramePiece(pictures[YIC_PICTURE_LEFT], H - 40), 0, 15);
    draw->DrawImage(YICStretchFramePiece(pictures[YIC_PICTURE_RIGHT], H - 40), W - 25, 15);
    draw->DrawImage(pictures[YIC_PICTURE_BOTTOM_LEFT], 0, H - 25);
    draw->DrawImage(YICStretchFramePiece(pictures[YIC_PICTURE_BOTTOM], edge), 15, H - 25);
    draw->DrawImage(pictures[YIC_PICTURE_BOTTOM_RIGHT], W - 25, H - 25);
    YGSBitmapImage* drawn = nullptr;
    draw->GetImage(&drawn);
    (void)drawn;
    draw.Release();

    YDKPtr<YOMObject> tab, note, words, group;
    const float tabLeft = L + std::ceil((kGroupWidth - tabWidth) / 2);
    m_objects->CreateRotatedImageObject(nullptr, tabLeft, T, tabLeft + tabWidth, y1, 0.0f, pictures[YIC_PICTURE_TAB],
                                        255, &tab);
    // The note starts 1 above the page's bottom edge, so it overlaps the tab and no gap shows
    // between them.
    m_objects->CreateRotatedImageObject(nullptr, L, y1 - 1, L + kGroupWidth, y1 - 1 + H, 0.0f, frame, 255, &note);
    m_objects->CreateText(nullptr, L + leftWidth, y1 + 15, L + kGroupWidth - rightWidth, y1 + 15 + h, 0.0f, 0, 0,
                          YOM_COLOR_NONE, 255, rtf.c_str(), &words);
    if (tab.IsNull() || note.IsNull() || words.IsNull())
        return 0;
    words->SetMetadata(L"OBJECTIVE_TEXT", StringOf(L"OBJECTIVE_TEXT"), 0);
    YDKPtr<YOSList> children = YICNewList();
    // Tab, note, then words: the text follows the note it is written on.
    children->AddTail(tab.Get());
    children->AddTail(note.Get());
    children->AddTail(words.Get());
    if (!m_objects->CreateGroup(nullptr, L, T, L + kGroupWidth, y1 + H, 0.0f, children, &group) || group.IsNull())
        return 0;
    // The mark by which a later call finds this group and removes it before making another.
    group->SetMetadata(L"OBJECTIVE_GROUP", StringOf(L"OBJECTIVE_GROUP"), 0);
    // Passes the group's own centre, to return to, and the page's centre. With a page bottom at
    // 600, a tab 30 high and H of 101, the group runs from 570 to 701 and its centre is at 635.5.
    SetObjectiveAnimation(group, L + kGroupWidth / 2, T + (y1 + H - T) / 2, x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2);
    Add(group);
    return 1;
}

void YICActivityPageBuilder::SetObjectiveAnimation(YOMObject* group, float gx, float gy, float px, float py)
{
    YDKPtr<YOSArray> kinds = YICNewArray();
    YDKPtr<YOMAnimation> animation;
    group->QueryInterface(YOSIdOf<YOMAnimation>(), animation.Receive());
    if (!kinds.IsNull() && !animation.IsNull())
    {
        // To the page's centre, then back to the group's own centre; each
        // stays where it went until the next click.
        animation->AddMoveTo(YOM_ANIMATION_ON_CLICK, 0.0f, 1.0f, px, py, 1);
        // The list of kinds is kept in step with the moves: one entry after each AddMoveTo, in the
        // same order. A move added here needs its entry as well.
        kinds->Add(Word32(YOM_ANIMATION_ON_CLICK));
        animation->AddMoveTo(YOM_ANIMATION_ON_CLICK_2, 0.0f, 1.0f, gx, gy, 1);
        kinds->Add(Word32(YOM_ANIMATION_ON_CLICK_2));
        group->SetMetadata(L"ANIMATION", kinds, 0);
        group->SetMetadata(L"ONCLICK", StringOf(L"ANIMATION"), 0);
    }
    // Outside the condition, so the group is locked even when it could not be animated.
    Lock(group);
}

// ---- answer areas and the description

YOSBOOL YICActivityPageBuilder::BuildActivityRegions()
{
    YDKPtr<YOMRegion> region;
    if (m_pData->activityPage.IsNull() ||
        !m_pData->activityPage->QueryInterface(YOSIdOf<YOMRegion>(), region.Receive()) || region.IsNull() ||
        m_objects.IsNull() || g_oGeometryFactory.IsNull())
        return 0;
    for (const YDKPtr<YOMRegionArea>& area : m_areas)
        region->RemoveArea(area);
    m_areas.clear();
    auto addArea = [&](const YIC_OBJECT_RECT& r, const std::wstring& topic, const std::wstring& value,
                       uint32_t flags) -> YOMRegionArea* {
        YDKPtr<YOSRectShape> shape;
        YDKPtr<YOMRegionArea> area;
        // The rectangle is stored as position and size but the shape wants corners, hence the
        // sums.
        if (!g_oGeometryFactory->CreateRectShape(r.x, r.y, r.x + r.width, r.y + r.height, nullptr, &shape) ||
            !m_objects->CreateRegionArea(shape, StringOf(topic.c_str()), StringOf(value.c_str()), flags, &area) ||
            area.IsNull())
            return nullptr;
        // Recorded here so that RemoveAdded and the next call can take the area off again. This
        // reference also keeps the returned plain pointer valid.
        m_areas.push_back(area);
        return area.Get();
    };
    // The choice pool first: a drop returns home; at the check an item left
    // there is right only when it is a distractor.
    if (YOMRegionArea* pool = addArea(m_pData->templateInfo->choicePoolRect, L"", L"", 0))
    {
        pool->SetFeedback(2, 4, 4);
        pool->SetFeedback(1, 1, 1);
        region->AddArea(pool);
    }
    // Without items the areas tile nothing either.
    const bool pictures = !m_records.empty() && m_records.front().image;
    for (YDKObject<YIC_TOPIC_DATA>* box : YICTopicsOf(m_pData->templateInfo->topics))
    {
        YIC_TOPIC_DATA& topic = box->GetValue();
        YDKString topicKey;
        if (!topic.chosenItem.IsNull())
            topic.chosenItem->GetProperty(YIC_PROPERTY_KEY, topicKey.Reset());
        const std::wstring key = Trimmed(topicKey.GetBuffer() != nullptr ? topicKey.GetBuffer() : L"");
        for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic.categories))
        {
            const YIC_CATEGORY_DATA& data = category->GetValue();
            YDKString valueKey;
            if (!data.chosenValue.IsNull())
                data.chosenValue->GetProperty(YIC_PROPERTY_KEY, valueKey.Reset());
            uint32_t flags = data.areaFlags;
            // Only the tile bit is cleared; the other flags of the category stay as they are.
            if (!pictures)
                flags &= ~YIC_AREA_FLAG_TILE;
            YOMRegionArea* area =
                addArea(data.areaRect, key, valueKey.GetBuffer() != nullptr ? valueKey.GetBuffer() : L"", flags);
            if (area == nullptr)
                continue;
            // With any other feedback setting neither call is made and the area keeps the feedback
            // it was created with.
            if (m_pData->feedback == YIC_FEEDBACK_IMMEDIATE)
                area->SetFeedback(1, 2, 3);
            else if (m_pData->feedback == YIC_FEEDBACK_DELAYED)
                area->SetFeedback(2, 2, 3);
            region->AddArea(area);
        }
    }
    return 1;
}

// Describes the finished activity as XML and stores the root element on the page. It runs last in
// Complete, after the objective has been written to the data that the description is initialized
// from.
YOSBOOL YICActivityPageBuilder::SetPageMetaData()
{
    YDKPtr<YICActivityDataDTO> description;
    description.Attach(new YICActivityDataDTO());
    if (!description->Initialize(m_locale, m_pData, m_pSource))
    {
        YIC_PAGE_LOG(YOS_LOG_ERROR, L"Failed to initialize activity data DTO\n");
        return 0;
    }
    YDKPtr<YOSXMLDocument> document;
    if (!description->ConvertToXML(&document) || document.IsNull())
    {
        YIC_PAGE_LOG(YOS_LOG_ERROR, L"Failed to convert activity data DTO to XML\n");
        return 0;
    }
    YDKPtr<YOSXMLElement> root;
    if (!document->GetDocumentElement(&root) || root.IsNull())
        return 0;
    return m_pData->activityPage->SetMetadata(L"SAVED_ACTIVITY_DATA", root, 0);
}
