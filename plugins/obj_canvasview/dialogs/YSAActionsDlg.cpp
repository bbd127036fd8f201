/*
 * Lets the user pick a feature for an object's click and drag actions, and writes the choice back
 * as metadata on the object. OnInitDialog fills two lists and their tables, loads what the object
 * holds and selects a starting action and feature. Until OK, edits stay in the action table, the
 * table of feature values and the panel on show; switching a list saves the panel being left
 * before the next one is filled. An on-click animation gets a temporary list entry of its own,
 * outside the feature table. OK saves the panel on show and then applies the tables to the object,
 * whereas Cancel ends the dialog with the object as it was.
 */
#include "YSAActionsDlg.h"

#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YOMPageObjects.h"
#include "YOMPastePlacement.h"
#include "YSAClonePanel.h"
#include "YSAHyperlinkPanel.h"
#include "YSASoundPanel.h"
#include "yom/YOMFacets.h"

namespace
{
// Lies outside the range of the uint16_t item ids, which is why selections are held as int32_t and
// cast back for table lookups.
constexpr int32_t kActionsNone = -1;
const wchar_t kActionsOnClick[] = L"ONCLICK";
const wchar_t kActionsOnDrag[] = L"ONDRAG";
const wchar_t kActionsAnimation[] = L"ANIMATION";
// What the animation dialog keeps of an on-click animation.
const wchar_t* const kActionsAnimationKeys[] = {L"ANIMATION", L"ANIMATION_GUID", L"ANIMATES"};

// A null buffer gives an empty string, because building a std::wstring from a null pointer is
// undefined.
std::wstring ActionsText(const YDKString& text)
{
    return text.GetBuffer() != nullptr ? std::wstring(text.GetBuffer(), text.GetLength()) : std::wstring();
}

// A missing key, a null object and a value that is no string all give an empty text, so callers
// need a single empty() test.
std::wstring ActionsMetadataText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return std::wstring();
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() || text->GetBuffer() == nullptr ? std::wstring()
                                                         : std::wstring(text->GetBuffer(), text->GetLength());
}

YDKPtr<YOSObject> ActionsString(const wchar_t* text)
{
    YDKPtr<YOSString> string;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text, &string);
    return YDKPtr<YOSObject>(string.Get());
}

// Returns null both for a null value and for a failed Clone, so callers test the result before
// they use it.
YDKPtr<YOSObject> ActionsCopy(YOSObject* value)
{
    YDKPtr<YOSObject> copy;
    if (value != nullptr)
        value->Clone(&copy);
    return copy;
}
} // namespace

// Null texts become empty ones. An empty action key lets the object's own metadata decide which
// action opens first, and an empty feature key keeps the feature recorded for that action.
YSAActionsDlg::YSAActionsDlg(YOMDocument* document, const wchar_t* documentFolder, YOMObject* object,
                             const wchar_t* actionKey, const wchar_t* featureKey)
    : m_document(document),
      m_folder(documentFolder != nullptr ? documentFolder : L""),
      m_object(object),
      m_firstAction(actionKey != nullptr ? actionKey : L""),
      m_firstFeature(featureKey != nullptr ? featureKey : L"")
{
}

// After a finished DoModal this finds empty tables and no ids left to release, so the second call
// changes nothing.
YSAActionsDlg::~YSAActionsDlg()
{
    _EndRun();
}

uint32_t YSAActionsDlg::DoModal(YWSWindow* parent)
{
    // The later steps read and write m_object without testing it, so a dialog without an object
    // ends here.
    if (m_object.IsNull())
        return YWS_RESULT_CANCEL;
    const uint32_t result = RunLayout(L"LAYOUT_ACTION", 160, parent);
    _EndRun();
    return result;
}

