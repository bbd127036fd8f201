/*
 * Lets the user pick an animation template, what starts it and a trigger for one page object, and
 * plays the choice on a clone of the page until OK writes it to the real one. Initialization fills
 * the lists and selects what the object already has; a later change of template or start mode
 * renews the clone, applies the choice and replays it. Preview and OK both go through
 * _SetAnimationOnObject, so they build the choice the same way. m_timer marks a playing preview:
 * its ticks arrive in OnEvent and lead to OnPreviewTimer, and a null timer means nothing plays.
 * Item ids come from the window system, are noted in m_ids and must be given back.
 */
#include "YSAAnimationDlg.h"

#include <algorithm>
#include <cmath>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMEvents.h"
#include "YOMFileDialogs.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPastePlacement.h"
#include "YOSSystem.h"
#include "YSAPagePreview.h"
#include "YSASampleFiles.h"
#include "YSASinglePageWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Stands for "no item" in the id fields, as the result of a failed _NewId and as an empty
// selection.
constexpr uint16_t kNoItem = 0xFFFF;
// A changed area with both sides shorter than this counts as empty and causes no repaint.
constexpr float kPreviewTolerance = 0.0001f;

// The document that holds the page; null outside one.
YDKPtr<YOMDocument> DocumentOf(YOMObject* page)
{
    // Only the direct parent of the page is tried; there is no search further up.
    YDKPtr<YOMObject> parent;
    if (page == nullptr || !page->GetParent(&parent) || parent.IsNull())
        return YDKPtr<YOMDocument>();
    return YOMAs<YOMDocument>(parent);
}

// The features a click may name; another word names no entry to remove.
bool IsFeatureKey(const std::wstring& word)
{
    // _OnOK uses the value of ONCLICK as the name of the metadata entry it removes, so a word
    // outside this list must not get that far.
    return word == L"HYPERLINK" || word == L"CLONE" || word == L"AUDIO" || word == L"ANIMATION";
}

uint32_t StepCount(YOMAnimation* animation, uint32_t kind)
{
    return animation != nullptr ? animation->GetCount(kind) : 0;
}

// The page view's dialog: the kit window behind the page view's interface.
class AnimationFeatureDialog final : public YSAFeatureDialog
{
public:
    // Constructing the member already clones the page, so the object and page must be in their
    // current state here, not only when DoModal is called.
    AnimationFeatureDialog(YOMObject* object, YOMObject* page) : m_dialog(object, page) {}
    uint32_t DoModal(YWSWindow* parent) override { return m_dialog.DoModal(parent); }

private:
    YSAAnimationDlg m_dialog;
};
} // namespace

std::unique_ptr<YSAFeatureDialog> YSACreateAnimationDialog(YOMObject* object, YOMObject* page)
{
    return std::unique_ptr<YSAFeatureDialog>(new AnimationFeatureDialog(object, page));
}

YSAAnimationDlg::YSAAnimationDlg(YOMObject* object, YOMObject* page) : m_object(object), m_page(page)
{
    // The clone must exist before the window initializes: filling the trigger list reads ANIMATES
    // from m_previewObject, at a point where no choice has been applied yet.
    _PreparePreview();
}

YSAAnimationDlg::~YSAAnimationDlg()
{
    // The preview stops first because it takes its timer out of the event manager, which is
    // released next.
    _StopPreview();
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : m_ids)
            g_oWindowSystem->ReleaseId(id);
}

// Milliseconds: callers divide by 1000 for the animation's seconds. A clock set in m_clock takes
// precedence over the system's tick count.
uint32_t YSAAnimationDlg::_Now() const
{
    if (m_clock)
        return m_clock();
    return g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
}

// Notes each id it obtains in m_ids, so the destructor can return those that _ReleaseId has not. A
// failed request is not noted, which keeps kNoItem out of that list.
uint16_t YSAAnimationDlg::_NewId()
{
    const uint16_t id = g_oWindowSystem.IsNull() ? kNoItem : g_oWindowSystem->CreateId();
    if (id != kNoItem)
        m_ids.push_back(id);
    return id;
}

