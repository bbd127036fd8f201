// The panels of the actions dialog and the records the dialog keeps. A page
// object reacts to a click ("ONCLICK") and to a drag ("ONDRAG") with one
// feature each: none, "HYPERLINK", "CLONE" or "AUDIO". A panel shows the
// value stored under its feature key in its own controls and builds a new
// value from them; the dialog writes the keys into the object's metadata.
//
// Panels are counted atomically and answer QueryInterface for YOSInterface
// only: the panel interface has no id of its own. GTK thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "YDKCounted.h"
#include "YDKObject.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSObject.h"

class YWSFileDialog;
class YWSWindow;

class YSAFeaturePanel : public YOSInterface
{
public:
    // The panel's window inside the dialog (not retained), or null.
    virtual YWSWindow* GetWindow() = 0;
    // Shows the stored value (null: none); keeps a copy at most.
    virtual void SetValue(YOSObject* value) = 0;
    // A new value with one reference for the caller; out stays untouched
    // when the panel has none. The host ignores the answer.
    virtual YOSBOOL GetValue(YOSObject** out) = 0;
};

// The count and the identity every panel shares.
class YSACountedPanel : public YDKCounted<YSAFeaturePanel>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YDKQueryInterfaceOnly(static_cast<YSAFeaturePanel*>(this), id, out);
    }
};

// One action of the dialog: its metadata key and the feature chosen for it
// (empty for none).
struct YSA_ACTION_DATA
{
    YDKString actionKey;
    YDKString featureKey;
};

// One feature of the dialog: its metadata key (empty for none) and the panel
// that edits its value (none for none).
struct YSA_FEATURE_DATA
{
    YDKString featureKey;
    YDKPtr<YSAFeaturePanel> panel;
};

// Boxes of the records order by the texts of their keys (equal keys held in
// two string objects are equal), then by the panel's identity.
int32_t YDKBoxCompare(const YSA_ACTION_DATA& a, const YSA_ACTION_DATA& b);
int32_t YDKBoxCompare(const YSA_FEATURE_DATA& a, const YSA_FEATURE_DATA& b);

// One target of the hyperlink panel beyond its fixed items.
constexpr uint32_t YSA_LINK_PAGE = 0;
constexpr uint32_t YSA_LINK_ATTACHMENT = 1;
struct YSALinkInfo
{
    uint16_t itemId;
    uint32_t kind;
    // The attachment's file name, without folder; empty for pages.
    YDKString name;
};

// The feature keys an action may name; any other text names no feature.
bool YSAIsFeatureKey(const wchar_t* key);

// What the panels share: their window made from the layout inside the host
// (null, logged, when it cannot be made), a control of it by name, and the
// path of a file the user chose in an open dialog at the remembered folder
// (filters given by the caller); false when cancelled.
YWSWindow* YSACreatePanelWindow(const wchar_t* layout, YWSWindow* host);
YDKPtr<YWSWindow> YSAPanelControl(YWSWindow* window, const wchar_t* name);
bool YSAChooseFile(YWSWindow* parent, const std::function<void(YWSFileDialog*)>& filters, std::wstring* path);
