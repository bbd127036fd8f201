// Activity templates: what a template package ("ywt") says of the sorting
// activity it lays out. Its description "template.xml" names the objects of
// the template page (numbered from 0 in the page's object order) that hold
// the choice pool, each category and each category's area, the topics with
// their categories, how the topics' values combine, and the keys of the
// texts and pictures that present the template to the teacher; the package's
// "resource.xml" holds those texts and pictures.
//
// Packages come from outside: the description is read from a memory copy of
// at most YIC_TEMPLATE_MAX_DESCRIPTION bytes, and a template of more than
// YIC_TEMPLATE_MAX_TOPICS topics or YIC_TEMPLATE_MAX_CATEGORIES categories
// is refused. An object index that a template leaves out, or one outside 0
// to 65535, names no object (YIC_TEMPLATE_NO_OBJECT).
//
// Used on the wizard's thread only; nothing locks, the counts are atomic.
// The rest of the wizard reads and writes the fields directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKObject.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityTypes.h"
#include "YICContentModel.h"
#include "YOSResource.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

class YOSZipFileIO;

// The index of no page object.
constexpr uint16_t YIC_TEMPLATE_NO_OBJECT = 0xFFFF;
// What a template may hold at most: topics, categories over all its topics,
// and bytes of "template.xml".
constexpr uint32_t YIC_TEMPLATE_MAX_TOPICS = 16;
constexpr uint32_t YIC_TEMPLATE_MAX_CATEGORIES = 64;
constexpr uint32_t YIC_TEMPLATE_MAX_DESCRIPTION = 1u << 20;
// The package's entry that describes the template.
constexpr const wchar_t* YIC_TEMPLATE_DESCRIPTION_ENTRY = L"template.xml";

// A page object's place: left, top, width and height.
struct YIC_OBJECT_RECT
{
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// One category of a template topic: the page objects of its box and its
// area, the drop-down the select step shows on it, the values offered and
// the one chosen. A copy shares the references and holds a new values array
// with the same elements.
struct YIC_CATEGORY_DATA
{
    YIC_CATEGORY_DATA() = default;
    YIC_CATEGORY_DATA(const YIC_CATEGORY_DATA& other);
    YIC_CATEGORY_DATA(YIC_CATEGORY_DATA&&) = default;
    YIC_CATEGORY_DATA& operator=(const YIC_CATEGORY_DATA& other);
    YIC_CATEGORY_DATA& operator=(YIC_CATEGORY_DATA&&) = default;

    uint16_t categoryIndex = YIC_TEMPLATE_NO_OBJECT;
    YIC_OBJECT_RECT categoryRect;
    YDKPtr<YOMObject> categoryObject;
    // The category's drop-down window in the select step.
    YDKPtr<YOSInterface> dropDown;
    // The values offered (YDKObject<YDKPtr<YICItem>>).
    YDKPtr<YOSArray> values;
    YDKPtr<YICItem> chosenValue;
    uint16_t areaIndex = YIC_TEMPLATE_NO_OBJECT;
    YIC_OBJECT_RECT areaRect;
    YDKPtr<YOMObject> areaObject;
    // The area's layout flags for the page view (bit 28 tiles its objects).
    uint32_t areaFlags = 0;
};

// One topic of a template: its categories (YDKObject<YIC_CATEGORY_DATA>),
// the attribute chosen for it and its drop-down in the select step, its
// caption, the attributes offered for it (YICItem) and, by value id
// (YDKObject<unsigned int>), the lists of related values. A copy holds new
// containers with the same elements (made empty where the original has
// none) and shares the chosen attribute and the drop-down.
struct YIC_TOPIC_DATA
{
    YIC_TOPIC_DATA() = default;
    YIC_TOPIC_DATA(const YIC_TOPIC_DATA& other);
    YIC_TOPIC_DATA(YIC_TOPIC_DATA&&) = default;
    YIC_TOPIC_DATA& operator=(const YIC_TOPIC_DATA& other);
    YIC_TOPIC_DATA& operator=(YIC_TOPIC_DATA&&) = default;