// Returns an id once and clears the caller's variable. An id that is not in m_ids, such as kNoItem
// or one already released, is only reset, so repeated calls do no harm.
void YSAAnimationDlg::_ReleaseId(uint16_t& id)
{
    const auto at = std::find(m_ids.begin(), m_ids.end(), id);
    if (at != m_ids.end())
    {
        m_ids.erase(at);
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->ReleaseId(id);
    }
    id = kNoItem;
}

void YSAAnimationDlg::_PreparePreview()
{
    // Replaces the whole clone, which drops whatever an earlier choice did to it. A running
    // preview has to be stopped before this, since _StopPreview resets the animation through
    // m_previewObject.
    m_previewPage = YSACloneObject(m_page);
    m_previewObject.Release();
    YDKPtr<YOMObject> layer = YSAObjectLayer(m_page);
    // The object's counterpart is found by position, not by id: the third child of the layer has
    // index 2, so child 2 of the cloned layer is taken. Without a layer, an object or a match,
    // m_previewObject stays null and nothing plays.
    const int32_t index = layer.IsNull() || m_object.IsNull() ? -1 : layer->IndexOfChildId(m_object->GetId());
    YDKPtr<YOMObject> copies = YSAObjectLayer(m_previewPage);
    if (index >= 0 && !copies.IsNull())
        copies->GetChild(static_cast<uint32_t>(index), &m_previewObject);
}

uint32_t YSAAnimationDlg::DoModal(YWSWindow* parent)
{
    const uint32_t result = YSARunPreviewDialog(L"LAYOUT_ANIMATION", parent, m_pListener, &m_pWindow, m_preview,
                                                &m_pEventManager, [this] { _StopPreview(); });
    // Once the list is released _ChosenTemplate returns null, so the choice can be read only while
    // the dialog runs. _OnOK ends the window with 1, _OnCancel with 2.
    m_list.Release();
    m_animateOn.Release();
    m_triggers.Release();
    return result;
}

// ---- templates

void YSAAnimationDlg::_LoadAnimationTemplates()
{
    // Without template files even the "none" entry is left out, and m_nNoneItem gets no id here.
    const std::vector<YSA_SAMPLE_FILE> files = YSAListSampleFiles(L"animations", L".ink");
    if (files.empty() || m_list.IsNull())
        return;
    m_nNoneItem = _NewId();
    m_list->AppendItem(m_nNoneItem, YOMModuleText(L"STR_ANIMATION_NONE"), nullptr);
    for (const YSA_SAMPLE_FILE& file : files)
        _LoadAnimation(file);
}

void YSAAnimationDlg::_LoadAnimation(const YSA_SAMPLE_FILE& file)
{
    YDKPtr<YOMObject> document = YSALoadSampleDocument(file, L"Animation template");
    int32_t index = 0;
    for (const YDKPtr<YOMObject>& page : YOMChildrenOf(document))
    {
        // Counts skipped pages too, so the number in the log message is the page's zero-based
        // position in its file.
        const int32_t at = index++;
        uint32_t unsuited = 0;
        YSAReadHexAttribute(YSAAnimationSetting(YSATemplateTarget(page), L"ANIMATION_FLAGS"), L"FLAGS", file.name,
                            &unsuited);
        // The flags name the object types a template is not meant for, so a match leaves it out of
        // the list.
        if (MatchesObjectTypes(unsuited, m_object))
            continue;
        const std::wstring name = YSAAnimationResourceName(page);
        if (name.empty())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Animation template %d has no name, ignoring", at);
            continue;
        }
        // The sample document is held only during this call; the template keeps its own clone of
        // the page. The id is requested after the clone succeeded, so a failed clone uses none up.
        YDKPtr<YOMObject> copy = YSACloneObject(page);
        const uint16_t item = copy.IsNull() ? kNoItem : _NewId();
        if (item == kNoItem)
            continue;
        // The item id ties the list entry to its template: _ChosenTemplate looks up the selection
        // by it.
        m_templates.push_back(Template{item, copy, file.name});
        m_list->AppendItem(item, name.c_str(), nullptr);
    }
}

std::vector<std::pair<uint16_t, std::wstring>> YSAAnimationDlg::GetTemplateItems() const
{
    std::vector<std::pair<uint16_t, std::wstring>> items;
    for (const Template& entry : m_templates)
        items.emplace_back(entry.item, YSAAnimationResourceName(entry.page));
    return items;
}

