// The text tools program's globals: the one input tool window, the object
// factory its strokes are made with, the number of the object model's event
// type (the recognizer manager's events) and how the program ends. Tests that
// make the window in their own process put a shutdown recorder in place.
// GTK thread.
#pragma once

#include <cstdint>
#include <functional>

#include "YDKPtr.h"
#include "yom/YOMObjectModel.h"

class YSAWritingPadWindow;

extern YSAWritingPadWindow* g_pWritingPadWindow;
extern YDKPtr<YOMObjectFactory> g_pObjectFactory;
extern uint32_t g_nRecognizerEventType;

// Ends the program (YOSSystem::Shutdown (0) once idle) unless set.
extern std::function<void()> g_textToolsShutdown;
void YSAShutdownTextTools();
