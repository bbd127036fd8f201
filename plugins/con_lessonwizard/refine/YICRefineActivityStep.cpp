/*
 * Runs the wizard step that refines a choice pool: a library of items by category above, the drawn
 * pool with its bubbles below. Initialize restores or shuffles m_oPool, builds the bucket infos
 * and then the panes. Refresh, ReplaceSelectedItems and ApplyInclusion swap m_oPool for a new
 * list, show it again and update the Next button. The order of m_oInfos is the category order, and
 * its command ids lead back to buckets. Store hands mode and pool to the activity data.
 */
#include "YICRefineActivityStep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YICActivityBucket.h"
#include "YICActivityItem.h"
#include "YICChoicePoolItemDisplay.h"
#include "YICCollectionWalk.h"
#include "YICItemDisplay.h"
#include "YICLessonWizardGlobals.h"
#include "YICReviewActivityStep.h"
#include "YICTopicSelectionStep.h"
#include "YICValueOrder.h"
#include "YICWizardSteps.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSControlWindows.h"

namespace
{
constexpr uint32_t kRefineStepStyle = 2;
constexpr float kRefineLibraryHeight = 247;
constexpr float kRefinePoolDisplayHeight = 140;
constexpr float kRefinePoolPaneHeight = 63;
constexpr float kRefineBadgeSize = 16;

// The order matters: m_bubbleImages is filled from this table and indexed with
// YICNamedBubbleImage, YIC_BUBBLE_INVALID and YIC_BUBBLE_EMPTY, so table and constants must change
// together.
const wchar_t* const kRefineBubbleKeys[YIC_BUBBLE_IMAGE_COUNT] = {
    L"IMAGE_BUBBLE_1", L"IMAGE_BUBBLE_2", L"IMAGE_BUBBLE_3", L"IMAGE_BUBBLE_4",       L"IMAGE_BUBBLE_5",    L"IMAGE_BUBBLE_6",
    L"IMAGE_BUBBLE_7", L"IMAGE_BUBBLE_8", L"IMAGE_BUBBLE_9", L"IMAGE_BUBBLE_INVALID", L"IMAGE_BUBBLE_EMPTY"};

// The module's picture drawn into a 16 x 16 bitmap; an empty one when the
// table lacks it.
YDKPtr<YGSBitmapImage> RefineBadge(const wchar_t* key)
{
    YDKPtr<YGSBitmapImage> picture, badge;
    if (YDKGetImage(key, &picture) && !picture.IsNull() && YDKScaleImage(picture, kRefineBadgeSize, kRefineBadgeSize, &badge) &&
        !badge.IsNull())
        return badge;
    const std::vector<uint32_t> clear(size_t(kRefineBadgeSize * kRefineBadgeSize), 0u);
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImageFromData(uint32_t(kRefineBadgeSize), uint32_t(kRefineBadgeSize), clear.data(),
                                                      &badge);
    return badge;
}

// An empty result covers a null bucket, a failed lookup and a missing name alike;
// _BuildBucketInfos takes it as the mark of the distractor bucket.
YDKString RefineBucketName(YICActivityBucketDAO* bucket, const YDKString& locale)
{
    YDKPtr<YOSString> name;
    if (bucket == nullptr || !bucket->GetName(locale.GetBuffer(), &name) || name.IsNull())
        return YDKString();
    return YDKString(name->GetBuffer());
}

// The pointers are borrowed from the array's boxes, so they must not be used after m_oInfos is
// rebuilt.
std::vector<const YIC_BUCKET_INFO*> RefineInfosOf(YOSArray* infos)
{
    std::vector<const YIC_BUCKET_INFO*> out;
    YICForEachElement(infos, [&](YOSInterface* element) {
        if (const YIC_BUCKET_INFO* info = YICBucketInfoOf(element))
            out.push_back(info);
    });
    return out;
}

YDKPtr<YOSList> RefineListOf(const std::vector<YDKPtr<YICActivityItemDAO>>& items)
{
    YDKPtr<YOSList> list = YICNewList();
    for (const YDKPtr<YICActivityItemDAO>& item : items)
        if (!list.IsNull())
            list->AddTail(item.Get());
    return list;
}

uint16_t RefineNewCommandId()
{
    return g_oWindowSystem.IsNull() ? 0 : g_oWindowSystem->CreateId();
}

// A 1 x 1 bitmap supplies the graphics object that measuring needs. If none can be made the
// rectangle has no size, and the panes below the heading move up.
YOSRECT RefineHeadingRect(const YDKString& text, const YDKString& font, float left, float top)
{
    float width = 0, height = 0;
    YDKPtr<YGSGraphics> graphics;
    if (!g_oGraphicsFactory.IsNull() && g_oGraphicsFactory->CreateBitmapImage(1, 1, &graphics) &&
        !graphics.IsNull())
        graphics->MeasureText(text.GetBuffer(), font.GetBuffer(), YIC_HEADING_SIZE, YGS_TEXT_STYLE_BOLD, 0, &width,
                              &height);
    return YOSRECT{left, top, left + width, top + height};
}
} // namespace

