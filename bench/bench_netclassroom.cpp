// The network classroom codec: encoding plus decoding of a vote response,
// a mouse message, a document change with a 200-point stroke and a 50 KB
// screen frame, as the protocol engine does it (a fresh stream per message,
// the received payload copied into a fresh stream, the header read into a
// bare header object, the body into a new message). Each is measured beside
// a reference in the same run that packs the same fields in the same byte
// order with memcpy and unpacks them into plain structs; the counter
// "ratio" is codec time over reference time.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "YMPBinaryEncoder.h"
#include "YMPTabletMessages.h"
#include "YMPTabletSyncDataMsg.h"
#include "YMPVoteMessages.h"

namespace
{
typedef std::vector<uint8_t> Buffer;

// ---- The reference: memcpy packing of the same fields ----

struct Packer
{
    Buffer bytes;
    size_t at = 0;

    explicit Packer(size_t size) : bytes(size) {}
    void Raw(const void* data, size_t size)
    {
        std::memcpy(bytes.data() + at, data, size);
        at += size;
    }
    void U8(uint8_t v) { Raw(&v, 1); }
    void U16(uint16_t v)
    {
        v = __builtin_bswap16(v);
        Raw(&v, 2);
    }
    void U32(uint32_t v)
    {
        v = __builtin_bswap32(v);
        Raw(&v, 4);
    }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void Text(const std::string& text)
    {
        U16(static_cast<uint16_t>(text.size() + 1));
        Raw(text.c_str(), text.size() + 1);
    }
};

struct Unpacker
{
    Buffer bytes; // the received payload, copied as the codec copies it
    size_t at = 0;

