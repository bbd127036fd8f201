/*
 * Defines the module's shared globals and its live-object counter, a local static initialised on
 * first use.
 */
#include "YICLessonWizardGlobals.h"

#include "YICLessonWizardFactoryImpl.h"

YDKPtr<YICLessonWizardFactoryImpl> g_oWizardFactory;
YDKPtr<YICRepositoryManager> g_oRepositoryManager;
uint32_t g_nWizardDragFormat = 0;

std::atomic<int32_t>& YICWizardObjectCount()
{
    static std::atomic<int32_t> count{0};
    return count;
}
