// The document manager with capture devices, on the real window system and
// object model: a device manager of the test's own lists scripted devices
// that post pen samples, buttons and state changes through the capture
// device system's event types, a device memory posts stored ink, and an
// interactive-mode service of the test's own takes devices.
#include <gtk/gtk.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CueTestSupport.h"
#include "ModelTestEnvironment.h"
#include "RecordingView.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMMessageManager.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMSettingsManagerImpl.h"
#include "YOSIds.h"
#include "YorelCounted.h"
#include "YorelDeviceDouble.h"
#include "YorelInteractiveDouble.h"
#include "YorelTestSupport.h"
#include "ycs/YCSDevices.h"
#include "yis/YISManager.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Root of the core that the whole test process shares. The fixture fetches the object factory from
// it and registers its interactive-mode service there, so what a test registers must be taken out
// again in TearDown.
YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_modelEnvironment =
    ::testing::AddGlobalTestEnvironment(new canvastest::ModelEnvironment());

// The event hosts run, as in a program: device events reach the manager
// through them.
class ServicesEnvironment : public ::testing::Environment
{
public:
    // googletest sets environments up in the order they were added and tears them down in reverse.
    // Being added third, the services start after the window system and the object model, and stop
    // before those two go.
    void SetUp() override { ASSERT_TRUE(yoreltest::Process().core->Core()->StartServices()); }
    void TearDown() override { yoreltest::Process().core->Core()->StopServices(); }
};
::testing::Environment* const g_servicesEnvironment = ::testing::AddGlobalTestEnvironment(new ServicesEnvironment());

using canvastest::CuePlayer;
using canvastest::CueTable;
using canvastest::RecordingView;

// Code of the first connect command; kConnect + n stands for entry n of the device list, counted
// from 0. With devices 1, 3, 5 and 7 listed, kConnect + 2 is device 5. Running the command of the
// connected device disconnects it.
constexpr uint32_t kConnect = 0x80001000u;

// Posts a record on a source that is its sender.
void PostOn(YOSEventSource* source, YOS_EVENT_RECORD* record)
{
    // Sender and accessor are filled in here, so callers set just the size, the id and the
    // payload.
    record->sender = source;
    record->senderAccessor = &YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    // A failed ASSERT leaves this function, not the test that called it; the test then runs on and
    // fails at its next wait.
    ASSERT_TRUE(g_oEventFactory->CreateEvent(record, &event));
    EXPECT_TRUE(source->Post(event));
}

YDKPtr<YOSEventSource> NewSource(YOSInterface* owner)
{
    YDKPtr<YOSEventSource> source;
    g_oEventFactory->CreateEventSource(owner, nullptr, &source);
    return source;
}

// What every pen of the tests answers.
template <class Kind, uint32_t type> class Pen : public yoreldouble::Counted<Kind, YCSPen>
{
public:
    YOSBOOL GetName(YOSString**) override { return 0; }
    YOSBOOL GetIcon(YOSObject**) override { return 0; }
    // The template argument answers both the type and the id, so two pens of one class differ in
    // their look or size but not in these numbers.
    uint32_t GetPenType() override { return type; }
    uint32_t GetFlags() override { return 0; }
    YOSBOOL ModifyFlags(uint32_t, uint32_t) override { return 0; }
    uint32_t GetInstanceNumber() override { return 0; }
    uint32_t GetPenID() override { return type; }
    uint32_t GetSubID() override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource**) override { return 0; }
};

// Color and width are what the manager is expected to give the finished stroke. The width is in
// device units and shows up scaled by 20 on the page: 0.1 becomes 2.
class Stylus final : public Pen<YCSStylus, YCS_PEN_STYLUS>
{
public:
    Stylus(uint32_t color, float width) : color(color), width(width) {}
    uint32_t GetStylusID() override { return 1; }
    uint32_t GetColor() override { return color; }
    YOSBOOL SetColor(uint32_t value) override { return color = value, 1; }
    uint32_t GetDefaultColor() override { return color; }
    float GetWidth() override { return width; }
    YOSBOOL SetWidth(float value) override { return width = value, 1; }
    float GetDefaultWidth() override { return width; }
    YOSBOOL RestoreDefaults() override { return 1; }
    uint32_t color;
    float width;
};

// The size is in device units like the sample coordinates. The tests pull an eraser of size 1
// straight across horizontal lines, so that a crossing leaves two pieces of a line.
class Eraser final : public Pen<YCSEraser, YCS_PEN_ERASER>
{
public:
    explicit Eraser(float size) : size(size) {}
    float GetSize() override { return size; }
    float size;
};

