/*
 * Lets the user choose topics, category values and the feedback mode over a scaled preview of the
 * template's first page. Initialize clears earlier choices, loads the page, creates the drop-downs
 * and may replay a stored description. From then on a selection change is written into the
 * template's topic and category records, and _ValidateChoices switches Next on or off from them.
 * The drop-downs are held in those same records, so they have to be closed before the template is
 * replaced. Store passes template, feedback and page to the activity and then has the manager
 * refresh it.
 */
#include "YICTopicSelectionStep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICCollectionWalk.h"
#include "YICLayoutFunctions.h"
#include "YICLessonWizardGlobals.h"
#include "YICTemplatePackage.h"
#include "YICWizardSteps.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSControlWindows.h"

namespace
{
constexpr uint32_t kStepStyle = 0x5002;
constexpr uint32_t kFeedbackStyle = 0x1002;
constexpr uint32_t kTopicStyle = 0x5002;
constexpr uint32_t kDropDownStyle = 0x5002;
// Serves both as "not found" and as "nothing selected". EntryCount stays below it, so it cannot be
// mistaken for an entry or for the prompt.
constexpr uint16_t kNoDropDownEntry = 0xFFFF;
// The feedback layout's border.
constexpr float kFeedbackMargin = 4.0f;
constexpr const char* kSelectUnit = "YICTopicSelectionStep";

// The cast is unchecked. It relies on the records' dropDown fields holding nothing but windows, as
// _CreateDropDowns stores them.
YWSWindow* AsWindow(const YDKPtr<YOSInterface>& held)
{
    return static_cast<YWSWindow*>(held.Get());
}

// Topic entries use the extended property and category values the plain one. A failed read gives
// an empty string, so the entry is still added and the ids in the list keep matching the array's
// indexes.
YDKString ItemText(YICItem* item, const YDKString& locale, bool extended)
{
    YDKPtr<YOSString> text;
    if (item == nullptr || !(extended ? item->GetExtendedProperty(locale.GetBuffer(), &text)
                                      : item->GetProperty(locale.GetBuffer(), &text)) ||
        text.IsNull())
        return YDKString();
    return YDKString(text->GetBuffer());
}

// The count is also the id of the prompt entry: with 5 entries the ids are 0 to 4 and the prompt
// is 5. It is capped at 65534 to stay clear of kNoDropDownEntry, and a null array counts 0.
uint16_t EntryCount(YOSArray* entries)
{
    return static_cast<uint16_t>(std::min<uint32_t>(entries != nullptr ? entries->GetCount() : 0, kNoDropDownEntry - 1));
}

// Gives a null pointer for an index past the end. The array is converted anew on each call.
YDKPtr<YICItem> EntryAt(YOSArray* entries, uint16_t index)
{
    const std::vector<YDKPtr<YICItem>> items = YICElementsAs<YICItem>(entries);
    return index < items.size() ? items[index] : YDKPtr<YICItem>();
}

// The first entry whose key is the text; kNoDropDownEntry when none.
uint16_t FindByKey(YOSArray* entries, const YDKString& key)
{
    const std::vector<YDKPtr<YICItem>> items = YICElementsAs<YICItem>(entries);
    for (size_t i = 0; i < items.size() && i < kNoDropDownEntry; ++i)
        if (YICItemKey(items[i]) == key)
            return static_cast<uint16_t>(i);
    return kNoDropDownEntry;
}

// Falls back to the default font without a face and to YIC_HEADING_SIZE without a positive size.
// Without a graphics or a text the width is 0.
float TextWidth(YGSGraphics* graphics, const wchar_t* text, YOSString* face, float size, uint32_t style)
{
    float width = 0, height = 0;
    const YDKString font = face != nullptr ? YDKString(face->GetBuffer()) : YDKGetDefaultFontName();
    if (graphics != nullptr && text != nullptr)
        graphics->MeasureText(text, font.GetBuffer(), size > 0 ? size : YIC_HEADING_SIZE, style, 0, &width, &height);
    return width;
}

// Returns a null pointer when the layout is null or yields no such control; callers test for that.
YDKPtr<YWSWindow> Control(YWSWindow* layout, const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    if (layout != nullptr)
        layout->GetControl(name, 1, &control);
    return control;
}

void SetAutoArrange(YWSWindow* layout, uint32_t on)
{
    YDKPtr<YWSLayoutWindow> arranging;
    if (layout != nullptr && layout->QueryInterface(IID_YWSLayoutWindow, arranging.Receive()) && !arranging.IsNull())
        arranging->SetAutoArrange(on);
}
} // namespace

// Maps a category's box from page to step coordinates by scale and offset. With scale 0.5, x 100,
// dx 10 and width 600 the box shows 300 wide, so the control is centred as if 200 wide: floor(50 +
// 10 + 1 + 150 - 100) + 3 = 114. With width 300 it shows 150 wide, and the control gets 144 at
// left 64. A box shown exactly 200 wide takes the second way.
YIC_DROP_DOWN_PLACE YICPlaceCategoryDropDown(float scale, float dx, float dy, float x, float y, float width,
                                             float height, float dropDownHeight)
{
    YIC_DROP_DOWN_PLACE place;
    const float shown = scale * width;
    if (shown > 200.0f)
    {
        place.width = YIC_CATEGORY_DROP_DOWN_WIDTH;
        place.left = std::floor(scale * x + dx + 1 + scale * width / 2 - 100) + 3;
    }
    else
    {
        place.width = std::max(0.0f, std::floor(shown) - 6);
        place.left = std::floor(scale * x + dx + 1) + 3;
    }
    // Centres the control vertically in the box: y 40, height 80 and dy 20 at scale 0.5 with a
    // control 24 high give 40 + 8 = 48.
    place.top = scale * y + dy + (scale * height - dropDownHeight) / 2;
    return place;
}

