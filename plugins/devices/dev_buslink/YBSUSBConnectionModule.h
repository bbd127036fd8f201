// The module "USB Connection": four USB connections offered to the
// byte-stream device source; its archive holds the string table. The
// simulated bus of the tests puts a module of its own in its place.
#pragma once

#include "YBSConnectionModule.h"
#include "YDKPtr.h"

class YOSStringTable;

class YBSUSBConnectionModule : public YBSConnectionModule
{
public:
    explicit YBSUSBConnectionModule(YOSRoot* root);
    YOSBOOL Shutdown() override;

protected:
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YOSStringTable> m_strings;
};
