// The reader of a template's description and the matching of its page's
// objects.
#include "YICTemplateInfo.h"

#include <cwctype>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKXMLUtils.h"
#include "YICCollectionWalk.h"
#include "YICValueOrder.h"
#include "YICXMLText.h"
#include "yom/YOMFacets.h"

#define YIC_TEMPLATE_LOG(level, ...) YIC_WIZARD_LOG("YICTemplateInfo", level, __VA_ARGS__)

namespace
{
const wchar_t kDefaultTopicCaption[] = L"STR_TOPIC_CAPTION";

// A new collection with the same elements; a new empty one for none.
template <class C> YDKPtr<C> CloneOrNew(C* collection, bool (*make)(YDKPtr<C>&))
{
    // A failed clone ends in a new empty collection, so the copied records get a null one only
    // when `make` fails too.
    YDKPtr<C> copy;
    YDKPtr<YOSObject> clone;
    if (collection != nullptr && collection->Clone(&clone) && !clone.IsNull())
        clone->QueryInterface(YOSIdOf<C>(), copy.Receive());
    if (copy.IsNull())
        make(copy);
    return copy;
}
bool MakeArray(YDKPtr<YOSArray>& array)
{
    array = YICNewArray();
    return !array.IsNull();
}
bool MakeMap(YDKPtr<YOSMap>& map)
{
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateMap(&map);
    return !map.IsNull();
}

// The text of the element's first child when that is text or CDATA; false
// for an element without children.
bool ElementText(YOSXMLElement* element, YDKString& text)
{
    // Cleared first, so that callers which ignore the result, as the ID and INTERSECTION branches
    // do, see an empty text and not the one left by an earlier element.
    text.Clear();
    YDKPtr<YOSXMLNode> first;
    if (element == nullptr || !element->GetFirstChild(&first) || first.IsNull())
        return false;
    YICCharacterData(first, text);
    return true;
}

// The leading decimal number as an object index: none outside 0 to 65535.
uint16_t ObjectIndex(const YDKString& text)
{
    const int32_t value = YICParseInteger(text.GetBuffer());
    // "70000" and "-1" both give YIC_TEMPLATE_NO_OBJECT, a number that SetObject turns away before
    // it compares anything.
    return value < 0 || value > 0xFFFF ? YIC_TEMPLATE_NO_OBJECT : uint16_t(value);
}

// "0x" and hexadecimal digits, held to 32 bits; 0 without the prefix.
uint32_t AreaFlags(const YDKString& text)
{
    const wchar_t* p = text.GetBuffer();
    // p[1] is read only after a '0', so an empty text stops at its terminator. The x must be lower
    // case: "0X1F" gives 0.
    if (p[0] != L'0' || p[1] != L'x')
        return 0;
    p += 2;
    while (*p != 0 && std::iswspace(wint_t(*p)))
        ++p;
    uint64_t value = 0;
    for (; std::iswxdigit(wint_t(*p)); ++p)
    {
        // For "0x1F" the value goes 1, then 1 * 16 + 15 = 31. The letter branch needs the
        // lower-case form, since it subtracts 'a'.
        const uint32_t digit = *p <= L'9' ? uint32_t(*p - L'0') : uint32_t(std::towlower(wint_t(*p)) - L'a' + 10);
        value = value * 16 + digit;
        // Capped after each digit and not at the end, so value * 16 + 15 always fits 64 bits
        // however long the text is. "0x100000000" gives 0xFFFFFFFF, and further digits leave it
        // there.
        if (value > 0xFFFFFFFFu)
            value = 0xFFFFFFFFu;
    }
    return uint32_t(value);
}

// The template page the object lies on, if any (not retained).
YDKPtr<YOMObject> PageOf(YOMObject* object)
{
    // The walk starts at the object itself, so a page yields itself; an object without a page
    // above it yields null.
    YDKPtr<YOMObject> at(object);
    while (!at.IsNull() && at->GetType() != YOM_OBJECT_PAGE)
    {
        YDKPtr<YOMObject> parent;
        // Null on failure, so that the walk ends at the top of the tree.
        if (!at->GetParent(&parent))
            parent.Release();
        at = parent;
    }
    return at;
}

// An object that lies on no page, or on a page without the region interface, does not count as
// inactive.
bool RegionInactive(YOMObject* object)
{
    const YDKPtr<YOMObject> page = PageOf(object);
    YDKPtr<YOMRegion> region;
    return !page.IsNull() && page->QueryInterface(IID_YOMRegion, region.Receive()) && !region.IsNull() &&
           !region->IsActive();
}
} // namespace

