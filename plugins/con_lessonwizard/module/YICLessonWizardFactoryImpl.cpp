/*
 * Gives each caller a new wizard window and refuses a null out pointer.
 */
#include "YICLessonWizardFactoryImpl.h"

#include "YICLessonWizardWindowImpl.h"

YOSBOOL YICLessonWizardFactoryImpl::CreateWizardWindow(YICLessonWizardWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = new YICLessonWizardWindowImpl();
    return 1;
}
