// End to end on the test's X server: the teacher's and a device's page
// views on two documents of the same id texts, each with its synchronizer,
// the messages between them travelling as encoded bytes.
#include <deque>

#include <boost/make_shared.hpp>

#include <gtk/gtk.h>

#include "FakeTabletSystem.h"
#include "MemoryConnection.h"
#include "PageViewFixture.h"
#include "ProtocolTestSupport.h"
#include "TabletPeer.h"
#include "WindowTestSupport.h"
#include "YMPBinaryEncoder.h"
#include "YMPDocumentSynchronizer.h"
#include "YMPRemoteChangeRelay.h"
#include "YMPTabletMessages.h"
#include "YNDCollaborateView.h"
#include "YNDGlobals.h"
#include "YNDTabletDeviceImpl.h"

using namespace pageviewtest;

namespace
{
// The services run, as in a program: the core's event host hands a tablet's
// events to the lesson window's event manager.
yoreltest::WindowSystemServices RunningServices()
{
    yoreltest::WindowSystemServices more;
    more.runFlags = YOS_CORE_RUN_SERVICES;
    return more;
}
} // namespace

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", RunningServices()));
::testing::Environment* const g_modelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

namespace
{
typedef std::deque<std::vector<uint8_t>> Pipe;

// One side: its document, view, synchronizer and the relay of what the
// other side sends.
struct Side
{
    YDKPtr<YWSWindow> host;
    YDKPtr<YOMDocumentManager> manager;
    YDKPtr<YOMDocument> document;
    YSASinglePageWindow* view = nullptr;
    std::unique_ptr<YMPRemoteChangeRelay> relay;
    std::unique_ptr<YMPDocumentSynchronizer> sync;
    Pipe* outgoing = nullptr;
    uint32_t sent = 0;

    YDKPtr<YOMObject> Layer()
    {
        YDKPtr<YOMPage> page;
        document->GetCurrentPage(&page);
        YDKPtr<YOMObject> layer;
        page->GetActiveChild(&layer);
        return layer;
    }
    YDKPtr<YOMPage> Page()
    {
        YDKPtr<YOMPage> page;
        document->GetCurrentPage(&page);
        return page;
    }
};
} // namespace