// The copy refers to the same page objects but gets its own values array, so values added to or
// removed from one record do not show in the other.
YIC_CATEGORY_DATA::YIC_CATEGORY_DATA(const YIC_CATEGORY_DATA& other)
    : categoryIndex(other.categoryIndex), categoryRect(other.categoryRect), categoryObject(other.categoryObject),
      dropDown(other.dropDown), chosenValue(other.chosenValue), areaIndex(other.areaIndex),
      areaRect(other.areaRect), areaObject(other.areaObject), areaFlags(other.areaFlags)
{
    values = CloneOrNew<YOSArray>(other.values, &MakeArray);
}

YIC_CATEGORY_DATA& YIC_CATEGORY_DATA::operator=(const YIC_CATEGORY_DATA& other)
{
    // The temporary makes the copy, clones included, and is then assigned as an rvalue. This needs
    // a move assignment in the type: without one the statement would call this operator again
    // without end.
    if (this != &other)
        *this = YIC_CATEGORY_DATA(other);
    return *this;
}

YIC_TOPIC_DATA::YIC_TOPIC_DATA(const YIC_TOPIC_DATA& other)
    : chosenItem(other.chosenItem), dropDown(other.dropDown), caption(other.caption)
{
    // The arrays and the map are the copy's own, but their elements are shared with the source. To
    // change a category in the copy, replace its box, as SetObject does; writing into the box
    // would change the source as well.
    categories = CloneOrNew<YOSArray>(other.categories, &MakeArray);
    attributes = CloneOrNew<YOSArray>(other.attributes, &MakeArray);
    relatedValues = CloneOrNew<YOSMap>(other.relatedValues, &MakeMap);
}

YIC_TOPIC_DATA& YIC_TOPIC_DATA::operator=(const YIC_TOPIC_DATA& other)
{
    if (this != &other)
        *this = YIC_TOPIC_DATA(other);
    return *this;
}

int32_t YDKBoxCompare(const YIC_CATEGORY_DATA& a, const YIC_CATEGORY_DATA& b)
{
    // Identity, not content: two records with equal fields still compare as different, so a copy
    // does not stand for its source in a comparison.
    return YDKCompareAddresses(&a, &b);
}

int32_t YDKBoxCompare(const YIC_TOPIC_DATA& a, const YIC_TOPIC_DATA& b)
{
    return YDKCompareAddresses(&a, &b);
}

// The pointers hold no references and are good only while something keeps the boxes. Elements of
// another type are skipped, so positions here equal positions in the array only if it holds
// nothing but topic boxes; SetObject counts on that when it writes back by index.
std::vector<YDKObject<YIC_TOPIC_DATA>*> YICTopicsOf(YOSArray* topics)
{
    std::vector<YDKObject<YIC_TOPIC_DATA>*> boxes;
    YICForEachElement(topics, [&](YOSInterface* element) {
        if (YDKObject<YIC_TOPIC_DATA>* box = YDKObject<YIC_TOPIC_DATA>::FromElement(element))
            boxes.push_back(box);
    });
    return boxes;
}

std::vector<YDKObject<YIC_CATEGORY_DATA>*> YICCategoriesOf(YOSArray* categories)
{
    std::vector<YDKObject<YIC_CATEGORY_DATA>*> boxes;
    YICForEachElement(categories, [&](YOSInterface* element) {
        if (YDKObject<YIC_CATEGORY_DATA>* box = YDKObject<YIC_CATEGORY_DATA>::FromElement(element))
            boxes.push_back(box);
    });
    return boxes;
}

YICTemplateInfo::~YICTemplateInfo()
{
    choicePoolObject.Release();
    previewImage.Release();
    disabledImage.Release();
    topics.Release();
    stringTable.Release();
}

uint32_t YICTemplateInfo::GetTopicCount() const
{
    // The array is made with the first topic read, so null simply means no topics yet.
    return topics.IsNull() ? 0 : topics->GetCount();
}

YDKString YICTemplateInfo::LookUp(const YDKString& key) const
{
    // Two different fallbacks: without a table the result is empty, while a table that lacks the
    // key gives back the key itself.
    if (stringTable.IsNull())
        return YDKString();
    const wchar_t* text = stringTable->GetString(key.GetBuffer());
    return text != nullptr ? YDKString(text) : key;
}