    YDKPtr<YOSArray> categories;
    YDKPtr<YICItem> chosenItem;
    YDKPtr<YOSInterface> dropDown;
    YDKString caption;
    YDKPtr<YOSArray> attributes;
    YDKPtr<YOSMap> relatedValues;
};

// Boxes of records are equal only when they hold the same objects.
int32_t YDKBoxCompare(const YIC_CATEGORY_DATA& a, const YIC_CATEGORY_DATA& b);
int32_t YDKBoxCompare(const YIC_TOPIC_DATA& a, const YIC_TOPIC_DATA& b);

// The boxed records of an array, in order (not retained); records of other
// types are skipped.
std::vector<YDKObject<YIC_TOPIC_DATA>*> YICTopicsOf(YOSArray* topics);
std::vector<YDKObject<YIC_CATEGORY_DATA>*> YICCategoriesOf(YOSArray* categories);

class YICTemplateInfo final : public YDKCounted<YOSInterface>
{
public:
    YICTemplateInfo() = default;
    ~YICTemplateInfo() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // Reads "template.xml" of the open package; its texts are looked up in
    // `strings` (kept), its pictures in `images`. Either table may be
    // missing: without a string table texts are empty, and a key the table
    // lacks is its own text. False for a package without a readable
    // description, a root without children or a template over the limits;
    // what was read before stays.
    YOSBOOL Load(YOSZipFileIO* package, YOSStringTable* strings, YGSImageTable* images);
    // The same from the bytes of "template.xml", as ReadDescription takes
    // them out of a stream at its start (false beyond the limit).
    static bool ReadDescription(YOSIO* stream, std::string& bytes);
    YOSBOOL LoadDescription(const std::string& bytes, YOSStringTable* strings, YGSImageTable* images);

    // Matches one object of the template page: the choice pool first, else
    // every category and area that names it. True when it matched. An
    // object of a page whose region was stored inactive matches nothing:
    // the template is unusable with that page (IsPageUsable).
    YOSBOOL SetObject(uint16_t number, float x, float y, float width, float height, YOMObject* object);
    // False once SetObject met an object of a page with an inactive region.
    bool IsPageUsable() const { return m_bPageUsable; }
    // Makes SetObject look at a new page.
    void ResetPageState() { m_bPageUsable = true; }

    uint32_t GetTopicCount() const;

    YDKString id;
    YDKString name;
    YDKString type;
    YDKString previewImageKey{L"IMAGE_PREVIEW"};
    YDKString disabledImageKey{L"IMAGE_DISABLED"};
    YDKString version;
    YDKString description;
    YDKString objective;
    YDKString choicePoolIndexText;
    int32_t intersectType = YIC_INTERSECT_NONE;
    uint16_t choicePoolIndex = 0;
    YDKPtr<YOSStringTable> stringTable;
    // YDKObject<YIC_TOPIC_DATA>, made on first use.
    YDKPtr<YOSArray> topics;
    YDKPtr<YGSImage> previewImage;
    YDKPtr<YGSImage> disabledImage;
    // The package file's full path, set by whoever found it.
    YDKString packagePath;
    YIC_OBJECT_RECT choicePoolRect;
    YDKPtr<YOMObject> choicePoolObject;

private:
    YDKString LookUp(const YDKString& key) const;
    bool ReadTopic(YOSXMLElement* element);
    static void ReadCategory(YOSXMLElement* element, YIC_CATEGORY_DATA& category);

    uint32_t m_nCategories = 0;
    bool m_bPageUsable = true;
};

// Define-step order of templates: by type, a blank and name, trimmed.
bool YICTemplateInfoLess(YICTemplateInfo* a, YICTemplateInfo* b);
