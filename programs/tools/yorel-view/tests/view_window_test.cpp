// The camera window in this process on the real window system and object
// view, against cameras and a camera manager of the test's own: the waiting
// and live states, quarter turns of the picture and the drawings, the
// region capture to the clipboard, the settings panel, the toolbar's
// commands and the camera's buttons.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "YDCDocumentCamera.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YOMClipboardManager.h"
#include "YOMObjectView.h"
#include "YSAAdvancedSettingsDlg.h"
#include "YSADocumentCameraWindow.h"
#include "YSAViewProgram.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSDataTransfer.h"

namespace
{
using yoreltest::PumpUntil;

// Counts runs of the g_viewShutdown hook that ViewArchiveEnvironment installs. It is not reset
// between tests, so a test notes the value first and waits for that value plus one.
int s_nShutdowns = 0;

// A camera of the test: its picture a mid-grey field with a white block in
// the top left corner (or all black), what it is told recorded.
class FakeCamera final : public YDCDocumentCameraDevice
{
public:
    // The reference count starts at one, so whoever creates the camera owns a reference and must
    // give it back after handing the camera on, as AddCamera does. The event type number is
    // obtained at run time, and Post builds its event ids from it.
    explicit FakeCamera(YOSSIZE frame) : m_frame(frame)
    {
        g_oEventFactory->CreateEventSource(this, nullptr, &m_source);
        m_nType = g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
    }
    int32_t Retain() override { return ++m_nRefs; }
    int32_t Release() override
    {
        // The new count is kept in a local because the object, and m_nRefs with it, is gone once
        // delete has run.
        const int32_t count = --m_nRefs;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YDCDocumentCameraDevice>(this, id, out);
    }