// Returns the dialog to its state before OnInitDialog, so that another run builds its lists from
// nothing. Clearing m_itemIds after the loop keeps a repeated call from releasing an id twice.
void YSAActionsDlg::_EndRun()
{
    // Emptying the tables lets go of the panels.
    m_featureTable.RemoveAll();
    m_actionTable.RemoveAll();
    m_featureValues.RemoveAll();
    m_featureOrder.clear();
    m_actionOrder.clear();
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : m_itemIds)
            g_oWindowSystem->ReleaseId(id);
    m_itemIds.clear();
    m_nCurrentAction = m_nCurrentFeature = m_nOnClickAction = m_nAnimationEntry = kActionsNone;
    m_actions.Release();
    m_features.Release();
    m_ok.Release();
}

void YSAActionsDlg::OnInitDialog()
{
    m_actions = Control(L"DROP_DOWN_ACTIONS");
    m_features = Control(L"DROP_DOWN_FEATURES");
    m_ok = Control(L"BUTTON_OK");
    // The OK button is not required here, since _UpdateOkButton copes with a null one.
    if (m_actions.IsNull() || m_features.IsNull() || g_oWindowSystem.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"LAYOUT_ACTION lacks its lists: the dialog ends");
        EndDialog(YWS_RESULT_CANCEL);
        return;
    }
    // Click is added before drag, and _LoadFromObject walks the actions in that order, so click
    // wins when both hold a feature.
    m_nOnClickAction = _AddAction(L"STR_ACTION_ON_CLICK", kActionsOnClick);
    _AddAction(L"STR_ACTION_ON_DRAG", kActionsOnDrag);

    // The panels sit in the features group; the tables hold them.
    YDKPtr<YWSWindow> group = Control(L"GROUP_FEATURES");
    // Without the group, the panels are placed in the dialog window itself.
    YWSWindow* host = !group.IsNull() ? group.Get() : m_pWindow;
    YDKPtr<YSAFeaturePanel> hyperlink, clone, sound;
    hyperlink.Attach(new YSAHyperlinkPanel(host, m_document, m_folder.empty() ? nullptr : m_folder.c_str()));
    clone.Attach(new YSAClonePanel());
    sound.Attach(new YSASoundPanel(host, m_document));
    _AddFeature(L"STR_FEATURE_NONE", L"", nullptr);
    _AddFeature(L"STR_FEATURE_HYPERLINK", L"HYPERLINK", hyperlink);
    _AddFeature(L"STR_FEATURE_CLONE", L"CLONE", clone);
    _AddFeature(L"STR_FEATURE_SOUND", L"AUDIO", sound);

    // Must run before anything is selected, because _SelectAction takes the feature from the
    // action table that this fills. If ONCLICK holds no feature key but ONDRAG does, the result is
    // the drag item and the dialog opens on it.
    int32_t first = _LoadFromObject();
    if (first == kActionsNone)
        first = m_nOnClickAction;
    if (m_firstAction.empty())
        _SelectAction(first);
    else
        _SelectActionByKey(m_firstAction.c_str());
    // A requested feature goes on top of the one the action brought along. It is shown now but
    // enters the action table at the next _SaveSelection, at the latest on OK.
    if (!m_firstFeature.empty())
        _SelectFeatureByKey(m_firstFeature.c_str());
    else if (m_features->GetSelection() == YWS_ID_NONE)
    {
        // Reached when the action's text matched no item in the feature list. With ONCLICK set to
        // ANIMATION, GetFeatureItem finds no such key, nothing gets selected, and the test here
        // then adds the animation entry. An empty m_firstAction makes the test use the action
        // selected in the list.
        if (_IsAnimationAction(m_firstAction.c_str()))
            _ShowAnimationFeature();
        else
            _SelectFeatureByKey(L"");
    }
    _UpdateOkButton();
}

// The new id serves as list item, table key and position in m_actionOrder alike, so a selection in
// the list leads straight to its table entry. It is also noted in m_itemIds, from which _EndRun
// releases it.
int32_t YSAActionsDlg::_AddAction(const wchar_t* labelKey, const wchar_t* actionKey)
{
    const uint16_t id = g_oWindowSystem->CreateId();
    m_itemIds.push_back(id);
    m_actionTable.SetAt(id, YSA_ACTION_DATA{YDKString(actionKey), YDKString(L"")});
    m_actionOrder.push_back(id);
    m_actions->AppendItem(id, YSAModuleText(labelKey).c_str(), nullptr);
    return id;
}