class SyncViewsTest : public PageViewTest
{
protected:
    // The order is forced. The teacher's document must have its id texts before it is copied, a
    // view must be open before its relay can be built, and the pipes must be joined before the
    // synchronizers get callbacks that write to them.
    void SetUp() override
    {
        PageViewTest::SetUp();
        YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
        teacher.document = Document(300, 200, {Rect(20, 20, 60, 60, 0xFFFF0000u)});
        // Id texts are made when first asked: the copy shares them only
        // once they exist.
        YDKPtr<YOMPage> page;
        teacher.document->GetCurrentPage(&page);
        YDKPtr<YOMObject> layer, rect;
        page->GetActiveChild(&layer);
        layer->GetChild(0, &rect);
        // A braced list in a range-for needs one element type, hence the casts to the common base.
        // The returned texts are thrown away: asking is what makes them.
        for (YOMObject* object : {static_cast<YOMObject*>(teacher.document.Get()),
                                  static_cast<YOMObject*>(page.Get()), layer.Get(), rect.Get()})
            IdTextOf(object);
        ASSERT_TRUE(teacher.document->CopyForSave(&device.document));
        device.document->FinishBuild();
        device.document->PrepareForUse();
        // The hosts are 512 wide, at 0 and 512, so they lie side by side and neither covers pixels
        // that a test reads from the other.
        Open(teacher, 0);
        Open(device, 512);
        ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &m_tools));
        teacher.outgoing = &toDevice;
        device.outgoing = &toTeacher;
        for (Side* side : {&teacher, &device})
        {
            side->sync.reset(new YMPDocumentSynchronizer(factory, side->document, true));
            // Encoding here rather than queueing the object means the other side gets what
            // survives the wire format, and no object is shared. The assertions leave just this
            // callback: on a failure the message is neither queued nor counted and the test runs
            // on.
            side->sync->SetSyncDataCallback([side](const YMPTabletSyncDataMsgPtr& message) {
                YMPByteStream stream;
                YMPBinaryEncoder encoder(&stream);
                message->SetProtocolID(YMP_PROTOCOL_TABLET);
                ASSERT_TRUE(message->Write(encoder));
                side->outgoing->emplace_back(stream.Data(), stream.Data() + stream.Size());
                ++side->sent;
            });
        }
    }
    // The synchronizers go before the relays whose targets they apply to, and both before the
    // managers and documents. The tools object comes from a global manager, so the pen is put back
    // to the selection tool, or the next test could start with it.
    void TearDown() override
    {
        for (Side* side : {&teacher, &device})
        {
            side->sync.reset();
            side->relay.reset();
            side->manager->SetActiveView(nullptr);
        }
        if (!m_tools.IsNull())
            m_tools->SetTool(YOM_TOOL_SELECTION);
        m_tools.Release();
        for (Side* side : {&teacher, &device})
        {
            side->manager.Release();
            side->document.Release();
        }
        PageViewTest::TearDown();
    }
    void Open(Side& side, float left)
    {
        side.host = Host(512, 450);
        side.host->SetBounds(left, 20, 512, 450);
        side.manager = Manager(side.host);
        Attach(side.manager, side.document);
        side.view = View(side.manager, 0);
        ASSERT_NE(side.view, nullptr);
        ASSERT_TRUE(Place(side.view, 500, 375));
        side.relay.reset(new YMPRemoteChangeRelay(side.view));
        Flush(side.view);
    }
    // A sync-data message as encoded; none when the bytes are not one.
    static YMPTabletSyncDataMsgPtr Decode(const std::vector<uint8_t>& bytes)
    {
        // One stream and encoder serve both reads: reading the header moves past it, and the
        // message goes on from there. The version has to be handed over between the two, as it was
        // read with the header. Unreadable bytes and other message types give a null pointer.
        YMPByteStream stream(bytes.data(), bytes.size());
        YMPBinaryEncoder encoder(&stream);
        YMPMessageBase header;
        if (!header.Read(encoder) || header.GetMessageType() != 520)
            return YMPTabletSyncDataMsgPtr();
        YMPTabletSyncDataMsgPtr message = boost::make_shared<YMPTabletSyncDataMsg>();
        message->SetVersion(header.GetVersion());
        return message->Read(encoder) ? message : YMPTabletSyncDataMsgPtr();
    }
    // Hands every message waiting in the pipe to the receiving side, as its
    // device handler does with each one read off the connection.
    static void Deliver(Pipe& pipe, Side& to)
    {
        while (!pipe.empty())
        {
            YMPTabletSyncDataMsgPtr message = Decode(pipe.front());
            // Decoded first, since popping destroys the bytes, and popped before the assertion, so
            // a message that fails to decode does not stay at the front. What the receiver sends
            // while applying goes into the other pipe, so the loop is not fed by its own work.
            pipe.pop_front();
            ASSERT_TRUE(message);
            to.sync->ApplySyncData(message, to.relay->GetTarget());
        }
    }
    void DeliverAll()
    {
        // A round takes the teacher's pipe first, so whatever the teacher sends in answer reaches
        // the device in the same round, while the device's answer waits for the next. Should the
        // sides echo each other without end, four rounds stop it, and the messages left in a pipe
        // are there for a test to see.
        for (int round = 0; round < 4 && (!toTeacher.empty() || !toDevice.empty()); ++round)
        {
            Deliver(toTeacher, teacher);
            Deliver(toDevice, device);
        }
    }
    static YOSPOINT Canvas(Side& side, float x, float y)
    {
        YDKPtr<YOSTransform> t;
        side.view->GetViewTransform(3, &t);
        YOSPOINT p = {x, y};
        t->TransformPoint(p);
        return p;
    }
    // Page point to canvas to screen, then whole pixels, with the fraction cut off. It reads what
    // the X server shows now, so a test flushes the view after a change before it asks.
    static uint32_t ScreenAt(Side& side, float x, float y)
    {
        YOSPOINT p = Canvas(side, x, y);
        g_oWindowSystem->ClientToScreen(side.view->GetCanvas(), &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // Plays a pointer stroke by calling the view's handlers directly, with points in page
    // coordinates. Five points make one press, four moves and a release at the fifth point. The
    // list must not be empty, as the release uses its last entry. What the drag does depends on
    // the tool set in m_tools, which was fetched for the same mouse input.
    static void Drag(Side& side, const std::vector<YOSPOINT>& points)
    {
        YWSWindow* c = side.view->GetCanvas();
        const YWS_INPUT_INFO in = YWS_INPUT_INFO_MOUSE;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const YOSPOINT p = Canvas(side, points[i].x, points[i].y);
            if (i == 0)
                side.view->OnWindowMouseDown(c, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags, 0);
            else
                side.view->OnWindowMouseMove(c, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags, 0);
        }
        const YOSPOINT p = Canvas(side, points.back().x, points.back().y);
        side.view->OnWindowMouseUp(c, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags, 0);
    }
    static YDKPtr<YOMObject> ById(Side& side, const std::wstring& idText)
    {
        YDKPtr<YOMObject> found;
        const uint32_t id = side.document->FindObjectByIdText(idText.c_str());
        if (id != 0)
            side.document->FindChild(id, &found);
        return found;
    }
    static std::wstring IdTextOf(YOMObject* object)
    {
        YDKPtr<YOSString> text;
        return object->GetIdText(&text) ? std::wstring(text->GetBuffer()) : std::wstring();
    }

    Side teacher, device;
    Pipe toTeacher, toDevice;
    YDKPtr<YOMEditorTools> m_tools;
};

