// Application archives, running instances and the application manager.
#pragma once

#include "YOSInterface.h"

class YOSApplicationManager : public YOSInterface
{
};
