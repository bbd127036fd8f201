// A fixture whose cases run on a core made in the test process with the
// kit bound to it (no services started, no modules loaded).
#pragma once

#include <gtest/gtest.h>

#include "YDKServices.h"
#include "YOSCore.h"

namespace yoreltest
{
class KitCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(2);
        ASSERT_NE(nullptr, m_pCore);
        m_pRoot = m_pCore->GetRoot();
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        if (m_pRoot != nullptr)
            m_pRoot->Release();
        if (m_pCore != nullptr)
            m_pCore->Release();
    }

    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
};
} // namespace yoreltest