// Null for an empty selection and also for the "none" and "custom" entries, whose ids are not in
// m_templates. Callers have to tell those apart by the id itself.
const YSAAnimationDlg::Template* YSAAnimationDlg::_ChosenTemplate() const
{
    const uint16_t chosen = m_list.IsNull() ? kNoItem : m_list->GetSelection();
    for (const Template& entry : m_templates)
        if (entry.item == chosen && chosen != kNoItem)
            return &entry;
    return nullptr;
}

// An empty selection, a missing window table or an unknown item all give None, for which
// _StartPreview plays nothing.
YSAAnimateOn YSAAnimationDlg::_AnimateOn() const
{
    const uint16_t chosen = m_animateOn.IsNull() ? kNoItem : m_animateOn->GetSelection();
    if (chosen == kNoItem || g_oWindowTable.IsNull())
        return YSAAnimateOn::None;
    if (chosen == g_oWindowTable->GetItemId(L"ITEM_ON_CLICK"))
        return YSAAnimateOn::Click;
    if (chosen == g_oWindowTable->GetItemId(L"ITEM_ON_APPEAR"))
        return YSAAnimateOn::Appear;
    return YSAAnimateOn::None;
}

// Works out what to select at the start: first the entry of the template list, second the item of
// the "animate on" list. Either may be kNoItem, and both are when the object cannot be animated.
// It may append the "custom" entry to the list on the way.
std::pair<uint16_t, uint16_t> YSAAnimationDlg::_GetAnimationInfoFromObject()
{
    YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(m_object.Get());
    if (animation.IsNull())
        return {kNoItem, kNoItem};
    uint16_t entry = kNoItem;
    // An applied template is recognized by its guid: the entry wins whose page holds an object
    // named "Target" with the same ANIMATION_GUID. An empty guid matches nothing, and the first
    // match ends the search.
    const std::wstring guid = YOMMetadataText(m_object, L"ANIMATION_GUID");
    for (const Template& candidate : m_templates)
    {
        for (const YDKPtr<YOMObject>& object : YOMChildrenOf(YSAObjectLayer(candidate.page)))
        {
            YDKPtr<YOSObject> value;
            if (!object->GetMetadata(L"OBJECT_NAME", &value) || value.IsNull())
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"Animation found with no name");
                continue;
            }
            if (!object->GetMetadata(L"ANIMATION_GUID", &value) || value.IsNull())
            {
                YDK_LOG(YOS_LOG_TRACE, nullptr, L"Animation found with no guid");
                continue;
            }
            if (YOMMetadataText(object, L"OBJECT_NAME") == L"Target" && !guid.empty() &&
                YOMMetadataText(object, L"ANIMATION_GUID") == guid)
            {
                entry = candidate.item;
                break;
            }
        }
        if (entry != kNoItem)
            break;
    }
    const uint32_t click = StepCount(animation, YOM_ANIMATION_ON_CLICK);
    const uint32_t appear = StepCount(animation, YOM_ANIMATION_ON_SHOW);
    if (entry == kNoItem)
    {
        // Steps without a known template make the animation "custom"; no steps at all make it
        // "none". Steps of the second click kind count here but not for the start mode below: with
        // only one of those, the result is "custom" and no start item.
        if (click + StepCount(animation, YOM_ANIMATION_ON_CLICK_2) + appear > 0)
        {
            if (m_nCustomItem == kNoItem && !m_list.IsNull())
            {
                m_nCustomItem = _NewId();
                m_list->AppendItem(m_nCustomItem, YOMModuleText(L"STR_ANIMATION_CUSTOM"), nullptr);
            }
            entry = m_nCustomItem;
        }
        else
            entry = m_nNoneItem;
    }
    // Set only when the steps point one way. With 2 click steps and 0 on show it is the click
    // item; with 2 and 1 it stays kNoItem, and OnWindowInitialize falls back to the second entry.
    uint16_t animateOn = kNoItem;
    if (!g_oWindowTable.IsNull() && click > 0 && appear == 0)
        animateOn = g_oWindowTable->GetItemId(L"ITEM_ON_CLICK");
    else if (!g_oWindowTable.IsNull() && appear > 0 && click == 0)
        animateOn = g_oWindowTable->GetItemId(L"ITEM_ON_APPEAR");
    return {entry, animateOn};
}