TEST_F(SyncViewsTest, ADeviceStrokeShowsOnTheTeachersPageAndGoesNoFurther)
{
    m_tools->SetTool(YOM_TOOL_PEN);
    // The count before the drag is also the index of the new stroke, as it is appended. The undo
    // state is recorded instead of assumed false, so the test asks just that the remote stroke
    // left it alone.
    const uint32_t teacherCount = teacher.Layer()->GetChildCount();
    const bool couldUndo = teacher.document->CanUndo();
    Drag(device, {{150, 100}, {170, 110}, {190, 120}, {210, 130}, {230, 140}});
    ASSERT_EQ(device.Layer()->GetChildCount(), teacherCount + 1);
    ASSERT_GE(device.sent, 1u);
    // Taken after the drag and before delivery, so a stroke the teacher's side sends back while
    // applying it would raise the counter.
    const uint32_t teacherSent = teacher.sent;
    DeliverAll();
    ASSERT_EQ(teacher.Layer()->GetChildCount(), teacherCount + 1);
    EXPECT_EQ(teacher.document->CanUndo(), couldUndo);
    EXPECT_FALSE(teacher.document->IsModified());
    EXPECT_EQ(teacher.sent, teacherSent);
    EXPECT_TRUE(toDevice.empty());

    YDKPtr<YOMObject> drawn;
    ASSERT_TRUE(device.Layer()->GetChild(teacherCount, &drawn));
    YDKPtr<YOMObject> mirrored = ById(teacher, IdTextOf(drawn));
    ASSERT_FALSE(mirrored.IsNull());
    EXPECT_EQ(mirrored->Compare(drawn), 0);
    // Without the flush the screen may still show the page before the stroke. The points read next
    // are the drag's third, (190, 120), and one 40 units below it on empty paper.
    Flush(teacher.view);
    Flush(device.view);
    // The same page point is ink in both windows, and the page beside it is not.
    EXPECT_TRUE(Near(ScreenAt(teacher, 190, 120), ScreenAt(device, 190, 120), 40))
        << std::hex << ScreenAt(teacher, 190, 120) << " " << ScreenAt(device, 190, 120);
    EXPECT_FALSE(Near(ScreenAt(teacher, 190, 120), kWhite, 40)) << std::hex << ScreenAt(teacher, 190, 120);
    EXPECT_TRUE(Near(ScreenAt(teacher, 190, 160), kWhite, 8)) << std::hex << ScreenAt(teacher, 190, 160);
    // Both canvases side by side: the teacher's on the left.
    YOSPOINT origin = {0, 0}, right = {500, 0};
    g_oWindowSystem->ClientToScreen(teacher.view->GetCanvas(), &origin);
    g_oWindowSystem->ClientToScreen(device.view->GetCanvas(), &right);
    const int x = static_cast<int>(origin.x), y = static_cast<int>(origin.y);
    const int width = static_cast<int>(right.x) - x;
    yoreltest::SaveScreen("sync-device-stroke.png", x, y, width, 375);

    // The device takes its stroke away: so does the teacher's page.
    ASSERT_TRUE(device.Layer()->RemoveChild(drawn));
    DeliverAll();
    EXPECT_EQ(teacher.Layer()->GetChildCount(), teacherCount);
    EXPECT_TRUE(ById(teacher, IdTextOf(drawn)).IsNull());
    EXPECT_FALSE(teacher.document->IsModified());
    Flush(teacher.view);
    EXPECT_TRUE(Near(ScreenAt(teacher, 190, 120), kWhite, 8)) << std::hex << ScreenAt(teacher, 190, 120);
}