// Works as _AddAction does, with the panel held in the table entry. The panel may be null, for a
// feature that has nothing to edit.
int32_t YSAActionsDlg::_AddFeature(const wchar_t* labelKey, const wchar_t* featureKey, YSAFeaturePanel* panel)
{
    const uint16_t id = g_oWindowSystem->CreateId();
    m_itemIds.push_back(id);
    m_featureTable.SetAt(id, YSA_FEATURE_DATA{YDKString(featureKey), YDKPtr<YSAFeaturePanel>(panel)});
    m_featureOrder.push_back(id);
    // Shown only while its feature is the one chosen.
    if (panel != nullptr && panel->GetWindow() != nullptr)
        panel->GetWindow()->SetVisible(0);
    m_features->AppendItem(id, YSAModuleText(labelKey).c_str(), nullptr);
    return id;
}

// Values are kept per feature, not per action: an address saved for the click also appears when
// the same feature is picked for the drag. A null value removes the entry, and any other is stored
// as a copy, so later changes to the caller's object don't reach the table.
void YSAActionsDlg::_StoreFeatureValue(const YDKString& featureKey, YOSObject* value)
{
    if (value == nullptr)
    {
        m_featureValues.RemoveKey(featureKey);
        return;
    }
    YDKPtr<YOSObject> copy = ActionsCopy(value);
    if (!copy.IsNull())
        m_featureValues.SetAt(featureKey, copy);
}

// Hands out a copy, so a panel or the object can't alter the stored value through it. False means
// there is nothing to use: an empty key, no stored value or a failed copy.
bool YSAActionsDlg::_GetFeatureValue(const YDKString& featureKey, YDKPtr<YOSObject>& out) const
{
    YDKPtr<YOSObject> stored;
    if (featureKey.IsEmpty() || !m_featureValues.Lookup(featureKey, stored) || stored.IsNull())
        return false;
    out = ActionsCopy(stored);
    return !out.IsNull();
}

// Records a feature as an action's choice and stores the value in its panel. kActionsNone for
// either argument stands for the current one, which may differ from what the lists already show.
void YSAActionsDlg::_SaveSelection(int32_t actionId, int32_t featureId)
{
    if (actionId == kActionsNone)
        actionId = m_nCurrentAction;
    if (featureId == kActionsNone)
        featureId = m_nCurrentFeature;
    YSA_ACTION_DATA action;
    YSA_FEATURE_DATA feature;
    // The animation entry has no table entry: nothing is recorded for it.
    if (actionId == kActionsNone || featureId == kActionsNone || !m_actionTable.Lookup(static_cast<uint16_t>(actionId), action) ||
        !m_featureTable.Lookup(static_cast<uint16_t>(featureId), feature))
        return;
    action.featureKey = YDKString(ActionsText(feature.featureKey).c_str());
    if (!feature.panel.IsNull())
    {
        // A panel that yields null erases the feature's stored value. The action keeps the feature
        // key in the table, but _ApplyToObject then finds no value and clears the action on the
        // object.
        YDKPtr<YOSObject> value;
        feature.panel->GetValue(&value);
        _StoreFeatureValue(feature.featureKey, value);
    }
    // Lookup filled a local copy, so the change has to be written back.
    m_actionTable.SetAt(static_cast<uint16_t>(actionId), action);
}

void YSAActionsDlg::_SelectAction(int32_t actionId)
{
    YSA_ACTION_DATA action;
    if (actionId == m_nCurrentAction || actionId == kActionsNone ||
        !m_actionTable.Lookup(static_cast<uint16_t>(actionId), action))
        return;
    if (_Selected(m_actions) != actionId)
        m_actions->SetSelection(static_cast<uint16_t>(actionId));
    // Must come before m_nCurrentAction changes. _SelectFeature saves the feature being left when
    // the selected action equals the current one. Going from a click with HYPERLINK to a drag with
    // AUDIO, an earlier assignment would record HYPERLINK for the drag.
    _SelectFeatureByKey(ActionsText(action.featureKey).c_str());
    m_nCurrentAction = actionId;
}