// Sizes the filter for the longer of its two texts plus 30. Texts of 60 and 70, a label of 90,
// margin 4 and filter height 22 give a filter of 100 and a row of 207 by 30. In a step only 150
// wide the row takes all 150 and the filter shrinks to 150 - 12 - 90 = 48, never below 1; the
// label keeps its width.
YIC_FEEDBACK_ROW YICLayFeedbackRow(float immediateWidth, float delayedWidth, float labelWidth, float margin,
                                   float filterHeight, float stepWidth)
{
    YIC_FEEDBACK_ROW row;
    row.filterWidth = std::max(immediateWidth, delayedWidth) + 5 + 25;
    row.rowWidth = row.filterWidth + labelWidth + 3 * margin + 5;
    row.rowHeight = filterHeight + 2 * margin;
    if (stepWidth <= row.rowWidth)
    {
        row.filterWidth = std::max(1.0f, stepWidth - 3 * margin - labelWidth);
        row.rowWidth = stepWidth;
    }
    return row;
}

YICLessonWizardView* YICCreateSelectStep(YICLessonWizardManagerCallback* manager)
{
    return new YICTopicSelectionStep(manager);
}

// Returns early with m_pWindow null when there is no pane or the window cannot be created.
// _LayFeedbackRow uses m_pWindow without a test, so it must run after that point.
YICTopicSelectionStep::YICTopicSelectionStep(YICLessonWizardManagerCallback* manager) : m_oManager(manager)
{
    ++YICWizardObjectCount();
    m_label = YDKString(YICModuleText(L"STR_LABEL_SELECT"));
    YWSWindow* pane = manager != nullptr ? manager->GetWizardPane() : nullptr;
    float paneWidth = 0, paneHeight = 0;
    if (pane != nullptr)
        pane->GetClientSize(&paneWidth, &paneHeight);
    if (pane == nullptr || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"****Topic Selection Window****", 0, 0, paneWidth, paneHeight, kStepStyle, 0,
                                        pane, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    if (!g_oWindowTable.IsNull() &&
        g_oWindowTable->CreateLayoutWindow(L"LAYOUT_SELECT_FEEDBACK", 0, 0, 0, 0, kFeedbackStyle, 0, m_pWindow,
                                           &m_oFeedbackLayout))
    {
        // _LayFeedbackRow places the label and the filter itself, so the layout must not arrange
        // them as well.
        SetAutoArrange(m_oFeedbackLayout, 0);
        m_oFeedbackLabel = Control(m_oFeedbackLayout, L"TEXT_FEEDBACK");
        m_oFeedbackFilter = Control(m_oFeedbackLayout, L"FEEDBACK_FILTER");
    }
    _LayFeedbackRow();
    if (!m_oFeedbackFilter.IsNull())
    {
        float width = 0;
        // Read after the row is laid out, so this is the filter's final height. The category
        // drop-downs are created with the same height.
        m_oFeedbackFilter->GetSize(&width, &m_fDropDownHeight);
    }
    if (!g_oWindowTable.IsNull())
    {
        // The ids are looked up by name and kept, since Store compares the filter's selection with
        // them.
        m_nImmediateId = g_oWindowTable->GetItemId(L"ITEM_FEEDBACK_IMMEDIATE");
        m_nDelayedId = g_oWindowTable->GetItemId(L"ITEM_FEEDBACK_DELAYED");
    }
    // Immediate feedback is preselected until a stored description says otherwise.
    if (!m_oFeedbackFilter.IsNull())
        m_oFeedbackFilter->SetSelection(m_nImmediateId);
    // The listener is added last, so the layout and selection work above does not reach the
    // handlers.
    m_pWindow->AddCallback(m_pListener);
    if (!m_oFeedbackLayout.IsNull())
        m_oFeedbackLayout->AddCallback(m_pListener);
}

YICTopicSelectionStep::~YICTopicSelectionStep()
{
    // Comes first because it needs the template, the listener and the parent window. The records
    // belong to the template, which others may hold too, so they must not keep this step's
    // windows.
    _CloseDropDowns();
    if (!m_oFeedbackLayout.IsNull())
        m_oFeedbackLayout->RemoveCallback(m_pListener, 1);
    if (!m_oTopicLayout.IsNull())
        m_oTopicLayout->RemoveCallback(m_pListener, 1);
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Close();
        // The window is held by a raw pointer and is therefore released by hand.
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_oFirstTopicLabel.Release();
    m_oSecondTopicLabel.Release();
    m_oTopicLayout.Release();
    m_oTemplate.Release();
    m_oTransform.Release();
    m_oPage.Release();
    m_oFeedbackFilter.Release();
    m_oFeedbackLayout.Release();
    m_oFeedbackLabel.Release();
    m_oManager.Release();
    --YICWizardObjectCount();
}

// Measures the texts, lays out the feedback row and derives the preview from its height. It also
// refreshes m_fWidth and m_fHeight, so a caller that compares old and new sizes must do so before
// the call.
void YICTopicSelectionStep::_LayFeedbackRow()
{
    float margin = 0, filterWidth = 0, filterHeight = 0;
    if (!m_oFeedbackFilter.IsNull())
    {
        float x = 0;
        // The filter's y position is taken as the margin. The filter is moved to that same y
        // below, so repeated calls keep the margin unchanged.
        m_oFeedbackFilter->GetPosition(&x, &margin);
        m_oFeedbackFilter->GetSize(&filterWidth, &filterHeight);
    }
    // A layout not laid out yet gave its controls no place: the layout's
    // own border is the margin then.
    if (margin <= 0)
        margin = kFeedbackMargin;
    // The one-pixel bitmap is never shown; it only supplies a graphics to measure text with.
    YDKPtr<YGSGraphics> graphics;
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImage(1, 1, &graphics);
    YDKPtr<YOSString> filterFace, labelFace;
    float filterSize = 0, labelSize = 0;
    if (!g_oWindowSystem.IsNull())
    {
        g_oWindowSystem->GetWindowFont(m_oFeedbackFilter, &filterFace, &filterSize);
        g_oWindowSystem->GetWindowFont(m_oFeedbackLabel, &labelFace, &labelSize);
    }
    const float immediate = TextWidth(graphics, YICModuleText(L"STR_FEEDBACK_IMMEDIATE"), filterFace, filterSize, 0);
    const float delayed = TextWidth(graphics, YICModuleText(L"STR_FEEDBACK_DELAYED"), filterFace, filterSize, 0);
    const float label = TextWidth(graphics, YICModuleText(L"STR_REVEAL_ANSWERS"), labelFace, labelSize, 1);
    m_pWindow->GetClientSize(&m_fWidth, &m_fHeight);
    const YIC_FEEDBACK_ROW row = YICLayFeedbackRow(immediate, delayed, label, margin, filterHeight, m_fWidth);
    if (!m_oFeedbackFilter.IsNull())
    {
        // The owner places the row: the label, then the filter at the end.
        m_oFeedbackFilter->SetSize(row.filterWidth, filterHeight);
        // Places the filter against the right margin: in a row of 207 with margin 4 and a filter
        // of 100 it starts at 103.
        m_oFeedbackFilter->Move(row.rowWidth - margin - row.filterWidth, margin);
    }
    if (!m_oFeedbackLabel.IsNull())
    {
        float width = 0, height = 0;
        m_oFeedbackLabel->GetSize(&width, &height);
        // Centres the label on the filter: heights of 14 and 22 move it down by 4. A label taller
        // than the filter stays at the margin.
        m_oFeedbackLabel->Move(margin, margin + std::max(0.0f, (filterHeight - height) / 2));
    }
    float layoutWidth = row.rowWidth, layoutHeight = row.rowHeight;
    if (!m_oFeedbackLayout.IsNull())
    {
        m_oFeedbackLayout->SetSize(row.rowWidth, row.rowHeight);
        // The size is read back, so the preview and the centring use what the layout really has
        // and not what was asked for.
        m_oFeedbackLayout->GetSize(&layoutWidth, &layoutHeight);
    }
    m_fFeedbackHeight = layoutHeight;
    // A step of 700 by 500 with a 30 high row gives the preview 10, 50, 690, 450. The feedback row
    // then starts at 460 and ends at 490. The band above the preview has the same height and takes
    // the topic layout.
    m_preview = YOSRECT{10, layoutHeight + 20, m_fWidth - 10, m_fHeight - 20 - layoutHeight};
    if (!m_oFeedbackLayout.IsNull())
        m_oFeedbackLayout->Move((m_fWidth - layoutWidth) / 2, m_preview.bottom + 10);
}

// Centres the topic layout at the top of the step. It uses m_fWidth, so _LayFeedbackRow must have
// run for the current size.
void YICTopicSelectionStep::_PlaceTopicLayout()
{
    if (m_oTopicLayout.IsNull())
        return;
    float layoutWidth = 0, layoutHeight = 0;
    m_oTopicLayout->GetSize(&layoutWidth, &layoutHeight);
    m_oTopicLayout->Move((m_fWidth - layoutWidth) / 2, 10);
}

void YICTopicSelectionStep::OnWindowSize(YWSWindow* sender)
{
    // The pane gives the step its size once the dialog is laid out: the
    // rows, the preview and the lists over it follow.
    if (sender != nullptr && !m_oTopicLayout.IsNull() && sender == m_oTopicLayout.Get())
    {
        _PlaceTopicLayout();
        return;
    }
    if (sender == nullptr || sender != m_pWindow)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    // Nothing moves when the size is unchanged, which saves laying out and fitting again.
    if (width == m_fWidth && height == m_fHeight)
        return;
    // This has to come first: it updates the width that centres the topic layout and the preview
    // that the new transform is fitted to.
    _LayFeedbackRow();
    _PlaceTopicLayout();
    if (!m_oPage.IsNull() && !m_oTemplate.IsNull())
    {
        m_oTransform.Release();
        // If the page cannot be fitted, the category drop-downs stay where they were.
        if (_EnsureTransform())
            _PositionCategoryDropDowns();
    }
    m_pWindow->Redraw(1, nullptr);
}

// The pointer is borrowed from the topic's record. It is null for an unknown topic and also for a
// template with more than two topics, which gets no topic drop-downs.
YWSWindow* YICTopicSelectionStep::GetTopicDropDown(uint32_t topic) const
{
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics =
        m_oTemplate.IsNull() ? std::vector<YDKObject<YIC_TOPIC_DATA>*>() : YICTopicsOf(m_oTemplate->topics);
    return topic < topics.size() ? AsWindow(topics[topic]->GetValue().dropDown) : nullptr;
}

// Null for an unknown topic or category, and for a category whose drop-down was not created.
YWSWindow* YICTopicSelectionStep::GetCategoryDropDown(uint32_t topic, uint32_t category) const
{
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics =
        m_oTemplate.IsNull() ? std::vector<YDKObject<YIC_TOPIC_DATA>*>() : YICTopicsOf(m_oTemplate->topics);
    if (topic >= topics.size())
        return nullptr;
    const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories =
        YICCategoriesOf(topics[topic]->GetValue().categories);
    return category < categories.size() ? AsWindow(categories[category]->GetValue().dropDown) : nullptr;
}

// Leaves the template's records without windows. It works on the current m_oTemplate, so it has to
// run before that pointer changes.
void YICTopicSelectionStep::_CloseDropDowns()
{
    if (m_oTemplate.IsNull())
        return;
    for (YDKObject<YIC_TOPIC_DATA>* topic : YICTopicsOf(m_oTemplate->topics))
    {
        // The topic drop-downs belong to the topic layout, which goes with them.
        topic->GetValue().dropDown.Release();
        for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic->GetValue().categories))
        {
            if (YWSWindow* dropDown = AsWindow(category->GetValue().dropDown))
            {
                // The category drop-downs are children of the step window and close one by one.
                // The listener goes first, so closing does not call back into the step.
                dropDown->RemoveCallback(m_pListener, 1);
                dropDown->Close();
            }
            category->GetValue().dropDown.Release();
        }
    }
}

