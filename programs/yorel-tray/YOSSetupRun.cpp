#include "YOSSetupRun.h"

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOSTrayText.h"
#include "yce/YCEManagers.h"

namespace
{
// The longest item text, in characters.
constexpr size_t kSetupItemLimit = 256;

bool SetupWanted(YOSApplication* application, std::wstring* sysName)
{
    YDKPtr<YOSString> name;
    if ((application->GetFlags() & YOS_APPFLAG_SYSINSTANCE) == 0 || !application->GetSysName(&name))
        return false;
    *sysName = YOSStringText(name);
    if (*sysName == L"bus:system" || *sysName == L"bus:settings")
        return false;
    YDKPtr<YOSXMLElement> parameter;
    if (!application->FindParameter(L"SUPPORTS_SETUP", &parameter) || parameter.IsNull())
        return false;
    YDKPtr<YOSString> value;
    return YDKGetElementText(parameter, &value) && YOSStringText(value) == L"yes";
}

std::wstring SetupItemText(const YOS_SETUP_RUN& run, YOSApplication* application, const std::wstring& sysName)
{
    YDKPtr<YOSString> name;
    const std::wstring display = application->GetName(&name) ? YOSStringText(name) : sysName;
    std::wstring item;
    if (YOSFormatOneText(run.itemFormat, display, kSetupItemLimit, &item))
        return item;
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"The set-up item text '%ls' is no format for one name", run.itemFormat.c_str());
    return display.substr(0, kSetupItemLimit);
}
} // namespace

int YOSRunSetup(const YOS_SETUP_RUN& run)
{
    YDKPtr<YOSApplicationManager> manager;
    YDKPtr<YOSList> applications;
    if (run.root == nullptr || !run.root->GetInterface(&manager) || !manager->GetApplications(&applications) ||
        applications.IsNull())
        return 0;
    const wchar_t* commandLine = run.silent ? L"-install -silent" : L"-install";
    int started = 0;
    YOSInterface* item = nullptr;
    while (applications->PopHead(&item))
    {
        YDKPtr<YOSInterface> held;
        held.Attach(item);
        YDKPtr<YOSApplication> application;
        std::wstring sysName;
        if (held.IsNull() || !held.QueryInterface(application) || !SetupWanted(application, &sysName))
            continue;
        const int32_t index = run.setup != nullptr ? run.setup->BeginItem(SetupItemText(run, application, sysName).c_str())
                                                   : -1;
        YDKPtr<YOSApplicationInstance> instance;
        if (application->Launch(commandLine, &instance) && !instance.IsNull())
        {
            ++started;
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"Set-up of '%ls' started (process %d)", sysName.c_str(),
                    instance->GetProcessId());
            if (!instance->Wait(run.waitLimitMs))
                YDK_LOG(YOS_LOG_ERROR, nullptr,
                        L"The set-up of '%ls' (process %d) did not end within %u s: it is left running and the "
                        L"set-up goes on",
                        sysName.c_str(), instance->GetProcessId(), run.waitLimitMs / 1000);
        }
        else
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The set-up of '%ls' could not be started", sysName.c_str());
        }
        if (index != -1)
            run.setup->EndItem(index);
    }
    return started;
}