    // Posts a camera event on its source, as a device does.
    void Post(uint32_t code, uint32_t payload)
    {
        YOS_EVENT_RECORD record = {};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = YOSMakeEventId(m_nType, YDC_CAMERA_EVENT_GROUP, code);
        record.sender = m_source.Get();
        record.senderAccessor = YOSEventValueAccessor;
        // The number itself is stored in the pointer field. There is no storage behind it that
        // would have to outlive the queued event, and it must not be dereferenced.
        record.data = reinterpret_cast<void*>(uintptr_t(payload));
        record.dataAccessor = YOSEventValueAccessor;
        YDKPtr<YOSEvent> event;
        // In a void function a failed ASSERT returns from Post alone: the test is marked failed
        // but runs on, and its next wait then times out.
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record, &event));
        m_source->Post(event);
    }

    YOSBOOL IsStreaming() override { return streaming.load(); }
    YOSBOOL Open() override
    {
        // Counted before the delay, so a test can see that an open has begun while it is still
        // running. A count of 1 therefore does not mean that the open has finished.
        ++opens;
        if (openDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(openDelayMs));
        // Set after the delay and from the same flag as the result, so a refused open leaves the
        // camera not streaming.
        streaming = opens_ok.load();
        return opens_ok.load() ? 1 : 0;
    }
    YOSBOOL Close() override
    {
        streaming = false;
        return 1;
    }
    YDKString GetDevicePath() override { return YDKString(L"/dev/fake"); }
    YOSBOOL SetDevicePath(const wchar_t*) override { return 1; }
    uint32_t GetProductId() override { return 12; }
    YOSBOOL QueryReserved() override { return 0; }
    YOSSIZE GetFrameSize() override { return m_frame; }
    YOSBOOL SetResolution(YOSSIZE size) override
    {
        m_frame = size;
        return 1;
    }
    // Fails when there is nothing to draw on or the camera is not open. A black camera succeeds
    // without painting, so the return value does not tell a caller whether there is a picture:
    // that shows in the pixels alone.
    YOSBOOL Draw(YGSGraphics* graphics) override
    {
        if (graphics == nullptr || !streaming)
            return 0;
        // A camera warming up has no picture to draw yet.
        if (black)
            return 1;
        graphics->FillRectangle(0, 0, m_frame.width, m_frame.height, 0xFF808080);
        graphics->FillRectangle(0, m_frame.height / 8, m_frame.width / 4, m_frame.height / 4, 0xFFFFFFFF);
        return 1;
    }
    // The log entry holds the percentage passed in, cut to a whole number, even when useDefault
    // makes the camera take its default instead. A call with 62.5 is logged as "brightness 62".
    YOSBOOL SetBrightness(float percent, YOSBOOL useDefault) override
    {
        sent.push_back("brightness " + std::to_string(int(percent)));
        brightness = useDefault ? defaultBrightness : percent;
        return 1;
    }
    float GetBrightness() override { return brightness; }
    YOSBOOL SetContrast(float percent, YOSBOOL useDefault) override
    {
        sent.push_back("contrast " + std::to_string(int(percent)));
        contrast = useDefault ? defaultContrast : percent;
        return 1;
    }
    float GetContrast() override { return contrast; }
    // This and the other controls that answer 0 record nothing in sent, so calls to them cannot
    // disturb a test that compares the log.
    YOSBOOL SetHue(float) override { return 0; }
    float GetHue() override { return 0; }
    YOSBOOL SetSaturation(float) override { return 0; }
    float GetSaturation() override { return 0; }
    YOSBOOL SetSharpness(float) override { return 0; }
    float GetSharpness() override { return 0; }
    YOSBOOL SetGamma(float) override { return 0; }
    float GetGamma() override { return 0; }
    YOSBOOL SetSpareLevel(float) override { return 0; }
    float GetSpareLevel() override { return 0; }
    YOSBOOL SetWhiteBalance(float) override { return 0; }
    float GetWhiteBalance() override { return 0; }
    YOSBOOL SetBacklightCompensation(float) override { return 0; }
    float GetBacklightCompensation() override { return 0; }
    YOSBOOL SetGain(float) override { return 0; }
    float GetGain() override { return 0; }
    YOSBOOL SetDisabledLevel(float) override { return 0; }
    float GetDisabledLevel() override { return 0; }
    YOSBOOL SetFocus(float) override { return 0; }
    float GetFocus() override { return 0; }
    YOSBOOL SetLight(YOSBOOL on) override
    {
        sent.push_back(on ? "light on" : "light off");
        return 1;
    }
    YOSBOOL GetStatusFlag2() override { return 0; }
    YOSBOOL SetStatusFlag0() override { return 0; }
    YOSBOOL GetStatusFlag0() override { return 0; }
    YOSBOOL SendModeCommand(uint32_t) override { return 1; }
    YOSBOOL GetStatusFlag5() override { return 0; }
    // Writes both fields directly instead of going through the setters, so a reset leaves the
    // single entry "reset" in the log. The settings panel test compares the whole log and depends
    // on this.
    YOSBOOL ResetPicture() override
    {
        sent.push_back("reset");
        brightness = defaultBrightness;
        contrast = defaultContrast;
        return 1;
    }
    YOSBOOL AutoFocus() override { return 1; }
    YOSBOOL AutoTune() override
    {
        sent.push_back("auto tune");
        return 1;
    }
    // Kept in a field and not logged, so a turn does not change what sent.back() shows.
    YOSBOOL SetRotation(int32_t degrees) override
    {
        rotation = degrees;
        return 1;
    }
    YOSBOOL SetFreeze(YOSBOOL frozen) override
    {
        sent.push_back(frozen ? "freeze" : "unfreeze");
        return 1;
    }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YDKHandOut(m_source.Get(), out); }
    YOSBOOL ClearStreaming() override
    {
        streaming = false;
        return 1;
    }

    // These are atomic because Open can run on another thread while the test polls them: the slow
    // open test sees the spinner turn during the sleep in Open.
    std::atomic<bool> streaming{false};
    std::atomic<bool> opens_ok{true};
    std::atomic<int> opens{0};
    std::atomic<int> openDelayMs{0};
    bool black = false;
    // The starting levels differ from the defaults below, so a reset is visible: 62.5 becomes 50
    // and 40 becomes 30. The half in 62.5 also exercises the slider's cut to whole numbers.
    float brightness = 62.5f, contrast = 40.0f;
    float defaultBrightness = 50.0f, defaultContrast = 30.0f;
    int32_t rotation = 0;
    // What the camera was told, oldest first. Tests read back() for the latest call, or clear the
    // log before a step to see just what that step sent.
    std::vector<std::string> sent;

