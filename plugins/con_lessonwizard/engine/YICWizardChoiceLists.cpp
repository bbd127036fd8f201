// The wizard manager's choice lists: subjects, age ranges and templates for
// the define step, the topics' attributes and the categories' values for
// the select step, and the hand-over of the chosen topics to the data
// service.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YICCollectionWalk.h"
#include "YICLessonWizardMgr.h"
#include "YICTemplatePackage.h"
#include "YICValueOrder.h"
#include "YOSFileSystem.h"

#define YIC_LISTS_LOG(level, ...) YIC_WIZARD_LOG("YICLessonWizardMgr", level, __VA_ARGS__)

namespace
{
// The first and second item counts of each age range: the category
// buckets' share and the distractors'.
constexpr uint32_t kRangeCounts[YIC_AGE_RANGE_COUNT][2] = {{6, 2}, {6, 2}, {12, 4}, {12, 4}};
// An array and not a pointer, so that `sizeof` less one gives the length of the text, here 4.
constexpr char kTemplateExtension[] = ".ywt";

// The image of that key in the module, or null when the module has none. AvailableSubjects drops
// an entry without an image, while AddAgeRanges lists it all the same.
YDKPtr<YGSImage> ModuleImage(const wchar_t* key)
{
    YDKPtr<YGSBitmapImage> bitmap;
    YDKPtr<YGSImage> image;
    if (YDKGetImage(key, &bitmap) && !bitmap.IsNull())
        image.Assign(bitmap.Get());
    return image;
}

void Append(YOSArray* array, const YIC_DEFINE_ACTIVITY_DATA& entry)
{
    YDKPtr<YDKObject<YIC_DEFINE_ACTIVITY_DATA>> box;
    box.Attach(new YDKObject<YIC_DEFINE_ACTIVITY_DATA>(entry));
    array->Add(box.Get());
}

// Makes an array only when the caller brings none. An array passed in keeps its contents, so
// AvailableSubjects and AvailableTemplates append to it, while the age range methods empty it
// first. False for a null `out` and when no array can be made.
bool EnsureArray(YOSArray** out)
{
    if (out == nullptr)
        return false;
    return *out != nullptr || (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateArray(out) && *out != nullptr);
}

// The package files of the folder in name order, at most the limit; a
// folder that is missing, no folder or a link lists none. Links among the
// files are left out: a package is a file of the folder itself.
std::vector<std::string> TemplateFiles(const std::string& folder)
{
    std::vector<std::string> files;
    struct stat info = {};
    // With `lstat` a link is seen as a link and fails the folder test below; `stat` would follow
    // it to its target.
    if (folder.empty() || ::lstat(folder.c_str(), &info) != 0)
    {
        YIC_LISTS_LOG(YOS_LOG_ERROR, L"No templates folder %ls\n", YDKFromUTF8(folder.c_str()).c_str());
        return files;
    }
    if (!S_ISDIR(info.st_mode))
    {
        YIC_LISTS_LOG(YOS_LOG_ERROR, L"The templates folder %ls is no folder\n", YDKFromUTF8(folder.c_str()).c_str());
        return files;
    }
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
    {
        YIC_LISTS_LOG(YOS_LOG_ERROR, L"The templates folder %ls cannot be read\n", YDKFromUTF8(folder.c_str()).c_str());
        return files;
    }
    const size_t extension = sizeof(kTemplateExtension) - 1;
    while (struct dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        // The name must be longer than the extension: ".ywt" itself (4 characters) is passed over,
        // "a.ywt" (5) is compared from position 1. The comparison is case-sensitive, so "a.YWT" is
        // no package either.
        if (name.size() <= extension || name.compare(name.size() - extension, extension, kTemplateExtension) != 0)
            continue;
        struct stat file = {};
        const std::string path = folder + "/" + name;
        // The type is read from the full path, since the bare name would be looked up in the
        // process's working folder. A subfolder named like a package is refused here too.
        if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        {
            YIC_LISTS_LOG(YOS_LOG_ERROR, L"The template %ls is no file of the folder\n",
                          YDKFromUTF8(path.c_str()).c_str());
            continue;
        }
        files.push_back(name);
    }
    ::closedir(listing);
    // `readdir` promises no order. Sorting before the cut below makes the limit keep the same
    // files on every call, those with the lowest names.
    std::sort(files.begin(), files.end());
    if (files.size() > YIC_MAX_TEMPLATE_PACKAGES)
    {
        YIC_LISTS_LOG(YOS_LOG_ERROR, L"%lu templates in %ls: the first %u are listed\n",
                      static_cast<unsigned long>(files.size()), YDKFromUTF8(folder.c_str()).c_str(),
                      YIC_MAX_TEMPLATE_PACKAGES);
        files.resize(YIC_MAX_TEMPLATE_PACKAGES);
    }
    return files;
}
} // namespace

