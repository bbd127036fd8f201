// Databases over SQLite.
#pragma once

#include "YOSInterface.h"

class YOSDatabaseManager : public YOSInterface
{
};

class YOSDatabaseFactory : public YOSInterface
{
};