private:
    std::atomic<int32_t> m_nRefs{1};
    YOSSIZE m_frame;
    YDKPtr<YOSEventSource> m_source;
    uint32_t m_nType = 0;
};

// A camera manager whose list the test fills directly. Adding to the list announces nothing: a
// window that is already open hears of a camera when the test posts the added event.
class FakeManager final : public YDCDocumentCameraManager
{
public:
    FakeManager()
    {
        g_oEventFactory->CreateEventSource(this, nullptr, &m_source);
        m_nType = g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
    }
    int32_t Retain() override { return ++m_nRefs; }
    int32_t Release() override
    {
        const int32_t count = --m_nRefs;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YDCDocumentCameraManager>(this, id, out);
    }
    // Makes a new list on each call and fills it in the order the cameras were added. The filter
    // argument is ignored, and the result is 0 when no list can be made.
    YOSBOOL GetDevices(YOSList** out, uint32_t) override
    {
        if (!g_oObjectFactory->CreateList(out))
            return 0;
        for (YDKPtr<FakeCamera>& camera : cameras)
            (*out)->AddTail(static_cast<YDCDocumentCameraDevice*>(camera.Get()));
        return 1;
    }
    YOSBOOL GetEventCaster(YOSEventSource** out) override { return YDKHandOut(m_source.Get(), out); }
    YOSBOOL Start() override { return 1; }
    YOSBOOL Stop() override { return 1; }
    // A camera-added (0) or removed (1) event for the camera.
    void Post(uint32_t code, FakeCamera* camera)
    {
        YOS_EVENT_RECORD record = {};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        // Cameras and the manager register the same event type, so the group is what keeps the
        // manager's codes apart from a camera's.
        record.id = YOSMakeEventId(m_nType, YDC_MANAGER_EVENT_GROUP, code);
        record.sender = m_source.Get();
        record.senderAccessor = YOSEventValueAccessor;
        // Here the data is a real pointer, unlike the camera's number payload. It is cast to the
        // interface before it becomes a void pointer, so that a receiver can cast back to that
        // same type.
        record.data = static_cast<YDCDocumentCameraDevice*>(camera);
        record.dataAccessor = YOSEventValueAccessor;
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record, &event));
        m_source->Post(event);
    }

    // Each entry holds a reference, which keeps the plain pointers returned by AddCamera valid for
    // as long as the manager lives.
    std::vector<YDKPtr<FakeCamera>> cameras;

private:
    std::atomic<int32_t> m_nRefs{1};
    YDKPtr<YOSEventSource> m_source;
    uint32_t m_nType = 0;
};

