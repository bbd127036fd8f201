// The launcher program's entry and its application callback.
#pragma once

#include "YDKApplication.h"

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;
};

// Runs the launcher; 0 however it ended.
int LauncherMain(const wchar_t* commandLine);