TEST_F(SyncViewsTest, MovesSelectionsAndMetadataTravelBothWays)
{
    YDKPtr<YOMObject> rect;
    ASSERT_TRUE(teacher.Layer()->GetChild(0, &rect));
    const std::wstring idText = IdTextOf(rect);
    // The teacher moves the rectangle: the device's view shows it moved.
    ASSERT_TRUE(rect->SetBounds(120, 100, 160, 140, 0));
    DeliverAll();
    YDKPtr<YOMObject> copy = ById(device, idText);
    ASSERT_FALSE(copy.IsNull());
    float l = 0, t = 0, r = 0, b = 0;
    copy->GetBounds(&l, &t, &r, &b, nullptr);
    EXPECT_EQ(l, 120);
    EXPECT_EQ(b, 140);
    Flush(device.view);
    EXPECT_TRUE(Near(ScreenAt(device, 140, 120), 0xFF0000, 8)) << std::hex << ScreenAt(device, 140, 120);
    EXPECT_TRUE(Near(ScreenAt(device, 40, 40), kWhite, 8)) << std::hex << ScreenAt(device, 40, 40);
    EXPECT_FALSE(device.document->CanUndo());

    // "LOCKED" set on either side reaches the other.
    YDKPtr<YOSData> on;
    const uint8_t yes[] = {1};
    ASSERT_TRUE(g_oObjectFactory->CreateData(yes, 1, 1, &on));
    ASSERT_TRUE(copy->SetMetadata(L"LOCKED", on, 0));
    DeliverAll();
    YDKPtr<YOSObject> value;
    ASSERT_TRUE(rect->GetMetadata(L"LOCKED", &value));
    EXPECT_EQ(value->Compare(on), 0);
    YDKPtr<YOSData> off;
    const uint8_t no[] = {0};
    ASSERT_TRUE(g_oObjectFactory->CreateData(no, 1, 1, &off));
    ASSERT_TRUE(rect->SetMetadata(L"LOCKED", off, 0));
    DeliverAll();
    // The device set this entry to 1 itself a moment ago, so a lost message would leave 1 here and
    // the comparison with 0 would fail.
    ASSERT_TRUE(copy->GetMetadata(L"LOCKED", &value));
    EXPECT_EQ(value->Compare(off), 0);

    // A selection gathered on one side selects the same object on the other.
    for (auto [from, to, object] : {std::make_tuple(&teacher, &device, rect.Get()),
                                    std::make_tuple(&device, &teacher, copy.Get())})
    {
        YDKPtr<YOMObject> selection;
        ASSERT_TRUE(from->view->GetFreeSelection(&selection));
        selection->RemoveAllChildren();
        ASSERT_TRUE(selection->AddChild(object));
        ASSERT_TRUE(selection->UpdateSelectionProperties(0));
        DeliverAll();
        YDKPtr<YOMObject> mirrored;
        ASSERT_TRUE(to->view->GetFreeSelection(&mirrored));
        ASSERT_EQ(mirrored->GetChildCount(), 1u);
        YDKPtr<YOMObject> member;
        ASSERT_TRUE(mirrored->GetChild(0, &member));
        EXPECT_EQ(IdTextOf(member), idText);
        // Both are emptied because the roles swap: the mirrored selection of this pass is the
        // source of the next.
        selection->RemoveAllChildren();
        mirrored->RemoveAllChildren();
    }
}