YOSBOOL YICTemplateInfo::Load(YOSZipFileIO* package, YOSStringTable* strings, YGSImageTable* images)
{
    std::string bytes;
    const bool read = package != nullptr && package->OpenEntry(YIC_TEMPLATE_DESCRIPTION_ENTRY) &&
                      ReadDescription(package, bytes);
    // Closed on every path, also after a failed open or read. The parse below needs only the bytes
    // already in memory.
    if (package != nullptr)
        package->CloseEntry();
    if (!read)
    {
        // LoadDescription, which otherwise sets the table, is not reached on this path, so it is
        // set here and LookUp works the same after either failure.
        stringTable.Assign(strings);
        return 0;
    }
    return LoadDescription(bytes, strings, images);
}

bool YICTemplateInfo::ReadDescription(YOSIO* stream, std::string& bytes)
{
    bytes.clear();
    char piece[16384];
    uint32_t read = 0;
    // A failed read ends the loop just as the end of the data does, and what was collected counts
    // as the description. If that is nothing, LoadDescription refuses it as empty.
    while (stream != nullptr && stream->Read(piece, 1, sizeof(piece), &read) && read != 0)
    {
        // Never more of it in memory than the limit.
        if (bytes.size() + read > YIC_TEMPLATE_MAX_DESCRIPTION)
        {
            YIC_TEMPLATE_LOG(YOS_LOG_ERROR, L"The template description is larger than %u bytes\n",
                             unsigned(YIC_TEMPLATE_MAX_DESCRIPTION));
            return false;
        }
        bytes.append(piece, read);
    }
    return stream != nullptr;
}

// Expects a fresh record: topics and the category count are added to and not reset, so a second
// load would append to the first. On failure the members read up to that point keep their values.
YOSBOOL YICTemplateInfo::LoadDescription(const std::string& bytes, YOSStringTable* strings, YGSImageTable* images)
{
    // Set before the first return and before the walk, because LookUp needs it for the
    // description, objective, name and type.
    stringTable.Assign(strings);
    if (g_oXMLFactory.IsNull() || g_oIOFactory.IsNull())
        return 0;
    YDKPtr<YOSIO> memory;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    uint32_t written = 0;
    // The order matters: each step uses what the one before it made, and the position goes back to
    // 0 because writing left it behind the last byte, where the parser would find nothing.
    if (bytes.empty() || !g_oIOFactory->CreateMemoryIO(&memory) || memory.IsNull() ||
        !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !memory->Write(bytes.data(), 1, uint32_t(bytes.size()), &written) || !memory->SetPosition(0) ||
        !g_oXMLFactory->CreateDocument(&document) || document.IsNull() || !document->Load(memory) ||
        !document->GetDocumentElement(&root) || root.IsNull())
        return 0;
    memory->Close();

    YDKString text;
    if (YICGetAttribute(root, L"VERSION", text))
        version = text;

    // Attribute nodes can turn up among the children, so they are passed over here. A root with
    // nothing else fails the load, though its version has been taken by then.
    bool hasContent = false;
    YDKForEachChild(root, [&](YOSXMLNode* child) {
        hasContent = child->GetNodeType() != YOS_XML_ATTRIBUTE_NODE;
        // The callback returns true to go on and false to stop, here at the first child that is
        // not an attribute.
        return !hasContent;
    });
    if (!hasContent)
        return 0;

    bool sawChoicePool = false;
    bool ok = true;
    YDKForEachChild(root, [&](YOSXMLNode* child) {
        const YDKString tag = YICTagOf(child);
        if (tag.IsEmpty())
            return true;
        YDKPtr<YOSXMLElement> element;
        child->QueryInterface(IID_YOSXMLElement, element.Receive());
        if (tag == L"DESCRIPTION" || tag == L"OBJECTIVE" || tag == L"NAME" || tag == L"TYPE")
        {
            // These four hold keys into the template's string table, whereas ID below is taken
            // literally. An element without children gives an empty text and is not looked up.
            const YDKString value = ElementText(element, text) ? LookUp(text) : YDKString();
            (tag == L"DESCRIPTION" ? description : tag == L"OBJECTIVE" ? objective : tag == L"NAME" ? name : type) =
                value;
        }
        else if (tag == L"ID")
        {
            ElementText(element, text);
            id = text;
        }
        else if (tag == L"CHOICEPOOL")
        {
            sawChoicePool = true;
            YICGetAttribute(element, L"OBJECT_INDEX", text);
            choicePoolIndexText = text;
            // An empty index means object 0. One out of range becomes YIC_TEMPLATE_NO_OBJECT, so
            // SetObject then never finds the choice pool.
            choicePoolIndex = text.IsEmpty() ? 0 : ObjectIndex(text);
        }
        else if (tag == L"TOPIC")
        {
            // A topic that cannot be read stops the walk through the `return ok` below and fails
            // the whole load.
            ok = ReadTopic(element);
        }
        else if (tag == L"INTERSECTION")
        {
            ElementText(element, text);
            // Any other word leaves the type as it was.
            if (text == L"NONE")
                intersectType = YIC_INTERSECT_NONE;
            else if (text == L"PARTIAL")
                intersectType = YIC_INTERSECT_PARTIAL;
            else if (text == L"FULL")
                intersectType = YIC_INTERSECT_FULL;
        }
        else if (tag == L"DISABLED_IMAGE" || tag == L"PREVIEW_IMAGE")
        {
            const bool preview = tag == L"PREVIEW_IMAGE";
            ElementText(element, text);
            (preview ? previewImageKey : disabledImageKey) = text;
            YDKPtr<YGSImage>& image = preview ? previewImage : disabledImage;
            // Released before the lookup, so that a key without an image leaves none and not the
            // one of an earlier element.
            image.Release();
            YDKPtr<YGSBitmapImage> bitmap;
            if (images != nullptr && images->GetImage(text.GetBuffer(), &bitmap) && !bitmap.IsNull())
                image.Assign(bitmap.Get());
        }
        return ok;
    });
    if (!ok)
        return 0;
    // Only logged: the template still loads, with choicePoolIndex at its initial value.
    if (!sawChoicePool)
        YIC_TEMPLATE_LOG(YOS_LOG_ERROR, L"Template %ls has no choice pool: object 0 holds it\n", id.GetBuffer());
    return 1;
}

