/*
 * Runs a modal dialog that previews the transitions of sample pages and copies the chosen one to
 * other pages. DoModal loads the samples, then opens the window, whose initialise callback fills
 * the list and starts the preview. A timer event then reaches OnEvent, PreviewTick advances the
 * animation and invalidates the preview control, and OnWindowDraw paints it through DrawPreview.
 * m_samples and m_sampleFiles run in parallel by index, and the list's item ids are derived from
 * that index. A preview must be stopped while the samples and the event manager still exist.
 */
#include "YSAPageTransitionDlg.h"

#include <algorithm>
#include <cmath>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKXMLUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YOSXML.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"

namespace
{
// Serves both as the slack when step values are compared and as the smallest width or height of a
// changed area that is worth a repaint.
constexpr float kTransitionTolerance = 0.0001f;
// Stands for "nothing selected" in the list and drop-down. Sample ids count up from 255, so they
// would meet this value only at index 65280.
constexpr uint16_t kNoItem = 0xFFFF;
// The preview shows a sample page as a page of this size.
constexpr float kPreviewPageWidth = 1366.0f;
constexpr float kPreviewPageHeight = 768.0f;
constexpr uint32_t kPreviewBackground = 0xFFF6F8FCu;
constexpr uint32_t kPreviewOutline = 0xFF8197C5u;

// The bound is strict: 0.5 and 0.50005 count as equal, 0.5 and 0.5002 do not. A NaN on either side
// is never near anything.
bool TransitionNear(float a, float b)
{
    return std::fabs(a - b) < kTransitionTolerance;
}

YDKPtr<YOMAnimation> TransitionAnimationOf(YOMObject* object)
{
    return object != nullptr ? YOMAs<YOMAnimation>(object) : YDKPtr<YOMAnimation>();
}

// A step that cannot be read is left out, so the result may be shorter than the animation's own
// count. A null animation gives an empty list, the same as a page without a transition.
std::vector<YOM_TRANSITION> TransitionStepsOf(YOMAnimation* animation)
{
    std::vector<YOM_TRANSITION> steps;
    const uint32_t count = animation != nullptr ? animation->GetCount(YOM_ANIMATION_TRANSITION) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YOM_TRANSITION step{};
        if (animation->Get(YOM_ANIMATION_TRANSITION, i, &step))
            steps.push_back(step);
    }
    return steps;
}

// The text of the STRING element of the object's TRANSITION metadata; false
// when the value is no such element.
bool TransitionLabelOf(YOMObject* page, std::wstring* label)
{
    // The label is written only at the very end, so on each false return the caller's string is
    // still what it was.
    YDKPtr<YOSObject> value;
    YDKPtr<YOSXMLNode> node;
    if (!page->GetMetadata(L"TRANSITION", &value) || value.IsNull() ||
        !value->QueryInterface(IID_YOSXMLNode, node.Receive()))
        return false;
    YDKPtr<YOSXMLElement> text;
    YDKPtr<YOSString> string;
    if (!YDKFindChildElement(node, L"STRING", &text) || text.IsNull() || !YDKGetElementText(text, &string) ||
        string.IsNull())
        return false;
    *label = string->GetBuffer();
    return true;
}

// "/a/transitions/page1.x" gives "page1.x"; a path without a slash comes back whole.
std::wstring TransitionFileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
} // namespace

bool YSATransitionsEqual(const YOM_TRANSITION& a, const YOM_TRANSITION& b)
{
    if (a.setId != b.setId || a.flags != b.flags || a.effect != b.effect || !TransitionNear(a.delay, b.delay) ||
        !TransitionNear(a.duration, b.duration))
        return false;
    // The meaning of parameter and value depends on the effect, so just the words an effect reads
    // are compared. A difference in an unread word must not make two steps unequal, or the list
    // would fail to find the sample a page was given.
    switch (a.effect)
    {
    case 0:
    case 2:
        return TransitionNear(YOMTransitionFloat(a.parameter), YOMTransitionFloat(b.parameter)) &&
               TransitionNear(a.value, b.value);
    case 1:
    case 32: return TransitionNear(YOMTransitionFloat(a.parameter), YOMTransitionFloat(b.parameter));
    case 16:
    case 256: return a.parameter == b.parameter;
    // The low byte alone counts here: 0x0101 and 0x0201 are equal, 0x0101 and 0x0102 are not.
    case 512: return (a.parameter & 0xFF) == (b.parameter & 0xFF);
    // Other effects have no further words to compare, so the common fields checked above decide.
    default: return true;
    }
}