// Binds the services and global pointers the window code uses. It is registered after the window
// system environment because googletest sets environments up in that order and tears them down in
// reverse: the process core must exist before SetUp asks for its root, and until TearDown is done.
class ViewArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        YOSRoot* root = yoreltest::Process().core->Root();
        ASSERT_TRUE(YDKBindCoreServices(root, L"app_view.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_TRUE(root->GetInterface(IID_YOMObjectFactory, reinterpret_cast<void**>(g_pObjectFactory.Receive())));
        ASSERT_TRUE(root->GetInterface(IID_YOMCanvasViewFactory, reinterpret_cast<void**>(g_pViewFactory.Receive())));
        ASSERT_TRUE(
            root->GetInterface(IID_YOMClipboardManager, reinterpret_cast<void**>(g_pClipboardManager.Receive())));
        g_viewShutdown = [] { ++s_nShutdowns; };
    }
    void TearDown() override
    {
        // The hook goes first, then the global interface pointers, and the facilities are unloaded
        // last, so no pointer is released after the facility it was bound alongside.
        g_viewShutdown = nullptr;
        g_pCameraManager.Release();
        g_pClipboardManager.Release();
        g_pViewFactory.Release();
        g_pObjectFactory.Release();
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

// The three ids listed here are the ones ViewArchiveEnvironment asks the root for. A new global
// service needs an entry in both places.
yoreltest::WindowSystemServices ViewServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YOMCanvasViewFactory, IID_YOMObjectFactory, IID_YOMClipboardManager};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", ViewServices()));
::testing::Environment* const g_archiveEnvironment = ::testing::AddGlobalTestEnvironment(new ViewArchiveEnvironment());

// Gives each test a fresh manager and no window. The test calls Open itself, so it can add cameras
// before the window exists or afterwards.
class CameraWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global pointer takes a reference of its own, so the creating one is given back two
        // lines down. m_manager stays a borrowed pointer, good until TearDown releases the global.
        m_manager = new FakeManager();
        g_pCameraManager = YDKPtr<YDCDocumentCameraManager>(m_manager);
        m_manager->Release();
    }
    void TearDown() override
    {
        if (m_window != nullptr)
            m_window->Release();
        m_window = nullptr;
        // The condition is never true, so this runs the event loop for the full 100 ms. Events
        // still queued when the window was released are handled while the manager is alive.
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        g_pCameraManager.Release();
    }
    // Returns a borrowed pointer: the manager's list keeps the reference, and the creating one is
    // released here. No event is posted.
    FakeCamera* AddCamera(float width, float height)
    {
        FakeCamera* camera = new FakeCamera({width, height});
        m_manager->cameras.emplace_back(camera);
        camera->Release();
        return camera;
    }
    void Open()
    {
        m_window = new YSADocumentCameraWindow();
        ASSERT_NE(m_window->GetMainWindow(), nullptr);
        // Naming no camera still lets the window open one the manager already lists. The tests
        // that call AddCamera before Open rely on this and post no added event.
        m_window->AttachCamera(nullptr);
    }
    // Until the camera is open and its first picture ended the waiting.
    bool GoesLive(FakeCamera* camera)
    {
        // The frame is posted after the open has ended, so that the window is ready to take it.
        // Either wait running out gives false, which callers check with ASSERT_TRUE or
        // EXPECT_TRUE.
        if (!PumpUntil([&] { return camera->streaming && !m_window->IsOpening(); }))
            return false;
        camera->Post(YDC_CAMERA_FRAME, 2);
        return PumpUntil([&] { return !m_window->IsWaiting(); });
    }
    // The page reports two corners and an angle. The size is their difference and the angle is
    // ignored, so a quarter turn shows as width and height changing places.
    YOSSIZE PageSize()
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        m_window->GetPage()->GetGeometry(&a, &b, &angle);
        return {b.x - a.x, b.y - a.y};
    }
    bool Enabled(YSA_VIEW_ITEM item) { return m_window->GetToolbar()->IsItemEnabled(m_window->GetItemId(item)) != 0; }
    bool Marked(YSA_VIEW_ITEM item) { return m_window->GetToolbar()->IsItemChecked(m_window->GetItemId(item)) != 0; }
    // Calls the window's handler directly, so the effect is there when the call returns and needs
    // no pumping. Nothing here checks that the item is enabled.
    void Command(YSA_VIEW_ITEM item) { m_window->OnWindowCommand(m_window->GetMainWindow(), m_window->GetItemId(item)); }
    YDKPtr<YOMObject> AddRectangle(float x0, float y0, float x1, float y1)
    {
        YDKPtr<YOMObject> layer, shape;
        // EXPECT is used because googletest's ASSERT macros return without a value, which does not
        // compile in a function that returns one.
        EXPECT_TRUE(m_window->GetPage()->GetObjectLayer(&layer));
        EXPECT_TRUE(g_pObjectFactory->CreateRectangle(nullptr, x0, y0, x1, y1, 0, 4.0f, 0xFF0000FF, 0, 0xFFFFFFFF, 255,
                                                      &shape));
        EXPECT_TRUE(layer->AddObject(shape));
        return shape;
    }

    FakeManager* m_manager = nullptr;
    YSADocumentCameraWindow* m_window = nullptr;
};

