// The JSON value model, its parser and writer.
#pragma once

#include "YOSInterface.h"

class YOSJSONFactory : public YOSInterface
{
};
