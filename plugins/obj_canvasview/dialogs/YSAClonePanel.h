// The panel of "CLONE": no window and no settings; its value is always the
// one-byte data object 1.
#pragma once

#include "YSAFeaturePanel.h"

class YSAClonePanel final : public YSACountedPanel
{
public:
    YWSWindow* GetWindow() override { return nullptr; }
    // Keeps nothing; a stored value other than one byte is noted in the log.
    void SetValue(YOSObject* value) override;
    YOSBOOL GetValue(YOSObject** out) override;
};