TEST_F(CameraWindow, WaitsForACameraThenShowsItsFirstPictureWithTheLampLit)
{
    Open();
    EXPECT_TRUE(m_window->IsWaiting());
    EXPECT_EQ(m_window->GetStatusKey(), L"STR_WAITING_FOR_CAMERA");
    EXPECT_FALSE(Enabled(YSA_ITEM_FREEZE));
    EXPECT_FALSE(Enabled(YSA_ITEM_ZOOM_IN));
    // The spinner turns on its timer.
    const uint32_t step = m_window->GetSpinnerStep();
    // Waits for any change from the noted step, not for a particular value, so the result does not
    // depend on how many timer ticks pass.
    EXPECT_TRUE(PumpUntil([&] { return m_window->GetSpinnerStep() != step; }));
    // While waiting the view's zoom reports change nothing.
    YOM_COMMAND_STATE zoom{};
    zoom.code = YSA_VIEW_ZOOM_IN;
    zoom.enabled = 1;
    m_window->OnCommandStates(&zoom, 1);
    EXPECT_FALSE(Enabled(YSA_ITEM_ZOOM_IN));

    // A camera comes; its frames are black at first.
    FakeCamera* camera = AddCamera(640, 480);
    camera->black = true;
    m_manager->Post(YDC_CAMERA_ADDED, camera);
    // Both conditions are needed: the camera sets streaming inside Open, before the window has
    // taken note that the open ended.
    ASSERT_TRUE(PumpUntil([&] { return camera->streaming && !m_window->IsOpening(); }));
    EXPECT_EQ(m_window->GetStatusKey(), L"STR_ACQUIRING_IMAGE");
    EXPECT_EQ(PageSize().width, 640);
    EXPECT_EQ(PageSize().height, 480);
    camera->Post(YDC_CAMERA_FRAME, 2);
    // That something does not happen cannot be waited for, so the loop runs the full 300 ms to
    // give the window time to act on the frame before the check.
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(m_window->IsWaiting()) << "a black picture ended the waiting";
    // Another camera's frame is not this window's.
    FakeCamera* other = AddCamera(320, 240);
    // The other camera is made to stream by hand and the window's own camera stops being black.
    // Either would now give a visible picture, so the window can go on waiting just because the
    // frame came from the wrong sender.
    other->streaming = true;
    camera->black = false;
    other->Post(YDC_CAMERA_FRAME, 2);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(m_window->IsWaiting());
    camera->Post(YDC_CAMERA_FRAME, 2);
    ASSERT_TRUE(PumpUntil([&] { return !m_window->IsWaiting(); }));
    EXPECT_TRUE(Enabled(YSA_ITEM_FREEZE));
    EXPECT_TRUE(Marked(YSA_ITEM_LIGHTS));
    EXPECT_EQ(camera->sent.back(), "light on");
    EXPECT_EQ(other->opens, 0) << "a second camera was opened over the first";

    // Unplugged: waiting again, the turn undone.
    Command(YSA_ITEM_ROTATE_CLOCKWISE);
    // The turn just made leaves the rotation at 90, so the later check for 0 shows that the
    // removal undid it. The manager's list still holds both cameras, so the return to waiting
    // comes from the event and not from an empty list.
    m_manager->Post(YDC_CAMERA_REMOVED, camera);
    ASSERT_TRUE(PumpUntil([&] { return m_window->IsWaiting(); }));
    EXPECT_EQ(m_window->GetStatusKey(), L"STR_WAITING_FOR_CAMERA");
    EXPECT_EQ(m_window->GetRotation(), 0);
    EXPECT_FALSE(Marked(YSA_ITEM_LIGHTS));
}