    Unpacker(const Buffer& payload) : bytes(payload) {}
    void Raw(void* data, size_t size)
    {
        std::memcpy(data, bytes.data() + at, size);
        at += size;
    }
    uint8_t U8()
    {
        uint8_t v;
        Raw(&v, 1);
        return v;
    }
    uint16_t U16()
    {
        uint16_t v;
        Raw(&v, 2);
        return __builtin_bswap16(v);
    }
    uint32_t U32()
    {
        uint32_t v;
        Raw(&v, 4);
        return __builtin_bswap32(v);
    }
    float F32()
    {
        float v;
        Raw(&v, 4);
        return v;
    }
    double F64()
    {
        double v;
        Raw(&v, 8);
        return v;
    }
    std::string Text()
    {
        const uint16_t length = U16();
        std::string text(reinterpret_cast<const char*>(bytes.data() + at), length - 1u);
        at += length;
        return text;
    }
};

struct PlainHeader
{
    uint8_t protocol;
    uint16_t type;
    std::string version;
};

size_t HeaderSize(const std::string& version)
{
    return 1 + 2 + 2 + version.size() + 1;
}

void PackHeader(Packer& p, uint8_t protocol, uint16_t type, const std::string& version)
{
    p.U8(protocol);
    p.U16(type);
    p.Text(version);
}

PlainHeader UnpackHeader(Unpacker& u)
{
    PlainHeader h;
    h.protocol = u.U8();
    h.type = u.U16();
    h.version = u.Text();
    return h;
}

struct PlainResponse
{
    uint8_t response;
    std::string text;
};

struct PlainVoterData
{
    PlainHeader header;
    uint16_t question;
    uint32_t time;
    uint8_t command;
    std::vector<PlainResponse> responses;
};

const std::string kVersion1 = "1.0";
const std::string kVersion2 = "2.0";
const std::string kAnswer = "3.14";

PlainVoterData ReferenceVoteResponse()
{
    Packer p(HeaderSize(kVersion2) + 2 + 4 + 1 + 2 + 1 + 2 + kAnswer.size() + 1);
    PackHeader(p, 2, 260, kVersion2);
    p.U16(1);
    p.U32(1500000);
    p.U8(0);
    p.U16(1);
    p.U8(0);
    p.Text(kAnswer);

    Unpacker u(p.bytes);
    PlainVoterData data;
    data.header = UnpackHeader(u);
    data.question = u.U16();
    data.time = u.U32();
    data.command = u.U8();
    const uint16_t count = u.U16();
    for (uint16_t i = 0; i < count; ++i)
    {
        PlainResponse response;
        response.response = u.U8();
        response.text = u.Text();
        data.responses.push_back(std::move(response));
    }
    return data;
}

struct PlainMouse
{
    PlainHeader header;
    uint32_t type, key;
    int32_t x, y;
};

PlainMouse ReferenceMouse()
{
    Packer p(HeaderSize(kVersion1) + 16);
    PackHeader(p, 3, 515, kVersion1);
    p.U32(2);
    p.U32(1);
    p.U32(100);
    p.U32(200);

    Unpacker u(p.bytes);
    PlainMouse mouse;
    mouse.header = UnpackHeader(u);
    mouse.type = u.U32();
    mouse.key = u.U32();
    mouse.x = static_cast<int32_t>(u.U32());
    mouse.y = static_cast<int32_t>(u.U32());
    return mouse;
}

constexpr int kStrokePoints = 200;
const std::string kParent = "{5C1F6A2E-0B7D-4E8B-9A3F-1D2C3B4A5E6F}";
const std::string kStrokeId = "{0E9D8C7B-6A5F-4E3D-2C1B-0A9F8E7D6C5B}";

YMPPointList StrokePoints()
{
    YMPPointList points(kStrokePoints);
    for (int i = 0; i < kStrokePoints; ++i)
        points[i] = YMPPoint{100.0f + i * 1.5f, 200.0f + (i % 17) * 2.25f};
    return points;
}

std::vector<uint32_t> StrokeTimes()
{
    std::vector<uint32_t> times(kStrokePoints);
    for (int i = 0; i < kStrokePoints; ++i)
        times[i] = 16000u * static_cast<uint32_t>(i);
    return times;
}

struct PlainStroke
{
    PlainHeader header;
    uint16_t event;
    std::string parent;
    uint16_t parentType;
    uint32_t index;
    std::string metadataName;
    std::vector<uint8_t> metadata;
    uint16_t objectType;
    std::string uuid;
    float x, y, width, height, theta;
    std::vector<YMPPoint> points;
    float lineWidth;
    uint32_t lineColor, transparency;
    uint16_t style;
    std::vector<uint32_t> times;
};

PlainStroke ReferenceStroke(const YMPPointList& points, const std::vector<uint32_t>& times)
{
    Packer p(HeaderSize(kVersion1) + 2 + 2 + kParent.size() + 1 + 2 + 4 + 3 + 4 + 2 + 2 + kStrokeId.size() + 1 + 20 + 2 +
             points.size() * 8 + 4 + 4 + 4 + 2 + 2 + times.size() * 4);
    PackHeader(p, 3, 520, kVersion1);
    p.U16(3);
    p.Text(kParent);
    p.U16(11);
    p.U32(0);
    p.Text("");
    p.U32(0);
    p.U16(7);
    p.Text(kStrokeId);
    for (float v : {100.0f, 200.0f, 300.0f, 40.0f, 0.0f})
        p.F32(v);
    p.U16(static_cast<uint16_t>(points.size()));
    for (const YMPPoint& point : points)
    {
        p.F32(point.X);
        p.F32(point.Y);
    }
    p.F32(3.0f);
    p.U32(0xFF0000FF);
    p.U32(255);
    p.U16(1);
    p.U16(static_cast<uint16_t>(times.size()));
    for (uint32_t time : times)
        p.U32(time);

    Unpacker u(p.bytes);
    PlainStroke s;
    s.header = UnpackHeader(u);
    s.event = u.U16();
    s.parent = u.Text();
    s.parentType = u.U16();
    s.index = u.U32();
    s.metadataName = u.Text();
    s.metadata.resize(u.U32());
    s.objectType = u.U16();
    s.uuid = u.Text();
    s.x = u.F32();
    s.y = u.F32();
    s.width = u.F32();
    s.height = u.F32();
    s.theta = u.F32();
    s.points.resize(u.U16());
    for (YMPPoint& point : s.points)
    {
        point.X = u.F32();
        point.Y = u.F32();
    }
    s.lineWidth = u.F32();
    s.lineColor = u.U32();
    s.transparency = u.U32();
    s.style = u.U16();
    s.times.resize(u.U16());
    for (uint32_t& time : s.times)
        time = u.U32();
    return s;
}

constexpr int32_t kFrameBytes = 50 * 1024;

Buffer Frame()
{
    Buffer frame(kFrameBytes);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    return frame;
}

struct PlainFrame
{
    PlainHeader header;
    uint32_t encoding, width, height;
    Buffer frame;
    double requested, capture, encode;
};

PlainFrame ReferenceFrame(const Buffer& frame)
{
    Packer p(HeaderSize(kVersion1) + 12 + 4 + frame.size() + 24);
    PackHeader(p, 3, 514, kVersion1);
    p.U32(1);
    p.U32(1280);
    p.U32(800);
    p.U32(static_cast<uint32_t>(frame.size()));
    p.Raw(frame.data(), frame.size());
    p.F64(1.5);
    p.F64(0.02);
    p.F64(0.01);

    Unpacker u(p.bytes);
    PlainFrame f;
    f.header = UnpackHeader(u);
    f.encoding = u.U32();
    f.width = u.U32();
    f.height = u.U32();
    f.frame.resize(u.U32());
    u.Raw(f.frame.data(), f.frame.size());
    f.requested = u.F64();
    f.capture = u.F64();
    f.encode = u.F64();
    return f;
}

// ---- The codec, as the engine uses it ----

// Writes the message into a fresh stream and reads it back from a copy of its
// bytes: the header into a bare header object, the body into a new message.
template <class Message> boost::shared_ptr<Message> CodecRoundTrip(YMPMessageBase& message)
{
    YMPByteStream out;
    YMPBinaryEncoder writer(&out);
    if (!message.Write(writer))
        return boost::shared_ptr<Message>();

    YMPByteStream in(out.Data(), out.Size());
    YMPBinaryEncoder reader(&in);
    YMPMessageBase header;
    if (!header.Read(reader))
        return boost::shared_ptr<Message>();
    boost::shared_ptr<Message> received = boost::make_shared<Message>();
    received->SetVersion(header.GetVersion());
    received->SetProtocolID(header.GetProtocolID());
    if (!received->Read(reader))
        return boost::shared_ptr<Message>();
    return received;
}

// Nanoseconds per call of `operation`, over about `milliseconds`.
template <class Operation> double NanosecondsPerCall(Operation operation, int milliseconds = 50)
{
    using Clock = std::chrono::steady_clock;
    size_t calls = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(milliseconds))
    {
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(operation());
        calls += 20;
        now = Clock::now();
    }
    return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls);
}