bool YICTemplateInfo::ReadTopic(YOSXMLElement* element)
{
    // Checked before anything is read, so one topic too many fails the load instead of being
    // dropped.
    if (GetTopicCount() >= YIC_TEMPLATE_MAX_TOPICS)
    {
        YIC_TEMPLATE_LOG(YOS_LOG_ERROR, L"A template has at most %u topics\n", unsigned(YIC_TEMPLATE_MAX_TOPICS));
        return false;
    }
    YIC_TOPIC_DATA topic;
    YDKString key;
    if (!YICGetAttribute(element, L"NAME", key) || key.IsEmpty())
        key = kDefaultTopicCaption;
    // The caption comes from the module's strings, not from the template's table that LookUp uses;
    // a key unknown there serves as the caption itself.
    const wchar_t* caption = YDKGetModuleString(key.GetBuffer());
    topic.caption = caption != nullptr ? YDKString(caption) : key;
    topic.categories = YICNewArray();
    if (topic.categories.IsNull())
        return false;
    bool ok = true;
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        if (YICTagOf(child) != L"CATEGORY")
            return true;
        // The count runs over all topics of the template and does not start again with each one.
        if (m_nCategories >= YIC_TEMPLATE_MAX_CATEGORIES)
        {
            YIC_TEMPLATE_LOG(YOS_LOG_ERROR, L"A template has at most %u categories\n",
                             unsigned(YIC_TEMPLATE_MAX_CATEGORIES));
            // Two signals are needed: `ok` makes ReadTopic fail after the walk, and the false
            // returned below only ends the walk.
            ok = false;
            return false;
        }
        ++m_nCategories;
        YDKPtr<YOSXMLElement> categoryElement;
        child->QueryInterface(IID_YOSXMLElement, categoryElement.Receive());
        YDKPtr<YDKObject<YIC_CATEGORY_DATA>> box;
        box.Attach(new YDKObject<YIC_CATEGORY_DATA>());
        ReadCategory(categoryElement, box->GetValue());
        topic.categories->Add(box.Get());
        return true;
    });
    if (!ok)
        return false;
    if (topics.IsNull())
        topics = YICNewArray();
    if (topics.IsNull())
        return false;
    YDKPtr<YDKObject<YIC_TOPIC_DATA>> box;
    box.Attach(new YDKObject<YIC_TOPIC_DATA>(topic));
    // Added last, after every category was read, so a topic that failed halfway never shows up in
    // `topics`.
    topics->Add(box.Get());
    return true;
}

