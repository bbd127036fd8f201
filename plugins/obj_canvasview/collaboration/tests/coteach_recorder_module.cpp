// A stand-in of the collaboration plug-in for the tests that run the staged
// system program: in the bus host it takes the command APS_COTEACH_LAUNCH
// and appends each one it gets to the file $COTEACH_RECORD, as the line
// "FILE1<TAB>FILE2<TAB>attribute count". Never staged.
#include <cstdlib>
#include <string>

#include "AppendLine.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YDKXMLUtils.h"
#include "yce/YCEManagers.h"

namespace
{
class CoteachRecorder final : public YOSModuleImpl, public YCECommandCallback
{
public:
    explicit CoteachRecorder(YOSRoot* root)
        : YOSModuleImpl(root, {L"Coteach Recorder", L"Records the collaboration launches it is handed.", nullptr,
                               YDK_MODULE_FLAG_SETUP, 0, {}, {IID_YCECommandManager}, {}})
    {
    }

    YOSBOOL OnServiceStart() override
    {
        if (!m_commands.IsNull() || g_oRoot.IsNull() ||
            !g_oRoot->GetInterface(IID_YCECommandManager, m_commands.Receive()) || m_commands.IsNull())
            return 1;
        if (!m_commands->RegisterCommand(L"APS_COTEACH_LAUNCH", this))
            m_commands.Release();
        return 1;
    }
    YOSBOOL OnServiceStop() override
    {
        if (!m_commands.IsNull())
            m_commands->UnregisterCommand(L"APS_COTEACH_LAUNCH");
        m_commands.Release();
        return 1;
    }

    YOSBOOL HandleCommand(const wchar_t*, YOSXMLElement* command) override
    {
        const char* record = std::getenv("COTEACH_RECORD");
        if (record == nullptr || command == nullptr)
            return 0;
        std::wstring first, second;
        YDKGetAttributeText(command, L"FILE1", first);
        YDKGetAttributeText(command, L"FILE2", second);
        YDKPtr<YOSList> attributes;
        const uint32_t count = command->GetAttributes(&attributes) && !attributes.IsNull() ? attributes->GetCount() : 0;
        return yoreltest::AppendLine(record, YDKToUTF8(first.c_str()) + "\t" + YDKToUTF8(second.c_str()) + "\t" +
                                                 std::to_string(count))
                   ? 1
                   : 0;
    }

private:
    YDKPtr<YCECommandManager> m_commands;
};
} // namespace

YDK_IMPLEMENT_MODULE(CoteachRecorder)