// The best of several alternating rounds of the codec and the reference, so
// that other load on the machine weighs on neither alone.
template <class Codec, class Reference>
void CompareBest(benchmark::State& state, Codec codec, Reference reference)
{
    double codecNs = 1e18, referenceNs = 1e18;
    for (int round = 0; round < 8; ++round)
    {
        referenceNs = std::min(referenceNs, NanosecondsPerCall(reference));
        codecNs = std::min(codecNs, NanosecondsPerCall(codec));
    }
    state.counters["codec_ns"] = codecNs;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = codecNs / referenceNs;
}

// Runs the codec under the benchmark's loop and reports it against the
// reference measured in this very run.
template <class Codec, class Reference>
void RunAgainstReference(benchmark::State& state, Codec codec, Reference reference)
{
    for (auto _ : state)
    {
        auto result = codec();
        if (!result)
        {
            state.SkipWithError("the message did not read back");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    CompareBest(state, codec, reference);
}

void BM_VoteResponseV2Text(benchmark::State& state)
{
    auto responses = boost::make_shared<YMPVoteResponseList>();
    responses->push_back(boost::make_shared<YMPVoteResponseElement>(kAnswer));
    YMPVoteVoterDataV2 message(1, responses, 1500000);
    message.SetProtocolID(2);
    RunAgainstReference(
        state, [&message] { return CodecRoundTrip<YMPVoteVoterDataV2>(message); },
        [] { return ReferenceVoteResponse().responses.size(); });
}

void BM_MouseMessage(benchmark::State& state)
{
    YMPTabletMouseMsg message(YMP_MOUSE_MOVE, YMP_MOUSE_LEFT, 100, 200);
    message.SetProtocolID(3);
    RunAgainstReference(
        state, [&message] { return CodecRoundTrip<YMPTabletMouseMsg>(message); },
        [] { return ReferenceMouse().x; });
}

void BM_SyncDataStroke200Points(benchmark::State& state)
{
    const YMPPointList points = StrokePoints();
    const std::vector<uint32_t> times = StrokeTimes();
    auto stroke = boost::make_shared<YMPStrokeObjectElement>(kStrokeId, 100.0f, 200.0f, 300.0f, 40.0f, 0.0f, points,
                                                             3.0f, 0xFF0000FF, 255, 1, times);
    YMPTabletSyncDataMsg message(YMP_SYNC_OBJECT_ADDED, stroke, kParent, YMP_OBJECT_PAGE, 0u);
    message.SetProtocolID(3);
    RunAgainstReference(
        state, [&message] { return CodecRoundTrip<YMPTabletSyncDataMsg>(message); },
        [&points, &times] { return ReferenceStroke(points, times).points.size(); });
}

void BM_FrameUpdate50KB(benchmark::State& state)
{
    const Buffer frame = Frame();
    YMPTabletFramebufferUpdateMsg message(1280, 800, frame.data(), kFrameBytes, 1.5, 0.02, 0.01, false);
    message.SetProtocolID(3);
    RunAgainstReference(
        state, [&message] { return CodecRoundTrip<YMPTabletFramebufferUpdateMsg>(message); },
        [&frame] { return ReferenceFrame(frame).frame.size(); });
    // And against one plain copy of the frame into a new buffer.
    double copyNs = 1e18;
    for (int round = 0; round < 8; ++round)
        copyNs = std::min(copyNs, NanosecondsPerCall([&frame] { return Buffer(frame).size(); }));
    state.counters["copy_ns"] = copyNs;
    state.counters["ratio_to_copy"] = copyNs > 0 ? state.counters["codec_ns"] / copyNs : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
} // namespace

BENCHMARK(BM_VoteResponseV2Text);
BENCHMARK(BM_MouseMessage);
BENCHMARK(BM_SyncDataStroke200Points);
BENCHMARK(BM_FrameUpdate50KB);

// A long-running process keeps freed frames in its heap (the allocator raises
// its trim threshold after the first large block it frees). A fresh benchmark
// process would instead hand the heap top back to the kernel on every
// iteration, and both the codec and the reference would measure page faults.
int main(int argc, char** argv)
{
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
