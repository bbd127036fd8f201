// The activity description and its "ACTIVITY" element.
#include "YICActivityDataDTO.h"


#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YDKXMLUtils.h"
#include "YICActivityBucket.h"
#include "YICActivityItem.h"
#include "YICCollectionWalk.h"
#include "YICValueOrder.h"
#include "YICXMLText.h"

// Turns a run's activity into repository keys, those keys into an XML document, and a stored
// element back into the same fields. Going out, Initialize must have filled the fields before
// ConvertToXML writes them. Coming in, LoadFromXML runs the Load methods on a separate object and
// takes its fields over only when they have all succeeded. The arrays hold boxed values, which
// AddBox writes and ValuesOf reads back by the same type. What the Save methods write and what the
// Load methods require must be changed together, or saved activities will no longer open.
#define YIC_DTO_LOG(level, ...) YIC_WIZARD_LOG("YICActivityDataDTO", level, __VA_ARGS__)

namespace
{
// Stored ages lie in this range.
constexpr int32_t kMaxStoredAge = 99;

// The array, made empty (and made when missing).
bool EmptyArray(YDKPtr<YOSArray>& array)
{
    // An existing array is emptied in place, so anything else holding the same array sees it
    // emptied too.
    if (array.IsNull())
        array = YICNewArray();
    else
        array->RemoveAll();
    return !array.IsNull();
}

template <class T> void AddBox(YOSArray* array, const T& value)
{
    YDKPtr<YDKObject<T>> box;
    // Attach takes over the reference the new box starts with, so the local pointer gives it up on
    // return.
    box.Attach(new YDKObject<T>(value));
    array->Add(box.Get());
}

// Elements boxed with another type are skipped without a word, so T has to be the type AddBox was
// given. The values are copies in a vector of their own, which a range-for keeps alive for the
// whole loop.
template <class T> std::vector<T> ValuesOf(YOSArray* array)
{
    std::vector<T> values;
    YICForEachElement(array, [&](YOSInterface* element) {
        if (YDKObject<T>* box = YDKObject<T>::FromElement(element))
            values.push_back(box->GetValue());
    });
    return values;
}

// "%d,%d,%d,%d": the numbers up to the first that does not read.
void ReadVersion(const wchar_t* text, int32_t (&version)[4])
{
    // Cleared first so that parts the text lacks read as 0: "1,2" gives 1, 2, 0, 0, because the
    // third round finds no comma and returns.
    for (int32_t& part : version)
        part = 0;
    const wchar_t* p = text;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            if (*p != L',')
                return;
            ++p;
        }
        if (!YICScanInteger(p, version[i]))
            return;
    }
}

bool ReadAge(const YDKString& text, int32_t& age)
{
    const wchar_t* p = text.GetBuffer();
    // Both ends count as valid: 0 and 99 pass, -1 and 100 fail. The number may already be in age
    // when the range check fails, so callers must go by the result.
    return YICScanInteger(p, age) && age >= 0 && age <= kMaxStoredAge;
}

// The child elements of that tag, retained, in order.
std::vector<YDKPtr<YOSXMLElement>> ChildElements(YOSXMLElement* element, const wchar_t* tag)
{
    YDKPtr<YOSList> list;
    // A failed lookup looks the same as no children. The loaders' loops then do not run, and an
    // empty list of topics or items loads as valid.
    if (!YDKGetChildElements(element, tag, &list))
        return {};
    return YICElementsAs<YOSXMLElement>(list);
}

YDKPtr<YOSXMLElement> ChildElement(YOSXMLElement* element, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> child;
    // The helper's result is already retained, so Attach takes it without adding a reference. A
    // missing child gives a null pointer, which the loaders test for.
    child.Attach(YDKGetChildElement(element, tag));
    return child;
}

// The objective as a CDATA section can hold it: line ends as LF (a section
// holds no CR) and without the characters XML cannot carry, which would
// fail the save of the whole lesson.
std::wstring StorableText(const wchar_t* text)
{
    std::wstring kept;
    for (const wchar_t* at = text; *at != 0; ++at)
    {
        const uint32_t c = uint32_t(*at);
        if (c == L'\r')
        {
            // CR LF and a lone CR each become one LF: "a\r\nb\rc" is kept as "a\nb\nc". Looking
            // one character ahead stays inside the text, since at worst it meets the terminating
            // zero.
            kept += L'\n';
            if (at[1] == L'\n')
                ++at;
        }
        else if (c == 0x9 || c == 0xA || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
                 (c >= 0x10000 && c <= 0x10FFFF))
            kept += *at;
    }
    return kept;
}