YOSBOOL YICLessonWizardMgr::AvailableSubjects(YOSArray** out)
{
    if (!EnsureArray(out))
        return 0;
    YOSArray* array = *out;
    YDKPtr<YOSList> keys;
    // Without a service or an answer nothing is appended; the sorts still run, and an empty array
    // then ends in the no-data message.
    if (!m_oService.IsNull() && m_oService->GetSubjects(&keys) && !keys.IsNull())
    {
        YIC_LISTS_LOG(YOS_LOG_STATUS, L"%d subjects found", int(keys->GetCount()));
        for (const YDKPtr<YOSString>& key : YICElementsAs<YOSString>(keys))
        {
            // A subject whose key has no string in the module would have no label to show, so it
            // is logged and left out.
            const wchar_t* text = YDKGetModuleString(key->GetBuffer());
            if (text == nullptr)
            {
                YIC_LISTS_LOG(YOS_LOG_ERROR, L"%ls subject not found", key->GetBuffer());
                continue;
            }
            YIC_DEFINE_ACTIVITY_DATA entry;
            entry.displayText = YDKString(text);
            entry.key = YDKString(key->GetBuffer());
            entry.shownImage = ModuleImage(key->GetBuffer());
            if (entry.shownImage.IsNull())
                continue;
            entry.enabled = 1;
            Append(array, entry);
        }
    }
    // Equal texts in key order, whatever order the repository answers in.
    YICStableSortArray(array, YICKeyRecordLess);
    // The stable second sort keeps the key order among equal labels, so the less important order
    // has to come first. Entries (X, b), (W, c), (X, a), each label and key, become a, b, c by key
    // and then c, a, b by label.
    YICStableSortArray(array, YICLabelRecordLess);
    const bool found = !array->IsEmpty();
    // The key is set on both paths, so a success also clears the message of an earlier failure.
    m_errorKey = found ? nullptr : YIC_NO_DATA_MESSAGE;
    return found ? 1 : 0;
}

// Appends one entry for each range, the disabled ones included, in range order. Both callers empty
// the array first, so the entry at position n is range n.
YOSBOOL YICLessonWizardMgr::AddAgeRanges(const bool (&enabled)[YIC_AGE_RANGE_COUNT], YOSArray* out)
{
    for (uint32_t n = 0; n < YIC_AGE_RANGE_COUNT; ++n)
    {
        YDKString key;
        key.Format(L"STR_AGE_RANGE_%d", int(n));
        YIC_DEFINE_ACTIVITY_DATA entry;
        entry.displayText = YDKString(YDKGetModuleString(key.GetBuffer()));
        GetAgesOfRange(&entry.ages, n);
        YDKString image;
        // The flag picks the picture as well as the state: range 2 shows IMAGE_AGE_RANGE_2 when
        // enabled and IMAGE_DISABLED_AGE_RANGE_2 when not.
        image.Format(enabled[n] ? L"IMAGE_AGE_RANGE_%d" : L"IMAGE_DISABLED_AGE_RANGE_%d", int(n));
        entry.shownImage = ModuleImage(image.GetBuffer());
        entry.enabled = enabled[n] ? 1 : 0;
        Append(out, entry);
    }
    return 1;
}

// An empty subject is refused before `out` is touched. Otherwise the answer is 1 even when no age
// was found: the ranges are then listed, all of them disabled.
YOSBOOL YICLessonWizardMgr::AvailableAgeRanges(const YDKString& subject, YOSArray** out)
{
    if (subject.IsEmpty() || !EnsureArray(out))
        return 0;
    (*out)->RemoveAll();
    bool enabled[YIC_AGE_RANGE_COUNT] = {false, false, false, false};
    if (!m_oService.IsNull())
    {
        // GetAges takes no subject, so the subject has to be set before it is called. It is not
        // put back afterwards.
        m_oService->SetSubject(subject.GetBuffer());
        YDKPtr<YOSArray> ages;
        if (m_oService->GetAges(&ages))
            YICForEachElement(ages, [&](YOSInterface* element) {
                // An element that is no boxed age is skipped. One age is enough to enable its
                // range, and further ages of that range change nothing. RangeOfAge must answer an
                // index below YIC_AGE_RANGE_COUNT, the size of `enabled`.
                if (YDKObject<unsigned int>* age = YDKObject<unsigned int>::FromElement(element))
                    enabled[RangeOfAge(age->GetValue())] = true;
            });
    }
    return AddAgeRanges(enabled, *out);
}

// The ranges without a subject: the service is not asked and every entry is disabled.
YOSBOOL YICLessonWizardMgr::GetAllAgeRanges(YOSArray** out)
{
    if (!EnsureArray(out))
        return 0;
    (*out)->RemoveAll();
    const bool enabled[YIC_AGE_RANGE_COUNT] = {false, false, false, false};
    return AddAgeRanges(enabled, *out);
}

