/*
 * Holds the record ordering and the helpers that the feature panels build on. A panel first has
 * its window made from a layout, then looks up its controls in that window by name. The file
 * helper runs a dialog and joins the chosen folder and name into one path. Failures come back as
 * null or false, so callers must test each result.
 */
#include "YSAFeaturePanel.h"

#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMFileDialogs.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
int32_t FeatureKeyCompare(const YDKString& a, const YDKString& b)
{
    return YDKObjectTraits<YDKString>::Compare(a, b);
}
} // namespace

int32_t YDKBoxCompare(const YSA_ACTION_DATA& a, const YSA_ACTION_DATA& b)
{
    const int32_t action = FeatureKeyCompare(a.actionKey, b.actionKey);
    return action != 0 ? action : FeatureKeyCompare(a.featureKey, b.featureKey);
}

int32_t YDKBoxCompare(const YSA_FEATURE_DATA& a, const YSA_FEATURE_DATA& b)
{
    const int32_t feature = FeatureKeyCompare(a.featureKey, b.featureKey);
    return feature != 0 ? feature : YDKCompareAddresses(a.panel.Get(), b.panel.Get());
}

bool YSAIsFeatureKey(const wchar_t* key)
{
    if (key == nullptr)
        return false;
    // The comparison is exact, case included: "CLONE" is known, while "clone" and the empty key of
    // no feature are not.
    for (const wchar_t* known : {L"HYPERLINK", L"CLONE", L"AUDIO", L"ANIMATION"})
        if (std::wcscmp(key, known) == 0)
            return true;
    return false;
}

YWSWindow* YSACreatePanelWindow(const wchar_t* layout, YWSWindow* host)
{
    YWSWindow* window = nullptr;
    if (g_oWindowTable.IsNull() || !g_oWindowTable->CreateLayoutPanel(layout, host, 0, 0, 0, 0, &window) ||
        window == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The panel %ls cannot be made", layout);
        return nullptr;
    }
    return window;
}

YDKPtr<YWSWindow> YSAPanelControl(YWSWindow* window, const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    if (window != nullptr)
        window->GetControl(name, 1, &control);
    return control;
}

bool YSAChooseFile(YWSWindow* parent, const std::function<void(YWSFileDialog*)>& filters, std::wstring* path)
{
    YDKPtr<YWSFileDialog> dialog;
    if (path == nullptr || !CreateFileDialogAtLastPath(parent, &dialog) || dialog.IsNull())
        return false;
    if (filters)
        filters(dialog);
    YDKPtr<YOSString> folder, name;
    // The path is written only on success. A missing folder leaves the bare file name, and no
    // separator is added between the two parts.
    if (RunFileDialogAndRememberPath(dialog, parent) != YWS_RESULT_OK || !dialog->GetFolder(&folder) ||
        !dialog->GetFileName(&name) || name.IsNull())
        return false;
    *path = std::wstring(folder.IsNull() ? L"" : folder->GetBuffer()) + name->GetBuffer();
    return true;
}
