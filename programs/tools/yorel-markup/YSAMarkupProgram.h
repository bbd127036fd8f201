// The markup program's entry and its application callback.
#pragma once

#include "YDKApplication.h"

class YSAMarkupWindow;

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;
};

// Runs the markup program; 0 however it ended.
int MarkupMain(const wchar_t* commandLine);

// The one markup window while the program runs.
extern YSAMarkupWindow* g_pMarkupWindow;