// Returns 0 on success and a non-zero code otherwise. The steps depend on each other: the page has
// to be matched before drop-downs are made for its boxes, and they have to exist before they are
// positioned or a description is replayed into them.
uint32_t YICTopicSelectionStep::Initialize(YICActivityData* data, YICActivityDataDTO* description, YOSBOOL)
{
    ++m_nInitialized;
    // The previous visit's drop-downs can be reached only through the old template's records, so
    // they are closed before m_oTemplate is replaced.
    _CloseDropDowns();
    m_oTemplate = YDKPtr<YICTemplateInfo>(data != nullptr ? data->templateInfo.Get() : nullptr);
    if (m_oTemplate.IsNull())
        return 1;
    for (YDKObject<YIC_TOPIC_DATA>* topic : YICTopicsOf(m_oTemplate->topics))
    {
        // The records outlive a visit, so earlier choices are cleared here; only _Restore brings
        // stored ones back.
        topic->GetValue().chosenItem.Release();
        for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic->GetValue().categories))
            category->GetValue().chosenValue.Release();
    }
    // The result is kept and not returned at once: the drop-downs are still created and laid out,
    // and the failure is reported at the end.
    const bool pageUsable = _LoadTemplatePage();
    const uint32_t code = _CreateDropDowns();
    if (code != 0)
        return code;
    if (!m_oPage.IsNull())
    {
        m_oTransform.Release();
        YICFitObjectTransform(&m_oTransform, m_oPage, m_preview);
        _PositionCategoryDropDowns();
    }
    // The choices were just cleared, so a template with topics leaves Next off here. A non-zero
    // flag keeps it off for a template without topics too. The activity cannot be null here,
    // because the template came from it.
    _ValidateChoices(data->GetSelectFlag());
    if (!m_oFeedbackLayout.IsNull())
        m_oFeedbackLayout->SetFocus();
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(1, nullptr);
    // Tested after _ValidateChoices, which may have switched Next on.
    if (!pageUsable)
    {
        // A page that leaves a category without its box cannot take the activity.
        m_oManager->DisableNextButton();
        return 1;
    }
    if (description != nullptr)
        return _Restore(description) ? 0 : 1;
    return 0;
}

