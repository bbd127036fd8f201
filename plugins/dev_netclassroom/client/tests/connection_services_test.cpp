// The management service attaching a vote and a tablet service to each
// validated connection, over TCP and WebSocket: the teacher's assessment
// reaches the vote service on the main loop, and a new connection brings new
// services; the teacher's VP8 frames decode with the default decoder; a
// lesson sent over the wire lands in the program's activity folder.
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ClientTestSupport.h"
#include "YMPTabletMessages.h"
#include "YMPTabletServiceImpl.h"
#include "YMPVoteServiceImpl.h"
#include "YMSVp8Codec.h"

namespace
{
using namespace clienttest;

// Checks what a validated teacher connection gives the device, each test running once over TCP and
// once over WebSocket. The fixture builds the service on the main loop, watches its reports and
// scripts a server that answers authentication with the teacher role and a one-question
// assessment. A test connects, waits for two reports (status, then role), and only then asks for
// the vote or tablet service. From there it pushes messages from the server's side and polls until
// their effect shows, since delivery is asynchronous.
class ConnectionServicesTest : public ::testing::TestWithParam<bool>
{
protected:
    ConnectionServicesTest() : server(GetParam())
    {
        // Created on the main loop, the same loop whose dispatcher it is given, and cast down to
        // the implementation because the tests use GetEntry and SetTabletOptions. The mask 7 must
        // include the vote and tablet bits, or OnlyTheOfferedProtocols would find no such entries.
        service = loop.Invoke([&]() {
            boost::shared_ptr<YMPManagementService> made;
            EXPECT_TRUE(YMPServiceFactory().CreateManagementService(7, made, loop.Dispatcher(), GetParam()));
            return boost::dynamic_pointer_cast<YMPManagementServiceImpl>(made);
        });
        reports.Watch(*service, loop.Id());
        service->SetDeviceInfo("Pad 5", "device-5", mobileprotocol::DEVICE_IPAD, "17.2");
        // The assessment leaves directly after the role, without waiting for the device to take
        // its vote service. A test therefore cannot count on seeing it arrive and has to poll for
        // it.
        server.SetOnAuthentication([](const YMPProtocolPtr& protocol, const auto&) {
            ScriptedServer::Grant(protocol, YMP_ROLE_TEACHER);
            auto definition = boost::make_shared<YMPVoteDefineAssessmentV2>();
            definition->AddQuestion(boost::make_shared<YMPVoteQuestionElement>(
                YMP_QUESTION_TRUE_FALSE, static_cast<char>(0x60), boost::make_shared<YMPVoteResponseList>()));
            protocol->Send(YMP_PROTOCOL_VOTE, definition);
        });
    }
    ~ConnectionServicesTest() override
    {
        // The body of the destructor runs before any member is destroyed, so the loop still works
        // here and the service is released on its own thread.
        loop.Invoke([this]() { service.reset(); });
    }
    // The result of GetVoteService is dropped on purpose: the pointer starts null and stays so
    // while there is no connection, which is what the first check of the next test relies on.
    boost::shared_ptr<YMPVoteService> Vote()
    {
        boost::shared_ptr<YMPVoteService> vote;
        service->GetVoteService(vote);
        return vote;
    }

