/*
 * Holds the services, flag and event type numbers that the vote view's parts share in one process,
 * and builds the name under which a student is shown. The module fills the pointers and empties
 * them again, so code that uses them tests for null first. The event type numbers stay 0 until
 * YVMRegisterEventTypes has run with an event factory present.
 */
#include "YVMVoteViewGlobals.h"

#include <cwchar>
#include <string>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YVMMessageObject.h"
#include "yvm/YVMVoteViewFactory.h"

YDKPtr<YVMVoteViewFactory> g_oVoteViewFactory;
YDKPtr<YVMManager> g_oVoteManager;
YDKPtr<YVDDeviceManager> g_oVoteDeviceManager;
YDKPtr<YVDDeviceFactory> g_oVoteDeviceFactory;
YDKPtr<YVMMessageObject> g_oVoteSettings;
YDKPtr<YVMVoteViewManager> g_oVoteViewManager;
bool g_bMessageBusHost = false;

uint32_t g_nVoteModelEventType = 0;
uint32_t g_nVoteDeviceEventType = 0;
uint32_t g_nMultimediaEventType = 0;
uint32_t g_nVoteSettingsEventType = 0;
uint32_t g_nApplicationEventType = 0;

void YVMRegisterEventTypes()
{
    if (g_oEventFactory.IsNull())
        return;
    g_nVoteModelEventType = g_oEventFactory->RegisterEventType(&YVM_EVENT_TYPE);
    g_nVoteDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
    g_nMultimediaEventType = g_oEventFactory->RegisterEventType(&YMS_EVENT_TYPE_PLAYER);
    g_nVoteSettingsEventType = g_oEventFactory->RegisterEventType(&YVM_EVENT_TYPE_SETTINGS);
    g_nApplicationEventType = g_oEventFactory->RegisterEventType(&YOS_EVENT_TYPE_APPLICATION);
}

namespace
{
std::wstring Text(YOSString* string)
{
    // A null string or null buffer becomes an empty text, since a std::wstring must not be built
    // from a null pointer.
    return string != nullptr && string->GetBuffer() != nullptr ? std::wstring(string->GetBuffer()) : std::wstring();
}

// The format's one wide-string argument; any other conversion is kept as
// written, so a translated text cannot read arguments that are not there.
std::wstring FormatOne(const wchar_t* format, const std::wstring& argument)
{
    std::wstring text;
    bool used = false;
    // With the argument 7, "No. %ls, 100%%" gives "No. 7, 100%", and a second %ls would stay in
    // the text as written. The look ahead ends at the terminating zero, so a lone % at the end is
    // copied like any other character.
    for (const wchar_t* at = format; *at != 0; ++at)
    {
        if (at[0] == L'%' && at[1] == L'%')
        {
            text += L'%';
            ++at;
        }
        else if (!used && at[0] == L'%' && at[1] == L'l' && at[2] == L's')
        {
            text += argument;
            used = true;
            at += 2;
        }
        else if (!used && at[0] == L'%' && at[1] == L's')
        {
            text += argument;
            used = true;
            ++at;
        }
        else
            text += *at;
    }
    return text;
}
} // namespace

bool GetStudentDisplayName(YVMStudent* student, YOSString** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (student == nullptr || g_oObjectFactory.IsNull())
        return false;
    YDKPtr<YOSString> first;
    student->GetFirstName(&first);
    std::wstring name;
    if (student->IsHidden())
    {
        // Without a translated format the bare %ls leaves the first name alone as the whole name.
        const wchar_t* format = YDKGetModuleString(L"STR_ANONYMOUS_STUDENT");
        name = FormatOne(format != nullptr ? format : L"%ls", Text(first));
    }
    else
    {
        YDKPtr<YOSString> last;
        student->GetLastName(&last);
        name = Text(first);
        if (!name.empty())
            name += L' ';
        name += Text(last);
    }
    return g_oObjectFactory->CreateString(name.c_str(), out) && *out != nullptr;
}
