// The markup program's state, made by its start and released by its exit:
// the four services it asks the root for, the clock its snapshot time comes
// from and how it ends. Tests that make the markup window in their own
// process put clocks, tool managers and shutdown recorders of their own in
// place. GTK thread.
#pragma once

#include <functional>

#include "YDKPtr.h"
#include "YOSSystem.h"

class YOMCanvasViewFactory;
class YOMEditorToolsManager;
class YOMObjectFactory;
class YOMSettingsManager;

struct YSA_MARKUP_STATE
{
    YDKPtr<YOMObjectFactory> objectFactory;
    YDKPtr<YOMCanvasViewFactory> viewFactory;
    YDKPtr<YOMEditorToolsManager> editorToolsManager;
    YDKPtr<YOMSettingsManager> settingsManager;
    // The local time now; YOSSystem::GetLocalTime when not set.
    std::function<YOS_SYSTEM_TIME()> clock;
    // Ends the program; YOSSystem::Shutdown (0) once idle when not set.
    std::function<void()> shutdown;
};

YSA_MARKUP_STATE& YSAMarkupState();
YOS_SYSTEM_TIME YSAMarkupNow();
void YSAShutdownMarkup();