YDKPtr<YOSXMLElement> Append(YOSXMLNode* parent, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> element;
    element.Attach(YDKAppendElement(parent, tag));
    return element;
}
} // namespace

YIC_TOPIC_DATA_DTO::YIC_TOPIC_DATA_DTO(const YIC_TOPIC_DATA_DTO& other) : name(other.name)
{
    YDKPtr<YOSObject> clone;
    if (!other.categories.IsNull() && other.categories->Clone(&clone) && !clone.IsNull())
        clone->QueryInterface(IID_YOSArray, categories.Receive());
    // A source without categories, or a failed clone, gives an empty array, so code that adds to a
    // copy finds one as long as an array can be made.
    if (categories.IsNull())
        categories = YICNewArray();
}

YIC_TOPIC_DATA_DTO& YIC_TOPIC_DATA_DTO::operator=(const YIC_TOPIC_DATA_DTO& other)
{
    // The copy constructor does the cloning and the temporary is then moved in, so the two topics
    // do not end up sharing one array.
    if (this != &other)
        *this = YIC_TOPIC_DATA_DTO(other);
    return *this;
}

// The name decides first and the categories only break a tie, so topics with the same name but
// different category lists are not equal.
int32_t YDKBoxCompare(const YIC_TOPIC_DATA_DTO& a, const YIC_TOPIC_DATA_DTO& b)
{
    if (a.name != b.name)
        return a.name < b.name ? -1 : 1;
    return YDKCompareCollections(a.categories, b.categories);
}

YICActivityDataDTO::~YICActivityDataDTO()
{
    topics.Release();
    includeItems.Release();
    excludeItems.Release();
    choicePoolItems.Release();
}

YOSBOOL YICActivityDataDTO::Initialize(const YDKString& locale, YICActivityData* data, YICActivityBucketSource* source)
{
    if (data == nullptr)
        return 0;
    // Fields are filled directly here, not in a separate object as in LoadFromXML, so after a
    // false result the description may be partly overwritten and should not be used.
    ReadVersion(L"1,0,0,0", version);
    localeId = locale;
    subjectKey = data->subjectKey;
    minAge = int32_t(data->GetMinimumAge());
    maxAge = int32_t(data->GetMaximumAge());
    if (!InitializeTemplate(data->templateInfo))
        return 0;
    feedback = data->feedback;
    objective = data->objective;
    mode = data->mode;
    // AddActivityItems only appends, so the arrays are emptied first; otherwise describing a
    // second time would double the items. The mode has to be set by now as well, because
    // AddBucketItems asks the source for items of that mode.
    if (!EmptyArray(includeItems) || !EmptyArray(excludeItems) || !EmptyArray(choicePoolItems))
        return 0;
    AddBucketItems(source, YIC_INCLUSION_INCLUDE, includeItems);
    AddBucketItems(source, YIC_INCLUSION_EXCLUDE, excludeItems);
    YDKPtr<YOSList> pool;
    // The result needs no check: without a pool the pointer stays null, and AddActivityItems turns
    // that into the false returned here.
    data->GetChoicePool(&pool);
    return AddActivityItems(pool, choicePoolItems);
}

YOSBOOL YICActivityDataDTO::InitializeTemplate(YICTemplateInfo* info)
{
    if (info == nullptr || !EmptyArray(topics))
        return 0;
    templateId = info->id;
    for (YDKObject<YIC_TOPIC_DATA>* box : YICTopicsOf(info->topics))
    {
        const YIC_TOPIC_DATA& topic = box->GetValue();
        YIC_TOPIC_DATA_DTO described;
        described.categories = YICNewArray();
        described.name = YICItemKey(topic.chosenItem);
        // Setting this for a missing array also keeps the loop below from adding to a null
        // pointer, since it tests the flag before anything else.
        bool failed = described.name.IsEmpty() || described.categories.IsNull();
        for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic.categories))
        {
            if (failed)
                break;
            // Categories are read up to the first empty key: keys A, empty, C leave only A in the
            // topic, which is still added before the method returns false. Later topics are not
            // read.
            const YDKString key = YICItemKey(category->GetValue().chosenValue);
            if (key.IsEmpty())
                failed = true;
            else
                AddBox(described.categories.Get(), key);
        }
        // A topic that failed stays with what it gathered.
        AddBox(topics.Get(), described);
        if (failed)
            return 0;
    }
    return 1;
}