// Loads the first page of the template's package and ties the template's categories to objects on
// it. False means that the page did not load, did not match, or left a category without an object.
bool YICTopicSelectionStep::_LoadTemplatePage()
{
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMPage> page;
    m_oTemplate->ResetPageState();
    if (!YICExtractTemplatePage(m_oTemplate->packagePath.GetBuffer(), &document) ||
        !YICGetFirstPage(document, &page) || page.IsNull())
    {
        YIC_WIZARD_LOG(kSelectUnit, YOS_LOG_ERROR, L"The template page of %ls does not load\n",
                       m_oTemplate->packagePath.GetBuffer());
        return false;
    }
    // The page is kept before it is matched, so a page that does not fit the template can still be
    // shown in the preview.
    m_oPage = page;
    m_oTransform.Release();
    if (!YICMatchTemplatePage(m_oTemplate, m_oPage))
        return false;
    // Stops at the first category without an object and logs its index.
    for (YDKObject<YIC_TOPIC_DATA>* topic : YICTopicsOf(m_oTemplate->topics))
        for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic->GetValue().categories))
            if (category->GetValue().categoryObject.IsNull())
            {
                YIC_WIZARD_LOG(kSelectUnit, YOS_LOG_ERROR, L"The template page has no object %u for a category\n",
                               static_cast<unsigned>(category->GetValue().categoryIndex));
                return false;
            }
    return true;
}