void YSAActionsDlg::_SelectActionByKey(const wchar_t* key)
{
    const int32_t id = GetActionItem(key);
    if (id != kActionsNone)
        _SelectAction(id);
}

// Fills and shows the panel of a feature, then hides the others. It also runs in the middle of an
// action switch, when the list shows the new action while m_nCurrentAction still names the old
// one; nothing is saved then, as the list handler has done so already.
void YSAActionsDlg::_SelectFeature(int32_t featureId)
{
    if (featureId != kActionsNone && _Selected(m_features) != featureId)
        m_features->SetSelection(static_cast<uint16_t>(featureId));
    const int32_t action = _Selected(m_actions);
    if (action == kActionsNone)
        return;
    if (action == m_nCurrentAction)
    {
        // The panel is already on show; filling it again from the stored value would drop what the
        // user has typed since.
        if (featureId == m_nCurrentFeature)
            return;
        // The feature left keeps its panel's value and stays the action's
        // choice until another is recorded.
        _SaveSelection(action, kActionsNone);
    }
    YSA_FEATURE_DATA feature;
    YWSWindow* shown = nullptr;
    if (featureId != kActionsNone && m_featureTable.Lookup(static_cast<uint16_t>(featureId), feature) &&
        !feature.panel.IsNull())
    {
        // If nothing is stored, value stays null and the panel is given null, which replaces what
        // it held before.
        YDKPtr<YOSObject> value;
        _GetFeatureValue(feature.featureKey, value);
        feature.panel->SetValue(value);
        shown = feature.panel->GetWindow();
        if (shown != nullptr)
            shown->SetVisible(1);
    }
    // A feature without a panel, or whose panel has no window, leaves shown null, and then every
    // feature panel is hidden.
    _HidePanels(shown);
    m_nCurrentFeature = featureId;
}

void YSAActionsDlg::_SelectFeatureByKey(const wchar_t* key)
{
    const int32_t id = GetFeatureItem(key);
    if (id != kActionsNone)
        _SelectFeature(id);
}

void YSAActionsDlg::_HidePanels(YWSWindow* except)
{
    for (uint16_t id : m_featureOrder)
    {
        YSA_FEATURE_DATA feature;
        YWSWindow* window = m_featureTable.Lookup(id, feature) && !feature.panel.IsNull()
                                ? feature.panel->GetWindow()
                                : nullptr;
        if (window != nullptr && window != except && window->IsVisible())
            window->SetVisible(0);
    }
}

// The metadata has two levels: the action key holds a feature key, and that feature key holds the
// value. For example, ONCLICK may hold HYPERLINK, with the link itself stored under HYPERLINK.
// Returns the first action that names a feature, or kActionsNone.
int32_t YSAActionsDlg::_LoadFromObject()
{
    int32_t first = kActionsNone;
    for (uint16_t id : m_actionOrder)
    {
        YSA_ACTION_DATA action;
        if (!m_actionTable.Lookup(id, action))
            continue;
        const std::wstring feature = ActionsMetadataText(m_object, ActionsText(action.actionKey).c_str());
        if (feature.empty())
            continue;
        // Text that is no feature key is kept in the table too; _ApplyToObject recognizes it there
        // and passes over the action.
        action.featureKey = YDKString(feature.c_str());
        m_actionTable.SetAt(id, action);
        // Another text names no feature: the dialog shows none for it and
        // leaves it as it is unless the user chooses a feature.
        if (!YSAIsFeatureKey(feature.c_str()))
            continue;
        if (first == kActionsNone)
            first = id;
        YDKPtr<YOSObject> value;
        if (m_object->GetMetadata(feature.c_str(), &value) && !value.IsNull())
            _StoreFeatureValue(action.featureKey, value);
    }
    return first;
}

