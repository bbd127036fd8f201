// The wizard manager: the run's state, the dialog's operations and the
// forwarders to the data service (the choice lists are in
// YICWizardChoiceLists.cpp).
#include "YICLessonWizardMgr.h"

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICCollectionWalk.h"
#include "YICValueOrder.h"

// Holds the state of one wizard run (title, locale, step, result, activity data) and stands
// between the steps, the dialog and the data service. The constructor does the wiring: the first
// repository gives the knowledge and asset bases, and the service is built on both. If a link of
// that chain is missing there is no service, and the forwarders answer 0 or a default instead of
// failing. Calls for the dialog likewise do nothing, or answer null, without a host. One random
// source serves both the service and the shuffling here. The copying, comparing and ordering of
// define-step entries also live here.
#define YIC_MANAGER_LOG(level, ...) YIC_WIZARD_LOG("YICLessonWizardMgr", level, __VA_ARGS__)

namespace
{
constexpr uint32_t kLocaleLength = 5;
constexpr uint32_t kLastStep = YIC_STEP_REVIEW;
} // namespace

// The members are default-constructed first, so the assignment works on a valid, empty entry.
YIC_DEFINE_ACTIVITY_DATA::YIC_DEFINE_ACTIVITY_DATA(const YIC_DEFINE_ACTIVITY_DATA& other)
{
    *this = other;
}

YIC_DEFINE_ACTIVITY_DATA& YIC_DEFINE_ACTIVITY_DATA::operator=(const YIC_DEFINE_ACTIVITY_DATA& other)
{
    if (this == &other)
        return *this;
    itemImage = other.itemImage;
    enabledImage = other.enabledImage;
    disabledImage = other.disabledImage;
    pictureRect = other.pictureRect;
    hitRect = other.hitRect;
    displayText = YDKString(other.displayText.GetBuffer());
    key = YDKString(other.key.GetBuffer());
    shownImage = other.shownImage;
    templateInfo = other.templateInfo;
    // The ages are the entry's own: a copy never shares them.
    YDKPtr<YOSArray> copy = YICNewArray();
    // Only the array is new; the boxed ages in it are the other entry's. Adding to or removing
    // from one entry's list leaves the other's as it was.
    YICForEachElement(other.ages, [&](YOSInterface* age) { copy->Add(age); });
    ages = copy;
    enabled = other.enabled;
    withoutDisabledImage = other.withoutDisabledImage;
    return *this;
}

// The members are compared in the order listed. As a copied entry gets an ages array of its own,
// it does not compare equal to its original. The rectangles, the flags and the other three
// pictures take no part.
int32_t YDKBoxCompare(const YIC_DEFINE_ACTIVITY_DATA& a, const YIC_DEFINE_ACTIVITY_DATA& b)
{
    return YDKCompareMembers(std::tie(a.shownImage, a.templateInfo, a.ages, a.key, a.displayText),
                             std::tie(b.shownImage, b.templateInfo, b.ages, b.key, b.displayText));
}

// The pointer leads into the box, so it is good only while the element lives.
YIC_DEFINE_ACTIVITY_DATA* YICDefineEntryOf(YOSInterface* element)
{
    YDKObject<YIC_DEFINE_ACTIVITY_DATA>* box = YDKObject<YIC_DEFINE_ACTIVITY_DATA>::FromElement(element);
    return box != nullptr ? &box->GetValue() : nullptr;
}

// An element that is no entry, or an entry without a template, goes to YICTemplateInfoLess as
// null.
bool YICTemplateRecordLess(YOSInterface* a, YOSInterface* b)
{
    YIC_DEFINE_ACTIVITY_DATA* x = YICDefineEntryOf(a);
    YIC_DEFINE_ACTIVITY_DATA* y = YICDefineEntryOf(b);
    return YICTemplateInfoLess(x != nullptr ? x->templateInfo.Get() : nullptr,
                               y != nullptr ? y->templateInfo.Get() : nullptr);
}

bool YICKeyRecordLess(YOSInterface* a, YOSInterface* b)
{
    YIC_DEFINE_ACTIVITY_DATA* x = YICDefineEntryOf(a);
    YIC_DEFINE_ACTIVITY_DATA* y = YICDefineEntryOf(b);
    return x != nullptr && y != nullptr && x->key < y->key;
}

// An element that is no entry is ordered as if its text were empty.
bool YICLabelRecordLess(YOSInterface* a, YOSInterface* b)
{
    YIC_DEFINE_ACTIVITY_DATA* x = YICDefineEntryOf(a);
    YIC_DEFINE_ACTIVITY_DATA* y = YICDefineEntryOf(b);
    const auto text = [](YIC_DEFINE_ACTIVITY_DATA* entry) {
        return entry != nullptr ? std::wstring(entry->displayText.GetBuffer()) : std::wstring();
    };
    return YICTrimmedTextLess(text(x), text(y));
}

