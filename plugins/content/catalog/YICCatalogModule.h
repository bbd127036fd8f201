// The content model module: registers the repository manager and the item
// factory with the root.
#pragma once

#include "YDKModule.h"

class YICCatalogModule final : public YOSModuleImpl
{
public:
    explicit YICCatalogModule(YOSRoot* root);

protected:
    YOSBOOL CreateServices() override;
};
