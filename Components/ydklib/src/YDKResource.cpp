#include "YDKResource.h"

bool YDKGetAudioClip(const wchar_t* key, YMSAudioClip** out)
{
    return YDKGetTableItem<&YMSAudioClipTable::GetClip>(key, g_pAudioClipTable, out);
}