// Builds the topic layout for one or two topics, fills the topic lists and creates an empty,
// disabled drop-down for each category found on the page. Other topic counts go on without a topic
// layout. Returns 0, or a non-zero code that Initialize passes on.
uint32_t YICTopicSelectionStep::_CreateDropDowns()
{
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(m_oTemplate->topics);
    if (!m_oTopicLayout.IsNull())
    {
        // A layout from an earlier visit is closed before a new one is made, with the listener
        // taken off first.
        m_oTopicLayout->RemoveCallback(m_pListener, 1);
        m_oTopicLayout->Close();
    }
    m_oTopicLayout.Release();
    m_oFirstTopicLabel.Release();
    m_oSecondTopicLabel.Release();
    YDKPtr<YWSWindow> topicDropDowns[2];
    if (topics.size() == 1 || topics.size() == 2)
    {
        const bool one = topics.size() == 1;
        if (g_oWindowTable.IsNull() ||
            !g_oWindowTable->CreateLayoutWindow(one ? L"LAYOUT_ONE_TOPIC" : L"LAYOUT_TWO_TOPICS", 0, 0, 0,
                                                m_fFeedbackHeight, kTopicStyle, 0, m_pWindow, &m_oTopicLayout) ||
            m_oTopicLayout.IsNull())
        {
            YIC_WIZARD_LOG(kSelectUnit, YOS_LOG_STATUS,
                           one ? L"Unable to create a single topic layout window."
                               : L"Unable to create a two topic layout window.");
            return 1;
        }
        m_oFirstTopicLabel = Control(m_oTopicLayout, L"TEXT_ONE_TOPIC");
        if (one)
            topicDropDowns[0] = Control(m_oTopicLayout, L"TOPIC_ONE_DROPDOWN");
        else
        {
            m_oSecondTopicLabel = Control(m_oTopicLayout, L"TEXT_TWO_TOPIC");
            // In this layout topic 0 uses the control named TOPIC_TWO_DROPDOWN and topic 1 the one
            // named TOPIC_ONE_DROPDOWN. The array index ties a control to its topic, not the
            // control's name.
            topicDropDowns[0] = Control(m_oTopicLayout, L"TOPIC_TWO_DROPDOWN");
            topicDropDowns[1] = Control(m_oTopicLayout, L"TOPIC_ONE_DROPDOWN");
        }
        SetAutoArrange(m_oTopicLayout, 1);
        // The layout is updated before _PlaceTopicLayout reads its size to centre it.
        YDKPtr<YWSLayoutWindow> arranging;
        if (m_oTopicLayout->QueryInterface(IID_YWSLayoutWindow, arranging.Receive()) && !arranging.IsNull())
            arranging->UpdateLayout(1);
        _PlaceTopicLayout();
        m_oTopicLayout->AddCallback(m_pListener);
    }
    const YDKString& locale = m_oManager->GetLocaleCode();
    YDKPtr<YICActivityData> data;
    m_oManager->GetActivityData(&data);
    for (size_t t = 0; t < topics.size(); ++t)
    {
        YIC_TOPIC_DATA& topic = topics[t]->GetValue();
        // Entries from an earlier visit are removed before the manager gets the topic; the list is
        // read only after that call.
        if (!topic.attributes.IsNull())
            topic.attributes->RemoveAll();
        const uint32_t count = static_cast<uint32_t>(YICCategoriesOf(topic.categories).size());
        // Without activity data the ages are passed as minimum 100 and maximum 0. Any code other
        // than 0 ends the work and is returned as it is.
        const int32_t code = m_oManager->AvailableTopics(data.IsNull() ? 100 : data->GetMinimumAge(),
                                                         data.IsNull() ? 0 : data->GetMaximumAge(), count, &topic);
        if (code != 0)
            return static_cast<uint32_t>(code);
        // Only two controls exist, so a third topic or a later one has no drop-down of its own.
        YWSWindow* dropDown = t < 2 ? topicDropDowns[t].Get() : nullptr;
        topic.dropDown = YDKPtr<YOSInterface>(dropDown);
        if (dropDown != nullptr)
        {
            dropDown->RemoveAllItems();
            const std::vector<YDKPtr<YICItem>> attributes = YICElementsAs<YICItem>(topic.attributes);
            const uint16_t prompt = EntryCount(topic.attributes);
            // An entry's id is its index in the array, which lets a selection be used directly as
            // an index.
            for (uint16_t g = 0; g < prompt; ++g)
                dropDown->AddItem(g, ItemText(attributes[g], locale, true).GetBuffer(), nullptr);
            // The prompt goes in at the top but takes the first free id: 3 entries have ids 0 to 2
            // and the prompt has 3. A selection below the count is therefore a real choice.
            dropDown->InsertItem(0, prompt, YICModuleText(L"STR_TOPIC_SELECT"), nullptr);
            dropDown->SetSelection(prompt);
        }
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
        for (size_t c = 0; c < categories.size(); ++c)
        {
            YIC_CATEGORY_DATA& category = categories[c]->GetValue();
            category.dropDown.Release();
            // A category without an object on the page gets no drop-down, so code that walks the
            // categories must expect null.
            if (category.categoryObject.IsNull())
                continue;
            wchar_t name[64];
            // The second category of the first topic is named TOPIC_0_CATEGORY_1. Two full-size
            // ints still fit into the 64 characters.
            swprintf(name, 64, L"TOPIC_%d_CATEGORY_%d", static_cast<int>(t), static_cast<int>(c));
            YDKPtr<YWSWindow> made;
            if (g_oWindowFactory.IsNull() ||
                !g_oWindowFactory->CreateDropDown(name, category.categoryRect.x, category.categoryRect.y,
                                                  std::max(1.0f, category.categoryRect.width), m_fDropDownHeight,
                                                  kDropDownStyle, 0, m_pWindow, &made) ||
                made.IsNull())
                continue;
            // Stays disabled until a topic is chosen, when _FillCategories gives it values and
            // enables it.
            made->Enable(0);
            made->AddCallback(m_pListener);
            category.dropDown = YDKPtr<YOSInterface>(made.Get());
        }
    }
    return 0;
}

