// The tablet service against a scripted teacher's machine: what it sends,
// the teacher's pen, mode and pointer messages, the frame pipeline with a
// stand-in decoder and a test clock, its statistics, and lesson files
// arriving in chunks, in order and out of it.
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "ServiceTestSupport.h"
#include "YMPBinaryEncoder.h"
#include "YMPTabletServiceImpl.h"
#include "YMPTabletSyncDataMsg.h"

namespace
{
using namespace clienttest;

// Decodes anything but a first byte 0xff; counts what it was asked.
class FakeDecoder : public YMPTabletDecoder, public boost::enable_shared_from_this<FakeDecoder>
{
public:
    FakeDecoder(uint32_t width, uint32_t height) : width(width), height(height) {}
    void SetQueueDelay(double) override {}
    bool Decode(const uint8_t* data, uint32_t size) override
    {
        // Counted before the verdict, so a buffer that is refused adds to the count as well.
        ++decodes;
        // The size is tested first, since an empty buffer has no first byte to look at.
        return size > 0 && data[0] != 0xff;
    }
    // The frame shares the decoder's control block but points at nothing. It keeps its decoder
    // alive, yet tests as null, so a check such as `if (frame)` would take it for a missing frame.
    boost::shared_ptr<YMPTabletFrame> GetFrame() override
    {
        // Only the owner is compared; the picture is the media library's.
        return boost::shared_ptr<YMPTabletFrame>(shared_from_this(), static_cast<YMPTabletFrame*>(nullptr));
    }
    const uint32_t width;
    const uint32_t height;
    std::atomic<int> decodes{0};
};

// Two pointers have the same owner when neither orders before the other by control block.
// Comparing the addresses would tell nothing, because a frame from FakeDecoder holds a null
// pointer whichever decoder made it.
bool SameOwner(const boost::shared_ptr<YMPTabletFrame>& frame, const boost::shared_ptr<FakeDecoder>& decoder)
{
    boost::shared_ptr<void> owner = decoder;
    return !frame.owner_before(owner) && !owner.owner_before(frame);
}

class TabletServiceTest : public ::testing::Test
{
protected:
    // mkdtemp writes the final name over the X's in place, so it gets the string's own buffer, and
    // the name is copied to the member after that.
    TabletServiceTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tablet-XXXXXX").string();
        EXPECT_TRUE(::mkdtemp(&pattern[0]));
        folder = pattern;
    }
    // The overload with an error code is used because a throw from a destructor would end the
    // whole test program.
    ~TabletServiceTest() override
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    // Takes the options by value and fills in the clock and the folder if the test left them
    // empty, while the decoder factory is always replaced. A test that opens a second time calls
    // TearDown first, so that the old service is gone before its link is replaced.
    void Open(YMPTabletServiceOptions options = YMPTabletServiceOptions())
    {
        link.reset(new ServiceLink());
        if (!options.clock)
            options.clock = [this]() { return clock.load(); };
        if (options.activityFolder.empty())
            options.activityFolder = folder + "/activities";
        // Records the decoders in the order they are made, so a test can tell which size led to
        // which one. The list keeps them alive for later checks even if the service lets go of
        // them.
        options.decoders = [this](uint32_t width, uint32_t height) {
            auto decoder = boost::make_shared<FakeDecoder>(width, height);
            std::lock_guard<std::mutex> guard(lock);
            decoders.push_back(decoder);
            return decoder;
        };
        service = link->loop.Invoke([&]() { return YMPTabletServiceImpl::Create(link->tablet, options); });
    }
    // Releases the service on the loop it was created on, while that loop still runs. It may run
    // twice in one test, by hand and then from the framework, because resetting an empty pointer
    // does nothing.
    void TearDown() override
    {
        if (link)
            link->loop.Invoke([&]() {
                service.reset();
                return 0;
            });
    }
    void WatchFrames()
    {
        // Frames are added under the lock because FrameCount polls the same list from the test's
        // thread while the service may be delivering.
        service->SetFrameCallback([this](boost::shared_ptr<YMPTabletFrame> frame) {
            std::lock_guard<std::mutex> guard(lock);
            frames.push_back(frame);
        });
    }
    size_t FrameCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return frames.size();
    }
    // `first` picks one of two fixed buffers: 0xff takes the one FakeDecoder refuses, anything
    // else the good one. Both hold four bytes, which is the frame size the statistics show. The
    // 0.004 and 0.008 are the capture and encode times in seconds, read back later as 4 and 8 ms.
    void Update(uint32_t width, uint32_t height, uint8_t first, double requested)
    {
        static const uint8_t good[4] = {1, 2, 3, 4};
        static const uint8_t bad[4] = {0xff, 2, 3, 4};
        auto update = boost::make_shared<YMPTabletFramebufferUpdateMsg>(width, height, first == 0xff ? bad : good, 4,
                                                                        requested, 0.004, 0.008, false);
        service->OnReceivedMessage(link->client, update);
    }
    // The chunks of a file as the device receives them.
    std::vector<boost::shared_ptr<YMPFileTransferMsg>> Chunks(const std::string& content)
    {
        // The counter gives every file a new name, so chunks made later in a test do not overwrite
        // the source of earlier ones.
        const std::string path = folder + "/lesson" + std::to_string(++files);
        // The temporary stream closes at the end of the statement, so the whole content is on disk
        // before the sender opens the path.
        std::ofstream(path, std::ios::binary) << content;
        YMPFileTransferMsg sender(path);
        sender.SetProtocolID(YMP_PROTOCOL_TABLET);
        std::vector<boost::shared_ptr<YMPFileTransferMsg>> chunks;
        for (;;)
        {
            // A fresh stream for each chunk keeps the reads aligned: every one starts at a header.
            // Write returning false ends the loop, once the file has been sent; 60000 bytes give
            // one chunk, 70000 two and 200000 four.
            YMPByteStream stream;
            YMPBinaryEncoder encoder(&stream);
            if (!sender.Write(encoder))
                break;
            // As the protocol reads it: the header, then the chunk.
            YMPMessageBase header;
            // Reading the header into a separate object moves the stream on to the chunk's own
            // fields, which is where the chunk's Read has to start.
            EXPECT_TRUE(header.Read(encoder));
            auto chunk = boost::make_shared<YMPFileTransferMsg>();
            EXPECT_TRUE(chunk->Read(encoder));
            chunks.push_back(chunk);
        }
        return chunks;
    }
    // Hands the chunk over on the caller's thread. Tests look at the activity state right after it
    // without waiting, so they rely on the service having dealt with the chunk by the time this
    // returns.
    void Give(const boost::shared_ptr<YMPFileTransferMsg>& chunk) { service->OnReceivedMessage(link->client, chunk); }
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty content
    // fails rather than throws.
    static std::string Content(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t FilesIn(const std::string& where) { return CountEntries(where.c_str()); }

    LogCapture log;
    std::string folder;
    // Seconds, moved by hand. It is atomic because the test sets it while the service may read it
    // from another thread through the clock option.
    std::atomic<double> clock{1.0};
    std::unique_ptr<ServiceLink> link;
    boost::shared_ptr<YMPTabletServiceImpl> service;
    // Guards `decoders` and `frames`, which the service's callbacks fill and the tests read.
    std::mutex lock;
    std::vector<boost::shared_ptr<FakeDecoder>> decoders;
    std::vector<boost::shared_ptr<YMPTabletFrame>> frames;
    int files = 0;
};

