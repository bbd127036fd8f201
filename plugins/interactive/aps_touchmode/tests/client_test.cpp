// The interactive manager's client on its own: the cache the host's values
// fill, the requests it answers locally, and the host's event words it
// passes on. No host runs; the test hands the client what a host would send.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "InteractiveTestSupport.h"
#include "TestInstallation.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YDKServices.h"
#include "YISBusWord.h"
#include "YISEventTypes.h"
#include "YISManagerClient.h"
#include "YISModule.h"

namespace {

using interactivetest::Board;

// The devices of "this process".
class Devices final : public yoreldouble::Counted<YCSDeviceManager>
{
public:
    // Both filter arguments are ignored, so a caller sees the whole of boards whatever it asks
    // for. The list is created anew on each call, and a failure to create it is the one way this
    // returns 0.
    YOSBOOL GetDevices(uint32_t, uint32_t, YOSList** out) override
    {
        if (!YDKCreateList(out))
            return 0;
        for (const YDKPtr<Board>& board : boards)
            (*out)->AddTail(static_cast<YCSDevice*>(board.Get()));
        return 1;
    }
    // Follows boards at the time of the call, so a test changes the answer just by adding a board.
    YOSBOOL HasKnownDevices() override { return boards.empty() ? 0 : 1; }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = nullptr;
        return 0;
    }
    std::vector<YDKPtr<Board>> boards;
};

// Gives each test a fresh core, an empty device manager, a client and a queue that listens to that
// client. Tests push bytes in through Send or SendWord and read the outcome from the client's
// getters and from Heard.
class InteractiveClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_core = std::make_unique<yoreltest::TestCore>();
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        ASSERT_TRUE(YISRegisterEventTypes());
        m_devices.Attach(new Devices());
        // The fake is held both here and in m_devices: the client's code finds it through the
        // global, the tests fill it through the member. TearDown has to clear both.
        g_oDeviceManager = YDKPtr<YCSDeviceManager>(m_devices.Get());
        // Held as a raw pointer, so TearDown must call Release on it.
        m_client = new YISManagerClient();
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(m_client->GetEventSource(&source));
        ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&m_heard));
        // Listening starts before any value is sent, so Heard also covers a test's first change.
        source->AddListener(m_heard);
    }
    void TearDown() override
    {
        // The client goes first, while the global device manager and the core services still
        // exist; the services go after the queue and the fake.
        m_client->Release();
        m_heard = nullptr;
        g_oDeviceManager = nullptr;
        m_devices = nullptr;
        YDKReleaseCoreServices();
        m_core.reset();
    }

    // The length the client sees is sizeof(T), so the argument's type matters: hence the explicit
    // uint32_t{...} and int32_t{1} at the calls. The mode is a single byte.
    template <class T> void Send(int32_t kind, const T& value)
    {
        m_client->ApplyData(kind, reinterpret_cast<const uint8_t*>(&value), sizeof(value));
    }
    void SendWord(uint32_t word)
    {
        // Lowest byte first: 0x00010100 goes out as 00 01 01 00.
        const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
        YOSEvent* made = nullptr;
        // No event object is expected for any word, not even one that is passed on. Its effect
        // shows in IsCalibrating and in Heard instead.
        EXPECT_FALSE(m_client->DeserializeEvent(bytes, 4, &made));
        EXPECT_EQ(made, nullptr);
    }
    // The notifications posted since the last look, as group << 8 | code.
    std::vector<uint32_t> Heard()
    {
        std::vector<uint32_t> out;
        YOSEvent* peeked = nullptr;
        while (m_heard->Peek(&peeked) && peeked != nullptr)
        {
            peeked->Release();
            YOSEvent* event = nullptr;
            m_heard->Pop(&event);
            // The low 16 bits keep group and code: 0x102 is group 1, code 2, and a plain 4 is
            // group 0, code 4.
            out.push_back(event->GetCode() & 0xFFFF);
            event->Release();
            // Cleared so that the loop condition tests what the next Peek delivers and not the
            // pointer released above.
            peeked = nullptr;
        }
        return out;
    }

    std::unique_ptr<yoreltest::TestCore> m_core;
    YDKPtr<Devices> m_devices;
    YDKPtr<YOSEventQueue> m_heard;
    YISManagerClient* m_client = nullptr;
};

