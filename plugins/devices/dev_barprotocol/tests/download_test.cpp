// The download of a bar's stored ink in one process: the simulated bar
// transfers ink the test encoder wrote, the protocol reads it on a reader
// with a device thread's small stack and posts progress, the strokes of the
// bar's capture device's pens in board coordinates, and the end with the
// run's pens; a cancel, a bar that does not answer, announcements the
// memory cannot hold, a memory cut midway and a stroke longer than an event
// end as the user would expect; Erase clears the memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BarInkEncoder.h"
#include "BarTestSupport.h"
#include "CaptureReplay.h"
#include "YBSBarInk.h"
#include "YDKFacilities.h"

namespace
{
using ybstest::BarLink;
using ybstest::EncodeInk;
using ybstest::SimBar;
using ybstest::SimBarConfig;

// A device thread's stack may be this small.
constexpr size_t kDeviceStack = 256 * 1024;

// A storage event as its hook saw it on the posting thread.
struct Seen
{
    uint32_t code = 0;
    std::vector<uint8_t> record;
    // 0x101: the pen; 0x301 and 0x302: the pens of the run's list.
    std::vector<void*> pens;
    std::vector<float> points;
    uint32_t total = 0, position = 0, value = 0;
};

// Copies what the tests need out of each storage event while it is being posted, since the record
// belongs to the event. Take hands the copies to the test's thread, and the lock guards the list
// between the two.
class StorageHook final : public YDKCounted<YOSEventHook>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEventHook>(this, id, out);
    }
    YOSBOOL HookEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        // The storage type's number is looked up through the factory at run time, so events of
        // other types can be told apart and passed over.
        if (YOSEventTypeNumber(record->id) != g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE))
            return 1;
        Seen seen;
        // The low 16 bits of the id hold the storage code.
        seen.code = record->id & 0xFFFF;
        const auto* bytes = reinterpret_cast<const uint8_t*>(record);
        seen.record.assign(bytes, bytes + record->size);
        if (seen.code == YCS_STORAGE_STROKE)
        {
            const auto* stroke = reinterpret_cast<const YCS_STORAGE_STROKE_RECORD*>(record);
            // Pens are kept as bare addresses, to be compared with the fixture's pens and not
            // called through.
            seen.pens.push_back(YOSEventData(record));
            // The record counts points, and each point is two floats, x then y.
            seen.points.resize(size_t(stroke->count) * 2);
            std::memcpy(seen.points.data(), bytes + YCS_STORAGE_ITEMS_OFFSET, seen.points.size() * sizeof(float));
        }
        else if (seen.code == YCS_STORAGE_DECODE_FINISHED || seen.code == YCS_STORAGE_DECODE_FAILED)
        {
            auto* list = static_cast<YOSList*>(YOSEventData(record));
            YDKPtr<YOSEnumeration> walk;
            // The end event's list may be null; the run then has no pens here.
            if (list != nullptr && list->CreateEnumeration(&walk))
                while (walk->HasMore())
                {
                    YOSInterface* pen = nullptr;
                    walk->GetNext(&pen);
                    seen.pens.push_back(pen);
                }
        }
        else if (seen.code == YCS_STORAGE_TRANSFER_PROGRESS || seen.code == YCS_STORAGE_DECODE_PROGRESS)
        {
            const auto* progress = reinterpret_cast<const YCS_STORAGE_PROGRESS_RECORD*>(record);
            seen.total = progress->total;
            seen.position = progress->position;
            // The cancel comes from inside the hook, while the download is still posting, so a
            // test can stop a transfer at a known position. A cancelAt of 0 switches this off. The
            // lock below is taken only afterwards, so CancelDownload never runs with it held.
            if (seen.code == YCS_STORAGE_TRANSFER_PROGRESS && cancelAt != 0 && seen.position >= cancelAt)
                storage->CancelDownload();
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back(std::move(seen));
        return 1;
    }
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<Seen> seen;
        // The swap empties the list, so each Take returns only the events since the one before.
        seen.swap(m_seen);
        return seen;
    }
    // The codes other than progress, in order.
    static std::vector<uint32_t> Codes(const std::vector<Seen>& seen)
    {
        std::vector<uint32_t> codes;
        for (const Seen& event : seen)
            if (event.code != YCS_STORAGE_TRANSFER_PROGRESS && event.code != YCS_STORAGE_DECODE_PROGRESS)
                codes.push_back(event.code);
        return codes;
    }

    // Set by the test before it starts a download; the hook only reads it.
    uint32_t cancelAt = 0;
    // Borrowed: the fixture's m_storage holds the reference.
    YCSLocalStorage* storage = nullptr;