// A folder set in m_templateFolder wins and is returned as it stands. Otherwise the path is built
// from the system folder, which is found by changing to it and reading where that led. Empty when
// it cannot be found, which TemplateFiles answers with an empty list.
std::string YICLessonWizardMgr::GetTemplateFolder()
{
    if (!m_templateFolder.empty())
        return m_templateFolder;
    // The file system keeps a current folder of its own, put back at once;
    // the process's working folder never moves.
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> current;
    YDKPtr<YOSString> system;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull())
        return std::string();
    files->GetCurrentDirectory(&current);
    if (files->ChangeDirectory(YOS_FOLDER_SYSTEM))
        files->GetCurrentDirectory(&system);
    // Put back before the result is checked, so that the early return below cannot leave the file
    // system in the system folder.
    if (!current.IsNull())
        files->SetCurrentDirectory(current->GetBuffer());
    if (system.IsNull() || system->IsEmpty())
        return std::string();
    return YDKToUTF8(system->GetBuffer()) + "/" + YDKToUTF8(YIC_TEMPLATE_FOLDER);
}

YOSBOOL YICLessonWizardMgr::AvailableTemplates(YOSArray** out)
{
    if (!EnsureArray(out))
        return 0;
    YOSArray* array = *out;
    const std::string folder = GetTemplateFolder();
    for (const std::string& name : TemplateFiles(folder))
    {
        const std::wstring path = YDKFromUTF8((folder + "/" + name).c_str());
        YDKPtr<YICTemplateInfo> info;
        // A package that does not load is logged by the loader and left
        // out: its name would be empty.
        if (!YICLoadTemplatePackage(path.c_str(), &info) || info.IsNull())
            continue;
        YIC_DEFINE_ACTIVITY_DATA entry;
        entry.displayText = YDKString(info->name.GetBuffer());
        entry.enabledImage = info->previewImage;
        entry.disabledImage = info->disabledImage;
        // A template without a disabled image shows its preview instead, and the flag tells the
        // two cases apart.
        if (!info->disabledImage.IsNull())
            entry.shownImage = info->disabledImage;
        else
        {
            entry.shownImage = info->previewImage;
            entry.withoutDisabledImage = 1;
        }
        entry.templateInfo = info;
        Append(array, entry);
    }
    // TemplateFiles lists by file name and the sort is stable, so templates that compare equal
    // stay in file name order.
    YICStableSortArray(array, YICTemplateRecordLess);
    return array->IsEmpty() ? 0 : 1;
}

// Hands the ages, capacities and template settings to the service before asking for the
// attributes, then appends these to the topic. A result other than YIC_TOPICS_AVAILABLE adds
// nothing and sets the no-data message.
int32_t YICLessonWizardMgr::AvailableTopics(uint32_t minAge, uint32_t maxAge, uint32_t minValues,
                                            YIC_TOPIC_DATA* topic)
{
    if (topic == nullptr)
        return YIC_TOPICS_GENERAL_ERROR;
    int32_t result = 1;
    if (!m_oService.IsNull())
    {
        m_oService->SetSelectedAgeRange(minAge, maxAge);
        // The upper age alone decides the range and with it the capacities: range 1 gives 6 and 2,
        // range 2 gives 12 and 4.
        const uint32_t range = RangeOfAge(maxAge);
        m_oService->SetCapacities(kRangeCounts[range][0], kRangeCounts[range][1]);
        YICTemplateInfo* info = m_oData->templateInfo.Get();
        // Without a chosen template the service keeps the settings it had.
        if (info != nullptr)
            m_oService->SetTemplateSettings(info->GetTopicCount(), minValues, info->intersectType);
        YDKPtr<YOSList> attributes;
        result = m_oService->GetAttributes(&attributes);
        if (result == YIC_TOPICS_AVAILABLE)
        {
            // An array the topic already has is added to, not replaced, so a caller who wants only
            // this answer passes a topic whose array is empty or null.
            if (topic->attributes.IsNull())
                topic->attributes = YICNewArray();
            YICForEachElement(attributes, [&](YOSInterface* attribute) { topic->attributes->Add(attribute); });
        }
        else if (result == YIC_TOPICS_NO_DATA)
            YIC_LISTS_LOG(YOS_LOG_ERROR, L"No topics available - no data\n");
        else if (result == YIC_TOPICS_NO_TRANSLATIONS)
            YIC_LISTS_LOG(YOS_LOG_ERROR, L"No topics available - no translations\n");
        else
            YIC_LISTS_LOG(YOS_LOG_ERROR, L"No topics available - general error\n");
        m_errorKey = result == YIC_TOPICS_AVAILABLE ? nullptr : YIC_NO_DATA_MESSAGE;
    }
    SortTopicAttributes(topic);
    return result;
}

