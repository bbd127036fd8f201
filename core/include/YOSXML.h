// The XML document model, its parser and writer.
#pragma once

#include "YOSInterface.h"

class YOSXMLFactory : public YOSInterface
{
};
