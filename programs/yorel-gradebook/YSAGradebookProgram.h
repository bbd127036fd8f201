// The gradebook program's entry and its application callback.
#pragma once

#include "YDKApplication.h"

class YSAGradebookWindow;

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;

private:
    bool m_bMessages = false;
};

// The process's main window from the start event to the exit event.
YSAGradebookWindow* YSAGetGradebookWindow();

// Runs the gradebook; 0, also when running failed.
int GradebookMain(const wchar_t* commandLine);