void YICTemplateInfo::ReadCategory(YOSXMLElement* element, YIC_CATEGORY_DATA& category)
{
    YDKString text;
    // Without an index, or with an empty one, the category keeps its initial number.
    if (YICGetAttribute(element, L"OBJECT_INDEX", text) && !text.IsEmpty())
        category.categoryIndex = ObjectIndex(text);
    // The last area counts.
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        if (YICTagOf(child) != L"AREA")
            return true;
        YDKPtr<YOSXMLElement> area;
        child->QueryInterface(IID_YOSXMLElement, area.Receive());
        // "Last" holds for each attribute by itself: after an area with index 4 and flags 0x2, one
        // with only index 5 leaves index 5 and flags 2.
        if (YICGetAttribute(area, L"OBJECT_INDEX", text))
            category.areaIndex = ObjectIndex(text);
        if (YICGetAttribute(area, L"FLAGS", text))
            category.areaFlags = AreaFlags(text);
        return true;
    });
}

// Matches by the numbers that LoadDescription read, so it has to come after the load. Returns 1
// when the number belongs to the choice pool, a category or an area.
YOSBOOL YICTemplateInfo::SetObject(uint16_t number, float x, float y, float width, float height, YOMObject* object)
{
    // Must come first: unusable indexes in the description carry this same value and would
    // otherwise match.
    if (number == YIC_TEMPLATE_NO_OBJECT)
        return 0;
    if (object != nullptr && RegionInactive(object))
    {
        // The flag is cleared just below, so a page with many objects is logged once.
        if (m_bPageUsable)
            YIC_TEMPLATE_LOG(YOS_LOG_ERROR, L"The page of template %ls has an inactive region: it is not used\n",
                             id.GetBuffer());
        m_bPageUsable = false;
        return 0;
    }
    if (number == choicePoolIndex)
    {
        // Five units in from every side: x 100 and width 200 become 105 and 190, so the right edge
        // moves from 300 to 295.
        choicePoolRect = {x + 5, y + 5, width - 10, height - 10};
        choicePoolObject.Assign(object);
        // Returns before the topics are searched, so the choice pool wins over a category or area
        // with the same number.
        return 1;
    }
    bool matched = false;
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> boxes = YICTopicsOf(topics);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        // Copies go back in place: a record's holders share its boxes.
        YIC_TOPIC_DATA topic(boxes[i]->GetValue());
        bool changed = false;
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
        for (size_t j = 0; j < categories.size(); ++j)
        {
            YIC_CATEGORY_DATA category(categories[j]->GetValue());
            // The category is tried first: a record whose category and area share a number gets
            // only its category filled. The loops do not stop at a match, so the same number can
            // fill records in several topics.
            if (category.categoryIndex == number)
            {
                category.categoryRect = {x, y, width, height};
                category.categoryObject.Assign(object);
            }
            else if (category.areaIndex == number)
            {
                category.areaRect = {x, y, width, height};
                category.areaObject.Assign(object);
            }
            else
                continue;
            YDKPtr<YDKObject<YIC_CATEGORY_DATA>> box;
            box.Attach(new YDKObject<YIC_CATEGORY_DATA>(category));
            // Goes into the array cloned with `topic`; the old topic's array still holds the old
            // boxes, which also keeps the pointers in `categories` good for the rest of the loop.
            topic.categories->SetAt(uint32_t(j), box.Get());
            changed = true;
        }
        // An untouched topic keeps its box, and the copy is dropped.
        if (!changed)
            continue;
        YDKPtr<YDKObject<YIC_TOPIC_DATA>> box;
        box.Attach(new YDKObject<YIC_TOPIC_DATA>(topic));
        // This may free the old box, so boxes[i] must not be used afterwards.
        topics->SetAt(uint32_t(i), box.Get());
        matched = true;
    }
    return matched ? 1 : 0;
}

bool YICTemplateInfoLess(YICTemplateInfo* a, YICTemplateInfo* b)
{
    // Type "Quiz" and name "Animals" make the key "Quiz Animals", so templates of one type stand
    // together. Both are texts already looked up, so the order depends on the string table. A null
    // entry gets an empty key.
    const auto key = [](YICTemplateInfo* info) {
        return info == nullptr ? std::wstring()
                               : std::wstring(info->type.GetBuffer()) + L" " + info->name.GetBuffer();
    };
    return YICTrimmedTextLess(key(a), key(b));
}