// A device memory whose download posts its script on its source.
class Memory final : public yoreldouble::Counted<YCSLocalStorage>
{
public:
    Memory() : source(NewSource(this)) {}
    uint32_t GetCapacity() override { return 1000; }
    // Nonzero from the start, which stands for ink waiting in the device; Erase sets it to 0. The
    // download command 0xB000 is expected to be enabled before a clearing download and disabled
    // after it.
    uint32_t GetUsedSize() override { return used; }
    YOSBOOL StartDownload() override { return 0; }
    YOSBOOL CancelDownload() override { return 0; }
    // Posts the prepared records in the order the test added them and leaves the script as it is,
    // so a second download would play the same ink again. The pages and strokes show up once the
    // events have been handled, which is why the tests pump after the command.
    YOSBOOL Download(YOSInterface*) override
    {
        ++downloads;
        for (std::vector<uint64_t>& record : script)
            PostOn(source, reinterpret_cast<YOS_EVENT_RECORD*>(record.data()));
        return 1;
    }
    uint32_t GetDownloadedSize() override { return 0; }
    uint32_t GetDownloadRate() override { return 0; }
    YOSBOOL Erase() override { return used = 0, ++erases, 1; }
    // The pointer goes out with a reference of its own, which the caller has to release. The other
    // GetEventSource methods here keep the same rule.
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = source.Get();
        source->Retain();
        return 1;
    }

    // Appends one record to the script: a short event header followed directly by the 32-bit
    // words. With one word the size field is the header size plus 4.
    void Value(uint32_t group, uint32_t code, const std::vector<uint32_t>& words)
    {
        // The buffer is made of 64-bit units so that the record placed in it is aligned. The byte
        // count is rounded up to whole units with one to spare, while the size field below keeps
        // the exact count.
        std::vector<uint64_t> bytes((YOS_EVENT_RECORD_SHORT_SIZE + 4 * words.size() + 7) / 8 + 1, 0);
        auto* record = reinterpret_cast<YOS_EVENT_RECORD*>(bytes.data());
        record->size = static_cast<uint32_t>(YOS_EVENT_RECORD_SHORT_SIZE + 4 * words.size());
        record->id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE), group, code);
        // An empty vector may return a null data pointer, which memcpy must not be given; End
        // comes here without words.
        if (!words.empty())
            std::memcpy(reinterpret_cast<uint8_t*>(bytes.data()) + YOS_EVENT_RECORD_SHORT_SIZE, words.data(),
                        4 * words.size());
        script.push_back(bytes);
    }
    // As the download tests show, value 0 begins an empty page and value 1 begins a copy of the
    // current one.
    void PageMarker(uint32_t value) { Value(1, 0, {value}); }
    // Closes the script with a record that has no payload. Code 2 is the ending after which the
    // tests expect the memory to be erased, provided clearLocalStorage is on.
    void End(uint32_t code) { Value(3, code, {}); }
    // Appends a whole stroke as one record: the long header with the pen in its data field, a
    // 32-bit point count, then x and y as floats for each point. Two points give 4 + 16 = 20 bytes
    // after the header. An eraser passed as the pen makes the same record stand for an erasure.
    void Stroke(YCSPen* pen, const std::vector<YOSPOINT>& points)
    {
        const size_t size = YOS_EVENT_RECORD_LONG_SIZE + 4 + 8 * points.size();
        std::vector<uint64_t> bytes(size / 8 + 1, 0);
        auto* record = reinterpret_cast<YOS_EVENT_RECORD*>(bytes.data());
        record->size = static_cast<uint32_t>(size);
        record->id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE), 1, 1);
        // The script keeps this as a plain pointer inside raw bytes and takes no reference, so the
        // test must hold the pen until the download has been handled.
        record->data = pen;
        record->dataAccessor = &YOSEventValueAccessor;
        auto* raw = reinterpret_cast<uint8_t*>(bytes.data());
        const uint32_t count = static_cast<uint32_t>(points.size());
        std::memcpy(raw + YOS_EVENT_RECORD_LONG_SIZE, &count, 4);
        for (size_t i = 0; i < points.size(); ++i)
        {
            // Copied by field into two floats, so the payload does not depend on how YOSPOINT is
            // laid out.
            const float xy[2] = {points[i].x, points[i].y};
            std::memcpy(raw + YOS_EVENT_RECORD_LONG_SIZE + 4 + 8 * i, xy, 8);
        }
        script.push_back(bytes);
    }

    YDKPtr<YOSEventSource> source;
    // One entry per record, in units of eight bytes rather than single bytes.
    std::vector<std::vector<uint64_t>> script;
    uint32_t used = 10;
    int downloads = 0;
    int erases = 0;
};

// A scripted capture device; its events go out on its own source.
class Device final : public yoreldouble::Device
{
public:
    Device(const std::wstring& name, uint32_t id) : name(name), id(id), source(NewSource(this)) {}
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(name.c_str(), out); }
    uint32_t GetFlags() override { return flags; }
    uint32_t GetDeviceID() override { return id; }
    YOSBOOL IsConnected() override { return connected ? 1 : 0; }
    // Passes the question on to the attached memory. A device without one answers 0 with a null
    // pointer, so a test gives its device stored ink simply by attaching a Memory, before the
    // manager starts.
    YOSBOOL QueryHardwareInterface(const YOSIID& iid, void** out) override
    {
        *out = nullptr;
        return memory.IsNull() ? 0 : memory->QueryInterface(iid, out);
    }
    YOSBOOL GetShape(YOSShape** out) override
    {
        // With the default width of 0 the device has no shape to report, so tests that don't care
        // about page sizes leave it alone. The test that sets 100 x 50 expects the page to take
        // that size.
        if (width <= 0)
            return 0;
        YDKPtr<YOSRectShape> rect;
        g_oGeometryFactory->CreateRectShape(0, 0, width, height, nullptr, &rect);
        *out = rect.Detach();
        return 1;
    }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = source.Get();
        source->Retain();
        return 1;
    }

    uint32_t Type() const { return YOMEventType(YOM_TYPE_DEVICE); }
    // Posts one pen sample on the device's own source. Code 0 is pen down, 1 is pen up and 2 is a
    // move; it is combined with 0x200, so a move goes out as 0x202. Coordinates are in device
    // units, which the page shows multiplied by 20.
    void Sample(uint32_t code, YCSPen* pen, float x, float y)
    {
        YCS_DEVICE_DATA_RECORD record{};
        record.header.size = sizeof(record);
        record.header.id = YCSMakeEventId(Type(), 0x200 | code);
        record.header.data = this;
        record.header.dataAccessor = &YOSEventValueAccessor;
        // A plain pointer with no reference taken here; the tests keep their pens in a YDKPtr
        // until the samples have been handled.
        record.pen = pen;
        record.penAccessor = &YOSEventValueAccessor;
        record.x = x;
        record.y = y;
        PostOn(source, &record.header);
    }
    // Unlike Sample, this uses a complete event code, and the button number travels in the value
    // field. That is why numbers as large as 0x20000 fit.
    void Button(uint32_t value)
    {
        YCS_DEVICE_BUTTON_RECORD record{};
        record.header.size = sizeof(record);
        record.header.id = YCSMakeEventId(Type(), YCS_DEVICE_DATA_BUTTON);
        record.header.data = this;
        record.header.dataAccessor = &YOSEventValueAccessor;
        record.value = value;
        PostOn(source, &record.header);
    }
    // Announces a change in the device; the code is combined with 0x100, so 3 goes out as 0x103.
    // The record says just which device changed. The new state is read back from the device, so a
    // test must set flags or connected before calling this.
    void Changed(uint32_t code)
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = YCSMakeEventId(Type(), 0x100 | code);
        record.data = this;
        record.dataAccessor = &YOSEventValueAccessor;
        // The device manager passes on the change events of every device.
        PostOn(relay != nullptr ? relay : source.Get(), &record);
    }

    std::wstring name;
    uint32_t id;
    // Clearing this to 0 makes the device unusable: it is left out of the manager's list, and
    // dropped if it was connected.
    uint32_t flags = YCS_DEVICE_ENABLED;
    bool connected = true;
    float width = 0, height = 0;
    YDKPtr<Memory> memory;
    YDKPtr<YOSEventSource> source;
    // Set by AddDevice to the source of the Devices object and not counted, so a device must not
    // post changes after that object has gone. While it is null, changes go out on the device's
    // own source.
    YOSEventSource* relay = nullptr;
};

class Devices final : public yoreldouble::Counted<YCSDeviceManager>
{
public:
    Devices() : source(NewSource(this)) {}
    // Both filter arguments are ignored and the devices come in the order they were added. Sorting
    // by id and leaving out unusable devices is therefore the work of the manager under test:
    // added as 5, 3, 9, 1, 7, they are expected back as 1, 3, 5, 7, 9.
    YOSBOOL GetDevices(uint32_t, uint32_t, YOSList** out) override
    {
        g_oObjectFactory->CreateList(out);
        for (const YDKPtr<Device>& device : devices)
            (*out)->AddTail(static_cast<YCSDevice*>(device.Get()));
        return 1;
    }
    YOSBOOL HasKnownDevices() override { return devices.empty() ? 0 : 1; }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = source.Get();
        source->Retain();
        return 1;
    }
    std::vector<YDKPtr<Device>> devices;
    YDKPtr<YOSEventSource> source;
};