bool YSAPagesHaveEqualTransitions(YOMObject* a, YOMObject* b)
{
    YDKPtr<YOMAnimation> first = TransitionAnimationOf(a);
    YDKPtr<YOMAnimation> second = TransitionAnimationOf(b);
    // An object that offers no animation interface equals nothing, not even another such object.
    // That differs from a page with an animation but no steps, which equals any other page with
    // none.
    if (first.IsNull() || second.IsNull())
        return false;
    const std::vector<YOM_TRANSITION> x = TransitionStepsOf(first);
    const std::vector<YOM_TRANSITION> y = TransitionStepsOf(second);
    // The raw counts are compared as well because unreadable steps are dropped from the vectors. A
    // page with three steps, one unreadable, and a page with two would otherwise both show two and
    // could pass as equal.
    if (x.size() != y.size() || first->GetCount(YOM_ANIMATION_TRANSITION) != second->GetCount(YOM_ANIMATION_TRANSITION))
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!YSATransitionsEqual(x[i], y[i]))
            return false;
    return true;
}

YSAPageTransitionDlg::YSAPageTransitionDlg(YOMDocument* document, YOSCollection* selection, YOMObject* pageTemplate,
                                           bool useCurrentPage)
    : m_document(document), m_selection(selection), m_template(pageTemplate)
{
    // m_page stays null unless the current page is asked for and found. The rest of the dialog
    // reads that null as "work on the selected pages".
    if (useCurrentPage && document != nullptr)
    {
        YDKPtr<YOMPage> page;
        if (document->GetCurrentPage(&page) && !page.IsNull())
            m_page = YDKPtr<YOMObject>(page.Get());
    }
}

YSAPageTransitionDlg::~YSAPageTransitionDlg()
{
    // After a completed DoModal the timer and the event manager are already gone and both steps do
    // nothing. They matter when the object dies with a preview still set up, and the preview goes
    // first because stopping it uses the event manager.
    _StopPreview();
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
}

// Zero before LoadSamples and again after DoModal, which releases the sample document.
// GetSelectedSample then gives -1 as well, so index checks keep working without a loaded set.
uint32_t YSAPageTransitionDlg::GetSampleCount() const
{
    return m_samples.IsNull() ? 0 : m_samples->GetChildCount();
}

YDKPtr<YOMObject> YSAPageTransitionDlg::GetSample(uint32_t index) const
{
    YDKPtr<YOMObject> sample;
    if (!m_samples.IsNull())
        m_samples->GetChild(index, &sample);
    return sample;
}

std::wstring YSAPageTransitionDlg::GetSampleLabel(uint32_t index) const
{
    YDKPtr<YOMObject> sample = GetSample(index);
    std::wstring label;
    if (sample.IsNull())
        return label;
    // A sample without a readable name is known by its file.
    if (!TransitionLabelOf(sample, &label) && index < m_sampleFiles.size())
        label = TransitionFileName(m_sampleFiles[index]);
    return label;
}

