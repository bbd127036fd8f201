// The id the loader test's client module provides.
#pragma once

#include "YOSInterface.h"

YOS_DEFINE_IID(YOMTestModelClient, 0x27D15E2C, 0xB754, 0x4A91, 0x8B, 0x81, 0x42, 0xF6, 0x3B, 0xD0, 0x78, 0x3F);

// The probe service: nothing beyond the contract.
class YOMTestModelClient : public YOSInterface
{
};
