// The registry: sections and values in the three registry files.
#pragma once

#include "YOSInterface.h"

class YOSRegistry : public YOSInterface
{
};