TEST_F(InteractiveClient, FollowsTheHostsValues)
{
    EXPECT_EQ(m_client->GetMode(), YIS_MODE_PRIMARY_BUTTON);
    EXPECT_EQ(m_client->GetDisplay(), -1);
    Send(YIS_VALUE_STYLE, uint32_t{YIS_STYLE_ENABLED | YIS_STYLE_USE_PREVIOUS});
    EXPECT_TRUE(m_client->IsEnabled());
    EXPECT_EQ(m_client->GetStyle(), YIS_STYLE_ENABLED | YIS_STYLE_USE_PREVIOUS);
    Send(YIS_VALUE_STYLE, uint32_t{YIS_STYLE_ENABLED | YIS_STYLE_USE_PREVIOUS});
    const uint8_t secondary = YIS_MODE_SECONDARY_BUTTON;
    m_client->ApplyData(YIS_VALUE_MODE, &secondary, 1);
    EXPECT_EQ(m_client->GetMode(), YIS_MODE_SECONDARY_BUTTON);
    Send(YIS_VALUE_DISPLAY, int32_t{1});
    EXPECT_EQ(m_client->GetDisplay(), 1);
    // Style once (the second was no change), mode, display.
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{3, 4, 1}));

    // The scale moves only by a step of 0.1 or more.
    Send(YIS_VALUE_SCALE, 1.0f);
    EXPECT_FLOAT_EQ(m_client->GetScale(), 1.0f);
    Send(YIS_VALUE_SCALE, 1.05f);
    // 1.05 is 0.05 away from the cached 1.0 and is dropped. The cache stays at 1.0, so the next
    // value, 1.2, is measured from there and passes with a step of 0.2.
    EXPECT_FLOAT_EQ(m_client->GetScale(), 1.0f);
    Send(YIS_VALUE_SCALE, 1.2f);
    EXPECT_FLOAT_EQ(m_client->GetScale(), 1.2f);

    // Values of the wrong size or kind change nothing.
    const uint8_t two[2] = {0x94, 0x94};
    // Two bytes are one too many for a mode, and YIS_VALUE_COUNT is one past the last kind.
    m_client->ApplyData(YIS_VALUE_MODE, two, 2);
    m_client->ApplyData(YIS_VALUE_COUNT, two, 1);
    EXPECT_EQ(m_client->GetDisplay(), 1);
    // The queue was last emptied before the scale values, so this also shows that an accepted
    // scale posts no notification.
    EXPECT_TRUE(Heard().empty());
}

TEST_F(InteractiveClient, TheDeviceTripleNamesALocalDevice)
{
    YDKPtr<Board> board;
    board.Attach(new Board(1, 0x201, 7));
    m_devices->boards.push_back(board);
    Send(YIS_VALUE_STYLE, uint32_t{YIS_STYLE_ENABLED});
    // Drops the style notification, so that the next check covers the triple alone.
    Heard();
    const uint32_t triple[3] = {0, 0x201, 7};
    Send(YIS_VALUE_DEVICE, triple);
    YDKPtr<YCSDevice> device;
    ASSERT_TRUE(m_client->GetDevice(&device));
    EXPECT_EQ(device.Get(), static_cast<YCSDevice*>(board.Get()));
    // One device value posts all four codes, not just one.
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{0, 1, 2, 3}));
    // A triple naming no device here: none, though the mode is on.
    const uint32_t unknown[3] = {5, 0x201, 7};
    // Differs from the matching triple in its first number alone, so that number takes part in the
    // lookup.
    Send(YIS_VALUE_DEVICE, unknown);
    EXPECT_FALSE(m_client->GetDevice(&device));
    EXPECT_TRUE(m_client->IsEnabled());
    // The host gone: back to the initial cache.
    Send(YIS_VALUE_DEVICE, triple);
    Heard();
    m_client->OnDisconnected();
    EXPECT_FALSE(m_client->IsEnabled());
    EXPECT_FALSE(m_client->GetDevice(&device));
    EXPECT_EQ(m_client->GetMode(), YIS_MODE_PRIMARY_BUTTON);
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(InteractiveClient, WithoutAHostRequestsAnswerFromLocalDevices)
{
    EXPECT_FALSE(m_client->Enable(1));
    YDKPtr<Board> board;
    board.Attach(new Board(1, 0x202, 0));
    m_devices->boards.push_back(board);
    EXPECT_TRUE(m_client->Enable(1));
    // Enable succeeds because a local device exists, but the cached state stays off: a granted
    // request does not itself switch the mode on.
    EXPECT_FALSE(m_client->IsEnabled());
    EXPECT_FALSE(m_client->Calibrate());
    EXPECT_TRUE(m_client->Enable(0));

    // Modes: only the two, and a change is heard here at once.
    EXPECT_FALSE(m_client->SetMode(0x95));
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(m_client->SetMode(YIS_MODE_SECONDARY_BUTTON));
    EXPECT_EQ(m_client->GetMode(), YIS_MODE_SECONDARY_BUTTON);
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{4}));
    YDKPtr<YOSData> sent;
    ASSERT_TRUE(m_client->GetData(YIS_VALUE_MODE, &sent));
    ASSERT_EQ(sent->GetSize(), 1u);
    EXPECT_EQ(sent->GetData()[0], YIS_MODE_SECONDARY_BUTTON);
    EXPECT_FALSE(m_client->GetData(YIS_VALUE_STYLE, &sent));

    // Host-only operations.
    EXPECT_FALSE(m_client->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS));
    EXPECT_FALSE(m_client->AddCommand(L"Name", L"ID", nullptr));
    EXPECT_FALSE(m_client->SetPenCommand(0, L"ID", 0));
}

