// The actions dialog ("LAYOUT_ACTION"): the reaction of a page object to a
// click ("ONCLICK") and to a drag ("ONDRAG"), each none, a hyperlink, a
// clone or a sound, edited in the feature's panel under the features list.
// OK writes the action keys and the feature values into the object's
// metadata in one update of the document; an on-click animation of the
// animation dialog shows as a read-only entry and survives edits of the drag.
//
// The page view makes one per run (YSACreateActionsDialog, filled into its
// creator hook by the module) and destroys it after DoModal. GTK thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "YSAFeaturePanel.h"
#include "YSAPageDialogBase.h"
#include "YSASinglePageWindow.h"

class YSAActionsDlg final : public YSAPageDialogBase, public YSAFeatureDialog
{
public:
    // The document holding the object, the folder of its file (null: none),
    // the object, and the action and feature to show first (null: chosen
    // from the object).
    YSAActionsDlg(YOMDocument* document, const wchar_t* documentFolder, YOMObject* object, const wchar_t* actionKey,
                  const wchar_t* featureKey);
    ~YSAActionsDlg() override;

    // 1 when OK wrote the choices into the object; 2 when cancelled or the
    // layout cannot be made (the object is unchanged).
    uint32_t DoModal(YWSWindow* parent) override;

    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    // While DoModal runs (tests drive it): the item ids of the lists' entries
    // by key, the current pair, and the panel of a feature key.
    int32_t GetActionItem(const wchar_t* actionKey) const;
    int32_t GetFeatureItem(const wchar_t* featureKey) const;
    int32_t GetCurrentAction() const { return m_nCurrentAction; }
    int32_t GetCurrentFeature() const { return m_nCurrentFeature; }
    int32_t GetAnimationItem() const { return m_nAnimationEntry; }
    YDKPtr<YSAFeaturePanel> GetPanel(const wchar_t* featureKey) const;
    // The feature key recorded for an action; empty for none.
    std::wstring GetActionFeature(const wchar_t* actionKey) const;

private:
    void OnInitDialog() override;

    int32_t _AddAction(const wchar_t* labelKey, const wchar_t* actionKey);
    int32_t _AddFeature(const wchar_t* labelKey, const wchar_t* featureKey, YSAFeaturePanel* panel);
    void _StoreFeatureValue(const YDKString& featureKey, YOSObject* value);
    bool _GetFeatureValue(const YDKString& featureKey, YDKPtr<YOSObject>& out) const;
    void _SaveSelection(int32_t actionId, int32_t featureId);
    void _SelectAction(int32_t actionId);
    void _SelectActionByKey(const wchar_t* key);
    void _SelectFeature(int32_t featureId);
    void _SelectFeatureByKey(const wchar_t* key);
    int32_t _LoadFromObject();
    void _ApplyToObject();
    bool _IsAnimationAction(const wchar_t* actionKey);
    void _ShowAnimationFeature();
    void _RemoveAnimationFeature(int32_t selection);
    void _UpdateOkButton();
    void _HidePanels(YWSWindow* except);
    int32_t _Selected(YWSWindow* list) const;
    void _OnOK();
    void _EndRun();

    YDKPtr<YOMDocument> m_document;
    std::wstring m_folder;
    YDKPtr<YOMObject> m_object;
    std::wstring m_firstAction;
    std::wstring m_firstFeature;

    YDKPtr<YWSWindow> m_actions;
    YDKPtr<YWSWindow> m_features;
    YDKPtr<YWSWindow> m_ok;
    // Keyed by the entries' item ids; the orders are the lists' own.
    YDKMap<uint16_t, YSA_FEATURE_DATA> m_featureTable;
    YDKMap<uint16_t, YSA_ACTION_DATA> m_actionTable;
    std::vector<uint16_t> m_featureOrder;
    std::vector<uint16_t> m_actionOrder;
    // The last value known of each feature key (a copy), shared by both
    // actions.
    YDKMap<YDKString, YDKPtr<YOSObject>> m_featureValues;
    std::vector<uint16_t> m_itemIds;
    int32_t m_nCurrentAction = -1;
    int32_t m_nOnClickAction = -1;
    int32_t m_nCurrentFeature = -1;
    int32_t m_nAnimationEntry = -1;
    bool m_bBusy = false;
};

// The creator the module gives the page view.
std::unique_ptr<YSAFeatureDialog> YSACreateActionsDialog(YOMDocument* document, const wchar_t* documentFolder,
                                                         YOMObject* object, const wchar_t* actionKey,
                                                         const wchar_t* featureKey);