YOSBOOL YICActivityDataDTO::AddActivityItems(YOSList* items, YDKPtr<YOSArray>& array)
{
    if (items == nullptr)
        return 0;
    if (array.IsNull())
        array = YICNewArray();
    if (array.IsNull())
        return 0;
    // Each handle gives one reference, even when its key cannot be read; the name is then empty.
    // Names and signatures are cleared on failure so that nothing half written is kept.
    for (const YDKPtr<YICActivityItemDAO>& item : YICElementsAs<YICActivityItemDAO>(items))
    {
        YIC_ACTIVITY_ITEM_DTO reference;
        if (!item->GetProperty(YIC_PROPERTY_KEY, reference.name.Reset()))
            reference.name.Clear();
        if (!item->GetSignature(reference.signature.Reset()))
            reference.signature.Clear();
        AddBox(array.Get(), reference);
    }
    return 1;
}

// Appends the items bucket by bucket, in the source's order. This part is optional: with no source
// or no buckets it succeeds and adds nothing, and a bucket whose items cannot be listed is passed
// over while the rest are still added.
YOSBOOL YICActivityDataDTO::AddBucketItems(YICActivityBucketSource* source, int32_t inclusion,
                                           YDKPtr<YOSArray>& array)
{
    YDKPtr<YOSList> buckets;
    if (source == nullptr || !source->GetBuckets(&buckets))
        return 1;
    for (const YDKPtr<YICActivityBucketDAO>& bucket : YICElementsAs<YICActivityBucketDAO>(buckets))
    {
        YDKPtr<YOSList> items;
        if (source->GetSortedItems(bucket, mode, &items, inclusion) && !items.IsNull())
            AddActivityItems(items, array);
    }
    return 1;
}

YOSBOOL YICActivityDataDTO::ConvertToXML(YOSXMLDocument** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSXMLDocument> document;
    if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) || document.IsNull())
        return 0;
    YDKPtr<YOSXMLElement> root = Append(document, L"ACTIVITY");
    if (root.IsNull())
        return 0;
    SaveActivityAttributes(root);
    SaveTopics(root);
    // Left out when empty, which LoadObjective accepts. The topics and the three item lists are
    // written even when empty, because loading fails without their elements.
    if (!objective.IsEmpty())
    {
        YDKPtr<YOSXMLElement> element = Append(root, L"OBJECTIVE");
        YDKPtr<YOSXMLCharacterData> data;
        // The writer splits a "]]>" of the text over two sections.
        const std::wstring text = StorableText(objective.GetBuffer());
        // The section is made by the factory and belongs to no element until AppendChild puts it
        // under OBJECTIVE.
        if (!element.IsNull() && g_oXMLFactory->CreateCDATASection(text.c_str(), &data) && !data.IsNull())
            element->AppendChild(data);
    }
    SaveInclude(root);
    SaveExclude(root);
    SaveChoicePool(root);
    *out = document.Detach();
    return 1;
}

void YICActivityDataDTO::SaveActivityAttributes(YOSXMLElement* root)
{
    YDKString minimum, maximum;
    // The casts matter: %ld reads a long from the variable arguments, and int32_t need not be that
    // type.
    minimum.Format(L"%ld", long(minAge));
    maximum.Format(L"%ld", long(maxAge));
    // Written as fixed text, not from the version field, so a description loaded with other
    // numbers is saved as 1,0,0,0. Initialize parses the same text, and the two must stay alike.
    root->SetAttribute(L"VERSION", L"1,0,0,0");
    root->SetAttribute(L"LOCALE_ID", localeId.GetBuffer());
    root->SetAttribute(L"SUBJECT", subjectKey.GetBuffer());
    root->SetAttribute(L"MIN_AGE", minimum.GetBuffer());
    root->SetAttribute(L"MAX_AGE", maximum.GetBuffer());
    root->SetAttribute(L"TEMPLATE", templateId.GetBuffer());
    // Whatever is not image mode is written as TEXT, and below any style but immediate as DELAYED,
    // so the output only holds words that LoadActivityAttributes accepts.
    root->SetAttribute(L"MODE", mode == YIC_ITEM_MODE_IMAGE ? L"IMAGE" : L"TEXT");
    root->SetAttribute(L"FEEDBACK", feedback != YIC_FEEDBACK_IMMEDIATE ? L"DELAYED" : L"IMMEDIATE");
}

