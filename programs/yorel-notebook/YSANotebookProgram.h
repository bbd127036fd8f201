// The notebook program's entry and its application callback.
#pragma once

#include "YDKApplication.h"

class YSANotebookWindow;

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;

    bool StartFailed() const { return m_bStartFailed; }

private:
    void _ReleaseFactories();

    bool m_bStartFailed = false;
};

// The process's main window while the program runs; none before and after.
YSANotebookWindow* YSAGetNotebookWindow();

// Runs the notebook; 1 after a failed start, else 0.
int NotebookMain(const wchar_t* commandLine);
