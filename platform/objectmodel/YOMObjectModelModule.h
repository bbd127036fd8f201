// The module "Object Model": registers the object factory, the serializer
// manager and the recognizer manager (under both of its names).
#pragma once

#include "YDKModule.h"

class YOMObjectModelModule final : public YOSModuleImpl
{
public:
    explicit YOMObjectModelModule(YOSRoot* root);

protected:
    YOSBOOL CreateServices() override;
};
