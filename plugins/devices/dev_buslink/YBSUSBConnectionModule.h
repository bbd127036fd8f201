// The module "USB Connection": four USB connections offered to the
// byte-stream device source; its archive holds the string table.
#pragma once

#include "YBSConnectionModule.h"
#include "YDKPtr.h"

class YOSStringTable;

class YBSUSBConnectionModule final : public YBSConnectionModule
{
public:
    explicit YBSUSBConnectionModule(YOSRoot* root);
    YOSBOOL Shutdown() override;

protected:
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YOSStringTable> m_strings;
};