// Moves the category drop-downs over their boxes in the preview. Returns true when at least one
// was placed, and false without a transform or without drop-downs.
bool YICTopicSelectionStep::_PositionCategoryDropDowns()
{
    if (m_oTransform.IsNull())
    {
        YIC_WIZARD_LOG(kSelectUnit, YOS_LOG_ERROR, L"Cannot position dropdowns, transform invalid.\n");
        return false;
    }
    const float scale = static_cast<float>(m_oTransform->GetM11());
    const float dx = static_cast<float>(m_oTransform->GetDX());
    const float dy = static_cast<float>(m_oTransform->GetDY());
    bool placed = false;
    for (YDKObject<YIC_TOPIC_DATA>* topic : YICTopicsOf(m_oTemplate->topics))
        for (YDKObject<YIC_CATEGORY_DATA>* box : YICCategoriesOf(topic->GetValue().categories))
        {
            const YIC_CATEGORY_DATA& category = box->GetValue();
            YWSWindow* dropDown = AsWindow(category.dropDown);
            if (dropDown == nullptr)
                continue;
            float width = 0, height = 0;
            // The control keeps its own height, which also decides how it is centred in the box;
            // only the width follows the scale.
            dropDown->GetSize(&width, &height);
            const YIC_DROP_DOWN_PLACE place =
                YICPlaceCategoryDropDown(scale, dx, dy, category.categoryRect.x, category.categoryRect.y,
                                         category.categoryRect.width, category.categoryRect.height, height);
            dropDown->Move(place.left, place.top);
            dropDown->SetSize(std::max(1.0f, place.width), height);
            placed = true;
        }
    return placed;
}

// Replaces the category values of one topic after its item has been chosen. Callers set chosenItem
// first, because the manager is given nothing but the topic's record to load the values for.
void YICTopicSelectionStep::_FillCategories(uint32_t index)
{
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(m_oTemplate->topics);
    if (index >= topics.size())
        return;
    YIC_TOPIC_DATA& topic = topics[index]->GetValue();
    for (YDKObject<YIC_CATEGORY_DATA>* box : YICCategoriesOf(topic.categories))
    {
        YIC_CATEGORY_DATA& category = box->GetValue();
        if (YWSWindow* dropDown = AsWindow(category.dropDown))
        {
            dropDown->SetSelection(kNoDropDownEntry);
            dropDown->RemoveAllItems();
        }
        // The old choice came from the former topic's values and must not survive them; Next stays
        // off until a new one is made.
        category.chosenValue.Release();
        if (!category.values.IsNull())
            category.values->RemoveAll();
    }
    m_oManager->LoadCategoryValues(&topic);
    const YDKString& locale = m_oManager->GetLocaleCode();
    // The manager stores new category records: read them afresh.
    for (YDKObject<YIC_CATEGORY_DATA>* box : YICCategoriesOf(topic.categories))
    {
        YIC_CATEGORY_DATA& category = box->GetValue();
        YWSWindow* dropDown = AsWindow(category.dropDown);
        if (dropDown == nullptr)
            continue;
        dropDown->Enable(1);
        dropDown->Show(1);
        const std::vector<YDKPtr<YICItem>> values = YICElementsAs<YICItem>(category.values);
        const uint16_t prompt = EntryCount(category.values);
        // Uses the same scheme as the topic lists: ids follow the array's indexes, and the prompt
        // has the count as its id and is shown first.
        for (uint16_t k = 0; k < prompt; ++k)
            dropDown->AddItem(k, ItemText(values[k], locale, false).GetBuffer(), nullptr);
        dropDown->InsertItem(0, prompt, YICModuleText(L"STR_CATEGORY_SELECT"), nullptr);
        dropDown->SetSelection(prompt);
    }
}