// Asks the object's metadata, not the action table. A null or empty key stands for the action
// selected in the list.
bool YSAActionsDlg::_IsAnimationAction(const wchar_t* actionKey)
{
    std::wstring key = actionKey != nullptr ? actionKey : L"";
    if (key.empty())
    {
        YSA_ACTION_DATA action;
        const int32_t selected = _Selected(m_actions);
        if (selected == kActionsNone || !m_actionTable.Lookup(static_cast<uint16_t>(selected), action))
            return false;
        key = ActionsText(action.actionKey);
    }
    return ActionsMetadataText(m_object, key.c_str()) == kActionsAnimation;
}

void YSAActionsDlg::_ShowAnimationFeature()
{
    _HidePanels(nullptr);
    // The entry is created on first need and reused while it exists. Its id goes into m_itemIds
    // for release but not into m_featureOrder, so searches by feature key don't find it.
    if (m_nAnimationEntry == kActionsNone)
    {
        const uint16_t id = g_oWindowSystem->CreateId();
        m_itemIds.push_back(id);
        m_features->AppendItem(id, YSAModuleText(L"STR_FEATURE_ANIMATION").c_str(), nullptr);
        m_nAnimationEntry = id;
    }
    m_features->SelectItem(static_cast<uint16_t>(m_nAnimationEntry));
    m_nCurrentFeature = m_nAnimationEntry;
    // This path bypasses _SelectAction, so the current action has to be set here.
    m_nCurrentAction = _Selected(m_actions);
}

// Drops the animation entry once the user has moved off it. The argument is the new selection of
// whichever list changed. The deleted item's id stays in m_itemIds until _EndRun, and a later
// _ShowAnimationFeature creates a new one.
void YSAActionsDlg::_RemoveAnimationFeature(int32_t selection)
{
    if (m_nAnimationEntry == kActionsNone || m_nCurrentFeature != m_nAnimationEntry || selection == m_nAnimationEntry)
        return;
    m_features->DeleteItem(static_cast<uint16_t>(m_nAnimationEntry));
    m_nAnimationEntry = kActionsNone;
    // With no current feature, the _SaveSelection that follows returns early and records nothing
    // for the animation being left.
    m_nCurrentFeature = kActionsNone;
}

void YSAActionsDlg::_UpdateOkButton()
{
    if (m_ok.IsNull())
        return;
    // The first test matters when there is no animation entry and no selected feature: both sides
    // would be -1, and their equality alone would disable OK.
    const bool animation = m_nAnimationEntry != kActionsNone && _Selected(m_features) == m_nAnimationEntry;
    m_ok->Enable(animation ? 0 : 1);
}

// Turns YWS_ID_NONE, and a null list, into kActionsNone, so callers have a single value to test.
int32_t YSAActionsDlg::_Selected(YWSWindow* list) const
{
    const uint16_t id = list != nullptr ? list->GetSelection() : YWS_ID_NONE;
    return id == YWS_ID_NONE ? kActionsNone : id;
}

void YSAActionsDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (m_bBusy || sender == nullptr || m_actions.IsNull() || m_features.IsNull())
        return;
    // Selecting or deleting items below may notify this handler again, and the flag makes such
    // nested calls return at once. It is cleared at the end, so a return added in between would
    // leave both lists without effect.
    m_bBusy = true;
    if (sender->GetId() == m_features->GetId())
    {
        const int32_t selection = _Selected(m_features);
        _RemoveAnimationFeature(selection);
        _SelectFeature(selection);
    }
    else if (sender->GetId() == m_actions->GetId())
    {
        // The list already shows the new action, but m_nCurrentAction still names the one being
        // left, and the save below relies on that. The animation entry has to go first, so that it
        // isn't taken for the current feature.
        const int32_t selection = _Selected(m_actions);
        _RemoveAnimationFeature(selection);
        // What the action left shows is its choice: an address typed for the
        // click survives a look at the drag.
        _SaveSelection(kActionsNone, kActionsNone);
        if (_IsAnimationAction(nullptr))
            _ShowAnimationFeature();
        else
            _SelectAction(selection);
    }
    _UpdateOkButton();
    m_bBusy = false;
}

void YSAActionsDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (id == YWS_ID_OK)
        _OnOK();
    else if (id == YWS_ID_CANCEL)
        EndDialog(YWS_RESULT_CANCEL);
    else if (id == YWS_ID_HELP)
        YDKShowHelp(L"Suite Software/Using Yorelsuite/Tools/Adding Actions to Objects/Adding Actions to Objects.htm");
}

void YSAActionsDlg::_OnOK()
{
    // OK stays disabled while the animation entry is chosen.
    if (m_nAnimationEntry != kActionsNone && _Selected(m_features) == m_nAnimationEntry)
        return;
    // Panel contents reach the tables when a selection changes, so the panel still on show must be
    // saved before the tables are applied.
    _SaveSelection(kActionsNone, kActionsNone);
    _ApplyToObject();
    EndDialog(YWS_RESULT_OK);
}

// Writes the tables to the object in three passes: action keys, removal of old feature values,
// then the new values. BeginUpdate and EndUpdate bracket the whole, so any early return added here
// must still reach EndUpdate.
void YSAActionsDlg::_ApplyToObject()
{
    if (!m_document.IsNull())
        m_document->BeginUpdate();
    // The snapshot and hadAnimation must be taken before the loop, which may overwrite the ONCLICK
    // text and remove entries they depend on.
    YDKPtr<YOSObject> copied;
    m_object->Clone(&copied);
    YDKPtr<YOMObject> snapshot = YOMAs<YOMObject>(copied);
    const bool hadAnimation = ActionsMetadataText(m_object, kActionsOnClick) == kActionsAnimation;

    std::vector<std::wstring> newKeys, oldKeys;
    for (uint16_t id : m_actionOrder)
    {
        YSA_ACTION_DATA action;
        if (!m_actionTable.Lookup(id, action))
            continue;
        const std::wstring featureKey = ActionsText(action.featureKey);
        const std::wstring actionKey = ActionsText(action.actionKey);
        // Unrecognized text under an action key stays on the object untouched.
        if (!featureKey.empty() && !YSAIsFeatureKey(featureKey.c_str()))
            continue;
        YDKPtr<YOSObject> value;
        const bool found = _GetFeatureValue(action.featureKey, value);
        if (found)
            newKeys.push_back(featureKey);
        // Only a feature key names an entry to remove: another text under
        // the action key is no feature and names none.
        const std::wstring old = ActionsMetadataText(m_object, actionKey.c_str());
        if (YSAIsFeatureKey(old.c_str()))
            oldKeys.push_back(old);
        // Without a stored value the action key is set to null, even if a feature was chosen. The
        // temporary pointer from ActionsString lives until the end of this statement, so the raw
        // pointer stays valid during the call.
        m_object->SetMetadata(actionKey.c_str(), found ? ActionsString(featureKey.c_str()).Get() : nullptr, 0);
    }
    // Removal must precede writing. An action that keeps HYPERLINK puts that key in both lists,
    // and removing last would delete the value just written. If both actions use one feature, its
    // key occurs twice and the same value is written twice.
    for (const std::wstring& key : oldKeys)
        m_object->SetMetadata(key.c_str(), nullptr, 0);
    for (const std::wstring& key : newKeys)
    {
        YDKPtr<YOSObject> value;
        if (_GetFeatureValue(YDKString(key.c_str()), value))
            m_object->SetMetadata(key.c_str(), value, 0);
    }

    if (hadAnimation)
    {
        // _OnOK returns early while the animation entry is selected, so a selected click action
        // shows something else by now.
        if (_Selected(m_actions) == m_nOnClickAction)
        {
            // Another feature replaced the click's animation.
            YDKPtr<YOMObject> page;
            if (!m_document.IsNull())
                m_document->GetActiveChild(&page);
            ClearObjectAnimation(m_object, page, true);
        }
        else if (!snapshot.IsNull())
        {
            // With another action selected, the click's animation is put back from the snapshot. A
            // key the snapshot lacks leaves value null, so it is cleared on the object as well.
            m_object->SetMetadata(kActionsOnClick, ActionsString(kActionsAnimation), 0);
            for (const wchar_t* key : kActionsAnimationKeys)
            {
                YDKPtr<YOSObject> value;
                snapshot->GetMetadata(key, &value);
                m_object->SetMetadata(key, value, 0);
            }
            // The click steps as they were (the object keeps its own table:
            // it is replaced, never added to).
            YDKPtr<YOMAnimation> steps = YOMAs<YOMAnimation>(m_object);
            YDKPtr<YOMAnimation> before = YOMAs<YOMAnimation>(snapshot);
            if (!steps.IsNull() && !before.IsNull())
            {
                // Both on-click kinds are emptied in one call by combining their flags, then
                // refilled kind by kind at the same indexes as in the snapshot. Without the
                // emptying, the old steps would remain beside the restored ones.
                steps->RemoveAll(YOM_ANIMATION_ON_CLICK | YOM_ANIMATION_ON_CLICK_2);
                for (uint32_t kind : {YOM_ANIMATION_ON_CLICK, YOM_ANIMATION_ON_CLICK_2})
                    for (uint32_t index = 0; index < before->GetCount(kind); ++index)
                    {
                        YOM_TRANSITION step{};
                        if (before->GetAt(kind, index, &step))
                            steps->Add(kind, index, &step);
                    }
            }
        }
    }
    if (!m_document.IsNull())
        m_document->EndUpdate(0);
}