private:
    std::mutex m_lock;
    std::vector<Seen> m_seen;
};

SimBarConfig BarWithInk(const std::vector<uint8_t>& ink)
{
    SimBarConfig config;
    // The same two numbers SetUp gives to Make, so that the simulated bar matches the device whose
    // pens the tests compare with.
    config.productId = 2;
    config.deviceId = 1;
    config.ink = ink;
    return config;
}

class StoredInkDownload : public capturetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // As the plug-in's module binds it in a process with the device system.
        ASSERT_TRUE(YDKBindService(g_oDeviceManager));
        m_device = Make(2, 1);
        ASSERT_FALSE(m_device.IsNull());
        YDKPtr<YCSDeviceClass> owner;
        YDKPtr<YOSArray> pens;
        ASSERT_TRUE(m_device->GetOwner(&owner) && owner->GetPens(&pens));
        for (uint32_t i = 0; i < pens->GetCount(); ++i)
        {
            YOSInterface* pen = nullptr;
            pens->GetAt(i, &pen);
            // The array hands out plain interfaces; the pen interface is asked for so that its
            // address can be compared with the one in the events.
            YDKPtr<YCSPen> typed;
            pen->QueryInterface(IID_YCSPen, typed.Receive());
            m_pens.push_back(typed);
        }
    }
    void TearDown() override
    {
        // The hook goes before the link whose protocol posts to it. The processor is null when a
        // test never connected or has already let go of it.
        if (!m_processor.IsNull())
            m_processor->RemoveHook(m_hook);
        m_link.reset();
        m_pens.clear();
        // The device is released before the device manager, and both before the base fixture takes
        // down what they were made in.
        m_device.Release();
        g_oDeviceManager.Release();
        DeviceTest::TearDown();
    }
    // The bar with this ink, set up and read on a small stack; its storage.
    YCSLocalStorage* Connect(const SimBarConfig& config, YBSClock* clock = nullptr)
    {
        // A second Connect in one test replaces the earlier link.
        m_link = std::make_unique<BarLink>(config, clock);
        EXPECT_TRUE(m_link->Setup());
        // The bar takes commands on its own thread. Waiting for this one keeps the setup's traffic
        // out of the packet counts the tests take next.
        EXPECT_TRUE(m_link->Bar().WaitForCommand(0x31));
        m_link->StartReading(kDeviceStack);
        EXPECT_TRUE(m_link->Protocol()->QueryInterface(IID_YCSLocalStorage, m_storage.Receive()));
        YDKPtr<YOSEventSource> source;
        EXPECT_TRUE(m_storage->GetEventSource(&source));
        EXPECT_TRUE(source->QueryInterface(IID_YOSEventProcessor, m_processor.Receive()));
        m_hook.Attach(new StorageHook());
        // Set before the hook is added, so a cancel from the first event on finds its storage.
        m_hook->storage = m_storage;
        m_processor->AddHook(m_hook);
        // The caller gets a borrowed pointer, which m_storage keeps alive.
        return m_storage;
    }
    SimBar& Bar() { return m_link->Bar(); }
    // The host's packets to the bar from the `from`th on, as hex.
    std::vector<std::string> Sent(size_t from = 0)
    {
        std::vector<std::string> lines;
        const auto received = Bar().Received();
        for (size_t i = from; i < received.size(); ++i)
            lines.push_back(SimBar::Hex(received[i]));
        return lines;
    }

    // Outlives the link whose protocol may run on it.
    ybstest::ManualClock m_clock;
    YDKPtr<YCSDevice> m_device;
    std::vector<YDKPtr<YCSPen>> m_pens;
    std::unique_ptr<BarLink> m_link;
    YDKPtr<YCSLocalStorage> m_storage;
    YDKPtr<YOSEventProcessor> m_processor;
    YDKPtr<StorageHook> m_hook;
};

// Product 2's wall style puts the bar 100 right and 200 down.
std::vector<float> OnTheBoard(const ybstest::InkStroke& stroke)
{
    std::vector<float> points;
    for (const auto& point : stroke.points)
    {
        // Ink is in hundredths of a board unit: a stored point (10, 10) becomes 0.1 + 100 = 100.1
        // across and 0.1 + 200 = 200.1 down.
        points.push_back(float(point.first / 100.0) + 100.0f);
        points.push_back(float(point.second / 100.0) + 200.0f);
    }
    return points;
}