// The interactive-mode service: drives `target` while on.
class Interactive final : public yoreldouble::InteractiveManager
{
public:
    Interactive() : source(NewSource(this)) {}
    YOSBOOL Enable(YOSBOOL on) override
    {
        enabled = on != 0;
        ++enables;
        return 1;
    }
    // The target is given out just while the mode is on. Otherwise the out pointer is null and the
    // answer 0, so a test can set the target beforehand without any effect until enabled turns
    // true.
    YOSBOOL GetDevice(YCSDevice** out) override
    {
        *out = enabled ? target.Get() : nullptr;
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr;
    }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = source.Get();
        source->Retain();
        return 1;
    }
    YOSBOOL IsEnabled() override { return enabled; }
    bool enabled = false;
    int enables = 0;
    YDKPtr<YCSDevice> target;
    YDKPtr<YOSEventSource> source;
};

// The test's window on what the manager tells its controls: the latest state of each command by
// its code, and the device notices in the order they came. The other callbacks do nothing.
class DeviceControl final : public YOMControl
{
public:
    void OnCommandStates(const YOM_COMMAND_STATE* states, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // The parameter hides the field of the same name, hence the this. Indexing creates the
            // entry at its first report, and a later report overwrites it. A code that was never
            // reported reads as disabled, unchecked and without a label.
            State& state = this->states[states[i].code];
            state.enabled = states[i].enabled != 0;
            state.checked = states[i].checked != 0;
            // The text is copied into a string of the state's own, so it can be compared after the
            // callback has returned. A missing label clears an earlier one.
            state.label = states[i].hasLabel && states[i].label != nullptr ? states[i].label->GetBuffer() : L"";
        }
    }
    YOSBOOL ExecuteCommand(uint32_t) override { return 0; }
    void OnLoadBegin() override {}
    void OnLoadEnd() override {}
    void OnLoadProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnSaveBegin() override {}
    void OnSaveEnd() override {}
    void OnSaveProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnConvertBegin() override {}
    void OnConvertEnd() override {}
    void OnConvertProgress(uint32_t) override {}
    // The three device notices share one list because tests compare their order, such as
    // "disconnected" for the old device before "connected" for the new one. Drain also relies on
    // this list growing.
    void OnDeviceConnected(YCSDevice*) override { notes.push_back("connected"); }
    void OnDeviceDisconnected() override { notes.push_back("disconnected"); }
    void OnDeviceConnection(YCSDevice*) override { notes.push_back("connection"); }
    void OnDocumentChanged(YOMDocument*) override {}
    void UpdateTitle(YOSBOOL) override {}
    void UpdatePageNumber(int32_t, uint32_t) override {}
    YOSBOOL OnOpenRequest(const wchar_t*, uint32_t, YOSBOOL, uint32_t*) override { return 0; }
    void OnClosing() override {}

    struct State
    {
        bool enabled = false;
        bool checked = false;
        std::wstring label;
    };
    std::map<uint32_t, State> states;
    std::vector<std::string> notes;
};

// Answers the next message box with the given button, keeping its text.
struct Answer
{
    // The timer starts before the box exists. The command that shows the box does not return until
    // it is answered, so this object must be created first; the main loop that runs the box then
    // calls Tick every 20 ms.
    explicit Answer(uint32_t button) : button(button) { source = g_timeout_add(20, &Answer::Tick, this); }
    ~Answer()
    {
        // Once Tick has returned FALSE, GLib has already removed the timer, and removing it again
        // would be reported as an error. A box that never came leaves the timer running, and it
        // would call into a destroyed object.
        if (!answered)
            g_source_remove(source);
    }
    // The timer holds the address of this very object, so a copy would not be the one that gets
    // answered.
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    static gboolean Tick(gpointer data)
    {
        Answer* self = static_cast<Answer*>(data);
        GtkWidget* box = yoreltest::ShownMessageDialog();
        // No box yet: TRUE keeps the timer going for another try.
        if (box == nullptr)
            return TRUE;
        gchar* text = nullptr;
        // g_object_get hands over a newly allocated copy of the text, which is freed below once
        // the string has been kept.
        g_object_get(box, "text", &text, nullptr);
        self->text = text != nullptr ? text : "";
        g_free(text);
        // The response ends the loop that runs the box, but control returns here first. The flag
        // below is therefore set before the command under test goes on and before this object can
        // be destroyed.
        gtk_dialog_response(GTK_DIALOG(box), static_cast<gint>(self->button));
        self->answered = true;
        return FALSE;
    }
    uint32_t button;
    std::string text;
    bool answered = false;
    guint source = 0;
};