TEST(TabletStatisticTest, WindowOfForty)
{
    YMPTabletStatistic statistic(40);
    for (int i = 1; i <= 40; ++i)
        statistic.Add(i);
    // The sum of 1 to 40 is 820, and 820 / 40 = 20.5.
    EXPECT_DOUBLE_EQ(statistic.Get().Average, 20.5);
    EXPECT_EQ(statistic.Get().Minimum, 1);
    EXPECT_EQ(statistic.Get().Maximum, 40);
    // The 41st sample pushes the 1 out of the window: (820 - 1 + 41) / 40 = 21.5. The minimum
    // below stays 1 all the same, so the extremes cover every sample added and not just the last
    // forty.
    statistic.Add(41);
    EXPECT_DOUBLE_EQ(statistic.Get().Average, 21.5);
    EXPECT_EQ(statistic.Get().Minimum, 1);
    // With no samples the extremes are the largest double and its negative, so a first sample
    // replaces both. Later tests use the negative one as the sign that nothing was measured.
    YMPTabletStatistic empty(200);
    EXPECT_EQ(empty.Get().Minimum, 1.7976931348623157e308);
    EXPECT_EQ(empty.Get().Maximum, -1.7976931348623157e308);
}

TEST_F(TabletServiceTest, SendsOnlyWithAProtocol)
{
    Open();
    // Set before the request is made, because the request is stamped with the clock's time and the
    // 2.5 is checked below.
    clock = 2.5;
    service->RequestFrameBuffer();
    service->SendMouse(1, 1, 10, 20);
    service->SendKey("a");
    service->SendCommand(2);
    service->SendProperty(2.5f, 0xff0000, 1, 2, 0x00ff00, 9);
    service->SendMessage(boost::make_shared<YMPTabletCommandMsg>(3));
    ASSERT_TRUE(WaitFor([&]() { return link->ReceivedCount() == 6; }));
    std::vector<YMPMessagePtr> sent = link->Received();
    std::vector<int> types;
    for (const YMPMessagePtr& message : sent)
        types.push_back(message->GetMessageType());
    // The types come in the order of the calls. 517 appears twice: once built by SendCommand and
    // once from the ready-made command given to SendMessage.
    EXPECT_EQ(types, (std::vector<int>{513, 515, 516, 517, 518, 517}));
    EXPECT_EQ(boost::dynamic_pointer_cast<YMPTabletFramebufferUpdateRequestMsg>(sent[0])->GetTimestamp(), 2.5);
    EXPECT_EQ(boost::dynamic_pointer_cast<YMPTabletKeyMsg>(sent[2])->GetKeyCharacter(), "a");
    EXPECT_TRUE(service->IsSelectionEnabledInCollaborate());

    // Detached: nothing is built or sent, and nothing fails loudly.
    link->tablet->Detach();
    service->RequestFrameBuffer();
    service->SendMouse(1, 1, 10, 20);
    service->SendKey("b");
    // Absence cannot be waited for, so the link is settled first; a message sent in spite of the
    // detach would then be in the count.
    link->Settle();
    EXPECT_EQ(link->ReceivedCount(), 6u);
    EXPECT_FALSE(service->IsSelectionEnabledInCollaborate());
}