TEST_F(StoredInkDownload, DownloadPostsProgressEachStrokeOnTheBoardAndTheEndWithItsPens)
{
    // The fixture's three strokes, then a stroke of one point.
    ybstest::InkEncoder encoder =
        EncodeInk(ybstest::ReadInkText(YBS_BAR_FIXTURES "/ink/three_strokes.txt") + "pen 4\nstart 10 10\nend\n");
    const std::vector<uint8_t> ink = encoder.Finish();
    YCSLocalStorage* storage = Connect(BarWithInk(ink));
    EXPECT_EQ(storage->GetCapacity(), YBS_BAR_MEMORY_CAPACITY);
    EXPECT_EQ(storage->GetUsedSize(), ink.size());
    EXPECT_EQ(storage->GetDownloadRate(), 1u) << "nothing received yet";
    // Counting the packets here lets Sent(before) show only what the download itself sends.
    const size_t before = Bar().Received().size();

    ASSERT_TRUE(storage->Download(0));
    const std::vector<Seen> seen = m_hook->Take();
    // Four strokes are stored but only three stroke events are expected: the stroke of a single
    // point posts none, and shows only in the pens of the end event.
    const std::vector<uint32_t> expected = {YCS_STORAGE_TRANSFER_COMPLETE, YCS_STORAGE_STROKE, YCS_STORAGE_STROKE,
                                            YCS_STORAGE_STROKE, YCS_STORAGE_DECODE_FINISHED};
    EXPECT_EQ(StorageHook::Codes(seen), expected);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().code, YCS_STORAGE_TRANSFER_PROGRESS);
    uint32_t transferred = 0;
    for (const Seen& event : seen)
        if (event.code == YCS_STORAGE_TRANSFER_PROGRESS)
        {
            EXPECT_EQ(event.total, ink.size());
            // Each progress must go beyond the last, and the final one must reach the full size,
            // so repeated or missing reports fail.
            EXPECT_GT(event.position, transferred);
            transferred = event.position;
        }
    EXPECT_EQ(transferred, ink.size());

    std::vector<const Seen*> strokes;
    for (const Seen& event : seen)
        if (event.code == YCS_STORAGE_STROKE)
            strokes.push_back(&event);
    ASSERT_EQ(strokes.size(), 3u);
    // The last of these is pen code 4, which decodes to index 2. The index picks the pen from the
    // device class's list.
    void* const penOf[] = {m_pens[0].Get(), m_pens[0].Get(), m_pens[2].Get()};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(strokes[i]->pens[0], penOf[i]) << i;
        const std::vector<float> board = OnTheBoard(encoder.Strokes()[i]);
        ASSERT_EQ(strokes[i]->points.size(), board.size()) << i;
        for (size_t k = 0; k < board.size(); ++k)
            EXPECT_NEAR(strokes[i]->points[k], board[k], 1e-3) << i << " " << k;
        // The record ends right after its last point: the fixed part, then 8 bytes a point.
        EXPECT_EQ(strokes[i]->record.size(), YCS_STORAGE_ITEMS_OFFSET + board.size() * sizeof(float));
    }
    // The end lists the pen of every stroke, the one of a single point too.
    const std::vector<void*> run = {m_pens[0].Get(), m_pens[0].Get(), m_pens[2].Get(), m_pens[2].Get()};
    EXPECT_EQ(seen.back().pens, run);

    EXPECT_EQ(storage->GetDownloadedSize(), ink.size());
    EXPECT_GE(storage->GetDownloadRate(), 1u);
    EXPECT_EQ(storage->GetUsedSize(), ink.size()) << "the memory keeps its ink until it is cleared";
    // The second 0x31 since the link was made, as Setup caused the first. Without the wait the
    // comparison below could run before the bar has read the last packet.
    ASSERT_TRUE(Bar().WaitForCommand(0x31, 2));
    // The last byte of each packet is the exclusive or of those before it: 41 ^ 55 = 14, and 62 ^
    // 55 ^ 00 = 37.
    const std::vector<std::string> commands = {"41 55 14", "62 55 00 37", "31 55 64"};
    EXPECT_EQ(Sent(before), commands);
}