TEST_F(InteractiveClient, OnlyTheHostsCalibrationWordsArePassedOn)
{
    SendWord(0x00000000); // group 0: state changes travel as values
    SendWord(0x00010100); // a request
    // Group 1, code 0, as in the word accepted below, but with the request bit 0x10000 set.
    SendWord(0x10000100); // bits beyond the type field
    EXPECT_TRUE(Heard().empty());
    SendWord(0x00000100);
    EXPECT_TRUE(m_client->IsCalibrating());
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{0x100}));
    SendWord(0x00000101);
    EXPECT_FALSE(m_client->IsCalibrating());
    // Cut off while calibrating: the calibration counts as cancelled.
    SendWord(0x00000100);
    // Empties the queue of both the 0x101 above and this second start.
    Heard();
    m_client->OnDisconnected();
    // The four state codes come first, the cancellation last.
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{0, 1, 2, 3, 0x102}));
}

bool Lists(YOSList* list, const YOSIID& id)
{
    YDKPtr<YOSEnumeration> elements;
    if (list == nullptr || !list->CreateEnumeration(&elements))
        return false;
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YDKPtr<YOSData> data;
        // The size is checked before the bytes are read as an id, so shorter or longer data is
        // passed over.
        if (element != nullptr && element->QueryInterface(IID_YOSData, data.Receive()) &&
            data->GetSize() == sizeof(YOSIID) && YOSIsEqualId(*reinterpret_cast<const YOSIID*>(data->GetData()), id))
            return true;
    }
    return false;
}

TEST(InteractiveModule, OnlyTheSystemProgramKeepsTheMultimediaModule)
{
    for (int32_t flags : {1, 2})
    {
        yoreltest::TestCore core("en_US.UTF-8", flags);
        ASSERT_TRUE(YDKBindCoreServices(core.Root(), nullptr));
        YOSModuleInteractiveImpl* module = new YOSModuleInteractiveImpl(core.Root());
        YDKPtr<YOSList> wanted;
        ASSERT_TRUE(YDKCreateList(&wanted));
        module->MergeInterfaces(wanted, 1);
        EXPECT_EQ(Lists(wanted, IID_YMSMultimediaSystem), flags == 1) << flags;
        EXPECT_TRUE(Lists(wanted, IID_YCSDeviceManager));
        YDKPtr<YOSList> provided;
        ASSERT_TRUE(module->GetProvidedInterfaces(&provided, 1));
        EXPECT_TRUE(Lists(provided, IID_YISManager));
        YDKPtr<YOSString> name;
        ASSERT_TRUE(module->GetName(&name));
        EXPECT_TRUE(name->IsEqual(L"Interactive System"));
        // Service start and stop without a manager do nothing.
        EXPECT_TRUE(module->OnServiceStop());
        module->Release();
        // The pointers live until the end of the loop body, so they are cleared by hand to let go
        // of their objects before the core services are released.
        wanted = nullptr;
        provided = nullptr;
        name = nullptr;
        YDKReleaseCoreServices();
    }
}

TEST(InteractiveBus, ValuesHaveTheirSizesAndWordsTheirFields)
{
    YISSharedValues values;
    values.style = 6;
    values.mode = YIS_MODE_SECONDARY_BUTTON;
    values.scale = 0.5f;
    values.device = {1, 2, 3};
    values.display = 2;
    // Indexed by value kind. A new kind needs an entry here, or the loop reads past the array; the
    // buffer's 12 bytes fit the largest, the device triple.
    const uint32_t sizes[] = {4, 1, 4, 12, 4};
    for (int32_t kind = 0; kind < YIS_VALUE_COUNT; ++kind)
    {
        uint8_t bytes[12];
        uint32_t length = 0;
        ASSERT_TRUE(YISEncodeValue(values, kind, bytes, &length));
        EXPECT_EQ(length, sizes[kind]);
        YISSharedValues back;
        // Decoding wants the exact length: one byte more is refused, even though the leading bytes
        // are valid.
        EXPECT_FALSE(YISDecodeValue(kind, bytes, length + 1, &back));
        ASSERT_TRUE(YISDecodeValue(kind, bytes, length, &back));
    }
    uint8_t bytes[12];
    uint32_t length = 0;
    EXPECT_FALSE(YISEncodeValue(values, YIS_VALUE_COUNT, bytes, &length));
    EXPECT_FALSE(YISEncodeValue(values, -1, bytes, &length));

    // The request flag adds 0x10000, group 1 adds 0x100 and code 2 fills the low byte.
    EXPECT_EQ(YISMakeBusWord(true, 1, 2), 0x00010102u);
    EXPECT_EQ(YISMakeBusWord(false, 1, 0), 0x00000100u);
    uint32_t word = 0;
    const uint8_t four[4] = {0x02, 0x01, 0x01, 0x00};
    EXPECT_FALSE(YISReadBusWord(four, 3, &word));
    ASSERT_TRUE(YISReadBusWord(four, 4, &word));
    EXPECT_EQ(word, 0x00010102u);
}

} // namespace
