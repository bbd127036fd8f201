// The core object, the root registry of services, the module loader and the
// module interface of plug-ins.
#pragma once

#include "YOSInterface.h"

class YOSCore : public YOSInterface
{
};

class YOSRoot : public YOSInterface
{
};

class YOSLoader : public YOSInterface
{
};

class YOSModule : public YOSInterface
{
};