// ---- the dialog

void YSAAnimationDlg::OnWindowInitialize(YWSWindow* sender)
{
    if (sender != m_pWindow)
        return;
    m_pWindow->GetControl(L"LIST_ANIMATIONS", 1, &m_list);
    if (m_preview.IsNull())
        m_pWindow->GetControl(L"WINDOW_PREVIEW", 1, &m_preview);
    m_pWindow->GetControl(L"DROP_DOWN_ANIMATE_ON", 1, &m_animateOn);
    m_pWindow->GetControl(L"DROP_DOWN_TRIGGERS", 1, &m_triggers);
    if (!m_triggers.IsNull())
        m_triggers->Enable(0);
    // Must come before _GetAnimationInfoFromObject, which searches the loaded templates and may
    // return the id of the "none" entry made here.
    _LoadAnimationTemplates();
    const std::pair<uint16_t, uint16_t> info = _GetAnimationInfoFromObject();
    if (info.first != kNoItem && !m_list.IsNull())
    {
        m_list->SetSelection(info.first);
        // A "custom" animation takes neither branch, so its trigger list is not filled and stays
        // disabled.
        if (info.first == m_nNoneItem)
        {
            _ResetTriggerList();
            if (!m_triggers.IsNull())
                m_triggers->SetSelection(m_nTriggerNoneItem);
        }
        else if (const Template* chosen = _ChosenTemplate())
            _PopulateTriggersListWindow(chosen->page);
    }
    if (!m_animateOn.IsNull())
    {
        // Taken by position. While this entry is selected the trigger is held at its first entry
        // and the trigger list is disabled, here and in _FollowAnimateOn.
        m_nAnimateOnSecond = m_animateOn->GetItemIdAt(1);
        // Without an animation of its own the object is animated as the
        // page is shown: a template and OK then do what they show.
        m_animateOn->SetSelection(info.second != kNoItem ? info.second : m_nAnimateOnSecond);
        // Comes after the trigger list was filled, because _PopulateTriggersListWindow may have
        // enabled it and selected the object's trigger; this start mode overrides both.
        if (m_animateOn->GetSelection() == m_nAnimateOnSecond && !m_triggers.IsNull())
        {
            m_triggers->SetSelection(m_triggers->GetItemIdAt(0));
            m_triggers->Enable(0);
        }
    }
    _UpdateOkButton();
    if (m_pListener != nullptr)
    {
        m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
        // An invalid manager is dropped at once, so the other methods need to test only the
        // pointer.
        if (!m_pEventManager->IsValid())
        {
            m_pEventManager->Release();
            m_pEventManager = nullptr;
        }
    }
}

// Leaves the list with a single "none" entry under a new id, so an earlier copy of
// m_nTriggerNoneItem is stale afterwards. Nothing is selected and the enabled state is not
// touched; both are up to the caller.
void YSAAnimationDlg::_ResetTriggerList()
{
    if (m_triggers.IsNull())
        return;
    for (auto& entry : m_triggerCopies)
        _ReleaseId(entry.first);
    m_triggerCopies.clear();
    m_triggers->RemoveAllItems();
    _ReleaseId(m_nTriggerNoneItem);
    m_nTriggerNoneItem = _NewId();
    m_triggers->AppendItem(m_nTriggerNoneItem, YOMModuleText(L"STR_ANIMATION_NONE"), nullptr);
}