bool YSAPageTransitionDlg::LoadSamples()
{
    // Both containers are emptied together so that a repeated call starts afresh and their indexes
    // still match.
    m_samples.Release();
    m_sampleFiles.clear();
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOMObjectFactory> factory = YOMGlobals().objectFactory;
    if (g_oSystem.IsNull() || factory.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull())
        return false;
    // Samples of the user's own come first, then those of the installation;
    // a name both have is taken from the user's folder.
    std::vector<std::pair<std::wstring, std::wstring>> found; // name, path
    for (uint32_t folder : {YOS_FOLDER_USER, YOS_FOLDER_APPLICATION})
    {
        YDKPtr<YOSList> names;
        YDKPtr<YOSString> base;
        // A folder that is missing or cannot be listed is passed over, so either folder alone is
        // enough to supply samples.
        if (!files->ChangeDirectory(folder) || !files->GetCurrentDirectory(&base) || base.IsNull())
            continue;
        const std::wstring folderPath = std::wstring(base->GetBuffer()) + L"/transitions";
        if (!files->SetCurrentDirectory(folderPath.c_str()) || !files->FindFiles(L"*", &names, 0) || names.IsNull())
            continue;
        YDKPtr<YOSEnumeration> items;
        if (!names->CreateEnumeration(&items) || items.IsNull())
            continue;
        // The folder's own order is no order: by name within each folder.
        std::vector<std::pair<std::wstring, std::wstring>> listed;
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            YDKPtr<YOSString> name;
            if (!items->GetNext(&item) || item == nullptr ||
                !item->QueryInterface(IID_YOSString, name.Receive()) || name.IsNull())
                continue;
            const std::wstring text = name->GetBuffer();
            // The match is case-sensitive and may fall anywhere in the name: "mypage1" is taken,
            // "Page1" is not.
            if (text.find(L"page") == std::wstring::npos)
                continue;
            // At this point found holds just the earlier folder's names, since this folder's go to
            // listed first. This check is what lets a user's file hide the installed one of the
            // same name.
            if (std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.first == text; }))
                continue;
            listed.emplace_back(text, folderPath + L"/" + text);
        }
        // Pairs sort by name first, and names compare character by character, so "page10" comes
        // before "page2". Sorting each folder apart keeps the user's samples ahead of the
        // installed ones.
        std::sort(listed.begin(), listed.end());
        found.insert(found.end(), listed.begin(), listed.end());
    }
    if (found.empty())
        return false;
    if (!factory->CreateDocument(nullptr, nullptr, &m_samples) || m_samples.IsNull())
        return false;
    // A file that fails is logged and skipped. Success is judged at the end by the number of pages
    // that arrived, not by the number of files found.
    for (const auto& file : found)
        _LoadSampleFile(file.second, file.first);
    // The sample without a transition goes first.
    for (uint32_t i = 0, n = GetSampleCount(); i < n; ++i)
    {
        YDKPtr<YOMAnimation> animation = TransitionAnimationOf(GetSample(i));
        // A page without an animation interface is passed over; what is looked for is an animation
        // that holds no steps. Choosing that sample in the dialog is how a page's transition is
        // removed.
        if (animation.IsNull() || animation->GetCount(YOM_ANIMATION_TRANSITION) != 0)
            continue;
        if (i != 0)
        {
            // The pointer is taken before the deletion so that a reference keeps the page alive
            // while it is in no document.
            YDKPtr<YOMObject> sample = GetSample(i);
            m_samples->DeleteChild(i);
            m_samples->InsertChild(sample, 0);
            // The file entry makes the same move as the page, or labels would belong to the wrong
            // samples. With A, B, None, C the match is at 2 and both orders become None, A, B, C.
            // The name is copied first because erase would invalidate a reference into the vector.
            const std::wstring file = m_sampleFiles[i];
            m_sampleFiles.erase(m_sampleFiles.begin() + i);
            m_sampleFiles.insert(m_sampleFiles.begin(), file);
        }
        break;
    }
    return GetSampleCount() > 0;
}

