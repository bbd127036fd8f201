// The working record of one wizard run.
#include "YICActivityData.h"

#include <algorithm>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YICCollectionWalk.h"

// Holds what the wizard steps choose and hands it on as plain fields, which the activity
// description reads directly. Ages, the page and the returned choice pool are copied with Clone
// and then queried for the interface wanted, so a failed clone ends as a null pointer. The
// template and the incoming choice pool are held as given, so their setters share the object with
// the caller.
YICActivityData::YICActivityData()
{
    templateInfo.Attach(new YICTemplateInfo());
}

YICActivityData::~YICActivityData()
{
    choicePool.Release();
    activityPage.Release();
    templateInfo.Release();
    ages.Release();
}

YOSBOOL YICActivityData::SetSubjectKey(const YDKString& key)
{
    if (&key != &subjectKey)
        subjectKey = key;
    return 1;
}

YOSBOOL YICActivityData::SetSubjectName(const YDKString& text)
{
    if (&text != &subjectName)
        subjectName = text;
    return 1;
}

YOSBOOL YICActivityData::SetAges(YOSArray* given)
{
    YDKPtr<YOSArray> copy;
    YDKPtr<YOSObject> clone;
    if (given != nullptr && given->Clone(&clone) && !clone.IsNull())
        clone->QueryInterface(IID_YOSArray, copy.Receive());
    // Reached when no array was given or its copy failed: an empty array takes its place, so both
    // age getters fall back to their starting values.
    if (copy.IsNull() && !g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateArray(&copy);
    ages = copy;
    return 1;
}

uint32_t YICActivityData::GetMinimumAge() const
{
    // The start value is also a ceiling: ages 7 and 9 give 7, while a single age of 120 gives 100.
    uint32_t minimum = 100;
    YICForEachElement(ages, [&](YOSInterface* element) {
        if (YDKObject<unsigned int>* age = YDKObject<unsigned int>::FromElement(element))
            minimum = std::min<uint32_t>(minimum, age->GetValue());
    });
    return minimum;
}

uint32_t YICActivityData::GetMaximumAge() const
{
    uint32_t maximum = 0;
    YICForEachElement(ages, [&](YOSInterface* element) {
        if (YDKObject<unsigned int>* age = YDKObject<unsigned int>::FromElement(element))
            maximum = std::max<uint32_t>(maximum, age->GetValue());
    });
    return maximum;
}

YOSBOOL YICActivityData::SetTemplatePath(const YDKString& path)
{
    if (templateInfo.IsNull())
        return 0;
    templateInfo->packagePath = path;
    return templateInfo->packagePath == path ? 1 : 0;
}

YOSBOOL YICActivityData::SetTemplateInfo(YICTemplateInfo* info)
{
    templateInfo.Assign(info);
    return 1;
}

YOSBOOL YICActivityData::SetFeedback(uint16_t style)
{
    feedback = style;
    return 1;
}

YOSBOOL YICActivityData::SetActivityPage(YOMPage* page)
{
    // Dropped before the first check, so a failed call never leaves the previous page in place.
    activityPage.Release();
    YDKPtr<YOSObject> copy;
    if (page == nullptr || !page->Clone(&copy) || copy.IsNull())
        return 0;
    return copy->QueryInterface(IID_YOMPage, activityPage.Receive());
}

YOSBOOL YICActivityData::SetChoicePool(YOSList* items)
{
    choicePool.Assign(items);
    return 1;
}

YOSBOOL YICActivityData::GetChoicePool(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSObject> copy;
    if (choicePool.IsNull() || !choicePool->Clone(&copy) || copy.IsNull())
        return 0;
    // QueryInterface adds the reference that the caller must release; the local pointer drops its
    // own on return.
    return copy->QueryInterface(IID_YOSList, reinterpret_cast<void**>(out));
}
