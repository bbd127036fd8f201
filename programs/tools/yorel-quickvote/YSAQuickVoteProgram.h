// The quick vote program's entry, its application callback and its state:
// the vote view factory taken at start and the one window. Tests that make
// the window in their own process set the factory and a shutdown recorder.
// GTK thread.
#pragma once

#include <functional>

#include "YDKApplication.h"
#include "YDKPtr.h"

class YSAAskWindow;
class YVMVoteViewFactory;

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;
};

// Runs the quick vote program; 0 however it ended.
int AskProgramMain(const wchar_t* commandLine);

extern YDKPtr<YVMVoteViewFactory> g_pVoteViewFactory;
extern YSAAskWindow* g_pAskWindow;
// Ends the program (YOSSystem::Shutdown (0) once idle) unless set.
extern std::function<void()> g_quickVoteShutdown;
void YSAShutdownQuickVote();