// Rebuilds the trigger list for one template and decides whether the user may change it. The
// template's permissions rule: 1 allows only "none", 3 takes "none" away so that a trigger has to
// be chosen, and other values offer "none" beside the triggers.
void YSAAnimationDlg::_PopulateTriggersListWindow(YOMObject* templatePage)
{
    if (m_triggers.IsNull())
        return;
    _ResetTriggerList();
    uint32_t permissions = 0xFFFFFFFFu;
    std::wstring file;
    for (const Template& entry : m_templates)
        if (entry.page.Get() == templatePage)
            file = entry.file;
    YSAReadHexAttribute(YSAAnimationSetting(YSATemplateTarget(templatePage), L"TRIGGER"), L"PERMISSIONS", file,
                        &permissions);
    // The starting value is treated like 1: "none" stays the only entry and the list is disabled.
    if (permissions == 1 || permissions == 0xFFFFFFFFu)
    {
        m_triggers->SetSelection(m_triggers->GetItemIdAt(0));
        m_triggers->Enable(0);
        return;
    }
    // Remembered for the count check at the end, where a single entry means something different
    // once "none" is gone.
    bool noneRemoved = false;
    if (permissions == 3)
    {
        m_triggers->DeleteItem(m_nTriggerNoneItem);
        _ReleaseId(m_nTriggerNoneItem);
        noneRemoved = true;
    }
    std::vector<YDKPtr<YOMObject>> candidates;
    for (const YDKPtr<YOMObject>& object : YOMChildrenOf(YSAObjectLayer(templatePage)))
        if (YOMMetadataText(object, L"OBJECT_NAME").compare(0, 7, L"Trigger") == 0)
            candidates.push_back(object);
    bool selected = false;
    if (!candidates.empty())
    {
        // The trigger the object has now: the first part of its ANIMATES
        // that names one.
        std::wstring current;
        // Splits the text at its colons. "Target:Trigger2" gives "Target" from 0 to 6, then
        // "Trigger2" from 7 to the end at 15, which becomes the current trigger. A missing colon
        // yields the rest of the text, and the next start then lies past the end and ends the
        // loop. The text comes from the clone, so after a change of template it reflects what was
        // just applied there.
        const std::wstring animates = YOMMetadataText(m_previewObject, L"ANIMATES");
        for (size_t from = 0; from <= animates.size() && current.empty();)
        {
            const size_t colon = std::min(animates.find(L':', from), animates.size());
            const std::wstring part = animates.substr(from, colon - from);
            if (part.compare(0, 7, L"Trigger") == 0)
                current = part;
            from = colon + 1;
        }
        for (size_t index = 0; index < candidates.size(); ++index)
        {
            const std::wstring name = YSAAnimationResourceName(candidates[index]);
            if (name.empty())
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"Trigger template %d has no name, ignoring", int32_t(index));
                continue;
            }
            YDKPtr<YOMObject> copy = YSACloneObject(candidates[index]);
            const uint16_t item = copy.IsNull() ? kNoItem : _NewId();
            if (item == kNoItem)
                continue;
            // The copy is what _SetAnimationOnObject hands on when this item is selected;
            // _ResetTriggerList drops it together with its id.
            m_triggerCopies.emplace_back(item, copy);
            m_triggers->AppendItem(item, name.c_str(), nullptr);
            const std::wstring own = YOMMetadataText(candidates[index], L"OBJECT_NAME");
            // The recorded name only has to begin with the candidate's name and may be longer. If
            // several candidates fit, the last one stays selected.
            if (!current.empty() && current.compare(0, own.size(), own) == 0)
            {
                m_triggers->SetSelection(item);
                selected = true;
            }
        }
    }
    // Disables a list that offers no choice. "None" alone is 1 entry and gets disabled; one
    // trigger with "none" removed is also 1 entry but stays enabled; with "none" removed and no
    // trigger the count is 0 and the list is disabled.
    if (m_triggers->GetItemCount() < 2 && !(noneRemoved && m_triggers->GetItemCount() > 0))
    {
        m_triggers->SetSelection(m_triggers->GetItemIdAt(0));
        m_triggers->Enable(0);
        return;
    }
    if (!selected)
        m_triggers->SetSelection(m_triggers->GetItemIdAt(0));
    m_triggers->Enable(1);
}

// OK is available for "none" and for a template. "Custom" leaves it disabled because there is no
// template to write, and _OnOK returns early in the same case.
void YSAAnimationDlg::_UpdateOkButton()
{
    YDKPtr<YWSWindow> ok;
    if (m_pWindow == nullptr || !m_pWindow->GetControl(L"BUTTON_OK", 1, &ok) || ok.IsNull())
        return;
    const uint16_t chosen = m_list.IsNull() ? kNoItem : m_list->GetSelection();
    const bool enable = chosen != kNoItem && (chosen == m_nNoneItem || _ChosenTemplate() != nullptr);
    // Both sides are compared as bool, so the button is touched only when its state really
    // changes.
    if ((ok->IsEnabled() != 0) != enable)
        ok->Enable(enable ? 1 : 0);
}