// After a value is chosen, takes back other choices that are related to it. Say value 12 is chosen
// and relatedValues lists 15 and 18 for it: a category holding 15 returns to its prompt, while one
// holding 20 keeps its choice. This covers the other categories of the same topic and the
// categories of other topics with the same chosen item.
void YICTopicSelectionStep::_ClearRelatedValues(uint32_t topicIndex, uint32_t categoryIndex)
{
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(m_oTemplate->topics);
    if (topicIndex >= topics.size())
        return;
    const YIC_TOPIC_DATA& chosenTopic = topics[topicIndex]->GetValue();
    const std::vector<YDKObject<YIC_CATEGORY_DATA>*> chosenCategories = YICCategoriesOf(chosenTopic.categories);
    // Needs both a chosen value and a chosen topic item, so the caller must store the choice
    // before calling.
    if (categoryIndex >= chosenCategories.size() || chosenCategories[categoryIndex]->GetValue().chosenValue.IsNull() ||
        chosenTopic.chosenItem.IsNull())
        return;
    // The value is held through its own pointer while the records are changed below.
    const YDKPtr<YICItem> chosen = chosenCategories[categoryIndex]->GetValue().chosenValue;
    const int32_t attribute = chosenTopic.chosenItem->GetID();
    for (size_t i = 0; i < topics.size(); ++i)
    {
        YIC_TOPIC_DATA& topic = topics[i]->GetValue();
        // Another topic takes part only if its chosen item has the same ID; a topic without a
        // choice is passed over.
        if (i != topicIndex && (topic.chosenItem.IsNull() || topic.chosenItem->GetID() != attribute))
            continue;
        // The map keeps its lists: a lookup hands one out without a reference.
        YOSInterface* related = nullptr;
        if (!topic.relatedValues.IsNull())
        {
            YDKPtr<YDKObject<unsigned int>> key;
            // The map is searched by the chosen value's ID wrapped in an object.
            key.Attach(new YDKObject<unsigned int>(static_cast<unsigned int>(chosen->GetID())));
            topic.relatedValues->Lookup(key.Get(), &related);
        }
        std::vector<int32_t> relatedIds;
        YICForEachElement(dynamic_cast<YOSCollection*>(related), [&](YOSInterface* element) {
            YDKPtr<YICItem> item;
            if (element != nullptr && element->QueryInterface(IID_YICItem, item.Receive()) && !item.IsNull())
                relatedIds.push_back(item->GetID());
        });
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
        for (size_t j = 0; j < categories.size(); ++j)
        {
            YIC_CATEGORY_DATA& category = categories[j]->GetValue();
            // The choice that caused the call is never taken back, even if the list names its own
            // ID.
            if ((i == topicIndex && j == categoryIndex) || category.chosenValue.IsNull())
                continue;
            if (std::find(relatedIds.begin(), relatedIds.end(), category.chosenValue->GetID()) == relatedIds.end())
                continue;
            category.chosenValue.Release();
            if (YWSWindow* dropDown = AsWindow(category.dropDown))
            {
                const uint16_t prompt = EntryCount(category.values);
                // The prompt was deleted when this category's value was chosen, so it has to be
                // put back before it can be selected.
                dropDown->InsertItem(0, prompt, YICModuleText(L"STR_CATEGORY_SELECT"), nullptr);
                dropDown->SetSelection(prompt);
            }
        }
    }
}

// Switches Next on only if each topic has a chosen item, each category a chosen value, and force
// is 0. A topic without an item decides the matter at once.
void YICTopicSelectionStep::_ValidateChoices(uint8_t force)
{
    bool complete = true;
    for (YDKObject<YIC_TOPIC_DATA>* topic : YICTopicsOf(m_oTemplate.IsNull() ? nullptr : m_oTemplate->topics.Get()))
    {
        if (topic->GetValue().chosenItem.IsNull())
        {
            // Returns here because the categories cannot be complete before their topic is chosen.
            m_oManager->DisableNextButton();
            return;
        }
        for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic->GetValue().categories))
            if (category->GetValue().chosenValue.IsNull())
                complete = false;
    }
    if (force != 0 || !complete)
        m_oManager->DisableNextButton();
    else
        m_oManager->EnableNextButton();
}

// Finds the drop-down by the sender's id and turns its selection into a choice in the record. A
// sender that matches no drop-down changes no record, but Next is still worked out again.
void YICTopicSelectionStep::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (sender == nullptr || m_oTemplate.IsNull())
        return;
    const uint16_t id = sender->GetId();
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(m_oTemplate->topics);
    for (size_t t = 0; t < topics.size(); ++t)
    {
        YIC_TOPIC_DATA& topic = topics[t]->GetValue();
        YWSWindow* topicDropDown = AsWindow(topic.dropDown);
        if (topicDropDown != nullptr && topicDropDown->GetId() == id)
        {
            const uint16_t choice = topicDropDown->GetSelection();
            const uint16_t count = EntryCount(topic.attributes);
            // Leaves out the prompt, whose id equals the count, and also kNoDropDownEntry, which
            // is larger than any count.
            if (choice < count)
            {
                topic.chosenItem = EntryAt(topic.attributes, choice);
                // The chosen item has to be in the record before this call, which loads the values
                // for it.
                _FillCategories(static_cast<uint32_t>(t));
                // Once a real choice exists the prompt goes, so the user cannot return to "nothing
                // chosen".
                topicDropDown->DeleteItem(count);
            }
            continue;
        }
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
        for (size_t c = 0; c < categories.size(); ++c)
        {
            YIC_CATEGORY_DATA& category = categories[c]->GetValue();
            YWSWindow* dropDown = AsWindow(category.dropDown);
            if (dropDown == nullptr || dropDown->GetId() != id)
                continue;
            const uint16_t choice = dropDown->GetSelection();
            const uint16_t count = EntryCount(category.values);
            if (choice < count)
            {
                category.chosenValue = EntryAt(category.values, choice);
                // Reads the value stored on the line before, so these two must stay in this order.
                _ClearRelatedValues(static_cast<uint32_t>(t), static_cast<uint32_t>(c));
                dropDown->DeleteItem(count);
            }
        }
    }
    _ValidateChoices(0);
}

