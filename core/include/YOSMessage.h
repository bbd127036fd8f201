// Message objects: named state shared across processes.
#pragma once

#include "YOSInterface.h"

class YOSMessageFactory : public YOSInterface
{
};