// Relies on LoadSamples having checked g_oSystem and created m_samples, as neither is tested here.
void YSAPageTransitionDlg::_LoadSampleFile(const std::wstring& path, const std::wstring& name)
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> extension;
    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOMSerializerManager> serializers = YOMGlobals().serializerManager;
    YDKPtr<YOSList> loaded;
    if (serializers.IsNull() || g_oObjectFactory.IsNull() || !g_oSystem->GetFileSystem(&files) ||
        !files->GetExtension(path.c_str(), &extension) || extension.IsNull() ||
        !serializers->FindSerializer(extension->GetBuffer(), &serializer) || serializer.IsNull() ||
        !g_oObjectFactory->CreateList(&loaded))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Transition sample \"%ls\" has no reader", name.c_str());
        return;
    }
    const uint32_t code = serializer->Load(loaded, path.c_str(), nullptr, nullptr, 1);
    std::vector<YDKPtr<YOMObject>> documents = YOMObjectsOf(loaded);
    // Zero is the reader's success code, and a load that succeeds but yields no document is
    // treated as a failure too.
    if (code != 0 || documents.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Transition sample \"%ls\" does not load (%u)", name.c_str(), code);
        return;
    }
    // Pages are taken from the first document alone. Each is cloned, so the sample document gets
    // pages of its own and the loaded one keeps its children.
    for (const YDKPtr<YOMObject>& page : YOMChildrenOf(documents.front()))
    {
        YDKPtr<YOSObject> copy;
        YDKPtr<YOMObject> clone;
        // The path is recorded only after the append has succeeded, which keeps the two containers
        // in step. A file with three pages adds its path three times, once for each page.
        if (page->Clone(&copy) && !copy.IsNull() && copy->QueryInterface(IID_YOMObject, clone.Receive()) &&
            m_samples->AppendChild(clone))
            m_sampleFiles.push_back(path);
    }
}

uint32_t YSAPageTransitionDlg::DoModal(YWSWindow* parent)
{
    // Loading comes before the window is created, so a run without samples ends with 2 and shows
    // nothing.
    if (!LoadSamples() || g_oWindowTable.IsNull())
        return 2;
    if (!g_oWindowTable->CreateDialog(L"LAYOUT_PAGE_TRANSITION", 0, 0, 0, 0, 160, 34, parent, &m_pWindow) ||
        m_pWindow == nullptr)
        return 2;
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    // The layout's owner-drawn preview reports to us as well.
    if (m_pWindow->GetControl(L"WINDOW_PREVIEW", 1, &m_preview) && m_pListener != nullptr)
        m_preview->AddCallback(m_pListener);
    const uint32_t result = m_pWindow->DoModal(parent);
    // The teardown order matters. Stopping the preview resets the animations in m_samples and
    // takes the timer off the event manager, so both must still exist. The manager was built on
    // m_pWindow and is released before that window is destroyed.
    _StopPreview();
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (!m_preview.IsNull() && m_pListener != nullptr)
        m_preview->RemoveCallback(m_pListener, 1);
    if (m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
    m_samples.Release();
    m_list.Release();
    m_preview.Release();
    m_newPages.Release();
    m_applyTo.Release();
    // Whatever ended the dialog, callers see two results: 1 for OK and 2 for everything else.
    return result == 1 ? 1 : 2;
}

void YSAPageTransitionDlg::OnWindowInitialize(YWSWindow* sender)
{
    // The listener is attached to the preview control as well, so the sender is checked to keep
    // the setup tied to the dialog window.
    if (sender == m_pWindow)
        _InitDialog();
}

void YSAPageTransitionDlg::_InitDialog()
{
    m_pWindow->GetControl(L"LIST_TRANSITIONS", 1, &m_list);
    m_pWindow->GetControl(L"CHECK_BOX_SET_NEW_PAGE_SIZE", 1, &m_newPages);
    m_pWindow->GetControl(L"DROP_DOWN_APPLY_TO", 1, &m_applyTo);
    // The page the list starts on: the dialog's, or the selected pages'
    // when they all play the same transition.
    YDKPtr<YOMObject> reference = m_page;
    if (reference.IsNull())
    {
        const std::vector<YDKPtr<YOMObject>> pages = _SelectedPages();
        bool same = true;
        // Neighbours are compared pair by pair and the loop stops at the first difference. A
        // single selected page needs no comparison and becomes the reference itself; an empty
        // selection leaves the reference null and nothing preselected.
        for (size_t i = 1; i < pages.size() && same; ++i)
            same = YSAPagesHaveEqualTransitions(pages[i - 1], pages[i]);
        if (same && !pages.empty())
            reference = pages.back();
    }
    uint16_t chosen = kNoItem;
    for (uint32_t i = 0, n = GetSampleCount(); i < n; ++i)
    {
        // The id carries the sample's index: sample 0 gets 255 and sample 3 gets 258.
        // GetSelectedSample reverses this, so items must be numbered from the same constant there.
        const uint16_t item = uint16_t(YSA_TRANSITION_FIRST_ITEM + i);
        if (!m_list.IsNull())
            m_list->AppendItem(item, GetSampleLabel(i).c_str(), nullptr);
        // The first matching sample wins, and later samples with equal steps do not replace it.
        if (chosen == kNoItem && !reference.IsNull() && YSAPagesHaveEqualTransitions(GetSample(i), reference))
            chosen = item;
    }
    if (chosen != kNoItem && !m_list.IsNull())
        m_list->SetSelection(chosen);
    if (!m_applyTo.IsNull() && !g_oWindowTable.IsNull())
    {
        const uint16_t page = g_oWindowTable->GetItemId(L"ITEM_APPLY_TO_PAGE");
        const uint16_t selected = g_oWindowTable->GetItemId(L"ITEM_APPLY_TO_SELECTED_PAGES");
        // The choice that does not fit the mode is removed: "selected pages" when the dialog has a
        // page of its own, "page" when it has none. The remaining one is then preselected.
        m_applyTo->DeleteItem(m_page.IsNull() ? page : selected);
        m_applyTo->SetSelection(m_page.IsNull() ? selected : page);
    }
    if (!m_newPages.IsNull())
        m_newPages->SetCheck(0);
    _UpdateOk();
    if (m_pListener != nullptr)
    {
        // The event manager has to exist before the preview is started below, because
        // _StartPreview returns at once without it. If it proves invalid the dialog still works,
        // but the preview does not play.
        m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
        if (!m_pEventManager->IsValid())
        {
            m_pEventManager->Release();
            m_pEventManager = nullptr;
        }
    }
    if (chosen != kNoItem)
        _StartPreview();
}

int32_t YSAPageTransitionDlg::GetSelectedSample() const
{
    if (m_list.IsNull())
        return -1;
    const uint16_t item = m_list->GetSelection();
    // An id is accepted only if it maps to a loaded sample. With four samples that means 255 to
    // 258, giving 0 to 3; anything else gives -1.
    if (item == kNoItem || item < YSA_TRANSITION_FIRST_ITEM || uint32_t(item - YSA_TRANSITION_FIRST_ITEM) >= GetSampleCount())
        return -1;
    return int32_t(item - YSA_TRANSITION_FIRST_ITEM);
}

// Keeps OK enabled exactly while a sample is chosen. Enable is called only when the state really
// changes.
void YSAPageTransitionDlg::_UpdateOk()
{
    YDKPtr<YWSWindow> ok;
    if (m_pWindow == nullptr || !m_pWindow->GetControl(L"BUTTON_OK", 1, &ok) || ok.IsNull())
        return;
    const bool selected = GetSelectedSample() >= 0;
    if ((ok->IsEnabled() != 0) != selected)
        ok->Enable(selected ? 1 : 0);
}

void YSAPageTransitionDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (m_list.IsNull() || sender != m_list.Get())
        return;
    _UpdateOk();
    _StartPreview();
}