TEST_F(CameraWindow, ACameraThatFailsToOpenLeavesTheWindowAcquiringUntilTheNextCameraEvent)
{
    FakeCamera* camera = AddCamera(640, 480);
    // Must be set before Open, because Open already starts the attempt.
    camera->opens_ok = false;
    Open();
    ASSERT_TRUE(PumpUntil([&] { return camera->opens == 1 && !m_window->IsOpening(); }));
    EXPECT_EQ(m_window->GetStatusKey(), L"STR_ACQUIRING_IMAGE");
    camera->opens_ok = true;
    // The same camera is announced again, which starts a second attempt. The final count of
    // exactly 2 shows that the window did not retry by itself in between.
    m_manager->Post(YDC_CAMERA_ADDED, camera);
    EXPECT_TRUE(GoesLive(camera));
    EXPECT_EQ(camera->opens, 2);
}

TEST_F(CameraWindow, TheWindowPaintsWhileTheCameraOpensAndACloseAskedMeanwhileIsDoneAfterwards)
{
    FakeCamera* camera = AddCamera(640, 480);
    camera->openDelayMs = 1500;
    const int shutdowns = s_nShutdowns;
    Open();
    ASSERT_TRUE(m_window->IsOpening());
    // The GTK thread runs on: the spinner turns during the open.
    const uint32_t step = m_window->GetSpinnerStep();
    // The limit of 1400 ms is below the camera's 1500 ms delay, so a spinner step seen here was
    // made during the open. The check that follows confirms that the open still runs.
    EXPECT_TRUE(PumpUntil([&] { return m_window->GetSpinnerStep() != step; }, std::chrono::milliseconds(1400)));
    EXPECT_TRUE(m_window->IsOpening());
    // The request is held back until the open ends. The window object can still be asked
    // afterwards, because the fixture's reference lasts until TearDown.
    m_window->CloseWindow();
    EXPECT_FALSE(m_window->GetMainWindow()->IsDestroyed()) << "closed while the open ran";
    ASSERT_TRUE(PumpUntil([&] { return m_window->GetMainWindow()->IsDestroyed(); }));
    EXPECT_TRUE(PumpUntil([&] { return s_nShutdowns == shutdowns + 1; }));
}

TEST_F(CameraWindow, QuarterTurnsTurnThePictureAndTheDrawingsAndTheCamerasButtonsActAsTheItems)
{
    FakeCamera* camera = AddCamera(2048, 1536);
    Open();
    ASSERT_TRUE(GoesLive(camera));
    YDKPtr<YOMObject> shape = AddRectangle(100, 200, 400, 260);
    float left0 = 0, top0 = 0, right0 = 0, bottom0 = 0, angle0 = 0;
    ASSERT_TRUE(shape->GetBounds(&left0, &top0, &right0, &bottom0, &angle0));
    Command(YSA_ITEM_ROTATE_CLOCKWISE);
    EXPECT_EQ(m_window->GetRotation(), 90);
    EXPECT_EQ(camera->rotation, 90);
    EXPECT_EQ(PageSize().width, 1536);
    EXPECT_EQ(PageSize().height, 2048);
    // Three more turns make four in all, 4 x 90 = 360, which must come out as 0. The shape has to
    // return to its first bounds too, within half a unit for rounding in the turns.
    for (int i = 0; i < 3; ++i)
        Command(YSA_ITEM_ROTATE_CLOCKWISE);
    EXPECT_EQ(m_window->GetRotation(), 0);
    float left = 0, top = 0, right = 0, bottom = 0, angle = 0;
    ASSERT_TRUE(shape->GetBounds(&left, &top, &right, &bottom, &angle));
    EXPECT_NEAR(left, left0, 0.5);
    EXPECT_NEAR(top, top0, 0.5);
    EXPECT_NEAR(right, right0, 0.5);
    EXPECT_NEAR(bottom, bottom0, 0.5);
    // Adding 360 and taking the remainder brings equal directions to one value: 360 becomes 720
    // and then 0, and -90 becomes 270.
    EXPECT_NEAR(std::fmod(angle + 360.0f, 360.0f), std::fmod(angle0 + 360.0f, 360.0f), 0.01);
    // A turn back from 0 wraps to 270 and does not become -90. The camera's button then adds 90,
    // giving 360 and so 0 again.
    Command(YSA_ITEM_ROTATE_COUNTER_CLOCKWISE);
    EXPECT_EQ(m_window->GetRotation(), 270);

    // The camera's rotate button turns as the item does; its freeze button
    // marks and clears the freeze item.
    camera->Post(YDC_CAMERA_BUTTON, YDC_BUTTON_ROTATE);
    // Button events travel through the event queue, so their effect has to be waited for, unlike
    // that of Command.
    ASSERT_TRUE(PumpUntil([&] { return m_window->GetRotation() == 0; }));
    camera->Post(YDC_CAMERA_BUTTON, YDC_BUTTON_FREEZE);
    ASSERT_TRUE(PumpUntil([&] { return Marked(YSA_ITEM_FREEZE); }));
    EXPECT_EQ(camera->sent.back(), "freeze");
    camera->Post(YDC_CAMERA_BUTTON, YDC_BUTTON_FREEZE);
    ASSERT_TRUE(PumpUntil([&] { return !Marked(YSA_ITEM_FREEZE); }));
    EXPECT_EQ(camera->sent.back(), "unfreeze");
    // Clear all takes the drawings away.
    Command(YSA_ITEM_CLEAR_ALL);
    YDKPtr<YOMObject> layer;
    ASSERT_TRUE(m_window->GetPage()->GetObjectLayer(&layer));
    EXPECT_EQ(layer->GetChildCount(), 0u);
}