TEST_F(SyncViewsTest, StrokesFromBothSidesInAlternationLeaveEqualPages)
{
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    for (int i = 0; i < 1000; ++i)
    {
        Side& side = i % 2 == 0 ? teacher : device;
        // Here x runs from 0 to 249 and y steps through 0, 40, 80 and 120 by whole-number
        // division; for i = 999 that is (249, 120). A stroke reaches 10 further each way, to at
        // most 259 and 130, inside the 300 by 200 page.
        const float x = float(i % 250), y = float((i / 250) * 40);
        const YOSPOINT points[] = {{x, y}, {x + 5, y + 10}, {x + 10, y + 5}};
        YDKPtr<YOMObject> stroke;
        ASSERT_TRUE(factory->CreateStroke(nullptr, x, y, x + 10, y + 10, 0.0f, points, 3, 2.0f, 0xFF0000FFu, 0,
                                          YOM_COLOR_NONE, 255, &stroke));
        ASSERT_TRUE(side.Layer()->AddChild(stroke));
        // Delivered after each stroke, so both layers grow in one order. Sent in batches, the
        // strokes could end up in a different order on each side, and the page comparison at the
        // end could then fail.
        DeliverAll();
    }
    EXPECT_EQ(teacher.Layer()->GetChildCount(), 1001u);
    EXPECT_EQ(device.Layer()->GetChildCount(), 1001u);
    EXPECT_EQ(teacher.Page()->Compare(device.Page()), 0);
}