    // Order matters: members are destroyed from last to first, so the service and reports go
    // before the server and loop they work with, and the log capture outlives them all.
    LogCapture log;
    MainLoop loop;
    ScriptedServer server;
    Reports reports;
    boost::shared_ptr<YMPManagementServiceImpl> service;
};

INSTANTIATE_TEST_SUITE_P(Device, ConnectionServicesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Web" : "TCP"; });

TEST_P(ConnectionServicesTest, EachConnectionGetsVoteAndTabletServices)
{
    EXPECT_FALSE(Vote());
    std::vector<boost::shared_ptr<YMPVoteService>> seen;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // WaitCount counts from the last Clear, so without this the second round would be
        // satisfied by the first round's reports.
        reports.Clear();
        ASSERT_TRUE(service->Connect("127.0.0.1", server.Port(), true, "Class 7b", "pass"));
        ASSERT_TRUE(reports.WaitCount(2));
        // The assessment may have come before the program set its callback.
        ASSERT_TRUE(WaitFor([&]() {
            return loop.Invoke([&]() {
                boost::shared_ptr<YMPVoteService> vote = Vote();
                YMPVoteAssessmentPtr assessment;
                return vote && vote->GetAssessment(assessment) && assessment->GetQuestionCount() == 1;
            });
        }));
        boost::shared_ptr<YMPVoteService> vote = Vote();
        // The vector keeps the earlier services alive, so a new one cannot reuse an old address.
        // Unequal pointers therefore prove a distinct object.
        for (const auto& earlier : seen)
            EXPECT_NE(earlier, vote);
        seen.push_back(vote);
        EXPECT_TRUE(loop.Invoke([&]() { return vote->ToggleHelp(); }));
        boost::shared_ptr<YMPTabletService> tablet;
        ASSERT_TRUE(service->GetTabletService(tablet));
        EXPECT_TRUE(tablet->IsSelectionEnabledInCollaborate());
        service->Disconnect();
        // The server's count is cumulative: 1 after the first round, 2 after the second. Waiting
        // for it keeps the next Connect from overlapping the old connection.
        ASSERT_TRUE(WaitFor([&]() { return server.Drops() == size_t(round + 1); }));
    }
}

// A picture coded by the media library's codec, sent as the teacher's frame
// update, reaches the frame callback decoded close to what was coded.
TEST_P(ConnectionServicesTest, TeachersFramesDecodeWithTheDefaultDecoder)
{
    ASSERT_TRUE(service->Connect("127.0.0.1", server.Port(), true, "Class 7b", "pass"));
    ASSERT_TRUE(reports.WaitCount(2));
    boost::shared_ptr<YMPTabletService> tablet;
    ASSERT_TRUE(service->GetTabletService(tablet));

    // Colour bars over a horizontal ramp, 96 x 64.
    const uint32_t width = 96;
    const uint32_t height = 64;
    static const uint32_t bars[] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00, 0xFFFF00FF, 0xFFFF0000};
    std::vector<uint32_t> pixels(width * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // Integer scaling that reaches both ends: x = 0 gives 0 and x = 95 gives 95 * 255 / 95
            // = 255. In the upper half x * 6 / 96 makes each bar 16 pixels wide, so x = 16 starts
            // the second bar.
            const uint32_t level = x * 255 / (width - 1);
            pixels[y * width + x] = y < height / 2 ? bars[x * 6 / width] : 0xFF000000 | level << 16 | level << 8 | level;
        }
    YMSVp8Codec encoder(width, height);
    const uint8_t* coded = nullptr;
    uint32_t codedSize = 0;
    ASSERT_TRUE(encoder.Encode(pixels.data(), 0, 0, width, height, &coded, &codedSize));
    ASSERT_GT(codedSize, 0u);
    const std::vector<uint8_t> frame(coded, coded + codedSize);
    // The reference is the encoder's own luma plane, the first 96 * 64 = 6144 bytes, so the
    // comparison measures coding loss and not the conversion from RGB.
    const std::vector<uint8_t> source(encoder.GetEncoderPlanes(), encoder.GetEncoderPlanes() + width * height);

    // Guards the three variables below, which the frame callback writes while the test thread
    // polls them.
    std::mutex lock;
    std::vector<uint8_t> luma;
    uint32_t seenWidth = 0;
    uint32_t seenHeight = 0;
    loop.Invoke([&]() {
        tablet->SetFrameCallback([&](boost::shared_ptr<YMPTabletFrame> picture) {
            picture->Lock();
            std::lock_guard<std::mutex> guard(lock);
            seenWidth = picture->GetWidth();
            seenHeight = picture->GetHeight();
            luma.clear();
            // Rows are copied one at a time because the stride may be larger than the width. The
            // result is packed like the source plane, so the two can be compared index by index.
            for (uint32_t y = 0; y < seenHeight; ++y)
                luma.insert(luma.end(), picture->GetYPlane() + y * picture->GetYStride(),
                            picture->GetYPlane() + y * picture->GetYStride() + seenWidth);
            picture->Unlock();
        });
        return 0;
    });
    YMPProtocolPtr teacher = server.Last();
    ASSERT_TRUE(teacher);
    teacher->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletFramebufferUpdateMsg>(
                                           width, height, frame.data(), static_cast<int32_t>(frame.size()), 0.5,
                                           0.004, 0.008, false));
    // The callback fills the plane while holding the lock, so a non-empty plane seen here is a
    // complete one.
    ASSERT_TRUE(WaitFor([&]() {
        std::lock_guard<std::mutex> guard(lock);
        return !luma.empty();
    }));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(seenWidth, width);
    EXPECT_EQ(seenHeight, height);
    ASSERT_EQ(luma.size(), source.size());
    double squares = 0;
    for (size_t i = 0; i < luma.size(); ++i)
        squares += (luma[i] - source[i]) * (luma[i] - source[i]);
    // Peak signal-to-noise ratio in decibels. Identical planes would divide by zero, hence the
    // fixed 99. The limit of 35 dB allows a mean squared error of about 20.6, since 65025 / 20.6
    // is about 3160.
    const double psnr = squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * luma.size() / squares);
    EXPECT_GE(psnr, 35.0);
    // The white bar and the ramp's black end, not a blank picture.
    EXPECT_NEAR(luma[8 * width + 4], 235, 6);
    EXPECT_NEAR(luma[(height - 8) * width], 16, 6);
    // Exactly one frame was sent on this connection, so the average must equal its size.
    EXPECT_DOUBLE_EQ(tablet->GetFrameSizeStats().Average, static_cast<double>(frame.size()));
    EXPECT_EQ(log.Count("OnDecodeImage: No frame decoder"), 0u);
    service->Disconnect();
}