TEST_F(CameraWindow, ADragOverTheLowerHalfCopiesAnImageObjectOf1024By384AndAnEmptyDragCopiesNothing)
{
    FakeCamera* camera = AddCamera(2048, 1536);
    Open();
    ASSERT_TRUE(GoesLive(camera));
    // Reads the clipboard back as page objects. No clipboard, nothing extractable and an empty
    // list all give an empty vector, and elements without the object interface are left out.
    const auto clipboardObjects = [] {
        YDKPtr<YWSDataObject> board;
        YDKPtr<YOSList> objects;
        if (!g_oWindowSystem->GetClipboard(&board) || board.IsNull() ||
            !g_pClipboardManager->ExtractObjects(board, &objects) || objects.IsNull())
            return std::vector<YDKPtr<YOMObject>>();
        std::vector<YDKPtr<YOMObject>> found;
        YOSInterface* head = nullptr;
        while (objects->PopHead(&head) && head != nullptr)
        {
            YDKPtr<YOSInterface> item;
            // PopHead hands over the list's reference, so Attach takes it without adding another.
            // The pointer then releases it at the end of each pass.
            item.Attach(head);
            YDKPtr<YOMObject> object;
            if (item->QueryInterface(IID_YOMObject, reinterpret_cast<void**>(object.Receive())))
                found.push_back(object);
        }
        return found;
    };
    // A zero-width drag exports nothing.
    Command(YSA_ITEM_EXPORT);
    ASSERT_TRUE(m_window->IsCapturing());
    // Both ends have x = 500, so the region is 0 wide although it is 500 high. One empty side is
    // enough to copy nothing.
    m_window->BeginStroke(500, 700);
    m_window->EndStroke(500, 1200);
    EXPECT_FALSE(m_window->IsCapturing()) << "the drag's end ends the capture";
    EXPECT_FALSE(Marked(YSA_ITEM_EXPORT));
    EXPECT_TRUE(clipboardObjects().empty());

    Command(YSA_ITEM_EXPORT);
    // On the 2048 by 1536 page this drag covers 2048 by 768, the lower half. The copied object
    // measures half of that each way, 1024 by 384. The point passed on the way does not change the
    // region.
    m_window->BeginStroke(0, 768);
    m_window->ContinueStroke(1000, 1000);
    m_window->EndStroke(2048, 1536);
    const std::vector<YDKPtr<YOMObject>> objects = clipboardObjects();
    ASSERT_EQ(objects.size(), 1u);
    float left = 0, top = 0, right = 0, bottom = 0, angle = 0;
    ASSERT_TRUE(objects[0]->GetBounds(&left, &top, &right, &bottom, &angle));
    EXPECT_NEAR(right - left, 1024, 0.5);
    EXPECT_NEAR(bottom - top, 384, 0.5);
    EXPECT_EQ(objects[0]->GetType(), YOM_OBJECT_IMAGE);
}