// Named buckets take the numbered pictures in order; from YIC_BUBBLE_INVALID on they share the
// invalid one, which keeps the index inside the table.
uint32_t YICNamedBubbleImage(uint32_t n)
{
    return std::min(n, YIC_BUBBLE_INVALID);
}

// One info is left out of the division, as the empty bubble at the end of the infos is no
// category. A width of 700 with 6 infos gives 140; with 4 it would give 233 and is capped at 150.
// Fewer than two infos or a width not above zero give 0, which also avoids dividing by zero.
uint32_t YICTabWidth(float width, size_t infos)
{
    if (infos < 2 || !(width > 0))
        return 0;
    return std::min<uint32_t>(150, static_cast<uint32_t>(std::floor(width / float(infos - 1))));
}

// The two ends can be wider than the tab: 20 with ends of 12 and 12 gives 0, not -4.
float YICTabMiddleWidth(float tabWidth, float leftWidth, float rightWidth)
{
    return std::max(0.0f, tabWidth - leftWidth - rightWidth);
}

// The comparison comes first because the unsigned subtraction would wrap to a huge number when
// others exceeds the places.
uint32_t YICEmptyPlaces(uint32_t others)
{
    return others >= YIC_REFINE_POOL_PLACES ? 0 : YIC_REFINE_POOL_PLACES - others;
}

// Places equal buttons, 5 apart, against the right edge. Widest 60, count 5 and pane 600 give a
// step of 65 and firstLeft 600 - 325 = 275, so the last button ends 5 before the edge.
YIC_BUBBLE_ROW YICLayBubbleRow(float widest, size_t count, float paneWidth)
{
    YIC_BUBBLE_ROW row;
    row.buttonWidth = std::max(0.0f, widest);
    row.step = row.buttonWidth + 5;
    if (widest > 90.5f)
    {
        row.buttonWidth = 90.5f;
        row.step = 95.5f;
    }
    if (count == 0)
    {
        row.firstLeft = paneWidth;
        return row;
    }
    // A row that would start left of 70 is shrunk to fit. Widest 100, count 8 and pane 600 need 8
    // * 95.5 = 764 but have 530, so each button becomes 535 / 8 - 5 = 61.875 wide with a step of
    // 66.875; starting at 69, the last one ends at 599.
    if (float(count) * row.step > paneWidth - 70)
    {
        row.buttonWidth = std::max(0.0f, (paneWidth - 65) / float(count) - 5);
        row.step = row.buttonWidth + 5;
        row.firstLeft = 69;
    }
    else
        row.firstLeft = paneWidth - float(count) * row.step;
    return row;
}

YDKString YICBubbleCaption(const YDKString& name, uint32_t count)
{
    return YDKString(name.GetBuffer()) + YDKString(L"\n(") + YDKString(std::to_wstring(count).c_str()) +
           YDKString(L")");
}

// Builds a new list and leaves the old pool untouched, so the caller must assign the result. Items
// are matched by pointer, not content. For a pool A B C D with B and D leaving, added X gives A,
// X, C and a null place; added X Y Z gives A X C Y Z; a null added gives A C. Null places already
// in the pool stay.
YDKPtr<YOSList> YICReplaceInPool(YOSList* pool, YOSList* old, YOSList* added)
{
    const std::vector<YDKPtr<YOSInterface>> leaving = YICElements(old);
    std::vector<YDKPtr<YOSInterface>> coming = YICElements(added);
    size_t next = 0;
    YDKPtr<YOSList> result = YICNewList();
    if (result.IsNull())
        return result;
    for (const YDKPtr<YOSInterface>& place : YICElements(pool))
    {
        const bool replaced =
            !place.IsNull() && std::any_of(leaving.begin(), leaving.end(),
                                           [&](const YDKPtr<YOSInterface>& item) { return item.Get() == place.Get(); });
        if (!replaced)
            result->AddTail(place.Get());
        else if (added != nullptr)
            result->AddTail(next < coming.size() ? coming[next++].Get() : nullptr);
    }
    for (; next < coming.size(); ++next)
        result->AddTail(coming[next].Get());
    return result;
}