class DeviceInkTest : public ::testing::Test
{
protected:
    // Puts the globals in place before the factory that makes the managers: event types, object
    // factory, tools, messages, settings, sound, devices and the interactive service. A manager
    // opened by a test then finds the doubles instead of real devices. The order matters in
    // places, since SetOption needs the settings manager to be there.
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(true));
        YOMGlobals().editorToolsManager->Initialize();
        YOMSetMessageManager(new YOMMessageManager(false));
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        // The common starting point: new lessons connect by themselves, and stored ink is neither
        // fetched nor erased unless a test asks for it.
        SetOption(&YOM_OPTIONS::connectOnNew, true);
        SetOption(&YOM_OPTIONS::autoDownloadInk, false);
        SetOption(&YOM_OPTIONS::clearLocalStorage, false);
        m_player = new CuePlayer();
        // A second reference, because the Attach below takes over the first one for the global.
        // TearDown gives this one back separately, which keeps m_player usable for the whole test.
        m_player->Retain();
        g_pAudioPlayer.Attach(m_player);
        g_pAudioClipTable.Attach(new CueTable());
        m_devices.Attach(new Devices());
        g_oDeviceManager = YDKPtr<YCSDeviceManager>(m_devices.Get());
        m_interactive.Attach(new Interactive());
        // The service is published under its interface id so that it can be looked up through the
        // root; TearDown withdraws it before letting it go.
        ASSERT_TRUE(CoreRoot()->RegisterInterface(IID_YISManager, static_cast<YISManager*>(m_interactive.Get())));
        m_factory.Attach(new YOMCanvasViewFactoryImpl());
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 80, 80, 400, 300, 0x14000, 0, nullptr, &m_host));
        m_host->Show(1);
    }
    // The managers are closed first, while the window, the devices and the global services they
    // work with still exist. The rest follows roughly in reverse order of SetUp.
    void TearDown() override
    {
        Close(m_manager, m_view);
        Close(m_second, m_secondView);
        m_host->Destroy();
        m_factory.Release();
        CoreRoot()->UnregisterInterface(IID_YISManager);
        m_interactive.Release();
        g_oDeviceManager.Release();
        m_devices.Release();
        g_pAudioPlayer.Release();
        g_pAudioClipTable.Release();
        m_player->Release();
        YOMGlobals().settingsManager.Release();
        YOMSetMessageManager(nullptr);
        YOMGlobals().editorToolsManager->Shutdown();
        YOMGlobals().editorToolsManager.Release();
        YOMGlobals().objectFactory.Release();
        YDKEventManager::UninitializeMessages();
    }
    // Takes the control and the view off the manager, then drops the manager and lastly the view's
    // reference that came from new in Start. Both variables are emptied, so closing twice is
    // harmless; TearDown relies on that after tests that close their managers themselves.
    void Close(YDKPtr<YOMDocumentManager>& manager, RecordingView*& view)
    {
        if (!manager.IsNull())
        {
            manager->RemoveControl(&m_control);
            manager->RemoveView(view);
        }
        manager.Release();
        if (view != nullptr)
            view->Release();
        view = nullptr;
    }
    // Changes one field by reading all options, replacing the field the member pointer names and
    // writing the whole set back, so the other settings keep their values.
    template <class T> void SetOption(T YOM_OPTIONS::*field, T value)
    {
        YOM_OPTIONS options = YOMGlobals().settingsManager->Options();
        options.*field = value;
        YOMGlobals().settingsManager->SetOptions(options, nullptr);
    }
    // The returned pointer is not counted; the list in m_devices owns the device, and clearing
    // that list may destroy it. Adding a device announces nothing, so the tests add theirs before
    // they start a manager.
    Device* AddDevice(const std::wstring& name, uint32_t id)
    {
        m_devices->devices.emplace_back();
        m_devices->devices.back().Attach(new Device(name, id));
        m_devices->devices.back()->relay = m_devices->source;
        return m_devices->devices.back().Get();
    }
    // A manager with devices on the host, a view that really inserts pages,
    // and the test's control; opened as the notebook opens it.
    YDKPtr<YOMDocumentManager> Start(RecordingView*& view, const YOM_DEVICE_INFO* preferred = nullptr,
                                     bool open = true)
    {
        YDKPtr<YOMDocumentManager> manager;
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // function has one to return.
        EXPECT_TRUE(m_factory->CreateDocumentManager(m_host, L"Notebook", 0x8F, &manager));
        view = new RecordingView();
        view->window = m_host;
        view->support[2] = view->support[4] = YOM_SUPPORT_ALWAYS;
        YOMDocumentManager* raw = manager.Get();
        // The plain pointer keeps the view's callback from holding the manager alive.
        view->onInsert = [raw](YOSInterface* item, uint32_t) {
            YDKPtr<YOMDocument> document;
            raw->GetDocument(&document);
            YDKPtr<YOMPage> page = YOMAs<YOMPage>(item);
            if (document.IsNull() || page.IsNull())
                return;
            // The new page goes right after the current one and becomes current itself: with page
            // 0 current, it is inserted at 1. If no page is current and the index is -1, it goes
            // in at 0.
            const uint32_t at = static_cast<uint32_t>(document->GetCurrentPageIndex() + 1);
            document->InsertPage(page, at);
            document->SetCurrentPageIndex(at);
        };
        manager->AddView(view);
        manager->SetActiveView(view);
        manager->AddControl(&m_control);
        // The control is already attached here, so it hears of a device connected while opening.
        // With open false the caller can first touch the lesson or hold a press, then call Open
        // itself.
        if (open)
            manager->Open(nullptr, 0, preferred);
        return manager;
    }
    void Start(const YOM_DEVICE_INFO* preferred = nullptr) { m_manager = Start(m_view, preferred); }
    // The tests need the device list and its rebuild, which they reach through the implementation
    // class rather than the interface.
    YOMDocumentManagerImpl* Impl() { return static_cast<YOMDocumentManagerImpl*>(m_manager.Get()); }
    // Gives the connected device of the given manager, or of m_manager if none is given. The
    // pointer is empty when nothing is connected, so callers test it with IsNull before asking for
    // an id.
    YDKPtr<YCSDevice> Connected(YOMDocumentManager* manager = nullptr)
    {
        YDKPtr<YCSDevice> device;
        (manager != nullptr ? manager : m_manager.Get())->GetDevice(&device);
        return device;
    }
    YDKPtr<YOMDocument> Document()
    {
        YDKPtr<YOMDocument> document;
        m_manager->GetDocument(&document);
        return document;
    }
    // The strokes of the current page's layer.
    std::vector<YDKPtr<YOMObject>> Strokes(int32_t pageIndex = -1)
    {
        // A negative index means the current page. The result holds whatever lies directly in the
        // layer, in its order, and is empty if the page or its layer is missing. It is read afresh
        // at each call, so it can serve as a condition to pump on.
        YDKPtr<YOMDocument> document = Document();
        YDKPtr<YOMPage> page;
        if (pageIndex < 0)
            document->GetCurrentPage(&page);
        else
            document->GetPage(static_cast<uint32_t>(pageIndex), &page);
        YDKPtr<YOMObject> layer;
        if (page.IsNull() || !page->GetContent(&layer) || layer.IsNull())
            return {};
        return YOMChildrenOf(layer);
    }
    // A horizontal line of `count` samples from (x0, y) with step dx.
    void Line(Device* device, YCSPen* pen, int count, float x0, float y, float dx)
    {
        // One down, count - 2 moves and one up, so the last sample lies at x0 + dx * (count - 1).
        // Ten samples from 1 with step 1 end at 10; fifty from 1 with step 0.5 end at 25.5. The
        // samples are just posted here, and the caller pumps until the stroke is there.
        device->Sample(0, pen, x0, y);
        for (int i = 1; i < count - 1; ++i)
            device->Sample(2, pen, x0 + dx * static_cast<float>(i), y);
        device->Sample(1, pen, x0 + dx * static_cast<float>(count - 1), y);
    }
    bool Pump(const std::function<bool()>& condition) { return yoreltest::PumpUntil(condition); }
    // Lets queued events run (a condition that never turns true would
    // only waste the deadline): pumps until a marker posted last arrives.
    void Drain(Device* device)
    {
        // The count is taken before the marker is posted, so that notes already there don't end
        // the wait early. The device's state is left unchanged, so the marker serves as a sign of
        // progress and not as a real change.
        const size_t notes = m_control.notes.size();
        device->Changed(3);
        ASSERT_TRUE(Pump([&] { return m_control.notes.size() > notes; }));
    }

    YDKPtr<Devices> m_devices;
    YDKPtr<Interactive> m_interactive;
    YDKPtr<YOMCanvasViewFactoryImpl> m_factory;
    YDKPtr<YWSWindow> m_host;
    YDKPtr<YOMDocumentManager> m_manager;
    YDKPtr<YOMDocumentManager> m_second;
    // Plain pointers that own one reference each, given back by Close.
    RecordingView* m_view = nullptr;
    RecordingView* m_secondView = nullptr;
    DeviceControl m_control;
    CuePlayer* m_player = nullptr;
};