TEST_F(StoredInkDownload, ACancelStopsTheTransferTakesTheRestAndSaysHelloAgain)
{
    ybstest::InkEncoder encoder;
    for (int stroke = 0; stroke < 60; ++stroke)
    {
        encoder.Pen(16);
        encoder.Start(100 * stroke, 0);
        for (int i = 1; i < 100; ++i)
            encoder.To(100 * stroke + (i * i) % 37, 30 * i);
        encoder.End();
    }
    const std::vector<uint8_t> ink = encoder.Finish();
    ASSERT_GT(ink.size(), 4000u);
    YCSLocalStorage* storage = Connect(BarWithInk(ink));
    // Any progress reaches 1, so the first transfer event cancels.
    m_hook->cancelAt = 1;
    const size_t before = Bar().Received().size();
    EXPECT_FALSE(storage->Download(0));
    const std::vector<Seen> seen = m_hook->Take();
    EXPECT_EQ(StorageHook::Codes(seen), std::vector<uint32_t>{YCS_STORAGE_TRANSFER_FAILED});
    // The bar reads on a thread of its own: the last command may still be on its way.
    ASSERT_TRUE(Bar().WaitForCommand(0x31, 2));
    const std::vector<std::string> sent = Sent(before);
    // At least five packets: the two that start the download, one or more stops, the hello and the
    // closing 0x31.
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[0], "41 55 14");
    EXPECT_EQ(sent[1], "62 55 00 37");
    size_t at = 2;
    // The stop may be sent more than once before the bar falls quiet, so all repeats are skipped.
    while (at < sent.size() && sent[at] == "D1 55 84")
        ++at;
    EXPECT_GT(at, 2u) << "the stop went out";
    // The hello must not be the last packet, as the 0x31 has to follow it.
    ASSERT_LT(at + 1, sent.size());
    EXPECT_EQ(sent[at], "11 55 44") << "then the hello";
    EXPECT_EQ(sent.back(), "31 55 64") << "and the bar reports again";

    // The rest was taken: the next download reads the memory whole.
    m_hook->cancelAt = 0;
    ASSERT_TRUE(storage->Download(0));
    // One completed transfer, 60 strokes and the finish. Bytes left over from the cancelled run
    // would upset this count.
    EXPECT_EQ(StorageHook::Codes(m_hook->Take()).size(), 2u + 60u);
}

TEST_F(StoredInkDownload, ABarThatDoesNotAnswerFailsTheDownloadAfter25Seconds)
{
    ybstest::ManualClock& clock = m_clock;
    SimBarConfig config = BarWithInk(EncodeInk("pen 16\nstart 0 0\nto 5 5\nend").Finish());
    config.answerInk = false;
    YCSLocalStorage* storage = Connect(config, &clock);
    // Download gives 0 or 1, so -1 means it has not returned yet.
    std::atomic<int> result{-1};
    // Download blocks until it ends, and here that takes the clock this test moves, so it needs a
    // thread of its own.
    std::thread caller([&] { result = storage->Download(0); });
    uint32_t waited = 0;
    // Once the download is known to be waiting on the clock it is surely under way, which the two
    // refusals below depend on.
    ASSERT_TRUE(clock.WaitForWaiter(&waited));
    EXPECT_EQ(waited, YBS_BAR_REPLY_WAIT_MS);
    EXPECT_FALSE(storage->StartDownload()) << "one download at a time";
    EXPECT_FALSE(storage->Erase()) << "nor an erase during one";
    // Ends the wait at once, without 25 real seconds passing.
    ASSERT_TRUE(clock.ExpireWait());
    // The result and the events are complete only after the join.
    caller.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(StorageHook::Codes(m_hook->Take()), std::vector<uint32_t>{YCS_STORAGE_TRANSFER_FAILED});

    // The failed request blocks nothing: the next one is taken. The bar reads
    // on a thread of its own: it is changed only once it has ignored the first.
    ASSERT_TRUE(Bar().WaitForCommand(0x62));
    config.answerInk = true;
    Bar().Reconfigure(config);
    EXPECT_TRUE(storage->Download(0));
    EXPECT_EQ(StorageHook::Codes(m_hook->Take()).back(), YCS_STORAGE_DECODE_FINISHED);
}