void YSAAnimationDlg::_ApplyChoiceToPreview()
{
    // Starting from a new clone keeps choices from piling up: each one is applied to the page as
    // it stands in the document.
    _PreparePreview();
    const uint16_t chosen = m_list.IsNull() ? kNoItem : m_list->GetSelection();
    if (chosen == m_nNoneItem)
    {
        // "None" starts no preview, so the repaint that _StartPreview would have asked for has to
        // be requested here.
        if (!m_preview.IsNull())
            m_preview->Invalidate(2, nullptr);
        return;
    }
    // "custom" plays the object's own steps.
    if (_ChosenTemplate() != nullptr && !m_previewObject.IsNull())
        _SetAnimationOnObject(m_previewObject, m_previewPage);
    _StartPreview();
}

void YSAAnimationDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (sender == nullptr)
        return;
    // Must precede the handling below, which may replace m_previewObject while its animation still
    // runs.
    _StopPreview();
    const uint16_t chosen = m_list.IsNull() ? kNoItem : m_list->GetSelection();
    if (!m_list.IsNull() && sender == m_list.Get())
    {
        if (chosen != kNoItem)
            _ApplyChoiceToPreview();
    }
    else if (!m_animateOn.IsNull() && sender == m_animateOn.Get())
    {
        // A different start mode has nothing to replay when no animation is chosen.
        if (chosen != kNoItem && chosen != m_nNoneItem)
            _ApplyChoiceToPreview();
    }
    else if (m_triggers.IsNull() || sender != m_triggers.Get())
        return;
    // A change in the trigger list itself must not lead to _FollowAnimateOn, which would rebuild
    // that list and could lose the entry just picked. Such a change stops the preview without
    // restarting it.
    if (m_triggers.IsNull() || sender != m_triggers.Get())
        _FollowAnimateOn();
    _UpdateOkButton();
}

// Brings the trigger list in line with the other two. The second start mode holds it at its first
// entry, a template refills it, and otherwise only "none" remains.
void YSAAnimationDlg::_FollowAnimateOn()
{
    if (m_triggers.IsNull())
        return;
    const uint16_t animateOn = m_animateOn.IsNull() ? kNoItem : m_animateOn->GetSelection();
    if (animateOn != kNoItem && animateOn == m_nAnimateOnSecond)
        m_triggers->SetSelection(m_triggers->GetItemIdAt(0));
    else if (const Template* chosen = _ChosenTemplate())
    {
        // Returns right after this because the refill sets the enabled state itself; the line at
        // the end would disable the list again.
        _PopulateTriggersListWindow(chosen->page);
        return;
    }
    else
    {
        _ResetTriggerList();
        m_triggers->SetSelection(m_nTriggerNoneItem);
    }
    m_triggers->Enable(0);
}

// Gathers the current selections into one choice. The arguments decide where it lands: the clone
// for the preview, the real object and page for OK.
bool YSAAnimationDlg::_SetAnimationOnObject(YOMObject* object, YOMObject* page)
{
    YSA_ANIMATION_CHOICE choice;
    const Template* chosen = _ChosenTemplate();
    if (chosen != nullptr)
    {
        choice.templatePage = chosen->page;
        choice.source = chosen->file;
    }
    choice.animateOn = _AnimateOn();
    // With "none" or an empty selection choice.trigger keeps its default. Otherwise the copy
    // stored under the selected id is used.
    const uint16_t trigger = m_triggers.IsNull() ? kNoItem : m_triggers->GetSelection();
    if (trigger != kNoItem && trigger != m_nTriggerNoneItem)
        for (const auto& entry : m_triggerCopies)
            if (entry.first == trigger)
                choice.trigger = entry.second;
    choice.previewPage = m_previewPage;
    return YSASetAnimationOnObject(object, page, choice);
}

// ---- the preview