// ---- the device list and connecting

TEST_F(DeviceInkTest, FourUsableDevicesFillTheConnectCommandsAndTheFirstFreeOneConnects)
{
    // Added out of order on purpose, to show that the list is sorted by id: 1, 3, 5, 7, 9. The
    // four commands then take the first four, and 9 is left without one.
    for (uint32_t id : {5, 3, 9, 1, 7})
        AddDevice(L"Board " + std::to_wstring(id), id);
    Device* unusable = AddDevice(L"Off", 2);
    // Id 2 would come second if the device were listed, shifting all labels after the first.
    unusable->flags = 0;
    Start();
    ASSERT_EQ(Impl()->GetDeviceList().size(), 5u) << "the unusable device is not listed";
    // In device id order; the fifth is listed but not addressable.
    const std::vector<std::wstring> labels = {L"Board 1", L"Board 3", L"Board 5", L"Board 7"};
    for (uint32_t n = 0; n < 4; ++n)
    {
        EXPECT_TRUE(m_control.states[kConnect + n].enabled) << n;
        EXPECT_EQ(m_control.states[kConnect + n].label, labels[n]) << n;
        EXPECT_EQ(m_control.states[kConnect + n].checked, n == 0) << n;
    }
    YOM_COMMAND_STATE fifth{};
    fifth.code = kConnect + 4;
    m_manager->GetCommandState(&fifth);
    EXPECT_FALSE(fifth.enabled);
    EXPECT_EQ(Connected()->GetDeviceID(), 1u) << "the untouched lesson took the first free device";
    EXPECT_EQ(m_control.notes, std::vector<std::string>({"connected"}));

    // Choosing another connects it; choosing the connected one disconnects.
    m_control.notes.clear();
    // The third command is Board 5. The connected Board 1 has to be let go first, which the order
    // of the notes below shows.
    m_manager->ExecuteCommand(kConnect + 2, nullptr);
    EXPECT_EQ(Connected()->GetDeviceID(), 5u);
    EXPECT_TRUE(m_control.states[kConnect + 2].checked);
    EXPECT_FALSE(m_control.states[kConnect].checked);
    m_manager->ExecuteCommand(kConnect + 2, nullptr);
    EXPECT_TRUE(Connected().IsNull());
    EXPECT_EQ(m_control.notes, std::vector<std::string>({"disconnected", "connected", "disconnected"}));
    // The choice switched auto-connect off: a rebuild connects nothing.
    Impl()->RebuildDeviceList();
    EXPECT_TRUE(Connected().IsNull());
}

TEST_F(DeviceInkTest, AutoConnectTakesOnlyWhatItMay)
{
    // Each row changes one condition of the plain case, an untouched lesson with connecting
    // switched on, which takes device 1. The last column is the id expected afterwards.
    struct Case
    {
        const char* name;
        bool touched;
        bool preferSecond;
        bool secondManagerHoldsFirst;
        bool connectOnNew;
        int expected; // device id, 0 none
    };
    const Case cases[] = {
        {"untouched lesson", false, false, false, true, 1},
        {"touched lesson", true, false, false, true, 0},
        {"preferred device", false, true, false, true, 2},
        {"first held by another manager", false, false, true, true, 2},
        {"connect on new off", false, false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh devices for each row. The managers of the row before were closed at the end of the
        // loop, so no claim of theirs is left.
        m_devices->devices.clear();
        AddDevice(L"One", 1);
        AddDevice(L"Two", 2);
        SetOption(&YOM_OPTIONS::connectOnNew, c.connectOnNew);
        if (c.secondManagerHoldsFirst)
        {
            // The second manager is not opened, so it takes no device by itself; it is given the
            // first one by hand. The manager under test then has to pass over device 1 and take 2.
            m_second = Start(m_secondView, nullptr, false);
            YDKPtr<YCSDevice> first(m_devices->devices[0].Get());
            m_second->SetDevice(first);
            ASSERT_EQ(Connected(m_second).Get(), first.Get());
        }
        const YOM_DEVICE_INFO second = {0, 2, 0};
        // A lesson that is to be touched must not be opened yet, since opening would connect a
        // device before the object below is on the page.
        m_manager = Start(m_view, c.preferSecond ? &second : nullptr, !c.touched);
        if (c.touched)
        {
            YDKPtr<YOMObject> rect;
            YDKPtr<YOMPage> page;
            Document()->GetCurrentPage(&page);
            YDKPtr<YOMObject> layer;
            page->GetContent(&layer);
            ASSERT_TRUE(YOMGlobals().objectFactory->CreateStroke(nullptr, 0, 0, 10, 10, 0, nullptr, 0, 1, 0, 0,
                                                                 YOM_COLOR_NONE, 255, &rect));
            layer->AddObject(rect);
            m_manager->Open(nullptr, 0, nullptr);
        }
        YDKPtr<YCSDevice> connected = Connected();
        // Ids start at 1 here, so 0 can stand for no device.
        EXPECT_EQ(connected.IsNull() ? 0 : static_cast<int>(connected->GetDeviceID()), c.expected);
        // Closing both managers ends their claims, so the next row starts with its devices free.
        Close(m_manager, m_view);
        Close(m_second, m_secondView);
        m_control.notes.clear();
    }
}

// Disconnected, an untouched lesson gets the default page back; one with a
// press held on its view (a stroke being drawn) keeps the page under it.
TEST_F(DeviceInkTest, DisconnectingAnUntouchedLessonGivesBackTheDefaultPage)
{
    Device* board = AddDevice(L"Board", 1);
    // The size must be set before Start, as the page takes it when the device connects.
    board->width = 100;
    board->height = 50;
    for (const bool held : {false, true})
    {
        SCOPED_TRACE(held ? "a press held" : "no press");
        Start();
        ASSERT_FALSE(Connected().IsNull());
        YDKPtr<YOMPage> page;
        Document()->GetCurrentPage(&page);
        // Device units are scaled by 20 to page units and by 20 again to twentieths: 100 becomes
        // 2000 and then 40000.
        EXPECT_EQ(GetPageSizeTwentieths(page).width, 100.0f * 20 * 20) << "the page took the device's size";
        m_view->held = held;
        // The device is connected, so its own command disconnects it.
        m_manager->ExecuteCommand(kConnect, nullptr);
        ASSERT_TRUE(Connected().IsNull());
        Document()->GetCurrentPage(&page);
        const YOSSIZE size = GetPageSizeTwentieths(page);
        // The default page of 1366 x 768 measures 27320 x 15360 in twentieths. With a press held
        // the page keeps the 40000 x 20000 it took from the device.
        EXPECT_FLOAT_EQ(size.width, held ? 100.0f * 20 * 20 : 1366.0f * 20);
        EXPECT_FLOAT_EQ(size.height, held ? 50.0f * 20 * 20 : 768.0f * 20);
        // Changing the page for a device, and back, is not an edit: there is nothing to undo and
        // the lesson does not count as modified.
        EXPECT_FALSE(Document()->CanUndo());
        EXPECT_FALSE(m_manager->IsModified());
        Close(m_manager, m_view);
    }
}

// Nor does a device connect to a lesson while a press is held on its view.
TEST_F(DeviceInkTest, AutoConnectWaitsForAPressHeldOnTheView)
{
    AddDevice(L"Board", 1);
    m_manager = Start(m_view, nullptr, false);
    // The press has to be held before Open, because opening is the moment a device would connect.
    m_view->held = true;
    m_manager->Open(nullptr, 0, nullptr);
    EXPECT_TRUE(Connected().IsNull());
    YDKPtr<YOMPage> page;
    Document()->GetCurrentPage(&page);
    EXPECT_FLOAT_EQ(GetPageSizeTwentieths(page).width, 1366.0f * 20);
    m_view->held = false;
    // Clearing the flag on the view sends no notice, so the test rebuilds the list itself to bring
    // about the next try.
    Impl()->RebuildDeviceList();
    EXPECT_FALSE(Connected().IsNull()) << "the untouched lesson takes the device once the press ended";
}

TEST_F(DeviceInkTest, ADestroyedManagerLetsGoOfItsDeviceWithAnErasureClosed)
{
    Device* board = AddDevice(L"Board", 1);
    Start();
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    ASSERT_TRUE(messages->IsDeviceAssigned(nullptr, board));
    YDKPtr<Stylus> pen;
    pen.Attach(new Stylus(0xFF000000u, 0.1f));
    YDKPtr<Eraser> eraser;
    eraser.Attach(new Eraser(1.0f));
    Line(board, pen, 10, 1, 5, 1);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 1; }));
    // An erasure still open when the notebook goes.
    board->Sample(0, eraser, 5, 2);
    // The eraser crosses the line at y 5 but is never lifted, so the two pieces come from an
    // erasure that is still open.
    board->Sample(2, eraser, 5, 8);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 2; }));
    // This reference keeps the document alive after the manager has gone, so its undo history can
    // still be examined.
    YDKPtr<YOMDocument> document = Document();
    Close(m_manager, m_view);
    EXPECT_FALSE(messages->IsDeviceAssigned(nullptr, board)) << "the claim went with the manager";
    EXPECT_TRUE(document->Undo()) << "the erasure's step was closed";
    // Strokes() asks m_manager, which is empty by now, so the layer is fetched from the kept
    // document. A single stroke shows that the undo joined the two pieces again.
    EXPECT_EQ(YOMChildrenOf(YDKPtr<YOMObject>(
                                [&] {
                                    YDKPtr<YOMPage> page;
                                    YDKPtr<YOMObject> layer;
                                    document->GetCurrentPage(&page);
                                    page->GetContent(&layer);
                                    return layer;
                                }()))
                  .size(),
              1u);
}

