/*
 * Both overloads forward to yomink::PostProgress and return its answer; the shorter one supplies
 * the shared event id for posters without their own.
 */
#include "YOSSerializerProgress.h"

#include "YOMInkFiles.h"

bool YOSSerializerProgress(YOMProgressReceiver* receiver, uint32_t kind, uint32_t total, uint32_t current)
{
    return YOSSerializerProgress(receiver, kYOSSerializerProgressId, kind, total, current);
}

bool YOSSerializerProgress(YOMProgressReceiver* receiver, uint32_t eventId, uint32_t kind, uint32_t total,
                           uint32_t current)
{
    return yomink::PostProgress(receiver, eventId, kind, total, current);
}