YICLessonWizardMgr::YICLessonWizardMgr(YICLessonWizardHost* host, YICRepositoryManager* repositories,
                                       const wchar_t* locale, YICRandom* random)
    : m_pHost(host)
{
    m_title = YDKString(YDKGetModuleString(L"STR_WIZARD_DIALOG_TITLE"));
    m_oData.Attach(new YICActivityData());
    // A locale given by the caller wins; the system is asked only when it is null or empty.
    if (locale != nullptr && *locale != 0)
        m_locale = YDKString(locale);
    else if (!g_oSystem.IsNull())
        g_oSystem->GetLocale(m_locale.Reset());
    // Applies to both sources: "en-US-x" is kept as "en-US".
    if (m_locale.GetLength() > kLocaleLength)
        m_locale = m_locale.GetLeft(int32_t(kLocaleLength));
    if (random != nullptr)
        m_oRandom.Assign(random);
    else
        m_oRandom.Attach(new YICRandom());

    YDKPtr<YOSList> list;
    YOSInterface* first = nullptr;
    // Only the head of the list is tried. If it does not answer as a YICRepository, the manager
    // stays without one.
    if (repositories != nullptr && repositories->GetRepositories(&list) && !list.IsNull() && list->PopHead(&first))
    {
        YDKPtr<YOSInterface> held;
        // Takes over the reference that came with the popped element, so it is given back at the
        // end of the block; m_oRepository holds its own.
        held.Attach(first);
        held->QueryInterface(YOSIdOf<YICRepository>(), m_oRepository.Receive());
    }
    if (m_oRepository.IsNull())
        return;
    YDKPtr<YICKnowledgeBase> knowledge;
    YDKPtr<YICAssetBase> assets;
    if (m_oRepository->GetKnowledgeBase(&knowledge) && !knowledge.IsNull() && m_oRepository->GetAssetBase(&assets) &&
        !assets.IsNull())
        m_oService.Attach(new YICActivityDataService(m_locale.GetBuffer(), knowledge, assets, m_oRandom));
    else
        YIC_MANAGER_LOG(YOS_LOG_ERROR, L"Knowledge base or asset base not created");
}

YICLessonWizardMgr::~YICLessonWizardMgr()
{
    // The service goes before the repository whose bases it was built on and before the random
    // source it was given. Releasing by hand fixes this order, whatever order the members are
    // declared in.
    m_oData.Release();
    m_oService.Release();
    m_oRepository.Release();
    m_oRandom.Release();
}

void YICLessonWizardMgr::EnableNextButton()
{
    if (m_pHost != nullptr)
        m_pHost->EnableNextButton();
}

void YICLessonWizardMgr::DisableNextButton()
{
    if (m_pHost != nullptr)
        m_pHost->DisableNextButton();
}

YWSWindow* YICLessonWizardMgr::GetDialogWindow()
{
    return m_pHost != nullptr ? m_pHost->GetDialogWindow() : nullptr;
}

YWSWindow* YICLessonWizardMgr::GetWizardPane()
{
    return m_pHost != nullptr ? m_pHost->GetWizardPane() : nullptr;
}

void YICLessonWizardMgr::RedrawDialog()
{
    if (m_pHost != nullptr)
        m_pHost->RedrawDialog();
}

// Hands out the run's own object, not a copy, with a reference the caller must release. Whatever
// *out pointed to before is overwritten, not released.
YOSBOOL YICLessonWizardMgr::GetActivityData(YICActivityData** out)
{
    if (out == nullptr)
        return 0;
    *out = m_oData.Get();
    m_oData->Retain();
    return 1;
}

int32_t YICLessonWizardMgr::GetDefaultItemMode()
{
    return m_oService.IsNull() ? YIC_ITEM_MODE_IMAGE : m_oService->GetDefaultMode();
}

void YICLessonWizardMgr::SetTitle(const wchar_t* title)
{
    if (title != nullptr)
        m_title = YDKString(title);
}

YOSBOOL YICLessonWizardMgr::GetShuffledItems(int32_t mode, YOSList** out)
{
    // The service fills the list and ShuffleList reorders it in place. An empty pool therefore
    // answers 0 even though the service succeeded.
    if (m_oService.IsNull() || !m_oService->SelectChoicePoolItems(mode, out))
        return 0;
    return out != nullptr ? ShuffleList(*out) : 0;
}

YOSBOOL YICLessonWizardMgr::RestoreChoicePool(int32_t mode, YICActivityDataDTO* saved, YOSList** out)
{
    if (m_oService.IsNull() || saved == nullptr)
        return 0;
    return m_oService->RestoreChoicePool(mode, saved->includeItems, saved->excludeItems, saved->choicePoolItems, out);
}