TEST_F(DeviceInkTest, ADeviceLeavingTheListOrTakenByInteractiveModeIsDisconnected)
{
    Device* board = AddDevice(L"Board", 1);
    Start();
    ASSERT_FALSE(Connected().IsNull());
    // Unusable now: the state change drops it.
    board->flags = 0;
    board->Changed(0);
    ASSERT_TRUE(Pump([&] { return Connected().IsNull(); }));
    EXPECT_FALSE(m_control.states[kConnect].enabled);

    // Back, and then the interactive system takes it for an untouched lesson.
    board->flags = YCS_DEVICE_ENABLED;
    // The lesson is still untouched and connecting is on, so the returning device is taken again
    // without a command.
    board->Changed(0);
    ASSERT_TRUE(Pump([&] { return !Connected().IsNull(); }));
    // Target and mode are set before the event is posted. The record carries no device, so whoever
    // handles it can learn which one was taken by asking the service.
    m_interactive->target = YDKPtr<YCSDevice>(board);
    m_interactive->enabled = true;
    YOS_EVENT_RECORD taken{};
    taken.size = YOS_EVENT_RECORD_SHORT_SIZE;
    taken.id = YOSMakeEventId(YOMEventType(YOM_TYPE_INTERACTIVE_SYSTEM), 0, YIS_EVENT_TARGET_TAKEN);
    PostOn(m_interactive->source, &taken);
    ASSERT_TRUE(Pump([&] { return Connected().IsNull(); }));
}

TEST_F(DeviceInkTest, ConnectingTheInteractiveDeviceAsksFirst)
{
    Device* board = AddDevice(L"Board", 1);
    // Otherwise Start would connect the device at once, and no question would be asked.
    SetOption(&YOM_OPTIONS::connectOnNew, false);
    Start();
    m_interactive->target = YDKPtr<YCSDevice>(board);
    m_interactive->enabled = true;
    // No comes first because it leaves everything as it was, so the same command can ask again in
    // the second round.
    for (const bool yes : {false, true})
    {
        SCOPED_TRACE(yes ? "yes" : "no");
        // The question box, answered from the main loop while it runs.
        Answer answer(yes ? YWS_MB_YES : YWS_MB_NO);
        m_manager->ExecuteCommand(kConnect, nullptr);
        EXPECT_TRUE(answer.answered);
        EXPECT_FALSE(answer.text.empty());
        EXPECT_EQ(!Connected().IsNull(), yes);
        EXPECT_EQ(m_interactive->enabled, !yes) << "only yes turns interactive mode off";
    }
}

// ---- pen ink and erasing