void YICActivityDataDTO::SaveTopics(YOSXMLElement* root)
{
    YDKPtr<YOSXMLElement> element = Append(root, L"TOPICS");
    if (element.IsNull())
        return;
    // The topics are copied out of their boxes, each with its own category array, so the loop
    // works on copies and leaves the description as it is.
    for (const YIC_TOPIC_DATA_DTO& topic : ValuesOf<YIC_TOPIC_DATA_DTO>(topics))
    {
        YDKPtr<YOSXMLElement> named = Append(element, L"TOPIC");
        if (named.IsNull())
            continue;
        named->SetAttribute(L"NAME", topic.name.GetBuffer());
        for (const YDKString& category : ValuesOf<YDKString>(topic.categories))
        {
            YDKPtr<YOSXMLElement> child = Append(named, L"CATEGORY");
            if (!child.IsNull())
                child->SetAttribute(L"NAME", category.GetBuffer());
        }
    }
}

void YICActivityDataDTO::SaveActivityItems(YOSXMLElement* root, const wchar_t* tag, YOSArray* items)
{
    YDKPtr<YOSXMLElement> element = Append(root, tag);
    if (element.IsNull())
        return;
    for (const YIC_ACTIVITY_ITEM_DTO& item : ValuesOf<YIC_ACTIVITY_ITEM_DTO>(items))
    {
        YDKPtr<YOSXMLElement> child = Append(element, L"ITEM");
        if (child.IsNull())
            continue;
        child->SetAttribute(L"NAME", item.name.GetBuffer());
        // An item without a signature gets no attribute at all. LoadActivityItems ignores a
        // missing one, so it reads back as empty.
        if (!item.signature.IsEmpty())
            child->SetAttribute(L"SIGNATURE", item.signature.GetBuffer());
    }
}

YOSBOOL YICActivityDataDTO::LoadFromXML(YOSXMLElement* element)
{
    if (element == nullptr)
        return 0;
    // Read apart, so that a description that fails changes nothing.
    YICActivityDataDTO read;
    // The checks run from left to right and stop at the first failure. Whatever was read until
    // then goes away with the local object, so the Load methods may fill fields before they fail.
    if (!read.LoadActivityAttributes(element) || !read.LoadTopics(element) || !read.LoadInclude(element) ||
        !read.LoadExclude(element) || !read.LoadChoicePool(element) || !read.LoadObjective(element))
        return 0;
    TakeFrom(read);
    return 1;
}

// The arrays are taken as pointers, not cloned; they outlive the local description because this
// one now holds them too. A field added to the class has to be added here, or LoadFromXML will
// read it and then lose it.
void YICActivityDataDTO::TakeFrom(YICActivityDataDTO& other)
{
    for (int i = 0; i < 4; ++i)
        version[i] = other.version[i];
    localeId = other.localeId;
    subjectKey = other.subjectKey;
    minAge = other.minAge;
    maxAge = other.maxAge;
    templateId = other.templateId;
    topics = other.topics;
    feedback = other.feedback;
    objective = other.objective;
    mode = other.mode;
    includeItems = other.includeItems;
    excludeItems = other.excludeItems;
    choicePoolItems = other.choicePoolItems;
}

YOSBOOL YICActivityDataDTO::LoadActivityAttributes(YOSXMLElement* root)
{
    YDKString versionText, minimum, maximum, modeText, feedbackText;
    // All eight attributes are required, and the first one missing ends the chain, so those after
    // it are not read.
    if (!YICGetAttribute(root, L"VERSION", versionText) || !YICGetAttribute(root, L"LOCALE_ID", localeId) ||
        !YICGetAttribute(root, L"SUBJECT", subjectKey) || !YICGetAttribute(root, L"MIN_AGE", minimum) ||
        !YICGetAttribute(root, L"MAX_AGE", maximum) || !YICGetAttribute(root, L"TEMPLATE", templateId) ||
        !YICGetAttribute(root, L"MODE", modeText) || !YICGetAttribute(root, L"FEEDBACK", feedbackText))
    {
        YIC_DTO_LOG(YOS_LOG_ERROR, L"Missing required activity element attribute(s)\n");
        return 0;
    }
    // The version is recorded but not checked: text that does not parse leaves zeros and loading
    // goes on.
    ReadVersion(versionText.GetBuffer(), version);
    if (!ReadAge(minimum, minAge) || !ReadAge(maximum, maxAge))
    {
        YIC_DTO_LOG(YOS_LOG_ERROR, L"Invalid age attribute values (%ls:%ls)\n", minimum.GetBuffer(),
                    maximum.GetBuffer());
        return 0;
    }
    // Only the two words the writer uses are accepted. An unknown one fails the load instead of
    // falling back to a default mode, and the feedback style below is treated the same way.
    if (modeText == L"IMAGE")
        mode = YIC_ITEM_MODE_IMAGE;
    else if (modeText == L"TEXT")
        mode = YIC_ITEM_MODE_TEXT;
    else
    {
        YIC_DTO_LOG(YOS_LOG_ERROR, L"Invalid activity mode %ls\n", modeText.GetBuffer());
        return 0;
    }
    if (feedbackText == L"IMMEDIATE")
        feedback = YIC_FEEDBACK_IMMEDIATE;
    else if (feedbackText == L"DELAYED")
        feedback = YIC_FEEDBACK_DELAYED;
    else
    {
        YIC_DTO_LOG(YOS_LOG_ERROR, L"Invalid feedback style %ls\n", feedbackText.GetBuffer());
        return 0;
    }
    return 1;
}

