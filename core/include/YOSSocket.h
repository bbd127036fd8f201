// Sockets.
#pragma once

#include "YOSInterface.h"

class YOSSocketFactory : public YOSInterface
{
};
