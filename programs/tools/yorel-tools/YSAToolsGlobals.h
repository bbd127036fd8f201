// The tools program's state, made by its start and released by its exit:
// the services it drives, the event type numbers its toolboxes compare with,
// and the one toolbox manager. GTK thread.
#pragma once

#include <cstdint>
#include <functional>

#include "YDKPtr.h"

class YOMEditorToolsManager;
class YISManager;
class YSAToolsWindowManager;

struct YSA_TOOLS_STATE
{
    YDKPtr<YOMEditorToolsManager> editorToolsManager;
    YDKPtr<YISManager> interactiveManager;
    uint32_t editorToolsEvent = 0;
    uint32_t interactiveEvent = 0;
    uint32_t applicationEvent = 0;
    uint32_t colorPickerEvent = 0;
    uint32_t windowEvent = 0;
    // Ends the program (YOSSystem::Shutdown (0)); tests that make toolboxes
    // in their own process put a recorder in its place.
    std::function<void()> shutdown;
};

YSA_TOOLS_STATE& YSAToolsState();
// Registers the five event types; answers false without an event factory.
bool YSARegisterToolsEventTypes();
// Asks the system to end the program.
void YSAShutdownTools();

extern YSAToolsWindowManager* g_pToolsWindowManager;