// Without the vote and tablet bits only the management entry exists.
TEST_P(ConnectionServicesTest, OnlyTheOfferedProtocols)
{
    boost::shared_ptr<YMPManagementServiceImpl> bare = MakeService(loop, GetParam());
    EXPECT_FALSE(bare->GetEntry(YMPManagementServiceImpl::VOTE));
    EXPECT_FALSE(bare->GetEntry(YMPManagementServiceImpl::TABLET));
    EXPECT_TRUE(service->GetEntry(YMPManagementServiceImpl::VOTE));
    EXPECT_TRUE(service->GetEntry(YMPManagementServiceImpl::TABLET));
    loop.Invoke([&]() { bare.reset(); });
}
} // namespace

namespace
{
// A device in collaborate mode receives a 1 MB lesson as the
// server sends it, one message re-sent chunk by chunk over the wire, into the
// activity folder its program gave the management service: one file,
// identical to the source; a second lesson gives a second file.
TEST_P(ConnectionServicesTest, ALessonOverTheWireArrivesAsAnIdenticalActivityFile)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array, and
    // the path may be built from it only after the call.
    char pattern[] = "/tmp/lessons-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder(pattern);
    YMPTabletServiceOptions options;
    options.activityFolder = folder / "activities";
    // Set before Connect, because the tablet service comes with the connection. The test never
    // creates the activities folder itself.
    service->SetTabletOptions(options);
    std::string content(1 << 20, '\0');
    uint32_t seed = 12345;
    for (char& byte : content)
    {
        // Unsigned arithmetic wraps, so the fixed seed gives the same bytes on each run. The byte
        // is taken from bits 16 to 23, as the low bits of such a generator repeat quickly; varied
        // content makes a lost or swapped chunk visible.
        seed = seed * 1103515245 + 12345;
        byte = static_cast<char>(seed >> 16);
    }
    const std::filesystem::path source = folder / "lesson.iwb";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the transfer reads it.
    std::ofstream(source, std::ios::binary) << content;

    ASSERT_TRUE(service->Connect("127.0.0.1", server.Port(), true, "Class 7b", "pass"));
    ASSERT_TRUE(reports.WaitCount(2));
    boost::shared_ptr<YMPTabletService> tablet;
    ASSERT_TRUE(service->GetTabletService(tablet));
    auto impl = boost::dynamic_pointer_cast<YMPTabletServiceImpl>(tablet);
    ASSERT_TRUE(impl);
    YMPProtocolPtr peer = server.Last();
    ASSERT_TRUE(peer);
    peer->Send(YMP_PROTOCOL_TABLET,
               boost::make_shared<YMPTabletInteractiveMsg>(0, "Pad 5", YMP_MODE_COLLABORATE_NATIVE, false));
    ASSERT_TRUE(WaitFor([&]() {
        // Both start at values the condition rejects, so a call that fills in nothing cannot pass.
        int mode = -1;
        bool keyboard = true;
        tablet->GetInteractiveState(mode, keyboard);
        return mode == YMP_MODE_COLLABORATE_NATIVE && !keyboard;
    }));
    std::vector<std::filesystem::path> files;
    for (int lesson = 0; lesson < 2; ++lesson)
    {
        SCOPED_TRACE(lesson);
        // As the server's collaborate worker sends it.
        auto file = boost::make_shared<YMPFileTransferMsg>(source.string());
        int chunks = 0;
        for (;;)
        {
            // The same message object is sent again and again, each send carrying its next chunk.
            // IsLastChunk is asked after the send, so the final chunk goes out before the loop
            // ends.
            ASSERT_TRUE(peer->Send(YMP_PROTOCOL_TABLET, file));
            ++chunks;
            if (file->IsLastChunk())
                break;
        }
        // 1,048,576 bytes in 16 sends is 65,536 bytes a chunk on average.
        EXPECT_EQ(chunks, 16);
        ASSERT_TRUE(WaitFor([&]() {
            boost::shared_ptr<std::filesystem::path> got = impl->GetActivityFile();
            // On the second lesson the first file is still reported until the new one replaces it,
            // so the path must differ from the previous one, and the state must have left 1,
            // before the content is read.
            return got && (files.empty() || *got != files.back()) && impl->GetActivityState() != 1;
        }));
        const boost::shared_ptr<std::filesystem::path> got = impl->GetActivityFile();
        EXPECT_EQ(got->parent_path(), options.activityFolder);
        EXPECT_EQ(got->extension(), ".ink");
        std::ifstream in(*got, std::ios::binary);
        const std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Compared inside EXPECT_TRUE so that a mismatch prints the received length instead of a
        // megabyte of binary.
        EXPECT_TRUE(received == content) << received.size() << " bytes";
        files.push_back(*got);
    }
    // Exactly the two finished lessons: a leftover partial file would raise the count.
    EXPECT_EQ(CountEntries(options.activityFolder.c_str()), 2u);
    service->Disconnect();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
} // namespace
