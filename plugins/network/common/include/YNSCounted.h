// The reference count of the plug-in's own objects: the kit's atomic count,
// 1 at creation; the object deletes itself when it reaches 0.
#pragma once

#include "YDKCounted.h"

template <class Interface> using YNSCounted = YDKCounted<Interface>;