// Compares keys exactly, including case. The key must not be null, because comparing a
// std::wstring with a null pointer is undefined.
int32_t YSAActionsDlg::GetActionItem(const wchar_t* actionKey) const
{
    for (uint16_t id : m_actionOrder)
    {
        YSA_ACTION_DATA action;
        if (m_actionTable.Lookup(id, action) && ActionsText(action.actionKey) == actionKey)
            return id;
    }
    return kActionsNone;
}

int32_t YSAActionsDlg::GetFeatureItem(const wchar_t* featureKey) const
{
    for (uint16_t id : m_featureOrder)
    {
        YSA_FEATURE_DATA feature;
        if (m_featureTable.Lookup(id, feature) && ActionsText(feature.featureKey) == featureKey)
            return id;
    }
    return kActionsNone;
}

// Null for an unknown key and for a feature without a panel. Panels exist from OnInitDialog until
// _EndRun, so after DoModal has returned the result is null for every key.
YDKPtr<YSAFeaturePanel> YSAActionsDlg::GetPanel(const wchar_t* featureKey) const
{
    YSA_FEATURE_DATA feature;
    const int32_t id = GetFeatureItem(featureKey);
    if (id == kActionsNone || !m_featureTable.Lookup(static_cast<uint16_t>(id), feature))
        return YDKPtr<YSAFeaturePanel>();
    return feature.panel;
}

// Gives the choice recorded in the action table, which can lag behind the list: a newly picked
// feature is entered at the next _SaveSelection. The text may also be one that names no feature,
// as loaded from the object.
std::wstring YSAActionsDlg::GetActionFeature(const wchar_t* actionKey) const
{
    YSA_ACTION_DATA action;
    const int32_t id = GetActionItem(actionKey);
    if (id == kActionsNone || !m_actionTable.Lookup(static_cast<uint16_t>(id), action))
        return std::wstring();
    return ActionsText(action.featureKey);
}

// The caller owns the dialog, which has no list items or panels until it is run.
std::unique_ptr<YSAFeatureDialog> YSACreateActionsDialog(YOMDocument* document, const wchar_t* documentFolder,
                                                         YOMObject* object, const wchar_t* actionKey,
                                                         const wchar_t* featureKey)
{
    return std::unique_ptr<YSAFeatureDialog>(
        new YSAActionsDlg(document, documentFolder, object, actionKey, featureKey));
}
