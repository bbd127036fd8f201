// Encryption and hashing streams.
#pragma once

#include "YOSInterface.h"

class YOSEncryptionFactory : public YOSInterface
{
};