// The same device now a collaborating student of the classroom server: its
// messages travel over a validated tablet protocol to the server's network
// tablet, whose synchronizer is the one the teacher's lesson window gave it
// through the tablet device.
class CollaborateViewTest : public SyncViewsTest
{
protected:
    // The event type and the two factories are globals that are put in place before the tablet
    // device starts, and the client's handler is connected before that too, so that no message of
    // the start is missed. Last then gives the network tablet that Start had the factory make.
    void SetUp() override
    {
        SyncViewsTest::SetUp();
        YNDGlobal().tabletDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
        YNDGlobal().objectFactory = YDKPtr<YOSInterface>(YOMGlobals().objectFactory.Get());
        m_factory.Attach(new ndtest::FakeNetTabletFactory);
        YNDGlobal().tabletFactory = YDKPtr<YTDDeviceFactory>(m_factory.Get());
        auto ends = MemoryConnection::Pair(m_io.IO());
        m_server = boost::make_shared<YMPProtocol>(ends.first);
        m_client = boost::make_shared<YMPProtocol>(ends.second);
        ASSERT_TRUE(ndtest::StartTabletPair(m_server, m_client, mobileprotocol::DEVICE_IPAD, m_slots));
        m_slots.emplace_back(m_client->ConnectMessageReceived(YMP_PROTOCOL_TABLET, [this](YMPProtocolPtr,
                                                                                          YMPMessagePtr message) {
            // The handler and the test's reads may run on different threads, so the lock covers
            // both the mode list and the counter.
            std::lock_guard<std::mutex> guard(m_lock);
            if (auto mode = boost::dynamic_pointer_cast<YMPTabletInteractiveMsg>(message))
                m_modes.push_back(mode->GetInteractiveMode());
            else if (message->GetMessageType() == YMP_MSG_TABLET_SYNC_DATA)
                ++m_syncReceived;
        }));
        m_tablet = boost::make_shared<YNDTabletDeviceImpl>(m_server);
        ASSERT_TRUE(m_tablet->Start(false, L"Ann", 12));
        m_pad = m_factory->Last();
        ASSERT_FALSE(m_pad.IsNull());
    }
    // Users go before what they use: the lesson view before the tablet, the tablet before the
    // protocol ends, and the documents, which the base class releases, at the very end. The slots
    // are cleared while the protocols still exist, as their handler writes to this fixture.
    void TearDown() override
    {
        m_view.reset();
        if (m_tablet)
            m_tablet->Stop();
        m_tablet.reset();
        m_slots.clear();
        m_client.reset();
        m_server.reset();
        m_pad.Release();
        YNDGlobal().tabletFactory.Release();
        YNDGlobal().objectFactory.Release();
        if (!m_factory.IsNull())
            m_factory->Clear();
        m_factory.Release();
        SyncViewsTest::TearDown();
    }
    // The device's waiting messages go out on its connection.
    void SendFromDevice()
    {
        while (!toTeacher.empty())
        {
            YMPTabletSyncDataMsgPtr message = Decode(toTeacher.front());
            toTeacher.pop_front();
            ASSERT_TRUE(message);
            ASSERT_TRUE(m_client->Send(YMP_PROTOCOL_TABLET, message));
        }
    }
    // Runs the GTK main loop until the condition holds.
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        // The loop must turn in the test's own thread, or work posted to the GTK thread would not
        // run while it waits. The iteration does not block, and the short sleep is taken when
        // nothing was ready. After 20 seconds it gives up and returns false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    int32_t LastMode()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_modes.empty() ? -1 : m_modes.back();
    }
    uint32_t SyncReceived()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_syncReceived;
    }
    // The I/O thread has handed on everything sent so far, and the GTK
    // thread everything posted meanwhile.
    void Settle()
    {
        // A handler posted behind earlier work shows by running that the earlier ones have been
        // taken up. Three rounds allow for work that posts more work. The last 300 milliseconds
        // are plain waiting, since nothing announces that no message will come, which is what the
        // callers check.
        for (int i = 0; i < 3; ++i)
        {
            std::atomic<bool> done{false};
            boost::asio::post(m_io.IO(), [&done] { done = true; });
            ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    }

    protocoltest::LogCapture m_protocolLog;
    protocoltest::IOThread m_io;
    YDKPtr<ndtest::FakeNetTabletFactory> m_factory;
    YDKPtr<ndtest::FakeNetTablet> m_pad;
    YMPProtocolPtr m_server, m_client;
    std::vector<boost::signals2::scoped_connection> m_slots;
    YNDTabletDevicePtr m_tablet;
    std::unique_ptr<YNDCollaborateView> m_view;
    std::mutex m_lock;
    std::vector<int32_t> m_modes;
    uint32_t m_syncReceived = 0;
};