TEST_F(CameraWindow, TheSettingsPanelDocksUnderTheToolbarAndTunesTheCamera)
{
    FakeCamera* camera = AddCamera(640, 480);
    Open();
    ASSERT_TRUE(GoesLive(camera));
    float width = 0, closedHeight = 0;
    // Layout may settle after the command returns, so the height is polled until it is within half
    // a unit of the wanted one. A failed GetSize counts as not there yet.
    const auto containerIs = [&](float wanted) {
        return PumpUntil([&] {
            float w = 0, h = 0;
            return m_window->GetContainer()->GetSize(&w, &h) && std::fabs(h - wanted) < 0.5f;
        });
    };
    EXPECT_TRUE(containerIs(m_window->GetToolbarHeight())) << "the container holds the toolbar";
    m_window->GetContainer()->GetSize(&width, &closedHeight);
    // Going live logged "light on". Without this the check below that opening the panel sends
    // nothing would fail.
    camera->sent.clear();
    Command(YSA_ITEM_ADVANCED_SETTINGS);
    ASSERT_NE(m_window->GetSettingsPanel(), nullptr);
    EXPECT_TRUE(Marked(YSA_ITEM_ADVANCED_SETTINGS));
    EXPECT_TRUE(containerIs(closedHeight + m_window->GetPanelHeight())) << "the container grows by the panel";
    EXPECT_GT(m_window->GetPanelHeight(), 0);
    YSAAdvancedSettingsDlg* panel = m_window->GetSettingsPanel();
    ASSERT_NE(panel->GetBrightnessSlider(), nullptr);
    ASSERT_NE(panel->GetContrastSlider(), nullptr);
    // 62.5 % shows as 62.
    EXPECT_EQ(panel->GetBrightnessSlider()->GetSliderPosition(), 62);
    EXPECT_EQ(panel->GetContrastSlider()->GetSliderPosition(), 40);
    // googletest evaluates the streamed text only when the check fails, so front() is not called
    // on an empty log.
    EXPECT_TRUE(camera->sent.empty()) << "opening the panel sent " << camera->sent.front();
    // Moving a slider sets the control.
    panel->OnSliderChanged(panel->GetContrastSlider(), 70);
    EXPECT_EQ(camera->contrast, 70);
    // The default button: both sliders to the defaults, nothing sent back.
    camera->sent.clear();
    panel->OnButton(panel->GetDefaultButtonId());
    // The whole log is compared: moving the sliders to 50 and 30 must not come back to the camera
    // as brightness and contrast calls.
    EXPECT_EQ(camera->sent, std::vector<std::string>{"reset"});
    EXPECT_EQ(panel->GetBrightnessSlider()->GetSliderPosition(), 50);
    EXPECT_EQ(panel->GetContrastSlider()->GetSliderPosition(), 30);
    Command(YSA_ITEM_ADVANCED_SETTINGS);
    EXPECT_EQ(m_window->GetSettingsPanel(), nullptr);
    EXPECT_TRUE(containerIs(closedHeight));
}

TEST_F(CameraWindow, CommandItemsCloseTheViewerAndOtherItemsDoNot)
{
    // Both the bracketed words and the COMMAND elements count, and TOGGLE closes just as CLOSE
    // does.
    for (const wchar_t* item : {L"<CLOSE>", L"<TOGGLE>", L"<COMMAND NAME=\"TOGGLE\"/>", L"<COMMAND NAME=\"CLOSE\"/>"})
        EXPECT_TRUE(YSAIsCloseRequest(item)) << YDKToUTF8(item);
    // The match is exact: lower case, another name, a missing end of the element, and a bare word
    // without brackets are each refused.
    for (const wchar_t* item : {L"<close>", L"<COMMAND NAME=\"OPEN\"/>", L"<COMMAND NAME=\"toggle\"/>",
                                L"<COMMAND NAME=\"CLOSE\"", L"<>", L"", L"TOGGLE"})
        EXPECT_FALSE(YSAIsCloseRequest(item)) << YDKToUTF8(item);
}
} // namespace
