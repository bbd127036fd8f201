// A core made in the test process with the kit bound to it, for tests of
// the vote value objects; VoteGraphicsTest also runs the graphics plug-in of
// a test installation, which writes and reads pictures as PNG.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "TestInstallation.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YorelTestSupport.h"

namespace votetest
{
// Builds the core in this process for each test: the base SetUp starts its services, takes the
// root and binds the kit to it, and TearDown undoes this in reverse, so kit calls are good only
// between the two. The graphics fixture adds a run of the core on its own thread, whose progress
// comes back through a callback into one shared atomic that SetUp and TearDown wait on.
class VoteCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(1);
        ASSERT_TRUE(m_pCore->StartServices());
        m_pRoot = m_pCore->GetRoot();
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->StopServices();
        m_pCore->Release();
    }

    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
};

inline std::atomic<uint32_t>& CoreCode()
{
    static std::atomic<uint32_t> code{0};
    return code;
}

// Called by the running core; other kinds are ignored because their record need not be a
// YOS_CALLBACK_EVENT.
inline uint32_t NoteCoreCode(void*, uint32_t kind, void* record)
{
    if (kind == YOS_CALLBACK_CORE)
        CoreCode() = static_cast<YOS_CALLBACK_EVENT*>(record)->code;
    return 1;
}

class VoteGraphicsTest : public VoteCoreTest
{
protected:
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        VoteCoreTest::SetUp();
        const YOSIID wanted = IID_YGSGraphicsFactory;
        // Clears the code left by an earlier test's run, which could otherwise end the wait below
        // too early.
        CoreCode() = 0;
        ASSERT_TRUE(m_pCore->RunWithArguments(YOS_CORE_RUN_THREAD, &NoteCoreCode, nullptr, &wanted, 1));
        ASSERT_TRUE(yoreltest::WaitFor([] { return CoreCode() == YOS_CORE_STARTED; }, yoreltest::kCoreRunDeadline));
        ASSERT_TRUE(LoadImageTableFacility());
    }
    void TearDown() override
    {
        UnloadImageTableFacility();
        // Waits for the stop only if the run had started and Quit was accepted, so a failed SetUp
        // does not sit out the deadline here.
        if (CoreCode() == YOS_CORE_STARTED && m_pCore->Quit())
        {
            EXPECT_TRUE(yoreltest::WaitFor([] { return CoreCode() == YOS_CORE_STOPPED; }, yoreltest::kCoreRunDeadline));
        }
        VoteCoreTest::TearDown();
        // The installation was made before the core and goes last, after the core is released.
        m_installation.reset();
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
};
} // namespace votetest
