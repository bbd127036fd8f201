// The loopback message bus between the processes of the suite.
#pragma once

#include "YOSInterface.h"

class YOSMessageBus : public YOSInterface
{
};