TEST_F(StoredInkDownload, AnnouncementsTheMemoryCannotHoldFailBeforeAnythingIsStored)
{
    const std::vector<uint8_t> ink = EncodeInk("pen 16\nstart 0 0\nto 5 5\nend").Finish();
    struct Case
    {
        const char* what;
        int64_t announced;
        bool stop;
    };
    // One byte too many must be stopped, because the bar would go on sending. With no bytes
    // announced there is nothing to stop, so no D1 packet is expected, yet the hello follows in
    // both cases.
    const Case cases[] = {{"one byte more than the memory", int64_t(YBS_BAR_MEMORY_CAPACITY) + 1, true},
                          {"no bytes", 0, false}};
    for (const Case& test : cases)
    {
        SimBarConfig config = BarWithInk(ink);
        config.announcedLength = test.announced;
        // Each case gets a bar and link of its own, so nothing carries over from the one before.
        YCSLocalStorage* storage = Connect(config);
        const size_t before = Bar().Received().size();
        EXPECT_FALSE(storage->Download(0)) << test.what;
        EXPECT_EQ(StorageHook::Codes(m_hook->Take()), std::vector<uint32_t>{YCS_STORAGE_TRANSFER_FAILED}) << test.what;
        EXPECT_EQ(storage->GetDownloadedSize(), 0u) << test.what;
        const std::vector<std::string> sent = Sent(before);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "D1 55 84") > 0, test.stop) << test.what;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "11 55 44"), 1) << test.what;
        // The hook is taken off and the processor released while this case's link still stands, as
        // the next Connect replaces all three. It also leaves TearDown a null processor to skip.
        m_processor->RemoveHook(m_hook);
        m_processor.Release();
    }
}

TEST_F(StoredInkDownload, AMemoryCutMidwayKeepsTheStrokesBeforeTheCut)
{
    const std::string text = ybstest::ReadInkText(YBS_BAR_FIXTURES "/ink/cut_midway.txt");
    // Finish(false) leaves the stream without its closing alignment, so it ends in the middle of a
    // record. The transfer itself succeeds and only the decoding fails, which is why a complete
    // comes first below.
    YCSLocalStorage* storage = Connect(BarWithInk(EncodeInk(text).Finish(false)));
    EXPECT_FALSE(storage->Download(0));
    // The tool the button chose comes between the strokes.
    const std::vector<uint32_t> expected = {YCS_STORAGE_TRANSFER_COMPLETE, YCS_STORAGE_STROKE, YCS_STORAGE_TOOL,
                                            YCS_STORAGE_STROKE, YCS_STORAGE_DECODE_FAILED};
    const std::vector<Seen> seen = m_hook->Take();
    EXPECT_EQ(StorageHook::Codes(seen), expected);
    ASSERT_FALSE(seen.empty());
    // The failed end still lists the pens of the strokes that were delivered.
    EXPECT_EQ(seen.back().pens.size(), 2u);
    EXPECT_EQ(storage->GetUsedSize(), Bar().Ink().size()) << "only Erase clears the memory";
}

TEST_F(StoredInkDownload, AStrokeOf100000PointsArrivesInTwoEventsOnASmallStack)
{
    ybstest::InkEncoder encoder;
    encoder.Pen(4);
    encoder.Start(0, 0);
    for (int i = 1; i < 100000; ++i)
        encoder.To((i / 1000) % 2 == 0 ? i % 1000 : 999 - i % 1000, i / 1000);
    encoder.End();
    YCSLocalStorage* storage = Connect(BarWithInk(encoder.Finish()));
    // This ink is large and the test looks at no packets, so the bar need not keep them.
    Bar().Record(false);
    ASSERT_TRUE(storage->Download(0));
    std::vector<size_t> counts;
    for (const Seen& event : m_hook->Take())
        if (event.code == YCS_STORAGE_STROKE)
            counts.push_back(event.points.size() / 2);
    // The second piece starts again at the first one's last point so the line has no gap. That
    // point is counted twice, hence the + 1.
    EXPECT_EQ(counts, (std::vector<size_t>{YBS_BAR_STROKE_POINTS_MAX, 100000 - YBS_BAR_STROKE_POINTS_MAX + 1}));
}

TEST_F(StoredInkDownload, EraseClearsTheMemory)
{
    YCSLocalStorage* storage = Connect(BarWithInk(EncodeInk("pen 16\nstart 0 0\nto 5 5\nend").Finish()));
    ASSERT_GT(storage->GetUsedSize(), 0u);
    const size_t before = Bar().Received().size();
    ASSERT_TRUE(storage->Erase());
    // The used size is 0 as soon as Erase returns, while the bar may still have to read the
    // command; its own memory is checked only after the wait below.
    EXPECT_EQ(storage->GetUsedSize(), 0u);
    EXPECT_EQ(StorageHook::Codes(m_hook->Take()), std::vector<uint32_t>{YCS_STORAGE_CLEARED});
    ASSERT_TRUE(Bar().WaitForCommand(0x72));
    EXPECT_EQ(Sent(before), std::vector<std::string>{"72 55 00 27"});
    EXPECT_TRUE(Bar().Ink().empty());

    // The closed bar takes no command.
    m_link->StopReading();
    m_link->Protocol()->Close();
    EXPECT_FALSE(storage->Erase());
    EXPECT_FALSE(storage->Download(0));
}
} // namespace
