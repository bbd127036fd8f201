/*
 * Treats the feature as a switch: whatever value was shown before, a fresh one-byte data object
 * holding 1 is built on request, and an unexpected stored value is logged without being kept.
 */
#include "YSAClonePanel.h"

#include "YDKGlobals.h"
#include "YOMPageObjects.h"

void YSAClonePanel::SetValue(YOSObject* value)
{
    YDKPtr<YOSData> data = YOMAs<YOSData>(value);
    if (value != nullptr && (data.IsNull() || data->GetSize() != 1))
        YDK_LOG(YOS_LOG_ERROR, static_cast<YSAFeaturePanel*>(this), L"CLONE is no one-byte value: the clone is on");
}

YOSBOOL YSAClonePanel::GetValue(YOSObject** out)
{
    if (out == nullptr || g_oObjectFactory.IsNull())
        return 0;
    const uint8_t one = 1;
    YOSData* data = nullptr;
    if (!g_oObjectFactory->CreateData(&one, 1, 0, &data) || data == nullptr)
        return 0;
    *out = data;
    return 1;
}
