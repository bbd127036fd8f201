// The module "Vote View Model": the vote view factory as a service of the
// root in every process that votes; from service start to service stop the
// shared vote settings, and in the process that hosts the message bus also
// a manager of its own, the class window (hidden until "YVM_ATTENDANCE"),
// the vote page of the settings window and the anonymous class.
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"

class YVMVoteSettingsWindow;
class YVMVoteViewClassWindow;

class YVMVoteViewModule final : public YOSModuleImpl
{
public:
    explicit YVMVoteViewModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL MergeInterfaces(YOSList* ids, int32_t flag) override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

    // The bus host's windows, made and released on the GTK thread.
    YVMVoteViewClassWindow* GetClassWindow() const { return m_classWindow.Get(); }
    YVMVoteSettingsWindow* GetVoteSettingsWindow() const { return m_pVoteSettingsWindow; }

private:
    static YOSBOOL _MakeWindows(void* module);
    static YOSBOOL _ReleaseWindows(void* module);

    bool m_bMessages = false;
    YDKPtr<YVMVoteViewClassWindow> m_classWindow;
    YVMVoteSettingsWindow* m_pVoteSettingsWindow = nullptr;
};