TEST_F(TabletServiceTest, PensModesAndPointer)
{
    Open();
    std::vector<std::string> seen;
    // The callbacks are set on the loop and append to `seen` there, which is why the wait below
    // reads its size through Invoke as well.
    link->loop.Invoke([&]() {
        service->SetPropertyCallback([&](int pen, float width, uint32_t, int, int, uint32_t, signed char) {
            seen.push_back("property " + std::to_string(pen) + " " + std::to_string(static_cast<int>(width)));
        });
        service->SetMouseCallback([&](int type, int key, int x, int y) {
            seen.push_back("mouse " + std::to_string(type) + " " + std::to_string(key) + " " + std::to_string(x) +
                           " " + std::to_string(y));
        });
        service->SetInteractiveCallback([&](int mode, bool keyboard) {
            seen.push_back("mode " + std::to_string(mode) + " " + std::to_string(keyboard));
            // Under the service's lock: a callback may call back in.
            service->GetActivityFile();
        });
        return 0;
    });
    // An ASSERT inside a lambda leaves the lambda and not the test, so a failed delivery shows up
    // again as a timeout in the wait below.
    auto teacher = [&](const YMPMessagePtr& message) { ASSERT_TRUE(link->Deliver(YMP_PROTOCOL_TABLET, message)); };
    teacher(boost::make_shared<YMPTabletPropertyMsg>(3.0f, 0, 0, 0, 0, 0));
    // Pens 0 and 5 are refused and leave pen 1 selected, so the width of 4 that follows is
    // reported for pen 1. Command 3 is accepted, and the width of 5 goes to pen 3.
    for (char pen : {0, 5})
        teacher(boost::make_shared<YMPTabletCommandMsg>(pen));
    teacher(boost::make_shared<YMPTabletPropertyMsg>(4.0f, 0, 0, 0, 0, 0));
    teacher(boost::make_shared<YMPTabletCommandMsg>(3));
    teacher(boost::make_shared<YMPTabletPropertyMsg>(5.0f, 0, 0, 0, 0, 0));
    teacher(boost::make_shared<YMPTabletMouseMsg>(2, 1, 30, 40));
    teacher(boost::make_shared<YMPTabletInteractiveMsg>(7, "Pad", 1, true));
    // Eight messages give five entries: three properties, one mouse and one mode. The pen commands
    // call none of these callbacks.
    ASSERT_TRUE(WaitFor([&]() { return link->loop.Invoke([&]() { return seen.size(); }) == 5; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"property 1 3", "property 1 4", "property 3 5", "mouse 2 1 30 40",
                                              "mode 1 1"}));
    int mode = 0;
    bool keyboard = false;
    service->GetInteractiveState(mode, keyboard);
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(keyboard);
    // What the teacher's machine has no business sending changes nothing.
    link->loop.Invoke([&]() {
        for (int16_t type : {YMP_MSG_TABLET_FRAMEBUFFER_UPDATE_REQUEST, YMP_MSG_TABLET_KEY, YMP_MSG_TABLET_SYNC_DATA})
        {
            YMPMessagePtr message;
            if (type == YMP_MSG_TABLET_KEY)
                message = boost::make_shared<YMPTabletKeyMsg>("x");
            else if (type == YMP_MSG_TABLET_SYNC_DATA)
                message = boost::make_shared<YMPTabletSyncDataMsg>();
            else
                message = boost::make_shared<YMPTabletFramebufferUpdateRequestMsg>();
            // Given straight to the service, so the link has no say in whether these types get
            // through and the service's own handling is what is tested.
            service->OnReceivedMessage(link->client, message);
        }
        return 0;
    });
    link->Settle();
    EXPECT_EQ(seen.size(), 5u);
    // Pen 3 was the last valid choice, and neither the later messages nor the refused types have
    // changed it.
    EXPECT_EQ(service->GetCurrentPen(), 3);
}