void YSAAnimationDlg::_StartPreview()
{
    _StopPreview();
    const YSAAnimateOn on = _AnimateOn();
    const uint32_t kind =
        on == YSAAnimateOn::Click ? YOM_ANIMATION_ON_CLICK : on == YSAAnimateOn::Appear ? YOM_ANIMATION_ON_SHOW : 0;
    YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(m_previewObject.Get());
    // Nothing plays without a start mode, without an animation on the clone, or when it has no
    // steps of the chosen kind.
    if (kind == 0 || animation.IsNull() || animation->GetCount(kind) == 0)
        return;
    const uint32_t now = _Now();
    // The animation counts in seconds: a tick count of 1500 becomes 1.5.
    const float t = static_cast<float>(now) / 1000.0f;
    // Without its event manager the dialog cannot hear a timer: nothing plays.
    if (m_pEventManager != nullptr && !g_oEventFactory.IsNull() && animation->Start(kind, t))
    {
        // Applies the state of the starting moment, so the first repaint already shows it. No
        // changed area is asked for, since the whole preview is invalidated below.
        animation->Update(kind, t, nullptr);
        YDKPtr<YOSTimerEventSource> timer;
        if (g_oEventFactory->CreateTimerEventSource(nullptr, YSA_ANIMATION_PREVIEW_INTERVAL, 1, nullptr, &timer) &&
            !timer.IsNull())
        {
            // A source posts only events that name it as their sender.
            YOS_EVENT_RECORD record{};
            record.size = YOS_EVENT_RECORD_SHORT_SIZE;
            // OnEvent recognizes a tick by exactly these three parts, so the two places have to
            // change together.
            record.id = YOSMakeEventId(YOMEventType(YOM_TYPE_OBJECT_VIEW), YOM_OBJECT_VIEW_GROUP_TIMER, 1);
            record.sender = static_cast<YOSEventSource*>(timer.Get());
            record.senderAccessor = &YOSEventValueAccessor;
            YDKPtr<YOSEvent> tick;
            if (g_oEventFactory->CreateEvent(&record, &tick) && timer->SetTarget(tick))
            {
                // Set only once the timer has its event as target; until then a failure leaves it
                // null, which the check below relies on.
                m_timer = timer;
                m_pEventManager->AddListener(m_timer);
                m_nLastTick = now;
                m_timer->Start();
            }
        }
        // Some step of the timer setup failed. The animation has already started and _StopPreview
        // does nothing without a timer, so the object is put back here.
        if (m_timer.IsNull())
            animation->Reset(YOM_ANIMATION_ALL, 1);
    }
    if (!m_preview.IsNull())
        m_preview->Invalidate(2, nullptr);
}

