// The codec's layout and settings, the active map, the round trip through
// libvpx and its handling of bad data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "MediaTestSupport.h"
#include "YMSColorConvert.h"
#include "YMSVp8Codec.h"

namespace
{
using mediatest::LumaPsnr;
using mediatest::TestCard;

// Copies the map out of the codec, one byte per macroblock in row order, so a later BuildActiveMap
// call cannot change the vector being compared.
std::vector<uint8_t> Map(const YMSVp8Codec& codec)
{
    const size_t n = size_t(codec.GetMacroblockColumns()) * size_t(codec.GetMacroblockRows());
    return std::vector<uint8_t>(codec.GetActiveMap(), codec.GetActiveMap() + n);
}

TEST(MediaVp8Codec, LayoutBitRatesAndTheFirstEncode)
{
    // Neither side is a multiple of 16, so partial macroblocks must round up: 17 pixels need 2
    // columns and 9 need 1 row.
    YMSVp8Codec small(17, 9);
    EXPECT_EQ(small.GetMacroblockColumns(), 2);
    EXPECT_EQ(small.GetMacroblockRows(), 1);
    EXPECT_FALSE(small.IsEncoderReady());
    const std::vector<uint32_t> px = TestCard(17, 9);
    const uint8_t* frame = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(small.Encode(px.data(), 0, 0, 17, 9, &frame, &size));
    EXPECT_TRUE(small.IsEncoderReady());
    EXPECT_EQ(small.GetPlaneBufferSize(), 602u);
    // The area's rate is 0 here, with which libvpx would code nothing.
    EXPECT_EQ(small.GetTargetBitrate(), 1u);
    EXPECT_EQ(small.GetEncoderInits(), 1u);
    EXPECT_GT(size, 0u);
    // A second frame of the same size must reuse the encoder, so the init count below stays at 1.
    ASSERT_TRUE(small.Encode(px.data(), 0, 0, 17, 9, &frame, &size));
    EXPECT_EQ(small.GetEncoderInits(), 1u);

    const struct
    {
        // The expected rate is the area divided by 300, rounded down: 1280 x 800 = 1024000 gives
        // 3413. The 17 x 9 codec above has an area of 153, which gives 0 and is raised to 1.
        uint32_t w, h, rate;
    } rates[] = {{1900, 1068, 6764}, {1280, 800, 3413}, {640, 480, 1024}};
    for (const auto& r : rates)
    {
        YMSVp8Codec codec(r.w, r.h);
        ASSERT_TRUE(codec.InitEncoder());
        EXPECT_EQ(codec.GetTargetBitrate(), r.rate) << r.w << " x " << r.h;
    }
}

TEST(MediaVp8Codec, ActiveMapMarksTheRectangleMacroblocks)
{
    YMSVp8Codec codec(64, 48);
    ASSERT_TRUE(codec.InitEncoder());
    // Pixels 16 to 31 on both axes cover exactly block (1, 1), index 1 * 4 + 1 = 5. The right and
    // bottom edges are exclusive, or blocks in column 2 and row 2 would be marked too.
    codec.BuildActiveMap(16, 16, 16, 16);
    std::vector<uint8_t> one(4 * 3, 0);
    one[1 * 4 + 1] = 1;
    EXPECT_EQ(Map(codec), one);
    codec.BuildActiveMap(0, 0, 64, 48);
    EXPECT_EQ(Map(codec), std::vector<uint8_t>(12, 1));
    // Two pixels, x = 15 and 16, straddle a block edge, so both neighbours are marked even though
    // each is touched by one pixel.
    codec.BuildActiveMap(15, 0, 2, 1);
    EXPECT_EQ(Map(codec), (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The map form converts only the marked blocks and codes with that map.
    const std::vector<uint32_t> px(64 * 48, 0xFFFFFFFFu);
    std::vector<uint8_t> map(12, 0);
    map[2 * 4 + 3] = 1;
    const uint8_t* frame = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(codec.Encode(px.data(), map.data(), &frame, &size));
    EXPECT_EQ(Map(codec), map);
    const uint8_t* y = codec.GetEncoderPlanes();
    EXPECT_EQ(y[0], 128);                          // block (0, 0) untouched
    // The luma stride is 64, so this is row 40, column 56: 40 / 16 = 2 and 56 / 16 = 3 lead to the
    // marked block.
    EXPECT_NE(y[size_t(40) * 64 + 56], 128);       // block (3, 2) converted
    EXPECT_EQ(y[size_t(40) * 64 + 40], 128);       // block (2, 2) untouched
}

TEST(MediaVp8Codec, TestCardRoundTrip)
{
    const int w = 160, h = 120;
    const std::vector<uint32_t> px = TestCard(w, h);
    YMSVp8Codec encoder(w, h);
    YMSVp8Codec decoder(w, h);
    EXPECT_EQ(decoder.GetYPlane(), nullptr);
    EXPECT_EQ(decoder.GetYStride(), 0);
    const uint8_t* frame = nullptr;
    uint32_t size = 0;
    // Later VP8 frames may be predicted from earlier ones, so the decoder is given every frame, in
    // order.
    for (int turn = 0; turn < 3; ++turn)
    {
        ASSERT_TRUE(encoder.Encode(px.data(), 0, 0, w, h, &frame, &size));
        ASSERT_TRUE(decoder.Decode(frame, size));
    }
    decoder.Lock();
    ASSERT_NE(decoder.GetYPlane(), nullptr);
    EXPECT_NE(decoder.GetUPlane(), nullptr);
    EXPECT_NE(decoder.GetVPlane(), nullptr);
    EXPECT_GE(decoder.GetYStride(), w);
    EXPECT_GE(decoder.GetUStride(), w / 2);
    EXPECT_EQ(decoder.GetWidth(), uint32_t(w));
    EXPECT_EQ(decoder.GetHeight(), uint32_t(h));
    // The reference is the encoder's own luma input, not the RGB card, so colour conversion loss
    // does not count. The planes are read before Unlock.
    const double psnr = LumaPsnr(decoder.GetYPlane(), decoder.GetYStride(), encoder.GetEncoderPlanes(), w, w, h);
    decoder.Unlock();
    EXPECT_GE(psnr, 35.0);
}

TEST(MediaVp8Codec, CorruptDataLeavesNoPicture)
{
    YMSVp8Codec decoder(160, 120);
    std::vector<uint8_t> junk(300);
    // A fixed pattern (11, 48, 85, ...) keeps the failure repeatable.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = uint8_t(i * 37 + 11);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(decoder.Decode(junk.data(), uint32_t(junk.size())));
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(printed.rfind("Decoding failed: ", 0), 0u) << printed;
    EXPECT_EQ(decoder.GetYPlane(), nullptr);
    EXPECT_EQ(decoder.GetUPlane(), nullptr);
    EXPECT_EQ(decoder.GetVStride(), 0);

    // A good frame after the junk decodes; junk again clears it.
    YMSVp8Codec encoder(160, 120);
    const std::vector<uint32_t> px = TestCard(160, 120);
    const uint8_t* frame = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(encoder.Encode(px.data(), 0, 0, 160, 120, &frame, &size));
    EXPECT_TRUE(decoder.Decode(frame, size));
    EXPECT_NE(decoder.GetYPlane(), nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(decoder.Decode(junk.data(), 5));
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(decoder.GetYPlane(), nullptr);
    EXPECT_EQ(decoder.GetYStride(), 0);
}

TEST(MediaVp8Codec, ElapsedTimeIsSteadyAndRestartsAtDecode)
{
    YMSVp8Codec codec(32, 32);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Sleeping costs no processor time; a steady clock still counts it.
    const double before = codec.GetElapsedTime();
    // Times are in seconds; 0.025 leaves a little slack below the 30 ms sleep.
    EXPECT_GE(before, 0.025);
    uint8_t none = 0;
    ::testing::internal::CaptureStdout();
    // The result is ignored, since the call is made only to restart the clock.
    codec.Decode(&none, 1);
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
    EXPECT_LT(codec.GetElapsedTime(), before);
    // The wait before decoding counts into the age.
    codec.SetQueueDelay(5.0);
    EXPECT_GE(codec.GetElapsedTime(), 5.0);
    // The delay is added to the time since Decode. With before at 0.030, the age must lie from 5.0
    // up to 5.030; a clock that had not restarted would exceed that.
    EXPECT_LT(codec.GetElapsedTime(), 5.0 + before);
}
} // namespace
