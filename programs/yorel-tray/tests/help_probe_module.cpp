// A help-only plug-in for the system program's tests: its help manager
// appends each topic it is asked for, one a line, to the file that
// $TRAY_HELP_LOG names. It takes part in the set-up, so that the bus host,
// which loads only the modules of the set-up and of the window system,
// loads it too.
#include <cstdlib>
#include <string>

#include "AppendLine.h"
#include "YDKCounted.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "yhs/YHSHelp.h"

namespace
{
class HelpProbe final : public YDKCounted<YHSHelpManager>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YHSHelpManager>(this, id, out);
    }
    YOSBOOL ShowHelp(const wchar_t* topic) override
    {
        const char* path = std::getenv("TRAY_HELP_LOG");
        if (path == nullptr || topic == nullptr)
            return 0;
        return yoreltest::AppendLine(path, YDKToUTF8(topic)) ? 1 : 0;
    }
};

class HelpProbeModule final : public YOSModuleImpl
{
public:
    explicit HelpProbeModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Help Probe", L"Records the help topics asked for.", nullptr, YDK_MODULE_FLAG_SETUP, 0,
                               {}, {}, {IID_YHSHelpManager}})
    {
    }

protected:
    YOSBOOL CreateServices() override { return RegisterService(IID_YHSHelpManager, new HelpProbe()); }
};
} // namespace

YDK_IMPLEMENT_MODULE(HelpProbeModule)