TEST_F(TabletServiceTest, ActivityStateByMode)
{
    Open();
    std::atomic<int> modes{0};
    // Counts on the service's side and is read by the test's thread, hence the atomic in place of
    // the loop.
    service->SetInteractiveCallback([&](int, bool) { ++modes; });
    for (int mode = 0; mode <= 5; ++mode)
    {
        SCOPED_TRACE(mode);
        // 70000 bytes make two chunks, so giving the first alone leaves a transfer open, which is
        // state 1. With a single chunk the file would be complete at once and the mode would have
        // nothing to interrupt.
        std::vector<boost::shared_ptr<YMPFileTransferMsg>> chunks = Chunks(std::string(70000, 'x'));
        ASSERT_EQ(chunks.size(), 2u);
        Give(chunks[0]);
        ASSERT_EQ(service->GetActivityState(), 1);
        ASSERT_TRUE(link->Deliver(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletInteractiveMsg>(1, "Pad", mode, false)));
        EXPECT_TRUE(WaitFor([&]() { return modes == mode + 1; }));
        // Modes 4 and 5 let the transfer go on; 0 to 3 end it and bring the state back to 0. Round
        // 5 therefore begins while the transfer of round 4 is still open.
        EXPECT_EQ(service->GetActivityState(), mode == 4 || mode == 5 ? 1 : 0);
    }
}

