// Geometry shapes, affine transforms and the geometry factory.
#pragma once

#include "YOSInterface.h"

class YOSGeometryFactory : public YOSInterface
{
};