void YSAPageTransitionDlg::_StartPreview()
{
    if (m_pEventManager == nullptr)
        return;
    // Ends the earlier sample's run before a new one begins, which also leaves m_timer empty for
    // the new timer.
    _StopPreview();
    // The clamp merely gives GetSample a usable index when nothing is selected; the test below
    // then discards that animation.
    YDKPtr<YOMAnimation> animation = TransitionAnimationOf(GetSample(uint32_t(std::max(0, GetSelectedSample()))));
    if (GetSelectedSample() >= 0 && !animation.IsNull() && !g_oSystem.IsNull())
    {
        const uint32_t now = g_oSystem->GetTickCount();
        // Animation time is the system tick count in seconds, so 12500 ms becomes 12.5.
        // PreviewTick must use the same clock and unit, or the progress would jump on the first
        // tick.
        const float t = float(now) / 1000.0f;
        if (animation->Start(YOM_ANIMATION_TRANSITION, t))
        {
            animation->Start(YOM_ANIMATION_ON_SHOW, 0.0f);
            animation->Update(YOM_ANIMATION_ON_SHOW, 0.0f, nullptr);
            animation->Reset(YOM_ANIMATION_ON_SHOW, 0);
            animation->Update(YOM_ANIMATION_TRANSITION, t, nullptr);
            YOS_EVENT_RECORD record{};
            record.size = YOS_EVENT_RECORD_SHORT_SIZE;
            // Builds the id that OnEvent recognises as a preview tick: the window event type in
            // the upper half, with group 2 and code 1 below. A type of 0x12 gives 0x00120201.
            record.id = ((m_nWindowEventType << 16) & 0x0FFF0000u) | 0x0201u;
            record.sender = m_pWindow;
            record.senderAccessor = &YOSEventValueAccessor;
            YDKPtr<YOSEvent> tick;
            if (!g_oEventFactory.IsNull() && g_oEventFactory->CreateEvent(&record, &tick) &&
                g_oEventFactory->CreateTimerEventSource(nullptr, YSA_TRANSITION_PREVIEW_INTERVAL, 1, tick, &m_timer) &&
                !m_timer.IsNull())
            {
                m_pEventManager->AddListener(m_timer);
                // Counts the start as a frame, so the first tick that advances the animation comes
                // at least one interval later.
                m_nLastFrame = now;
                m_timer->Start();
            }
        }
    }
    // Also reached when nothing could be started, so that the control shows the new sample at rest
    // or the question mark.
    if (!m_preview.IsNull())
        m_preview->Invalidate(2, nullptr);
}