YICLessonWizardView* YICCreateRefineStep(YICLessonWizardManagerCallback* manager)
{
    return new YICRefineActivityStep(manager);
}

// The counter and the pictures are set before the window is tried, because the constructor can
// return early: the destructor's decrement still matches and m_bubbleImages can be indexed. On
// such a return m_pWindow stays null, which _CreateChildWindows and the destructor test for.
YICRefineActivityStep::YICRefineActivityStep(YICLessonWizardManagerCallback* manager) : m_oManager(manager)
{
    ++YICWizardObjectCount();
    m_label = YDKString(YICModuleText(L"STR_LABEL_REFINE"));
    m_libraryHeading = YDKString(YICModuleText(L"STR_LIBRARY"));
    m_poolHeading = YDKString(YICModuleText(L"STR_CHOICE_POOL"));
    m_font = YDKGetDefaultFontName();
    if (manager != nullptr)
        m_locale = manager->GetLocaleCode();
    m_oIncludeImage = RefineBadge(L"IMAGE_INCLUDE");
    m_oExcludeImage = RefineBadge(L"IMAGE_EXCLUDE");
    for (const wchar_t* key : kRefineBubbleKeys)
        m_bubbleImages.push_back(RefineBadge(key));
    YWSWindow* pane = manager != nullptr ? manager->GetWizardPane() : nullptr;
    if (pane != nullptr)
        pane->GetClientSize(&m_fWidth, &m_fHeight);
    if (pane == nullptr || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"****Refine Item Window****", 0, 0, m_fWidth, m_fHeight, kRefineStepStyle, 0, pane,
                                        &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    m_pWindow->GetClientSize(&m_fWidth, &m_fHeight);
    m_pWindow->AddCallback(m_pListener);
}

// The panes go first, since the pool display was created with m_pWindow as its parent and the
// panes were given this step.
YICRefineActivityStep::~YICRefineActivityStep()
{
    ReleasePanes();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_oInfos.Release();
    m_oPool.Release();
    m_oLibraryItems.Release();
    m_oManager.Release();
    --YICWizardObjectCount();
}

// Panes and pool are kept when all four panes exist, the activity data is unchanged and no stored
// description came in, so coming back to the step loses nothing. Returns 1 without a manager or
// when the stored pool does not restore, else 0; a failed restore still builds the panes.
uint32_t YICRefineActivityStep::Initialize(YICActivityData*, YICActivityDataDTO* description, YOSBOOL refresh)
{
    ++m_nInitialized;
    if (m_oManager.IsNull())
        return 1;
    const YOSBOOL changed = m_oManager->RefreshActivityData();
    uint32_t result = 0;
    const bool shown = !m_oLibrary.IsNull() && !m_oLibraryDisplay.IsNull() && !m_oPoolPane.IsNull() &&
                       !m_oPoolDisplay.IsNull();
    if (!shown || changed || description != nullptr)
    {
        ReleasePanes();
        m_nCategory = 0;
        m_oPool.Release();
        if (description != nullptr)
        {
            m_nMode = YICIsValidItemMode(description->mode) ? description->mode : m_oManager->GetDefaultItemMode();
            if (!m_oManager->RestoreChoicePool(m_nMode, description, &m_oPool) || m_oPool.IsNull())
            {
                YDK_LOG(YOS_LOG_ERROR, static_cast<YICLessonWizardView*>(this),
                        L"The stored choice pool does not restore in mode %d", static_cast<int>(m_nMode));
                result = 1;
            }
            else if (refresh)
            {
                // The restored pool gives way to a new shuffle, but in the description's mode.
                // Without a description the refresh flag is not looked at.
                m_oPool.Release();
                m_oManager->GetShuffledItems(m_nMode, &m_oPool);
            }
        }
        else
        {
            m_nMode = m_oManager->GetDefaultItemMode();
            m_oManager->GetShuffledItems(m_nMode, &m_oPool);
        }
        // The order counts: SelectCategory finds its bucket in the infos, and it and _ShowPool
        // fill panes that must exist by then.
        _BuildBucketInfos();
        _CreateChildWindows();
        SelectCategory(m_nCategory);
        _ShowPool();
    }
    _UpdateNextButton();
    return result;
}

// With the panes gone, the next Initialize sees the step as not shown and rebuilds it. The pool
// and the infos are kept.
YOSBOOL YICRefineActivityStep::ReleasePanes()
{
    m_oLibraryDisplay.Release();
    m_oLibrary.Release();
    m_oPoolDisplay.Release();
    m_oPoolPane.Release();
    return 1;
}

// The mode is written only while the library exists, since the Initialize that builds it also
// settles m_nMode. The pool is handed over in either case, even when null.
void YICRefineActivityStep::Store(YICActivityData* data)
{
    if (data == nullptr)
        return;
    if (!m_oLibrary.IsNull())
        data->SetMode(m_nMode);
    data->SetChoicePool(m_oPool);
}

// Lists the named buckets in sorted order, then the distractors, then the empty bubble; that
// position is the index _BucketAt takes. Each build asks for new command ids, so infos fetched
// earlier should not be kept across it.
void YICRefineActivityStep::_BuildBucketInfos()
{
    m_oInfos = YICNewArray();
    YDKPtr<YOSList> buckets;
    if (m_oInfos.IsNull() || m_oManager.IsNull() || !m_oManager->GetBuckets(&buckets) || buckets.IsNull())
        buckets = YICNewList();
    YICSortBucketList(buckets);
    const auto append = [&](const YIC_BUCKET_INFO& info) {
        YDKPtr<YDKObject<YIC_BUCKET_INFO>> box;
        box.Attach(new YDKObject<YIC_BUCKET_INFO>(info));
        m_oInfos->Add(box.Get());
    };
    // Only named buckets are numbered, so Animals, an unnamed bucket and Plants get pictures 0,
    // invalid and 1, and are listed as Animals, Plants, distractors.
    uint32_t named = 0;
    bool distractors = false;
    YIC_BUCKET_INFO distractor;
    for (const YDKPtr<YICActivityBucketDAO>& bucket : YICElementsAs<YICActivityBucketDAO>(buckets))
    {
        YIC_BUCKET_INFO info;
        info.bucket = bucket;
        info.commandId = RefineNewCommandId();
        info.name = RefineBucketName(bucket, m_locale);
        if (!info.name.IsEmpty())
        {
            info.bubble = YDKPtr<YGSImage>(m_bubbleImages[YICNamedBubbleImage(named++)].Get());
            append(info);
        }
        else
        {
            info.bubble = YDKPtr<YGSImage>(m_bubbleImages[YIC_BUBBLE_INVALID].Get());
            info.name = YDKString(YICModuleText(L"STR_DISTRACTORS"));
            distractor = info;
            distractors = true;
        }
    }
    if (distractors)
        append(distractor);
    // This entry's bucket stays null, so GetBucketById returns 0 for its id and SelectCategory
    // fetches no items for it.
    YIC_BUCKET_INFO empty;
    empty.bubble = YDKPtr<YGSImage>(m_bubbleImages[YIC_BUBBLE_EMPTY].Get());
    empty.commandId = RefineNewCommandId();
    empty.name = YDKString(YICModuleText(L"STR_EMPTY"));
    append(empty);
}

// Stacks the step from top to bottom. With a client width of 600 and headings 20 high, the library
// is 580 wide from 30 to 277, the pool heading starts at 297, the pool display covers 317 to 457,
// and the pool pane starts at 456, overlapping it by one.
void YICRefineActivityStep::_CreateChildWindows()
{
    if (m_pWindow == nullptr || m_oManager.IsNull())
        return;
    m_pWindow->GetClientSize(&m_fWidth, &m_fHeight);
    float x = 0, y = 0;
    m_pWindow->GetPosition(&x, &y);
    const float width = m_fWidth;
    m_libraryHeadingRect = RefineHeadingRect(m_libraryHeading, m_font, 10, 10);
    const float th1 = m_libraryHeadingRect.bottom - m_libraryHeadingRect.top;
    m_oLibrary.Attach(new YICRefineLibrary(this, m_oManager, m_locale, width - 20, kRefineLibraryHeight, 10 + x, 10 + th1));
    if (m_oLibrary->GetWindow() != nullptr)
    {
        const float bottom = m_oLibrary->GetItemGroupBottom();
        // Lies in the library's own window, 1 in from each side and below the first 26. A group
        // bottom of 220 gives a height of 194; the minimum of 1 keeps the height positive for a
        // small bottom.
        m_oLibraryDisplay.Attach(new YICLibraryItemDisplay(this, m_oManager, m_locale, width - 22,
                                                           std::max(1.0f, bottom - 26), 1, 26,
                                                           m_oLibrary->GetWindow()));
    }
    const float top = 10 + th1 + kRefineLibraryHeight + 20;
    m_poolHeadingRect = RefineHeadingRect(m_poolHeading, m_font, 10, top);
    const float th2 = m_poolHeadingRect.bottom - m_poolHeadingRect.top;
    m_oPoolDisplay.Attach(new YICChoicePoolItemDisplay(this, m_oManager, m_locale, width - 20, kRefinePoolDisplayHeight,
                                                       10 + x, top + th2, m_pWindow));
    m_oPoolPane.Attach(new YICRefineChoicePool(this, m_oManager, m_locale, width - 20, kRefinePoolPaneHeight, 10 + x,
                                               top + th2 + kRefinePoolDisplayHeight - 1));
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

void YICRefineActivityStep::_ShowPool()
{
    if (!m_oPoolDisplay.IsNull())
        m_oPoolDisplay->SetItems(m_oPool);
    if (!m_oPoolPane.IsNull())
        m_oPoolPane->Rebuild();
}

void YICRefineActivityStep::_UpdateNextButton()
{
    if (m_oManager.IsNull())
        return;
    if (!m_oPool.IsNull() && m_oPool->GetCount() > 0)
        m_oManager->EnableNextButton();
    else
        m_oManager->DisableNextButton();
}

void YICRefineActivityStep::_Message(const wchar_t* key)
{
    m_lastMessage = key;
    YDKMessageBox(m_pWindow, YICModuleText(key), m_oManager.IsNull() ? L"" : m_oManager->GetTitle().GetBuffer(),
                  YWS_MB_OK);
}

// The boxes are copied, so a caller that alters its array leaves m_oInfos alone; the copied
// command ids still work with GetBucketById. Infos not built yet are built here. The caller owns
// the array.
YOSBOOL YICRefineActivityStep::GetBucketInfos(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_oInfos.IsNull())
        _BuildBucketInfos();
    YDKPtr<YOSArray> copy = YICNewArray();
    if (copy.IsNull() || m_oInfos.IsNull())
        return 0;
    for (const YIC_BUCKET_INFO* info : RefineInfosOf(m_oInfos))
    {
        YDKPtr<YDKObject<YIC_BUCKET_INFO>> box;
        box.Attach(new YDKObject<YIC_BUCKET_INFO>(*info));
        copy->Add(box.Get());
    }
    *out = copy.Detach();
    return 1;
}

// An empty name means the distractors, matching the name _BuildBucketInfos gave them. The empty
// bubble is answered without searching the infos. The image is retained for the caller, who must
// release it.
YOSBOOL YICRefineActivityStep::GetBucketImage(const YDKString& name, YGSImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const YDKString wanted = name.IsEmpty() ? YDKString(YICModuleText(L"STR_DISTRACTORS")) : name;
    YGSImage* found = nullptr;
    if (wanted == YDKString(YICModuleText(L"STR_EMPTY")))
        found = m_bubbleImages[YIC_BUBBLE_EMPTY].Get();
    else
        for (const YIC_BUCKET_INFO* info : RefineInfosOf(m_oInfos))
            if (info->name == wanted)
            {
                found = info->bubble.Get();
                break;
            }
    if (found == nullptr)
        return 0;
    found->Retain();
    *out = found;
    return 1;
}

YOSBOOL YICRefineActivityStep::GetInclusionImage(int32_t setting, YGSImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YGSBitmapImage* image = setting == YIC_INCLUSION_INCLUDE   ? m_oIncludeImage.Get()
                            : setting == YIC_INCLUSION_EXCLUDE ? m_oExcludeImage.Get()
                                                               : nullptr;
    if (image == nullptr)
        return 0;
    image->Retain();
    *out = image;
    return 1;
}

// The empty bubble's id gives 0 just as an unknown id does, so the result does not tell them
// apart.
YOSBOOL YICRefineActivityStep::GetBucketById(uint16_t commandId, YICActivityBucketDAO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    for (const YIC_BUCKET_INFO* info : RefineInfosOf(m_oInfos))
        if (info->commandId == commandId)
        {
            if (info->bucket.IsNull())
                return 0;
            info->bucket->Retain();
            *out = info->bucket.Get();
            return 1;
        }
    return 0;
}

YDKPtr<YICActivityBucketDAO> YICRefineActivityStep::_BucketAt(uint32_t index)
{
    const std::vector<const YIC_BUCKET_INFO*> infos = RefineInfosOf(m_oInfos);
    return index < infos.size() ? infos[index]->bucket : YDKPtr<YICActivityBucketDAO>();
}

int32_t YICRefineActivityStep::GetSequenceNumber()
{
    for (const YIC_BUCKET_INFO* info : RefineInfosOf(m_oInfos))
        if (!info->bucket.IsNull())
            return info->bucket->GetSequenceNumber();
    return 0;
}

void YICRefineActivityStep::Refresh()
{
    YDK_LOG(YOS_LOG_STATUS, static_cast<YICLessonWizardView*>(this), L"Refresh Button Was Clicked");
    // Released first, so a shuffle that yields nothing leaves no pool and turns Next off, and the
    // old items do not linger.
    m_oPool.Release();
    if (!m_oManager.IsNull())
        m_oManager->GetShuffledItems(m_nMode, &m_oPool);
    _ShowPool();
    _UpdateNextButton();
}

// A null bucket stands for the empty bubble, which removes items without replacing them. The
// checks run before anything changes, so a refused call leaves the pool as it was.
void YICRefineActivityStep::ReplaceSelectedItems(YICActivityBucketDAO* bucket)
{
    if (m_oPoolDisplay.IsNull() || m_oManager.IsNull())
        return;
    std::vector<YDKPtr<YICActivityItemDAO>> selected;
    const uint32_t count = m_oPoolDisplay->GetSelectedItems(selected);
    if (count == 0)
        return;
    std::vector<YDKPtr<YICActivityItemDAO>> items;
    for (const YDKPtr<YICActivityItemDAO>& item : selected)
        if (!item.IsNull())
            items.push_back(item);
    // Removing all items at once is refused: with 8 in the pool, at most 7 can go to the empty
    // bubble together.
    const uint32_t inPool = m_oPool.IsNull() ? 0 : uint32_t(YICElementsAs<YICActivityItemDAO>(m_oPool).size());
    if (bucket == nullptr && items.size() == inPool)
    {
        _Message(L"STR_ERROR_NO_CHOICE_POOL_ITEMS");
        return;
    }
    // One included item refuses the whole selection; the others are not replaced on their own.
    if (std::any_of(items.begin(), items.end(), [](const YDKPtr<YICActivityItemDAO>& item) {
            return item->GetInclusion() == YIC_INCLUSION_INCLUDE;
        }))
    {
        _Message(L"STR_ERROR_CANNOT_REPLACE_INCLUDED_ITEM");
        return;
    }
    // The list serves twice: the manager gets it with the request for replacements, and
    // YICReplaceInPool finds the places by it.
    YDKPtr<YOSList> leaving = RefineListOf(items), coming;
    if (!m_oManager->ReplaceActivityItems(m_nMode, bucket, count, leaving, &coming))
    {
        _Message(L"STR_ERROR_NOT_ENOUGH_ITEMS");
        return;
    }
    // The empty bubble only takes the places out.
    m_oPool = YICReplaceInPool(m_oPool, leaving, bucket != nullptr ? (coming.IsNull() ? YICNewList().Get() : coming.Get())
                                                                   : nullptr);
    _ShowPool();
    if (!m_oLibraryDisplay.IsNull())
        m_oLibraryDisplay->Redraw();
    _UpdateNextButton();
}

// The source window tells whose selection is meant: the library's window or its display's id for
// the library, the pool display's id for the pool. Another window gives 0, as does a refused
// setting, and m_oPool stays as it was.
YOSBOOL YICRefineActivityStep::ApplyInclusion(int32_t setting, YWSWindow* source)
{
    if (source == nullptr)
        return 0;
    const uint16_t id = source->GetId();
    YICItemDisplay* display = nullptr;
    if ((!m_oLibrary.IsNull() && m_oLibrary->GetWindow() == source) ||
        (!m_oLibraryDisplay.IsNull() && m_oLibraryDisplay->GetWindowId() == id))
        display = m_oLibraryDisplay;
    else if (!m_oPoolDisplay.IsNull() && m_oPoolDisplay->GetWindowId() == id)
        display = m_oPoolDisplay;
    if (display == nullptr)
        return 0;
    YDKPtr<YOSList> added, removed;
    if (!display->SetSelectionInclusion(setting, m_nMode, &added, &removed))
    {
        _Message(setting == YIC_INCLUSION_INCLUDE ? L"STR_ERROR_TOO_MANY_INCLUDED" : L"STR_ERROR_TOO_MANY_EXCLUDED");
        return 0;
    }
    // A missing added list is passed as an empty one, so items without a substitute become empty
    // places; null would close the gaps. The temporary list lives until the whole statement ends,
    // so its raw pointer stays valid during the call.
    m_oPool = YICReplaceInPool(m_oPool, removed, added.IsNull() ? YICNewList().Get() : added.Get());
    if (!m_oLibraryDisplay.IsNull())
        m_oLibraryDisplay->Redraw();
    if (!m_oPoolDisplay.IsNull())
        m_oPoolDisplay->SetItems(m_oPool);
    _UpdateNextButton();
    return 1;
}

// Only the library is fetched again for the new mode; the pool keeps its items until the next
// refresh or replacement. An invalid mode is ignored.
void YICRefineActivityStep::SetItemMode(int32_t mode)
{
    if (!YICIsValidItemMode(mode))
        return;
    m_nMode = mode;
    m_oLibraryItems.Release();
    if (!m_oManager.IsNull())
        m_oManager->GetSortedItems(_BucketAt(m_nCategory), m_nMode, &m_oLibraryItems, m_nFilter);
    if (!m_oLibraryDisplay.IsNull())
        m_oLibraryDisplay->SetItems(m_oLibraryItems);
    if (!m_oPoolDisplay.IsNull())
        m_oPoolDisplay->SetItems(m_oPool);
}

void YICRefineActivityStep::SelectCategory(uint32_t index)
{
    m_nCategory = index;
    // Released before the bucket is looked up, so a category without one does not go on showing
    // the previous category's items.
    m_oLibraryItems.Release();
    YDKPtr<YICActivityBucketDAO> bucket = _BucketAt(index);
    if (!m_oManager.IsNull() && !bucket.IsNull())
        m_oManager->GetSortedItems(bucket, m_nMode, &m_oLibraryItems, m_nFilter);
    if (!m_oLibraryDisplay.IsNull())
        m_oLibraryDisplay->SetItems(m_oLibraryItems);
}

void YICRefineActivityStep::OnWindowKeyDown(YWSWindow*, uint8_t key)
{
    YICCloseOnWizardKey(m_oManager, key);
}

// The fill covers the whole client area and so comes before the lines and headings. The heading
// rectangles are those _CreateChildWindows measured.
void YICRefineActivityStep::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (sender != m_pWindow || graphics == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    graphics->FillRectangle(0, 0, width, height,
                            g_oWindowSystem.IsNull() ? 0xFFFFFFFF : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
    graphics->SetAntialias(1);
    const YOSPOINT top[2] = {{0, 0}, {width, 0}};
    const YOSPOINT bottom[2] = {{0, height - 1}, {width, height - 1}};
    graphics->DrawLines(top, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 0, 0, 0);
    graphics->DrawLines(bottom, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 0, 0, 0);
    const auto heading = [&](const YDKString& text, const YOSRECT& rect) {
        graphics->DrawText(text.GetBuffer(), rect.left, rect.top, rect.right, rect.bottom, m_font.GetBuffer(),
                           YIC_HEADING_SIZE, YGS_TEXT_STYLE_BOLD, 0, YGS_TEXT_ALIGN_LEFT, YIC_HEADING_COLOR);
    };
    heading(m_libraryHeading, m_libraryHeadingRect);
    heading(m_poolHeading, m_poolHeadingRect);
}

// A null step or one of another type gives 0, because each dynamic_cast then yields null.
uint32_t YICStepInitializeCount(YICLessonWizardView* step)
{
    if (auto* select = dynamic_cast<YICTopicSelectionStep*>(step))
        return select->GetInitializeCount();
    if (auto* refine = dynamic_cast<YICRefineActivityStep*>(step))
        return refine->GetInitializeCount();
    auto* review = dynamic_cast<YICReviewActivityStep*>(step);
    return review != nullptr ? review->GetInitializeCount() : 0;
}