TEST_F(TabletServiceTest, FramesStatisticsAndDecoders)
{
    Open();
    // The decode time reads 33.333336 before any frame.
    YMP_TABLET_STATS decode = service->GetDecodeTimeStats();
    // The value is a float widened to double, so the expectation is written the same way; the
    // double literal 33.333336 would not compare equal.
    EXPECT_EQ(decode.Minimum, static_cast<double>(33.333336f));
    EXPECT_EQ(decode.Maximum, static_cast<double>(33.333336f));
    EXPECT_DOUBLE_EQ(decode.Average, static_cast<double>(33.333336f));

    // Without a frame callback nothing is decoded or measured.
    Update(64, 48, 1, 1.0);
    link->Settle();
    EXPECT_TRUE(decoders.empty());
    // Still the value of an empty statistic, so the frame was dropped before its size was added.
    EXPECT_EQ(service->GetFrameSizeStats().Maximum, -1.7976931348623157e308);

    link->loop.Invoke([&]() {
        WatchFrames();
        return 0;
    });
    // Requested at 1.0 and decoded at 1.2: a latency of 100 ms.
    clock = 1.2;
    Update(64, 48, 1, 1.0);
    ASSERT_TRUE(WaitFor([&]() { return FrameCount() == 1; }));
    // The request and the decode are 0.2 s apart, and half of that round trip counts as the
    // latency: 200 ms / 2 = 100 ms. The statistics are read as soon as the frame has been seen, so
    // they must be recorded before the callback runs.
    EXPECT_DOUBLE_EQ(service->GetLatencyStats().Average, 100.0);
    EXPECT_DOUBLE_EQ(service->GetCaptureTimeStats().Average, 4.0);
    EXPECT_DOUBLE_EQ(service->GetEncodeTimeStats().Average, 8.0);
    EXPECT_DOUBLE_EQ(service->GetFrameSizeStats().Average, 4.0);
    // The first frame gives no rate.
    EXPECT_EQ(service->GetFrameRateStats().Maximum, -1.7976931348623157e308);

    clock = 1.25;
    Update(64, 48, 1, 1.2);
    ASSERT_TRUE(WaitFor([&]() { return FrameCount() == 2; }));
    // The frames are 1.25 - 1.2 = 0.05 s apart, and 1 / 0.05 = 20 per second. The tolerance is
    // there because neither clock value minus the other is exact in binary.
    EXPECT_NEAR(service->GetFrameRateStats().Average, 20.0, 1e-6);
    // The same size reuses the decoder; another size makes a new one.
    Update(32, 32, 1, 1.2);
    ASSERT_TRUE(WaitFor([&]() { return FrameCount() == 3; }));
    {
        std::lock_guard<std::mutex> guard(lock);
        // One decoder for 64 by 48, which served two frames, and one for 32 by 32. The frames are
        // matched to them by owner.
        ASSERT_EQ(decoders.size(), 2u);
        EXPECT_EQ(decoders[0]->decodes, 2);
        EXPECT_TRUE(SameOwner(frames[0], decoders[0]));
        EXPECT_TRUE(SameOwner(frames[1], decoders[0]));
        EXPECT_TRUE(SameOwner(frames[2], decoders[1]));
    }
    // A frame that does not decode changes nothing; neither does one of no size.
    YMP_TABLET_STATS size = service->GetFrameSizeStats();
    Update(32, 32, 0xff, 1.2);
    Update(0, 0, 1, 1.2);
    // A refused frame raises no callback, so the log lines are the sign that both updates have
    // been dealt with.
    ASSERT_TRUE(WaitFor([&]() { return log.Count("OnDecodeImage: Error decoding vpx image buffer") == 1; }));
    ASSERT_TRUE(WaitFor([&]() { return log.Count("OnDecodeImage: Dropping a frame of no size") == 1; }));
    link->Settle();
    EXPECT_EQ(FrameCount(), 3u);
    EXPECT_EQ(service->GetFrameSizeStats().Average, size.Average);
    // Ten real decode samples join the thirty made up.
    EXPECT_DOUBLE_EQ(service->GetDecodeTimeStats().Minimum, 0.0);

    // Samples go in as seconds and the average comes out in milliseconds: 0.002 s reads as 2.
    service->AddUserSample(0.002);
    EXPECT_DOUBLE_EQ(service->GetUserSampleAverage(), 2.0);
}