// Does nothing when no preview plays, so it can be called at any time and more than once.
void YSAAnimationDlg::_StopPreview()
{
    if (m_timer.IsNull())
        return;
    if (YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(m_previewObject.Get()))
        animation->Reset(YOM_ANIMATION_ALL, 1);
    m_timer->Stop();
    m_timer->SetTarget(nullptr);
    if (m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(m_timer);
    // From here on OnEvent and OnPreviewTimer ignore ticks that were still queued.
    m_timer.Release();
}

void YSAAnimationDlg::OnPreviewTimer()
{
    if (m_timer.IsNull())
        return;
    YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(m_previewObject.Get());
    if (animation.IsNull() || !animation->IsRunning(YOM_ANIMATION_ALL))
    {
        _StopPreview();
        return;
    }
    const uint32_t now = _Now();
    // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it is
    // 32. Ticks that come too soon are dropped and m_nLastTick stays, so the waiting time adds up
    // until a step is due.
    if (now - m_nLastTick <= YSA_ANIMATION_PREVIEW_MIN_STEP)
        return;
    m_nLastTick = now;
    // Starts out empty, so if the update reports no change both sides measure 0, below the
    // tolerance, and nothing is repainted while the animation plays on.
    YOSRECT changed{0, 0, 0, 0};
    const uint32_t state = animation->Update(YOM_ANIMATION_ALL, static_cast<float>(now) / 1000.0f, &changed);
    // Stopping resets the object before the repaint is requested, so that repaint draws it at
    // rest.
    if (state != YOM_ANIMATION_PLAYING)
        _StopPreview();
    // The end shows the object at rest.
    if (!m_preview.IsNull() && (state != YOM_ANIMATION_PLAYING || std::fabs(changed.right - changed.left) >= kPreviewTolerance ||
                                std::fabs(changed.bottom - changed.top) >= kPreviewTolerance))
        m_preview->Invalidate(2, nullptr);
}

void YSAAnimationDlg::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The manager sees each event first, and one it has dispatched goes no further.
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) == YOMEventType(YOM_TYPE_OBJECT_VIEW) &&
        YOSEventGroup(id) == YOM_OBJECT_VIEW_GROUP_TIMER && YOSEventCode(id) == 1)
    {
        // Only our own timer's ticks; a tick queued before a stop finds none.
        const YOS_EVENT_RECORD* record = event->GetData();
        // A tick from another source is not acted on but still ends here, without reaching the
        // base class.
        if (record != nullptr && !m_timer.IsNull() &&
            YOSEventSender(record) == static_cast<YOSEventSource*>(m_timer.Get()))
            OnPreviewTimer();
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YSAAnimationDlg::DrawPreview(YGSGraphics* graphics, float width, float height)
{
    // The default page size serves when there is no clone; otherwise GetBounds replaces it.
    YOSRECT page{0, 0, YSA_PREVIEW_PAGE_WIDTH, YSA_PREVIEW_PAGE_HEIGHT};
    if (!m_previewPage.IsNull())
        m_previewPage->GetBounds(&page.left, &page.top, &page.right, &page.bottom, nullptr);
    YSADrawPagePreview(graphics, width, height, page, 0.0f, [&](YGSGraphics* into, YOSTransform* fit, const YOSRECT&) {
        // False reports that there was no page to draw.
        if (m_previewPage.IsNull())
            return false;
        into->SetTransform(fit);
        m_previewPage->Draw(into, YOM_DRAW_MULTIMEDIA_BY_VIEW);
        return true;
    });
}

void YSAAnimationDlg::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (m_preview.IsNull() || sender != m_preview.Get())
        return;
    YSAPaintPreviewWindow(m_preview, graphics, [&](YGSGraphics* into, float width, float height) {
        DrawPreview(into, width, height);
    });
}

// ---- commands

void YSAAnimationDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // A button's command names the button as its sender.
    switch (id)
    {
    case 1: _OnOK(); break;
    case 2: _OnCancel(); break;
    case 4: YDKShowHelp(YSA_ANIMATION_HELP_TOPIC); break;
    default: break;
    }
}

void YSAAnimationDlg::_OnOK()
{
    const uint16_t chosen = m_list.IsNull() ? kNoItem : m_list->GetSelection();
    // The first test keeps an empty selection from passing as "none" in case m_nNoneItem holds no
    // id either.
    const bool none = chosen != kNoItem && chosen == m_nNoneItem;
    if (!none && _ChosenTemplate() == nullptr)
        return;
    _StopPreview();
    // One undo step, also for a caller that opened no group of its own.
    YDKPtr<YOMDocument> document = DocumentOf(m_page);
    // No path returns between here and EndChangeGroup; an early exit added in between would leave
    // the group open.
    if (!document.IsNull())
        document->BeginChangeGroup(0);
    if (none)
        ClearObjectAnimation(m_object, m_page, true);
    else
    {
        // A click animation takes the click: the value of its former
        // feature goes, unless the drag shares it. Other animations leave
        // the click alone.
        const std::wstring click = YOMMetadataText(m_object, L"ONCLICK");
        // With ONCLICK "HYPERLINK" and ONDRAG "CLONE" the HYPERLINK entry is removed; if both say
        // "HYPERLINK" it stays, because the drag still needs it. ONCLICK is read before the new
        // animation is set on the object.
        if (_AnimateOn() == YSAAnimateOn::Click && !click.empty() &&
            click != YOMMetadataText(m_object, L"ONDRAG") && IsFeatureKey(click))
            m_object->SetMetadata(click.c_str(), nullptr, 0);
        _SetAnimationOnObject(m_object, m_page);
    }
    if (!document.IsNull())
        document->EndChangeGroup(0);
    m_pWindow->EndDialog(1);
}

// There is nothing to undo: until OK the choices are applied only to the clone.
void YSAAnimationDlg::_OnCancel()
{
    _StopPreview();
    m_pWindow->EndDialog(2);
}
