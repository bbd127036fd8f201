#include "YSAFeaturePanel.h"

#include <cwchar>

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
    for (const wchar_t* known : {L"HYPERLINK", L"CLONE", L"AUDIO", L"ANIMATION"})
        if (std::wcscmp(key, known) == 0)
            return true;
    return false;
}
