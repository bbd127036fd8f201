// Helpers of the wizard's vocabulary.
#include "YICActivityTypes.h"

#include "YICContentModel.h"

// Reads an item's key and checks a handle's sequence number. A mismatch is logged with both
// numbers; without a service the check logs -1 as the current number and fails, even for a handle
// whose own number is -1.
YDKString YICItemKey(YICItem* item)
{
    YDKString key;
    if (item != nullptr && !item->GetProperty(YIC_PROPERTY_KEY, key.Reset()))
        key.Clear();
    return key;
}

bool YICValidSequenceNumber(const char* unit, YICActivitySequenceSource* service, int32_t sequence)
{
    const int32_t current = service != nullptr ? service->GetSequenceNumber() : -1;
    if (service != nullptr && current == sequence)
        return true;
    if (YOSDebug* logger = g_oDebug.Get())
        logger->LogFormat(unit, __LINE__, "ValidSequenceNumber", YOS_LOG_ERROR, YOS_LOG_FLAG_SHARED, 0, nullptr,
                          L"Invalid sequence number [%d:%d]", int(sequence), int(current));
    return false;
}