TEST_F(TabletServiceTest, LessonFiles)
{
    Open();
    std::string first(150000, 'a');
    // The first chunk of a file holds fewer than 70000 bytes, so this odd byte travels in a later
    // one and a chunk written to the wrong place would show in the comparison.
    first[70000] = 'b';
    const std::string second = "a short lesson";
    for (const std::string& content : {first, second})
    {
        std::vector<boost::shared_ptr<YMPFileTransferMsg>> chunks = Chunks(content);
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            Give(chunks[i]);
            if (i + 1 < chunks.size())
            {
                EXPECT_FALSE(service->GetActivityFile());
            }
        }
        // The file is handed out once its last chunk has been given; the calls inside the loop,
        // before that, must return nothing.
        boost::shared_ptr<std::filesystem::path> file = service->GetActivityFile();
        ASSERT_TRUE(file);
        EXPECT_EQ(file->extension(), ".ink");
        EXPECT_EQ(file->parent_path(), folder + "/activities");
        EXPECT_EQ(file->stem().string().size(), 19u);
        EXPECT_EQ(Content(*file), content);
    }
    // The 150000 bytes come in three chunks, so the loop asks twice too early. The short lesson is
    // one chunk and is not asked for early.
    EXPECT_EQ(log.Count("GetActivityFile: Activity file transfer in progress"), 2u);
    EXPECT_EQ(FilesIn(folder + "/activities"), 2u);
}

// Chunks out of order, repeated, or without a beginning are dropped.
TEST_F(TabletServiceTest, LessonChunksOutOfTurn)
{
    Open();
    std::string content(200000, 'c');
    // Without these marks the chunks would be the same run of one letter, and a file put together
    // in the wrong order could still compare equal. Offset 0 gets 'a' and offset 1000 gets 'm', as
    // 1000 % 26 is 12.
    for (size_t i = 0; i < content.size(); i += 1000)
        content[i] = static_cast<char>('a' + i % 26);
    std::vector<boost::shared_ptr<YMPFileTransferMsg>> chunks = Chunks(content);
    ASSERT_EQ(chunks.size(), 4u);
    struct Case
    {
        const char* name;
        std::vector<size_t> order;
        bool complete;
    };
    // In "skipped", chunk 2 comes too early and is dropped, 1 is taken, and 3 is dropped because 2
    // is still awaited. In "swapped", 2 is dropped the first time and taken when it comes again
    // after 1, so the file completes.
    const Case cases[] = {
        {"no beginning", {1, 2, 3}, false},
        {"skipped", {0, 2, 1, 3}, false},
        {"repeated", {0, 1, 1, 2, 2, 3}, true},
        {"swapped", {0, 2, 1, 2, 3}, true},
    };
    // One service takes all the cases in turn. The incomplete ones come first, so no finished file
    // from an earlier case can make the state read 2, and chunk 0 must be able to start afresh
    // after an unfinished transfer.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (size_t index : c.order)
            Give(chunks[index]);
        EXPECT_EQ(service->GetActivityState() == 2, c.complete);
        boost::shared_ptr<std::filesystem::path> file = service->GetActivityFile();
        if (c.complete)
        {
            ASSERT_TRUE(file);
            EXPECT_EQ(Content(*file), content);
        }
        else if (file)
        {
            EXPECT_LT(Content(*file).size(), content.size());
        }
    }
    // Two drops in "skipped", two in "repeated" and one in "swapped" make five; the chunks without
    // a beginning may add to that.
    EXPECT_GE(log.CountContaining("OnReceivedMessage: Dropping a file chunk at"), 5u);
}

