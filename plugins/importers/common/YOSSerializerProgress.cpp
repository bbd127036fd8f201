#include "YOSSerializerProgress.h"

#include "YOMInkFiles.h"

bool YOSSerializerProgress(YOMProgressReceiver* receiver, uint32_t kind, uint32_t total, uint32_t current)
{
    return yomink::PostProgress(receiver, kYOSSerializerProgressId, kind, total, current);
}