YOSBOOL YICLessonWizardMgr::ReplaceActivityItems(int32_t mode, YICActivityBucketDAO* bucket, uint32_t count,
                                                 YOSList* items, YOSList** out)
{
    return m_oService.IsNull() ? 0 : m_oService->ReplaceActivityItems(mode, bucket, count, items, out);
}

YOSBOOL YICLessonWizardMgr::GetBuckets(YOSList** out)
{
    return m_oService.IsNull() ? 0 : m_oService->GetBuckets(out);
}

YOSBOOL YICLessonWizardMgr::GetSortedItems(YICActivityBucketDAO* bucket, int32_t mode, YOSList** out,
                                           int32_t inclusion)
{
    if (m_oService.IsNull())
        return 0;
    const YOSBOOL result = m_oService->GetBucketItems(bucket, mode, out, inclusion);
    // Sorts whatever list is there, even when the service answered 0, and still returns the
    // service's answer. The sort is stable, so items that compare equal keep the service's order.
    if (out != nullptr && *out != nullptr)
        YICStableSortList(*out, YICActivityItemTextLess);
    return result;
}

YOSBOOL YICLessonWizardMgr::SetInclusionSetting(int32_t mode, YOSList* items, int32_t inclusion, YOSList** added,
                                                YOSList** removed)
{
    return m_oService.IsNull() ? 0 : m_oService->SetInclusionSetting(mode, items, inclusion, added, removed);
}

// Steps may be set in any order, forwards or back; a number above the last step leaves the current
// one in place.
YOSBOOL YICLessonWizardMgr::SetStep(uint32_t step)
{
    if (step > kLastStep)
        return 0;
    m_nStep = step;
    return 1;
}

YOSBOOL YICLessonWizardMgr::SetResult(int32_t code)
{
    m_nResult = code;
    return 1;
}

// Compares the numbers in the boxes, not the boxes, and the order counts: 5, 6 differs from 6, 5.
// Two empty lists are the same, and an element that is not a boxed unsigned number makes the lists
// differ.
YOSBOOL YICLessonWizardMgr::IsSameValueList(YOSArray* a, YOSArray* b)
{
    const std::vector<YDKPtr<YOSInterface>> x = YICElements(a);
    const std::vector<YDKPtr<YOSInterface>> y = YICElements(b);
    if (x.size() != y.size())
        return 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        YDKObject<unsigned int>* p = YDKObject<unsigned int>::FromElement(x[i].Get());
        YDKObject<unsigned int>* q = YDKObject<unsigned int>::FromElement(y[i].Get());
        if (p == nullptr || q == nullptr || p->GetValue() != q->GetValue())
            return 0;
    }
    return 1;
}

uint32_t YICLessonWizardMgr::RangeOfAge(uint32_t age)
{
    // Without this test the unsigned subtraction below would wrap for ages under 5 and put them in
    // the last range.
    if (age < YIC_YOUNGEST_AGE)
        return 0;
    const uint32_t range = (age - YIC_YOUNGEST_AGE) / 3;
    // The last range is four years wide, so the division alone is not enough: 14 gives 9 / 3 = 3,
    // but 17 gives 12 / 3 = 4 and is held at 3.
    return range < YIC_AGE_RANGE_COUNT - 1 ? range : YIC_AGE_RANGE_COUNT - 1;
}

// Appends to the caller's array and creates one only when *out is null. Each age is tested with
// RangeOfAge, so both methods agree on the borders: range 3 yields 14 to 17. A range above 3 adds
// nothing and answers 0, though an array may have been created.
YOSBOOL YICLessonWizardMgr::GetAgesOfRange(YOSArray** out, uint32_t range)
{
    if (out == nullptr)
        return 0;
    if (*out == nullptr && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(out)))
        return 0;
    YOSBOOL added = 0;
    for (uint32_t age = YIC_YOUNGEST_AGE; age <= YIC_OLDEST_AGE; ++age)
        if (RangeOfAge(age) == range)
        {
            YDKPtr<YDKObject<unsigned int>> box;
            box.Attach(new YDKObject<unsigned int>(age));
            (*out)->Add(box.Get());
            added = 1;
        }
    return added;
}

YOSBOOL YICLessonWizardMgr::ShuffleList(YOSList* list)
{
    // The empty case must leave here, since size() - 1 below would wrap around.
    if (list == nullptr || list->IsEmpty())
        return 0;
    // These pointers hold the elements while the list is emptied and refilled.
    std::vector<YDKPtr<YOSInterface>> elements = YICElements(list);
    // Swaps from the end down, drawing among the k + 1 places not yet settled: three elements draw
    // from 3, then from 2. A single element skips the loop and still answers 1.
    for (size_t k = elements.size() - 1; k >= 1; --k)
        std::swap(elements[k], elements[m_oRandom->Draw(uint32_t(k + 1))]);
    list->RemoveAll();
    for (const YDKPtr<YOSInterface>& element : elements)
        list->AddTail(element.Get());
    return 1;
}