YOSBOOL YICActivityDataDTO::LoadTopics(YOSXMLElement* root)
{
    const YDKPtr<YOSXMLElement> element = ChildElement(root, L"TOPICS");
    if (element.IsNull())
    {
        YIC_DTO_LOG(YOS_LOG_ERROR, L"Missing required topics element\n");
        return 0;
    }
    if (!EmptyArray(topics))
        return 0;
    for (const YDKPtr<YOSXMLElement>& named : ChildElements(element, L"TOPIC"))
    {
        YIC_TOPIC_DATA_DTO topic;
        topic.categories = YICNewArray();
        // One topic or category without a NAME fails the whole description, so a loaded activity
        // is never short of a topic the file listed.
        if (topic.categories.IsNull() || !YICGetAttribute(named, L"NAME", topic.name))
            return 0;
        for (const YDKPtr<YOSXMLElement>& category : ChildElements(named, L"CATEGORY"))
        {
            YDKString key;
            if (!YICGetAttribute(category, L"NAME", key))
                return 0;
            AddBox(topic.categories.Get(), key);
        }
        // Boxed only after its categories are in, because the box is made from the finished topic.
        AddBox(topics.Get(), topic);
    }
    return 1;
}

YOSBOOL YICActivityDataDTO::LoadActivityItems(YOSXMLElement* parent, YDKPtr<YOSArray>& array)
{
    if (!EmptyArray(array))
        return 0;
    for (const YDKPtr<YOSXMLElement>& element : ChildElements(parent, L"ITEM"))
    {
        YIC_ACTIVITY_ITEM_DTO item;
        if (!YICGetAttribute(element, L"NAME", item.name))
        {
            YIC_DTO_LOG(YOS_LOG_ERROR, L"Missing required activity item attributes\n");
            return 0;
        }
        // The result is ignored on purpose: the signature is optional and stays empty when the
        // attribute is absent.
        YICGetAttribute(element, L"SIGNATURE", item.signature);
        AddBox(array.Get(), item);
    }
    return 1;
}

YOSBOOL YICActivityDataDTO::LoadItemList(YOSXMLElement* root, const wchar_t* tag, const char* operation,
                                         const wchar_t* missing, YDKPtr<YOSArray>& array)
{
    const YDKPtr<YOSXMLElement> element = ChildElement(root, tag);
    if (element.IsNull())
    {
        // The logger is called directly so that the entry carries the name passed in operation,
        // which tells the three lists apart. The message goes in as an argument of %ls, so a
        // percent sign in it would not be taken as a format.
        if (YOSDebug* logger = g_oDebug.Get())
            logger->LogFormat("YICActivityDataDTO", __LINE__, operation, YOS_LOG_ERROR, YOS_LOG_FLAG_SHARED, 0, nullptr,
                              L"%ls", missing);
        return 0;
    }
    return LoadActivityItems(element, array);
}

YOSBOOL YICActivityDataDTO::LoadObjective(YOSXMLElement* root)
{
    // Cleared first because the pieces below are appended to what is there.
    objective.Clear();
    const YDKPtr<YOSXMLElement> element = ChildElement(root, L"OBJECTIVE");
    // Every section and text in order: writers split a "]]>" of the text
    // over two sections, and editors may write it as plain text.
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        YDKString text;
        // Nodes that hold no character data add nothing. The sections "a]]" and ">b" join to
        // "a]]>b", the text as it was before the writer split it.
        if (YICCharacterData(child, text))
            objective = objective + text;
        return true;
    });
    // Succeeds with or without the element, since ConvertToXML leaves it out for an empty
    // objective.
    return 1;
}
