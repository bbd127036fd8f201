// The wizard factory the module registers: each call makes an independent
// wizard dialog. Any thread; the dialogs it makes are used on the GTK
// thread.
#pragma once

#include "YDKCounted.h"
#include "yic/YICLessonWizard.h"

class YICLessonWizardFactoryImpl final : public YDKCounted<YICLessonWizardFactory>
{
public:
    // Only YOSInterface: callers reach the factory through the root.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL CreateWizardWindow(YICLessonWizardWindow** out) override;
};