// Attributes sort as texts whatever they hold, unlike category values. The texts are read in the
// current locale, so after a change of locale the order holds only once this has run again.
void YICLessonWizardMgr::SortTopicAttributes(YIC_TOPIC_DATA* topic)
{
    if (topic != nullptr && !topic->attributes.IsNull())
        YICStableSortArray(topic->attributes, YICItemTextLess);
}

// Gives each category the full list of the chosen item's values: 3 values and 2 categories make 6
// additions. The answer is 1 only when at least one value was added, so an item without values or
// a topic without categories gives 0.
YOSBOOL YICLessonWizardMgr::LoadCategoryValues(YIC_TOPIC_DATA* topic)
{
    if (topic == nullptr)
        return 0;
    YOSBOOL placed = 0;
    YDKPtr<YOSList> values;
    if (!m_oService.IsNull() && !topic->chosenItem.IsNull())
    {
        // Released first, so that a failed call does not leave the related values of an earlier
        // item in the topic.
        topic->relatedValues.Release();
        if (m_oService->GetAttributeValues(topic->chosenItem, &values, &topic->relatedValues))
        {
            const std::vector<YDKPtr<YOSInterface>> list = YICElements(values);
            // These pointers are borrowed from the boxes in the array. SetAt may free box i, so
            // its record is copied before and the pointer is not used again.
            const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic->categories);
            for (size_t i = 0; i < categories.size(); ++i)
            {
                // A new record in the topic's array: the boxes may be shared
                // with another copy of the template.
                YIC_CATEGORY_DATA category(categories[i]->GetValue());
                if (category.values.IsNull())
                    category.values = YICNewArray();
                for (const YDKPtr<YOSInterface>& value : list)
                {
                    category.values->Add(value.Get());
                    placed = 1;
                }
                YDKPtr<YDKObject<YIC_CATEGORY_DATA>> box;
                box.Attach(new YDKObject<YIC_CATEGORY_DATA>(category));
                topic->categories->SetAt(uint32_t(i), box.Get());
            }
        }
    }
    // Runs after the loop because it reads the boxes now in the array, not the ones that were
    // replaced.
    SortCategoryValues(topic);
    return placed;
}

// Each category is sorted by the kind of its own values: "10", "9", "2" are numbers and become 2,
// 9, 10, where a text order would give 10, 2, 9.
void YICLessonWizardMgr::SortCategoryValues(YIC_TOPIC_DATA* topic)
{
    if (topic == nullptr)
        return;
    for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic->categories))
        if (!category->GetValue().values.IsNull())
            YICSortValues(category->GetValue().values, YIC_ELEMENT_ITEMS);
}

// One record for each topic of the template, in topic order, holding its chosen item and values.
// No template gives an empty list and still 1; 0 means that the list could not be made.
YOSBOOL YICLessonWizardMgr::BuildTopicValues(YOSList** out)
{
    if (out == nullptr || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    YICTemplateInfo* info = m_oData->templateInfo.Get();
    if (info == nullptr)
        return 1;
    for (YDKObject<YIC_TOPIC_DATA>* box : YICTopicsOf(info->topics))
    {
        const YIC_TOPIC_DATA& topic = box->GetValue();
        YDKPtr<YICAttrValues> values;
        values.Attach(new YICAttrValues(topic.chosenItem));
        // A category without a choice is passed over, leaving no gap: of three categories with the
        // middle one open, two values are added.
        for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic.categories))
            if (!category->GetValue().chosenValue.IsNull())
                values->AddValue(category->GetValue().chosenValue);
        (*out)->AddTail(values.Get());
    }
    return 1;
}

// Answers whether the service's data changed, not whether the load succeeded; that is told by
// m_nLoadStatus and m_errorKey. Without a service both the status and the token stay as they were.
YOSBOOL YICLessonWizardMgr::RefreshActivityData()
{
    if (m_oService.IsNull())
    {
        m_errorKey = YIC_NO_DATA_MESSAGE;
        return 0;
    }
    YDKPtr<YOSList> topics;
    BuildTopicValues(&topics);
    m_oService->SetSelectedTopics(topics);
    const int32_t token = m_oService->LoadActivityData(&m_nLoadStatus);
    m_errorKey = m_nLoadStatus == YIC_ACTIVITY_LOADED ? nullptr : YIC_NO_DATA_MESSAGE;
    // Compared before the new token is stored. With 3 held and 4 answered the result is 1; a
    // further call that answers 4 again gives 0.
    const YOSBOOL rebuilt = token != m_nDataToken ? 1 : 0;
    m_nDataToken = token;
    return rebuilt;
}