TEST_F(CollaborateViewTest, AStudentsStrokeInCollaborateModeShowsOnTheTeachersPageOutsideItsUndo)
{
    // The teacher's lesson window hands the student's tablet its lesson.
    m_view.reset(new YNDCollaborateView(m_pad, teacher.view, teacher.document, L"", true));
    ASSERT_TRUE(m_view->IsAttached());
    EXPECT_TRUE(m_tablet->HasSynchronizer());
    EXPECT_TRUE(m_tablet->IsDocumentSyncEnabled());
    ASSERT_TRUE(m_pad->Drive(1, 0, 0));
    // The drag waits until the device has seen the mode, so the tablet has switched before the
    // first stroke reaches it.
    ASSERT_TRUE(protocoltest::WaitFor([&] { return LastMode() == 4; }));

    m_tools->SetTool(YOM_TOOL_PEN);
    const uint32_t teacherCount = teacher.Layer()->GetChildCount();
    const bool couldUndo = teacher.document->CanUndo();
    Drag(device, {{150, 100}, {170, 110}, {190, 120}, {210, 130}, {230, 140}});
    ASSERT_EQ(device.Layer()->GetChildCount(), teacherCount + 1);
    SendFromDevice();
    // The stroke arrives by way of the I/O thread and is applied from the main loop, so waiting
    // without pumping would not see the count change.
    ASSERT_TRUE(PumpUntil([&] { return teacher.Layer()->GetChildCount() == teacherCount + 1; }));
    Settle();
    EXPECT_GE(m_view->GetApplied(), 1u);
    // A remote change: no undo entry, not modified, nothing sent back.
    EXPECT_EQ(teacher.document->CanUndo(), couldUndo);
    EXPECT_FALSE(teacher.document->IsModified());
    // Settle has run by now; asked straight after the stroke arrived, a count of 0 could mean that
    // an echo was still on its way.
    EXPECT_EQ(SyncReceived(), 0u);
    YDKPtr<YOMObject> drawn;
    ASSERT_TRUE(device.Layer()->GetChild(teacherCount, &drawn));
    YDKPtr<YOMObject> mirrored = ById(teacher, IdTextOf(drawn));
    ASSERT_FALSE(mirrored.IsNull());
    EXPECT_EQ(mirrored->Compare(drawn), 0);
    Flush(teacher.view);
    EXPECT_FALSE(Near(ScreenAt(teacher, 190, 120), kWhite, 40)) << std::hex << ScreenAt(teacher, 190, 120);
    EXPECT_TRUE(Near(ScreenAt(teacher, 190, 160), kWhite, 8)) << std::hex << ScreenAt(teacher, 190, 160);
    YOSPOINT origin = {0, 0};
    g_oWindowSystem->ClientToScreen(teacher.view->GetCanvas(), &origin);
    yoreltest::SaveScreen("collaborate-stroke.png", static_cast<int>(origin.x), static_cast<int>(origin.y), 500,
                          375);

    // Paused: the device's next stroke changes nothing and is counted.
    ASSERT_TRUE(m_pad->Drive(1, 0, 3));
    ASSERT_TRUE(protocoltest::WaitFor([&] { return LastMode() == 5; }));
    const uint64_t refused = m_tablet->GetRefusedCount(YNDTabletDeviceImpl::kInputSync);
    Drag(device, {{60, 150}, {80, 160}, {100, 170}});
    ASSERT_EQ(device.Layer()->GetChildCount(), teacherCount + 2);
    SendFromDevice();
    // Waiting on the refusal counter shows that the stroke got to the tablet. Without it the
    // unchanged layer below could mean a message still travelling. The device keeps its own
    // stroke, hence + 2 there and + 1 on the teacher's page.
    ASSERT_TRUE(PumpUntil([&] { return m_tablet->GetRefusedCount(YNDTabletDeviceImpl::kInputSync) > refused; }));
    Settle();
    EXPECT_EQ(teacher.Layer()->GetChildCount(), teacherCount + 1);
    EXPECT_EQ(teacher.document->CanUndo(), couldUndo);

    // The window lets the lesson go: the tablet drops its synchronizer.
    m_view.reset();
    EXPECT_FALSE(m_tablet->HasSynchronizer());
}