TEST_F(DeviceInkTest, AStrokeOfFiftySamplesIsOneStrokeWithThePensLook)
{
    Device* board = AddDevice(L"Board", 1);
    Start();
    YDKPtr<Stylus> red;
    red.Attach(new Stylus(0xFFFF0000u, 0.1f));
    // Fifty samples half a unit apart run from x 1 to 25.5, which is 20 to 510 on the page. The
    // tolerance of 2 below leaves room for the width of the line.
    Line(board, red, 50, 1, 1, 0.5f);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 1; }));
    YDKPtr<YOMObject> stroke = Strokes()[0];
    EXPECT_EQ(stroke->GetType(), YOM_OBJECT_STROKE);
    EXPECT_EQ(stroke->GetLineColor(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(stroke->GetLineWidth(), 0.1f * 20);
    float left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(stroke->GetBounds(&left, &top, &right, &bottom, nullptr));
    EXPECT_NEAR(left, 20, 2) << "device points are scaled by 20";
    EXPECT_NEAR(right, (1 + 0.5f * 49) * 20, 2);
    // Fewer than fifty are asked for, so the exact number of redraws is left open, but drawing
    // just once at the end would fail.
    EXPECT_GT(m_view->strokeDraws, 40) << "the views drew the stroke as it grew";
    EXPECT_TRUE(Document()->CanUndo());
}

TEST_F(DeviceInkTest, PenSamplesFollowTheStateTable)
{
    Device* board = AddDevice(L"Board", 1);
    Start();
    YDKPtr<Stylus> pen;
    pen.Attach(new Stylus(0xFF000000u, 0.1f));
    YDKPtr<Eraser> eraser;
    eraser.Attach(new Eraser(1.0f));
    // Two strokes to erase across.
    Line(board, pen, 10, 1, 5, 1);
    Line(board, pen, 10, 1, 10, 1);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 2; }));

    // A pen down while erasing ends the erasure at its last point (x 3.5),
    // and opens a stroke.
    board->Sample(0, eraser, 3.5f, 2);
    board->Sample(2, eraser, 3.5f, 12);
    board->Sample(0, pen, 20, 20);
    board->Sample(1, pen, 25, 20);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 5; })) << "two strokes cut in two, one new";
    // One undo takes back the whole erasure... after the new stroke's.
    Document()->Undo();
    EXPECT_EQ(Strokes().size(), 4u);
    Document()->Undo();
    EXPECT_EQ(Strokes().size(), 2u);

    // A pen up without a stroke does nothing; an eraser move while idle too.
    board->Sample(1, pen, 5, 5);
    board->Sample(2, eraser, 5, 5);
    // An eraser down while a stroke is open ends the stroke at its last
    // point first.
    board->Sample(0, pen, 1, 30);
    board->Sample(2, pen, 8, 30);
    // Far away from all ink, so the eraser changes no stroke and its arrival alone matters.
    board->Sample(0, eraser, 40, 40);
    board->Sample(1, eraser, 40, 41);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 3; }));
    float left = 0, top = 0, right = 0, bottom = 0;
    // The newest stroke is the last in the layer. It must end at 8 * 20 = 160, the last pen
    // sample, and not reach towards the eraser at 40.
    Strokes()[2]->GetBounds(&left, &top, &right, &bottom, nullptr);
    EXPECT_NEAR(right, 8 * 20, 2) << "ended at the last move";
}

TEST_F(DeviceInkTest, ALongErasureIsAppliedPiecewiseAndUndoneAsOne)
{
    Device* board = AddDevice(L"Board", 1);
    Start();
    YDKPtr<Stylus> pen;
    pen.Attach(new Stylus(0xFF000000u, 0.1f));
    YDKPtr<Eraser> eraser;
    eraser.Attach(new Eraser(1.0f));
    // Three rows at y 5, 10 and 15, from x 1 to 20, which the eraser crosses one after another at
    // x 10.
    for (int row = 0; row < 3; ++row)
        Line(board, pen, 20, 1, 5.0f + 5 * row, 1);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 3; }));
    // Down, across the first row, then a wait past the timer: the first
    // row is cut while the eraser is still down.
    board->Sample(0, eraser, 10, 2);
    // This reaches y 7 and so crosses the first row alone: three strokes become four. The
    // remaining way to y 18 cuts the other two, which makes six.
    board->Sample(2, eraser, 10, 7);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 4; })) << "applied by the 200 ms timer";
    board->Sample(2, eraser, 10, 17);
    board->Sample(1, eraser, 10, 18);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 6; }));
    ASSERT_TRUE(Document()->Undo());
    EXPECT_EQ(Strokes().size(), 3u) << "one undo restores everything the erasure took";
}

TEST_F(DeviceInkTest, ASampleThatIsNotANumberEndsTheStrokeAndIsDropped)
{
    Device* board = AddDevice(L"Board", 1);
    Start();
    YDKPtr<Stylus> pen;
    pen.Attach(new Stylus(0xFF000000u, 0.1f));
    board->Sample(0, pen, 1, 1);
    board->Sample(2, pen, 6, 1);
    // No pen up follows. The sample that is not a number has to end the stroke itself, at the last
    // valid point, x 6.
    board->Sample(2, pen, std::nanf(""), 1);
    board->Sample(2, pen, 9, 1);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 1; }));
    // That nothing more happens can't be waited for directly, so a marker is sent after the last
    // move before the count is checked again.
    Drain(board);
    ASSERT_EQ(Strokes().size(), 1u) << "the move after it starts nothing";
    float left = 0, top = 0, right = 0, bottom = 0;
    Strokes()[0]->GetBounds(&left, &top, &right, &bottom, nullptr);
    EXPECT_NEAR(right, 6 * 20, 2);
}

// ---- buttons

TEST_F(DeviceInkTest, DeviceButtonsMakeTurnAndPrintPages)
{
    Device* board = AddDevice(L"Board", 1);
    Start();
    SetOption(&YOM_OPTIONS::audioFeedback, true);
    YDKPtr<YOMDocument> document = Document();
    // One row per button press, with the page count, the current page index and the sound expected
    // after it. The rows build on each other, starting from one page with index 0, so a new row
    // changes what the later ones must expect.
    struct Step
    {
        uint32_t button;
        uint32_t pages;
        int32_t current;
        const char* cue;
    };
    // Button 4 appears twice on purpose: with a next page it turns to it, from 0 to 1, but on the
    // last of three pages it adds a fourth and goes there. Button 2 leaves the pages alone and
    // gives the print cue, and 99 does nothing.
    const Step steps[] = {
        {0, 2, 1, "AUDIO_NEW_PAGE/0"},  {1, 3, 2, "AUDIO_NEW_PAGE/0"}, {5, 3, 0, nullptr},
        {4, 3, 1, nullptr},             {6, 3, 2, nullptr},            {4, 4, 3, "AUDIO_NEW_PAGE/0"},
        {3, 4, 2, nullptr},             {2, 4, 2, "AUDIO_PRINT_PAGE/0"}, {99, 4, 2, nullptr},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.button);
        m_player->played.clear();
        board->Button(step.button);
        // The sound is part of the condition because it may come after the page has changed.
        ASSERT_TRUE(Pump([&] {
            return document->GetPageCount() == step.pages && document->GetCurrentPageIndex() == step.current &&
                   (step.cue == nullptr || !m_player->played.empty());
        }));
        if (step.cue != nullptr)
        {
            EXPECT_EQ(m_player->played, std::vector<std::string>({step.cue}));
        }
    }
    // Buttons at the first page: 3 stays.
    document->SetCurrentPageIndex(0);
    // Nothing is expected to change here, so Drain takes the place of a condition to wait for.
    board->Button(3);
    Drain(board);
    EXPECT_EQ(document->GetCurrentPageIndex(), 0);

    // 0x20000 cycles the window: normal, maximised, minimised, normal.
    ASSERT_EQ(m_host->GetShowState(), YWS_SHOW_NORMAL);
    for (const uint32_t next : {YWS_SHOW_MAXIMIZED, YWS_SHOW_MINIMIZED, YWS_SHOW_NORMAL})
    {
        board->Button(0x20000);
        EXPECT_TRUE(Pump([&] { return m_host->GetShowState() == next; })) << next;
    }
}

