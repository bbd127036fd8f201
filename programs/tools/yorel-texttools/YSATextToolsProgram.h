// The text tools program's entry and its application callback.
#pragma once

#include "YDKApplication.h"

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override;
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override;
};

// Whether a command word asks for a toggle: "<TOGGLE>", or an XML element
// whose NAME is "TOGGLE" (letter case counts).
bool YSAIsToggleWord(const wchar_t* word);

// Runs the text tools; 0 however it ended.
int TextToolsMain(const wchar_t* commandLine);
