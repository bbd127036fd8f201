// Binds the two core services the kit's strings and views need, for tests
// that run without a core.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "YDKGlobals.h"
#include "YDKString.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

class KitServicesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
        g_oSystem.Attach(new YOSSystemImpl());
    }
    void TearDown() override
    {
        g_oObjectFactory.Release();
        g_oSystem.Release();
    }

    static std::wstring Text(const YDKString& s) { return std::wstring(s.GetBuffer(), s.GetLength()); }
};
