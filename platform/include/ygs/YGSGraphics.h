// The graphics services as the kit's graphics facility binds them. The
// graphics plug-in registers the factory and the manager with the root; an
// archive's "IMAGETABLE" is its image table.
#pragma once

#include "YOSResource.h"

class YGSGraphicsFactory : public YOSInterface
{
};

class YGSGraphicsManager : public YOSInterface
{
};

class YGSImageTable : public YOSResourceProperty
{
};
