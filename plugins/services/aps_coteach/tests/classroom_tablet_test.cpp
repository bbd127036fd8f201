// A student view bound to a tablet of the classroom server, in a process
// that is the bus host (so that the tablet device system hands its devices'
// calls to their handlers): the classroom's network device over an
// in-memory connection to a device peer, its tablet device made by the
// tablet device system, the view on the test's X server.
#include <gtest/gtest.h>

#include <cmath>

#include <boost/make_shared.hpp>

#include "CoteachTestSupport.h"
#include "MemoryConnection.h"
#include "TabletPeer.h"
#include "YMPTabletMessages.h"
#include "YNDAsideThreads.h"
#include "YNDGlobals.h"
#include "YNDTabletDeviceImpl.h"
#include "YorelTestSupport.h"

using namespace coteachtest;

namespace
{
yoreltest::WindowSystemServices HostServices()
{
    yoreltest::WindowSystemServices services = Services();
    services.coreFlags = 1;
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", HostServices()));
::testing::Environment* const g_archiveEnvironment = ::testing::AddGlobalTestEnvironment(new ArchiveEnvironment());

using ClassroomTablet = StudentWindowTest;

// A tablet of the classroom server: its network device over an in-memory
// connection to a device peer, its tablet device made by the tablet device
// system. A lesson change the peer sends while the teacher collaborates
// reaches the bound view's page.
TEST_F(ClassroomTablet, ItsLessonChangesReachTheBoundView)
{
    // The classroom plug-in's globals, as its module sets them, for this
    // case only.
    struct Globals
    {
        Globals()
        {
            YNDGlobal().tabletDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
            g_oRoot->GetInterface(IID_YTDDeviceFactory, YNDGlobal().tabletFactory.Receive());
            YNDGlobal().objectFactory = YDKPtr<YOSInterface>(ObjectFactory().Get());
        }
        ~Globals()
        {
            YNDGlobal().tabletFactory.Release();
            YNDGlobal().objectFactory.Release();
        }
    } globals;
    ASSERT_FALSE(YNDGlobal().tabletFactory.IsNull());
    protocoltest::IOThread io;
    auto ends = MemoryConnection::Pair(io.IO());
    auto server = boost::make_shared<YMPProtocol>(ends.first);
    auto peer = boost::make_shared<YMPProtocol>(ends.second);
    std::vector<boost::signals2::scoped_connection> slots;
    ASSERT_TRUE(ndtest::StartTabletPair(server, peer, mobileprotocol::DEVICE_IPAD, slots));
    auto network = boost::make_shared<YNDTabletDeviceImpl>(server);
    ASSERT_TRUE(network->Start(false, L"Ann", 12));
    YDKPtr<YTDDevice> tablet(network->GetTabletDevice());
    ASSERT_FALSE(tablet.IsNull());
    EXPECT_EQ(tablet->GetProductID(), YTD_PRODUCT_MOBILE);

    YSAStudentWindow* window = Open(tablet, Lesson(), 512, 384);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return network->HasSynchronizer(); }))
        << "the view's lesson not shared; sync flag " << network->IsDocumentSyncEnabled();
    // The student's stroke, as the tablet reports it.
    ASSERT_TRUE(PostPadButton(tablet, 1));
    ASSERT_TRUE(PostPen(tablet, YTD_PEN_DOWN, 100, 100));
    ASSERT_TRUE(PostPen(tablet, YTD_PEN_MOVE, 200, 150));
    ASSERT_TRUE(PostPen(tablet, YTD_PEN_UP, 200, 150, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(window) == 1; }));
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(Layer(window)->GetChild(0, &stroke));
    YDKPtr<YOSString> idText;
    ASSERT_TRUE(stroke->GetIdText(&idText));
    const std::string uuid = YDKToUTF8(idText->GetBuffer());

    // The teacher collaborates: the tablet takes lesson changes.
    ASSERT_TRUE(tablet->SetEnabled(1, 0, 1, YTD_FLAG_COLLABORATING));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return network->GetInteractiveMode() == YMP_MODE_COLLABORATE_NATIVE; }));
    ASSERT_TRUE(peer->Send(YMP_PROTOCOL_TABLET,
                           boost::make_shared<YMPTabletSyncDataMsg>(
                               YMP_SYNC_SHAPE_CHANGE, boost::make_shared<YMPObjectElement>(YMP_OBJECT_STROKE, uuid, 400,
                                                                                           300, 100, 50, 0.0f))));
    const auto left = [&] { return stroke->GetBoundingRect().left; };
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return std::fabs(left() - 400) < 20; })) << left();

    window->AttachDevice(nullptr);
    network->Stop();
    EXPECT_EQ(YNDWaitForAsideThreads(std::chrono::seconds(30)).Total(), 0u);
    tablet.Release();
    server->Close();
    peer->Close();
}
} // namespace