void YSAPageTransitionDlg::_StopPreview()
{
    // The timer is the sign of a running preview, so calling this twice does no harm.
    if (m_timer.IsNull())
        return;
    // All samples are reset, not just the selected one: when the selection changes,
    // GetSelectedSample already names the new sample and the one that was playing is no longer
    // known.
    for (uint32_t i = 0, n = GetSampleCount(); i < n; ++i)
        if (YDKPtr<YOMAnimation> animation = TransitionAnimationOf(GetSample(i)))
            animation->Reset(YOM_ANIMATION_ALL, 1);
    m_timer->Stop();
    if (m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(m_timer);
    m_timer.Release();
}

void YSAPageTransitionDlg::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager sees each event first. Those it does not handle are tested for the preview
    // tick, and the rest go to the base class.
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    // The test for zero keeps an unset window event type from matching events whose type number is
    // zero.
    if (m_nWindowEventType != 0 && YOSEventTypeNumber(id) == m_nWindowEventType && YOSEventGroup(id) == 2 &&
        YOSEventCode(id) == 1)
    {
        if (!g_oSystem.IsNull())
            PreviewTick(g_oSystem->GetTickCount());
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YSAPageTransitionDlg::PreviewTick(uint32_t now)
{
    const int32_t selected = GetSelectedSample();
    YDKPtr<YOMAnimation> animation = selected >= 0 ? TransitionAnimationOf(GetSample(uint32_t(selected))) : nullptr;
    if (animation.IsNull() || !animation->IsRunning(YOM_ANIMATION_ALL))
        return;
    // Ticks closer than a frame apart leave the frame as it is.
    if (now - m_nLastFrame <= YSA_TRANSITION_PREVIEW_INTERVAL - 1)
        return;
    m_nLastFrame = now;
    YOSRECT changed{};
    const uint32_t state = animation->Update(YOM_ANIMATION_ALL, float(now) / 1000.0f, &changed);
    // A repaint is requested only if the animation reports an area with both width and height; a
    // step that changes nothing visible costs no drawing.
    if (state != YOM_ANIMATION_IDLE && std::fabs(changed.right - changed.left) >= kTransitionTolerance &&
        std::fabs(changed.bottom - changed.top) >= kTransitionTolerance && !m_preview.IsNull())
        m_preview->Invalidate(2, nullptr);
    if (state == YOM_ANIMATION_ENDED)
        _StopPreview();
}

void YSAPageTransitionDlg::DrawPreview(YGSGraphics* graphics, float width, float height)
{
    if (graphics == nullptr || g_oGeometryFactory.IsNull())
        return;
    graphics->FillRectangle(0, 0, width, height, kPreviewBackground);
    graphics->SetAntialias(0);
    // The page is fitted with a margin of 10 on each side. A control of 320 x 200 leaves 300 x
    // 180, the width is the tighter limit, and the scale is about 0.22, for a page of roughly 300
    // x 169.
    YDKPtr<YOSTransform> fit =
        FitRectPreservingAspect(0, 0, kPreviewPageWidth, kPreviewPageHeight, 10, 10, width - 10, height - 10);
    if (fit.IsNull())
        return;
    YOSPOINT corners[2] = {{0, 0}, {kPreviewPageWidth, kPreviewPageHeight}};
    fit->TransformPoints(corners, 2);
    const YOSRECT page{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    YDKPtr<YOSRectShape> clip;
    g_oGeometryFactory->CreateRectShape(page.left, page.top, page.right, page.bottom, nullptr, &clip);
    const int32_t selected = GetSelectedSample();
    YDKPtr<YOMObject> sample = selected >= 0 ? GetSample(uint32_t(selected)) : nullptr;
    if (!sample.IsNull())
    {
        // The transition's look at its progress (the model leaves it to
        // its views), in the preview's pixels.
        YDKPtr<YOMAnimation> animation = TransitionAnimationOf(sample);
        const float progress = animation.IsNull() ? 1.0f : animation->GetProgress(YOM_ANIMATION_TRANSITION);
        const std::vector<YOM_TRANSITION> steps = TransitionStepsOf(animation);
        // The starting look is the whole page, unshifted and opaque, which is what a sample
        // without steps shows. Otherwise the first step alone sets the look.
        YOM_TRANSITION_LOOK look{page, 0.0f, 0.0f, 255};
        if (!steps.empty())
            look = GetTransitionLook(steps.front(), progress, page);
        YDKPtr<YOSRectShape> area;
        g_oGeometryFactory->CreateRectShape(look.shown.left, look.shown.top, look.shown.right, look.shown.bottom,
                                            nullptr, &area);
        graphics->SetClipPath(area, YGS_CLIP_REPLACE);
        YDKPtr<YOSTransform> placed = fit;
        YDKPtr<YOSTransform> shift;
        // The shift was computed from the page rectangle in preview pixels, so it is combined with
        // the fit rather than added to the page's own coordinates. If the shift cannot be built,
        // the page is drawn in its plain place.
        if ((look.dx != 0 || look.dy != 0) && g_oGeometryFactory->CreateTranslation(look.dx, look.dy, &shift) &&
            !shift.IsNull())
        {
            YDKPtr<YOSTransform> both;
            if (g_oGeometryFactory->CreateComposition(fit, shift, &both) && !both.IsNull())
                placed = both;
        }
        const uint8_t opacity = graphics->GetOpacity();
        if (look.opacity != 255)
            graphics->SetOpacity(look.opacity);
        graphics->SetTransform(placed);
        sample->Draw(graphics, YOM_DRAW_MULTIMEDIA_BY_VIEW);
        graphics->SetOpacity(opacity);
    }
    else
    {
        graphics->SetClipPath(clip, YGS_CLIP_REPLACE);
        graphics->DrawText(L"?", page.left, page.top, page.right, page.bottom, YDKGetDefaultFontName().GetBuffer(),
                           18, 0, 18, YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER, 0xFF000000u);
    }
    // Clip and transform are cleared before the outline is drawn; otherwise a transition in
    // progress would cut the frame off, and it would be scaled along with the page.
    graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
    graphics->SetTransform(nullptr);
    // The outline lies just outside the page. A page from 10 to 310 is widened to 9 and 311, and
    // the right edge is then drawn at 310.
    const YOSRECT frame = YDKInflateRect(page.left, page.top, page.right, page.bottom, 1.0f);
    graphics->DrawRectangle(frame.left, frame.top, frame.right - 1, frame.bottom - 1, kPreviewOutline, 1.0f, 0, 0);
}

void YSAPageTransitionDlg::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (m_preview.IsNull() || sender != m_preview.Get() || graphics == nullptr || g_oGraphicsFactory.IsNull())
        return;
    float width = 0;
    float height = 0;
    // Sizes are cut to whole pixels below, so anything under 1 would ask for an empty off-screen
    // surface.
    if (!m_preview->GetClientSize(&width, &height) || width < 1 || height < 1)
        return;
    YDKPtr<YGSOffScreenGraphics> offscreen;
    if (!g_oGraphicsFactory->CreateOffScreenGraphics(uint32_t(width), uint32_t(height), &offscreen) ||
        offscreen.IsNull())
        return;
    offscreen->BeginDraw();
    // The full picture is drawn off screen each time, whatever area was reported as damaged, so
    // half-finished frames do not show.
    DrawPreview(offscreen, width, height);
    offscreen->EndDraw();
    offscreen->CopyFromGraphics(graphics, 0, 0);
}

void YSAPageTransitionDlg::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender != m_pWindow)
        return;
    switch (id)
    {
    case 1: _OnOK(); break;
    case 2: m_pWindow->EndDialog(2); break;
    case 4:
        YDKShowHelp(L"Suite Software/Using Yorelsuite/Diviveve/Working with Pages/Adding Page Transitions.htm");
        break;
    default: break;
    }
}

