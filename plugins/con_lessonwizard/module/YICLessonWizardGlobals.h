// What the wizard's module holds for the whole plug-in: the registered
// factory, the content repository manager every run takes its repository
// from, and the data format of the wizard's dragged items; also a count of
// the wizard's live dialogs and steps, which tests read to find a leak.
// Set by the module's start and cleared by its stop, on the core's start
// and stop sequence; read on the GTK thread in between.
#pragma once

#include <atomic>
#include <cstdint>

#include "YDKPtr.h"
#include "YICContentModel.h"

class YICLessonWizardFactoryImpl;

extern YDKPtr<YICLessonWizardFactoryImpl> g_oWizardFactory;
extern YDKPtr<YICRepositoryManager> g_oRepositoryManager;
extern uint32_t g_nWizardDragFormat;

// Dialogs and steps alive now.
std::atomic<int32_t>& YICWizardObjectCount();
