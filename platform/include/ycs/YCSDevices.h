// The capture device system's services as the kit's device facility binds
// them. The factories are bound only in the process that hosts the message
// bus.
#pragma once

#include "YOSInterface.h"

class YCSDeviceManager : public YOSInterface
{
};

class YCSPenManager : public YOSInterface
{
};

class YCSDeviceFactory : public YOSInterface
{
};

class YCSPenFactory : public YOSInterface
{
};
