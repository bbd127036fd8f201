// Resource archives, their tables and string tables.
#pragma once

#include "YOSInterface.h"

class YOSResourceFactory : public YOSInterface
{
};

class YOSResourcePropertyManager : public YOSInterface
{
};

class YOSResourcePropertyFactory : public YOSInterface
{
};

class YOSResource : public YOSInterface
{
};

class YOSResourceProperty : public YOSInterface
{
};

class YOSStringTable : public YOSInterface
{
};
