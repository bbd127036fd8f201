// The file-system service and the standard folders.
#pragma once

#include "YOSInterface.h"

class YOSFileSystem : public YOSInterface
{
};