std::vector<YDKPtr<YOMObject>> YSAPageTransitionDlg::_SelectedPages() const
{
    std::vector<YDKPtr<YOMObject>> pages;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(m_selection))
        if (object->GetType() == YOM_OBJECT_PAGE)
            pages.push_back(object);
    return pages;
}

void YSAPageTransitionDlg::_OnOK()
{
    const int32_t selected = GetSelectedSample();
    // OK without a valid sample closes the dialog with the normal OK result and changes no page.
    if (selected < 0)
    {
        m_pWindow->EndDialog(1);
        return;
    }
    // Stopping first resets the sample's animation, so the steps and page properties are copied
    // from a sample at rest.
    _StopPreview();
    YDKPtr<YOMObject> sample = GetSample(uint32_t(selected));
    // The steps are read once and reused for each target. For the sample without a transition the
    // list is empty, so the loop below just removes what the pages had.
    const std::vector<YOM_TRANSITION> steps = TransitionStepsOf(TransitionAnimationOf(sample));
    std::vector<YDKPtr<YOMObject>> targets;
    const uint16_t chosen = m_applyTo.IsNull() ? kNoItem : m_applyTo->GetSelection();
    if (!g_oWindowTable.IsNull())
    {
        if (chosen == g_oWindowTable->GetItemId(L"ITEM_APPLY_TO_PAGE") && !m_page.IsNull())
            targets.push_back(m_page);
        else if (chosen == g_oWindowTable->GetItemId(L"ITEM_APPLY_TO_SELECTED_PAGES"))
            targets = _SelectedPages();
        else if (chosen == g_oWindowTable->GetItemId(L"ITEM_APPLY_TO_DOCUMENT"))
            targets = YOMChildrenOf(m_document);
    }
    // The pages and the template's place in the document: one undo step.
    if (!targets.empty() && !m_document.IsNull())
    {
        // The group is opened and closed under the same condition, so the two calls stay paired.
        // It is closed after the template metadata is set, which puts that change into the same
        // group.
        m_document->BeginChangeGroup(0);
        for (const YDKPtr<YOMObject>& page : targets)
        {
            YDKPtr<YOMAnimation> animation = TransitionAnimationOf(page);
            if (animation.IsNull())
                continue;
            // Old steps go before new ones are added at 0, 1, 2 and so on; the result replaces the
            // page's transition instead of extending it.
            animation->RemoveAll(YOM_ANIMATION_TRANSITION);
            for (size_t i = 0; i < steps.size(); ++i)
                animation->Add(YOM_ANIMATION_TRANSITION, uint32_t(i), &steps[i]);
        }
    }
    if (!m_newPages.IsNull() && m_newPages->GetCheck() != 0 && !m_template.IsNull() && !m_document.IsNull())
    {
        CopyPageProperties(m_template, sample, YOM_PAGE_ANIMATIONS);
        m_document->SetMetadata(L"PAGE_TEMPLATE_OBJECT", m_template, 0);
    }
    if (!targets.empty() && !m_document.IsNull())
        m_document->EndChangeGroup(0);
    m_pWindow->EndDialog(1);
}