// A mode outside collaboration ends a transfer on the teacher's side: the
// part received is removed and never handed out; a finished file stays.
TEST_F(TabletServiceTest, AnInterruptedLessonIsRemovedAndNotHandedOut)
{
    Open();
    auto mode = [&](int32_t value) {
        service->OnReceivedMessage(link->client, boost::make_shared<YMPTabletInteractiveMsg>(1, "Ann", value, false));
        link->Settle();
    };
    const std::string whole(100000, 'w');
    for (const auto& chunk : Chunks(whole))
        Give(chunk);
    boost::shared_ptr<std::filesystem::path> finished = service->GetActivityFile();
    ASSERT_TRUE(finished);
    std::vector<boost::shared_ptr<YMPFileTransferMsg>> chunks = Chunks(std::string(200000, 'p'));
    // The first chunk must not be the last, or there would be no open transfer for the mode to
    // interrupt.
    ASSERT_GT(chunks.size(), 1u);
    Give(chunks[0]);
    EXPECT_EQ(service->GetActivityState(), 1);
    mode(YMP_MODE_OFF);
    EXPECT_EQ(service->GetActivityState(), 0);
    // The earlier lesson is still on disk, but it is not offered in place of the interrupted one.
    EXPECT_FALSE(service->GetActivityFile());
    EXPECT_EQ(FilesIn(folder + "/activities"), 1u);
    EXPECT_EQ(Content(*finished), whole);
    EXPECT_EQ(log.Count("OnReceivedMessage: Activity file transfer interrupted; removing the partial file"), 1u);
    // The rest of it starts nothing; a whole lesson after it arrives.
    Give(chunks[1]);
    EXPECT_FALSE(service->GetActivityFile());
    for (const auto& chunk : Chunks(whole))
        Give(chunk);
    ASSERT_TRUE(service->GetActivityFile());
    EXPECT_EQ(Content(*service->GetActivityFile()), whole);

    // A mode change after a finished transfer keeps its file.
    mode(YMP_MODE_DESKTOP_CONTROL);
    ASSERT_TRUE(service->GetActivityFile());
    // The two whole lessons, one from before the interruption and one from after it.
    EXPECT_EQ(FilesIn(folder + "/activities"), 2u);
}

TEST_F(TabletServiceTest, LessonBudgetAndUnwritableFolder)
{
    YMPTabletServiceOptions options;
    // The 60000 bytes of the first lesson fit; with the 70000 of the second the total would be
    // 130000. The budget covers the files together and not each one alone.
    options.activityBudget = 100000;
    Open(options);
    std::vector<boost::shared_ptr<YMPFileTransferMsg>> small = Chunks(std::string(60000, 's'));
    Give(small[0]);
    ASSERT_EQ(service->GetActivityState(), 2);
    // This one would pass the budget: abandoned, its partial file removed.
    std::vector<boost::shared_ptr<YMPFileTransferMsg>> large = Chunks(std::string(70000, 'l'));
    // The remaining chunk is still given after the transfer has been abandoned. It must start
    // nothing, and the message below must be logged just once.
    for (const auto& chunk : large)
        Give(chunk);
    EXPECT_EQ(service->GetActivityState(), 0);
    EXPECT_FALSE(service->GetActivityFile());
    EXPECT_EQ(FilesIn(folder + "/activities"), 1u);
    EXPECT_EQ(log.Count("OnReceivedMessage: Activity files past their budget; abandoning the transfer"), 1u);
    // The first service has to be released on its own loop before the second Open replaces the
    // link and that loop with it.
    TearDown();

    // A file where the folder should be: logged, nothing thrown or written.
    const std::string blocked = folder + "/blocked";
    std::ofstream(blocked) << "not a folder";
    options.activityFolder = blocked;
    Open(options);
    // The chunk was used above already; giving it again works because the first service left its
    // content in place.
    EXPECT_NO_THROW(Give(small[0]));
    EXPECT_EQ(log.CountContaining("OnReceivedMessage: Cannot make the activity folder"), 1u);
    EXPECT_FALSE(service->GetActivityFile());
    EXPECT_EQ(Content(blocked), "not a folder");
}
} // namespace