// ---- stored ink

TEST_F(DeviceInkTest, AStoredDownloadWritesItsPagesAsOneStep)
{
    Device* board = AddDevice(L"Board", 1);
    // Attached before Start, so the memory is there when the device connects and the download
    // command gets its state.
    board->memory.Attach(new Memory());
    YDKPtr<Stylus> pen;
    pen.Attach(new Stylus(0xFF0000FFu, 0.2f));
    YDKPtr<Eraser> eraser;
    eraser.Attach(new Eraser(1.0f));
    Memory& memory = *board->memory;
    // Three pages: the first stroke writes on the blank current page, each
    // marker after it starts a page; the eraser cuts the last stroke.
    memory.Stroke(pen, {{1, 1}, {10, 1}});
    memory.PageMarker(0);
    memory.Stroke(pen, {{1, 2}, {10, 2}});
    memory.PageMarker(0);
    memory.Stroke(pen, {{1, 3}, {10, 3}});
    // The line from y 0 to 6 would also cross the strokes at y 1 and y 2, but those lie on the
    // first two pages. They must stay whole, as an erasure acts on the page being written when it
    // comes.
    memory.Stroke(eraser, {{5, 0}, {5, 6}});
    memory.End(2);
    SetOption(&YOM_OPTIONS::clearLocalStorage, true);
    Start();
    ASSERT_TRUE(m_control.states[0xB000].enabled) << "ink is waiting";
    // The command just starts the download; the records are handled while the test pumps below.
    m_manager->ExecuteCommand(0xB000, nullptr);
    EXPECT_EQ(memory.downloads, 1);
    // Erasing is the last thing to happen, so once it is seen, all pages can be checked without
    // another wait.
    ASSERT_TRUE(Pump([&] { return memory.erases == 1; })) << "cleared after a complete download";
    YDKPtr<YOMDocument> document = Document();
    EXPECT_EQ(document->GetPageCount(), 3u);
    EXPECT_EQ(Strokes(0).size(), 1u);
    EXPECT_EQ(Strokes(1).size(), 1u);
    EXPECT_EQ(Strokes(2).size(), 2u) << "the eraser cut the stroke in two";
    EXPECT_EQ(Strokes(0)[0]->GetLineColor(), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(Strokes(0)[0]->GetLineWidth(), 0.2f * 20);
    EXPECT_FALSE(m_control.states[0xB000].enabled);
    ASSERT_TRUE(document->Undo()) << "the group was closed";
    // The three pages and all their ink were one step, so a single undo leads back to the one
    // blank page.
    EXPECT_EQ(document->GetPageCount(), 1u);
    EXPECT_TRUE(Strokes(0).empty()) << "one undo takes the whole download";
}

TEST_F(DeviceInkTest, StoredInkCopiesThePageForMarkerOneAndKeepsTheMemoryWithoutTheSetting)
{
    Device* board = AddDevice(L"Board", 1);
    board->memory.Attach(new Memory());
    YDKPtr<Stylus> pen;
    pen.Attach(new Stylus(0xFF000000u, 0.1f));
    // With the marker ahead of the stroke, the stored ink must land on the copy and not on the
    // page that is current at the start.
    board->memory->PageMarker(1);
    board->memory->Stroke(pen, {{1, 1}, {10, 1}});
    board->memory->End(2);
    Start();
    // Something on the page to copy.
    Line(board, pen, 5, 1, 5, 1);
    ASSERT_TRUE(Pump([&] { return Strokes().size() == 1; }));
    m_manager->ExecuteCommand(0xB000, nullptr);
    // Page 1 has two strokes, the copied live one and the stored one. A marker treated like value
    // 0 would leave just one there.
    ASSERT_TRUE(Pump([&] { return Document()->GetPageCount() == 2 && Strokes(1).size() == 2; }))
        << "the copy holds the page's stroke and the stored one";
    // Erasing would come after the end record, and so possibly after the condition above is met;
    // the marker gives it time to show.
    Drain(board);
    EXPECT_EQ(board->memory->erases, 0);
}

TEST_F(DeviceInkTest, ADisconnectDuringADownloadLeavesTheGroupClosed)
{
    Device* board = AddDevice(L"Board", 1);
    board->memory.Attach(new Memory());
    YDKPtr<Stylus> pen;
    pen.Attach(new Stylus(0xFF000000u, 0.1f));
    board->memory->Stroke(pen, {{1, 1}, {10, 1}});
    board->memory->PageMarker(0);
    board->memory->Stroke(pen, {{1, 2}, {10, 2}});
    // No end: the device goes first.
    Start();
    m_manager->ExecuteCommand(0xB000, nullptr);
    // Both stored strokes have been written by now, yet without an end record the download still
    // counts as running.
    ASSERT_TRUE(Pump([&] { return Document()->GetPageCount() == 2 && Strokes(1).size() == 1; }));
    // Disconnecting is what has to close the open group. Otherwise the undo below could not take
    // back the added page in one step.
    m_manager->ExecuteCommand(kConnect, nullptr);
    ASSERT_TRUE(Connected().IsNull());
    EXPECT_EQ(Document()->GetPageCount(), 2u) << "what was written stays";
    ASSERT_TRUE(Document()->Undo()) << "the group is closed";
    EXPECT_EQ(Document()->GetPageCount(), 1u);
}

TEST_F(DeviceInkTest, AnInactiveDeviceThatKeepsItsPlaceIsMarkedAndComesBack)
{
    Device* board = AddDevice(L"Board", 1);
    // The extra bit lets the device keep its place while it reports itself as not connected. The
    // end of the test clears it and expects the device to go.
    board->flags = YCS_DEVICE_ENABLED | 0x10;
    Start();
    // Switched on after Start, so a sound for the first connection can't get into the list
    // compared below.
    SetOption(&YOM_OPTIONS::audioFeedback, true);
    ASSERT_FALSE(Connected().IsNull());
    // Set before the event, because the handler asks the device for its state.
    board->connected = false;
    board->Changed(3);
    ASSERT_TRUE(Pump([&] { return !m_player->played.empty(); }));
    EXPECT_EQ(m_player->played, std::vector<std::string>({"AUDIO_DEVICE_DISCONNECTED/0"}));
    EXPECT_FALSE(Connected().IsNull()) << "a device that reports its own state stays";
    // Without the flag it goes.
    board->flags = YCS_DEVICE_ENABLED;
    board->Changed(3);
    ASSERT_TRUE(Pump([&] { return Connected().IsNull(); }));
}
} // namespace
