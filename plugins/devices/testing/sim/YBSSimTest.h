// The fixture of the USB and HID connection tests: a core of its own in a
// temporary installation, a recording logger, and the simulated bus and
// udev in place of the real ones.
#pragma once

#include <gtest/gtest.h>

#include "YBSKitTest.h"
#include "YBSSimBus.h"

namespace ybstest
{
class SimTest : public KitTest
{
protected:
    SimBus m_bus;
    FakeUdev m_udev;
};
} // namespace ybstest
