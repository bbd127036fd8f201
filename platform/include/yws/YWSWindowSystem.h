// The window system's services as the kit's window-system facility binds
// them: the factory, the manager and the window-system service, registered
// with the root by the window-system plug-in; an archive's "WINDOWTABLE" is
// its window table.
#pragma once

#include "YOSResource.h"

class YWSWindowFactory : public YOSInterface
{
};

class YWSWindowManager : public YOSInterface
{
};

class YWSWindowSystem : public YOSInterface
{
};

class YWSWindowTable : public YOSResourceProperty
{
};

class YWSWindow : public YOSInterface
{
};