// Replays a stored description by comparing keys. It stops at the first topic or value that is not
// found and returns false; choices made up to then remain in the records and the lists.
bool YICTopicSelectionStep::_Restore(YICActivityDataDTO* description)
{
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(m_oTemplate->topics);
    std::vector<YIC_TOPIC_DATA_DTO*> stored;
    YICForEachElement(description->topics, [&](YOSInterface* element) {
        // Elements of another type are skipped, so they show up as a wrong count below. The
        // pointers lead into the description's own objects and hold only as long as it does.
        if (auto* box = dynamic_cast<YDKObject<YIC_TOPIC_DATA_DTO>*>(element))
            stored.push_back(&box->GetValue());
    });
    // The number of topics must agree: two stored topics against a template with one restore no
    // choice at all.
    bool matched = stored.size() == topics.size();
    for (size_t t = 0; matched && t < topics.size(); ++t)
    {
        YIC_TOPIC_DATA& topic = topics[t]->GetValue();
        // Found by key and not by a stored position, so a list in a different order still restores
        // correctly.
        const uint16_t attribute = FindByKey(topic.attributes, stored[t]->name);
        if (attribute == kNoDropDownEntry)
        {
            matched = false;
            break;
        }
        YWSWindow* topicDropDown = AsWindow(topic.dropDown);
        if (topicDropDown != nullptr)
            topicDropDown->SetSelection(attribute);
        topic.chosenItem = EntryAt(topic.attributes, attribute);
        // The category values do not exist until this call has loaded them, so the stored values
        // are looked up only afterwards.
        _FillCategories(static_cast<uint32_t>(t));
        if (topicDropDown != nullptr)
            topicDropDown->DeleteItem(EntryCount(topic.attributes));
        std::vector<YDKString> values;
        YICForEachElement(stored[t]->categories, [&](YOSInterface* element) {
            if (auto* value = dynamic_cast<YDKObject<YDKString>*>(element))
                values.push_back(value->GetValue());
        });
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
        // A stored topic with more or fewer values than the template has categories is not
        // restored in part.
        if (values.size() != categories.size())
        {
            matched = false;
            break;
        }
        for (size_t c = 0; matched && c < categories.size(); ++c)
        {
            YIC_CATEGORY_DATA& category = categories[c]->GetValue();
            const uint16_t value = FindByKey(category.values, values[c]);
            if (value == kNoDropDownEntry)
            {
                matched = false;
                break;
            }
            YWSWindow* dropDown = AsWindow(category.dropDown);
            if (dropDown != nullptr)
                dropDown->SetSelection(value);
            category.chosenValue = EntryAt(category.values, value);
            if (dropDown != nullptr)
                dropDown->DeleteItem(EntryCount(category.values));
        }
    }
    // Runs even when the topics did not match, so the feedback choice is kept. Any value other
    // than 0 selects delayed feedback.
    if (!m_oFeedbackFilter.IsNull())
        m_oFeedbackFilter->SetSelection(description->feedback != 0 ? m_nDelayedId : m_nImmediateId);
    // Next follows from what was really restored.
    _ValidateChoices(0);
    if (!matched)
        YIC_WIZARD_LOG(kSelectUnit, YOS_LOG_ERROR, L"The stored topics do not match the template\n");
    return matched;
}

// Hands template, feedback and page to the activity before the manager is asked to refresh it.
void YICTopicSelectionStep::Store(YICActivityData* data)
{
    if (data == nullptr)
        return;
    data->SetTemplateInfo(m_oTemplate);
    // A selection that equals neither id leaves the activity's feedback as it was.
    const uint16_t feedback = m_oFeedbackFilter.IsNull() ? kNoDropDownEntry : m_oFeedbackFilter->GetSelection();
    if (feedback == m_nImmediateId)
        data->SetFeedback(YIC_FEEDBACK_IMMEDIATE);
    else if (feedback == m_nDelayedId)
        data->SetFeedback(YIC_FEEDBACK_DELAYED);
    if (!m_oPage.IsNull())
        data->SetActivityPage(m_oPage);
    // The chosen topics go to the data service, which builds the buckets.
    m_oManager->RefreshActivityData();
}

void YICTopicSelectionStep::OnWindowKeyDown(YWSWindow*, uint8_t key)
{
    YICCloseOnWizardKey(m_oManager, key);
}

// Fits the page to the preview when no transform is cached. Callers must make sure that m_oPage is
// set; a failure leaves the pointer null, so the next call tries again.
bool YICTopicSelectionStep::_EnsureTransform()
{
    if (!m_oTransform.IsNull())
        return true;
    if (YICFitObjectTransform(&m_oTransform, m_oPage, m_preview) && !m_oTransform.IsNull())
        return true;
    m_oTransform.Release();
    return false;
}

void YICTopicSelectionStep::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                         int32_t right, int32_t bottom)
{
    if (sender == nullptr || graphics == nullptr)
        return;
    // Without a window system the panel colour falls back to 0xFFFFFFFF.
    const uint32_t panel = g_oWindowSystem.IsNull() ? 0xFFFFFFFF : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
    if (sender == m_pWindow)
    {
        graphics->FillRectangle(0, 0, m_fWidth, m_fHeight, panel);
        graphics->SetAntialias(1);
        const YOSPOINT upper[2] = {{0, 0}, {m_fWidth, 0}};
        // The lower line is drawn at height - 1, the last row inside the window.
        const YOSPOINT lower[2] = {{0, m_fHeight - 1}, {m_fWidth, m_fHeight - 1}};
        graphics->DrawLines(upper, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 2, 2, 2);
        graphics->DrawLines(lower, 2, YIC_STEP_LINE_COLOR, 1.0f, 0, 2, 2, 2);
        if (m_oPage.IsNull())
            return;
        if (!_EnsureTransform())
        {
            YIC_WIZARD_LOG(kSelectUnit, YOS_LOG_ERROR, L"Failed to create transform for the template.\n");
            return;
        }
        graphics->SetTransform(m_oTransform);
        m_oPage->Draw(graphics, 0);
        // Clip and transform are reset, so later drawing on the same graphics is in step
        // coordinates again.
        graphics->SetClipPath(nullptr, 0);
        graphics->SetTransform(nullptr);
        return;
    }
    // The two layouts get only the panel colour here.
    if (sender == m_oFeedbackLayout.Get() || sender == m_oTopicLayout.Get())
        graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                static_cast<float>(bottom), panel);
}
