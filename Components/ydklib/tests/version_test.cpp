// Versions, fractions, rounding and the stream copy of the kit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKVersion.h"
#include "YOSCoreGlobals.h"
#include "YOSFileIOImpl.h"
#include "YOSIOForwarder.h"
#include "YOSMemoryIOImpl.h"

namespace
{
TEST(KitVersion, TextReadsTheThirdAndFourthNumbersCrosswise)
{
    struct Case
    {
        const wchar_t* text;
        YDK_VERSION expected;
    };
    const std::vector<Case> cases = {
        {L"1,2,3,4", {1, 2, 4, 3}}, {L"1,0,0,0", {1, 0, 0, 0}},     {L"3,0,0,0", {3, 0, 0, 0}},
        {L"", {0, 0, 0, 0}},        {L"7,8", {7, 8, 0, 0}},         {L"x,1,2,3", {0, 0, 0, 0}},
        {L"-1,2,3,4", {-1, 2, 4, 3}}, {L" 5 , 6", {5, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const YDK_VERSION v = YDKStringToVersion(c.text);
        EXPECT_EQ(c.expected.Major, v.Major);
        EXPECT_EQ(c.expected.Minor, v.Minor);
        EXPECT_EQ(c.expected.Build, v.Build);
        EXPECT_EQ(c.expected.Release, v.Release);
    }
    const YDK_VERSION none = YDKStringToVersion(nullptr);
    EXPECT_EQ(0, none.Major + none.Minor + none.Build + none.Release);
}

TEST(KitVersion, ComparesMajorMinorBuildUnsigned)
{
    struct Case
    {
        const wchar_t* first;
        const wchar_t* second;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {L"1,2,0,4", L"1,2,0,3", 1},     // build is the fourth number
        {L"1,2,9,3", L"1,2,0,3", 0},     // release (third) is ignored
        {L"1,2,0,0", L"1,3,0,0", -1},    {L"2,0,0,0", L"1,9,9,9", 1},
        {L"1,0,0,0", L"1,0,0,0", 0},     {L"-1,0,0,0", L"2147483647,9,9,9", 1},
        {L"0,-1,0,0", L"0,5,0,0", 1},    {L"1,2,0,-1", L"1,2,0,1", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        const YDK_VERSION a = YDKStringToVersion(c.first);
        const YDK_VERSION b = YDKStringToVersion(c.second);
        EXPECT_EQ(c.expected, YDKCompareVersions(a, b));
        EXPECT_EQ(-c.expected, YDKCompareVersions(b, a));
    }
}

TEST(KitFraction, ContinuedFractionsWithinTheLimit)
{
    struct Case
    {
        double value;
        uint32_t limit;
        uint32_t numerator;
        uint32_t denominator;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {29.97, 65536, 2997, 100},
        {0.5, 65536, 1, 2},
        {3.0, 65536, 3, 1},
        {1.0 / 3.0, 65536, 1, 3},
        {25.0, 65536, 25, 1},
        {30000.0 / 1001.0, 65536, 30000, 1001},
        {M_PI, 1000, 355, 113},
        {0.0, 65536, 0, 1},
        {1e-9, 65536, 0, 1},
        // Clamped and guarded: never a zero denominator.
        {70000.0, 65536, 65536, 1},
        {65536.5, 65536, 65536, 1},
        {inf, 100, 100, 1},
        {nan, 65536, 0, 1},
        {-2.5, 65536, 0, 1},
        {0.5, 0, 0, 1},
        // Terms whose products pass 32 bits are refused, not wrapped.
        {M_PI, 0xFFFFFFFFu, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " within " << c.limit);
        uint32_t numerator = 77;
        uint32_t denominator = 77;
        YDKDoubleToFraction(c.value, numerator, denominator, c.limit);
        EXPECT_NE(0u, denominator);
        EXPECT_LE(numerator, c.limit == 0 ? 1u : c.limit);
        EXPECT_LE(denominator, c.limit == 0 ? 1u : c.limit);
        if (c.denominator == 0)
        {
            EXPECT_NEAR(c.value, double(numerator) / denominator, 1e-12);
            continue;
        }
        EXPECT_EQ(c.numerator, numerator);
        EXPECT_EQ(c.denominator, denominator);
    }
}

TEST(KitRound, HalvesGoUpAndTheSumIsAFloat)
{
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    struct Case
    {
        float value;
        float expected;
    };
    const std::vector<Case> cases = {
        {2.5f, 3.0f},  {2.49f, 2.0f}, {-2.5f, -2.0f}, {-2.51f, -3.0f}, {0.0f, 0.0f},
        {-0.5f, 0.0f}, {1e9f, 1e9f},  {0.49f, 0.0f},
        // The float sum rounds up to 1.0 before floorf.
        {belowHalf, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, YDKRound(c.value)) << c.value;
}

// Counts what the copy reports.
class ProgressRecorder : public YDKCopyIOCallback
{
public:
    void OnCopyProgress(uint32_t total) override
    {
        totals.push_back(total);
        if (cancelAfter != 0 && total >= cancelAfter && cancel != nullptr)
            __atomic_store_n(cancel, true, __ATOMIC_RELEASE);
    }

    std::vector<uint32_t> totals;
    uint32_t cancelAfter = 0;
    bool* cancel = nullptr;
};

// A memory stream that accepts a limited number of bytes, or fails reads
// after some, as a full disk or a broken source would.
class FaultyIO final : public YOSIOForwarder<YOSIO>
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    FaultyIO(uint32_t writeBudget, uint32_t readBudget) : m_nWriteBudget(writeBudget), m_nReadBudget(readBudget)
    {
        m_inner.Attach(new YOSMemoryIOImpl());
        m_inner->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
        m_pTarget = m_inner;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSIO>(this, id, out);
    }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override
    {
        return _WithinBudget(m_nReadBudget, count, countRead,
                             [&](uint32_t allowed) { return m_inner->Read(buffer, elementSize, allowed, countRead); });
    }
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override
    {
        return _WithinBudget(m_nWriteBudget, count, countWritten,
                             [&](uint32_t allowed) { return m_inner->Write(data, elementSize, allowed, countWritten); });
    }
    uint32_t GetLastError() override { return m_nError; }

    YOSIO* Inner() { return m_inner; }

private:
    ~FaultyIO() override = default;

    // Passes at most `budget` elements on to the inner stream; an exhausted
    // budget fails the call as a broken device would.
    template <class Op> YOSBOOL _WithinBudget(uint32_t& budget, uint32_t count, uint32_t* done, Op op)
    {
        *done = 0;
        if (budget == 0)
        {
            m_nError = YOS_IO_ERROR_FAILED;
            return 0;
        }
        const YOSBOOL ok = op(count < budget ? count : budget);
        budget -= *done;
        m_nError = m_inner->GetLastError();
        return ok;
    }

    YDKPtr<YOSIO> m_inner;
    uint32_t m_nWriteBudget;
    uint32_t m_nReadBudget;
    uint32_t m_nError = YOS_IO_ERROR_NONE;
};

std::vector<uint8_t> Pattern(uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

void Fill(YOSIO* stream, const std::vector<uint8_t>& bytes)
{
    uint32_t written = 0;
    if (!bytes.empty())
    {
        ASSERT_TRUE(stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written));
    }
    ASSERT_TRUE(stream->SetPosition(0));
}

YDKPtr<YOSIO> Memory(const std::vector<uint8_t>& bytes, uint32_t mode = YOS_IO_READ | YOS_IO_WRITE)
{
    YDKPtr<YOSIO> stream;
    stream.Attach(new YOSMemoryIOImpl());
    stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    Fill(stream, bytes);
    if (mode != (YOS_IO_READ | YOS_IO_WRITE))
    {
        // Reopening empties a memory stream; a read-only one stays empty.
        stream->Close();
        stream->Open(nullptr, mode);
    }
    return stream;
}

std::vector<uint8_t> Contents(YOSIO* stream)
{
    uint32_t size = 0;
    stream->GetSize(&size);
    std::vector<uint8_t> bytes(size);
    uint32_t read = 0;
    stream->SetPosition(0);
    if (size != 0)
        stream->Read(bytes.data(), 1, size, &read);
    return bytes;
}

TEST(KitCopyIO, CopiesAtTheBlockBoundaries)
{
    struct Case
    {
        uint32_t size;
        std::vector<uint32_t> totals;
    };
    const std::vector<Case> cases = {
        {0, {}},                      // the first read already meets the end
        {1, {1}},
        {8191, {8191}},               // one short block ends the copy
        {8192, {8192}},               // a second, empty read meets the end
        {8193, {8192, 8193}},
        {3 * 8192, {8192, 16384, 24576}},
        {3 * 8192 + 5, {8192, 16384, 24576, 24581}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> bytes = Pattern(c.size);
        YDKPtr<YOSIO> source = Memory(bytes);
        YDKPtr<YOSIO> destination = Memory({});
        ProgressRecorder progress;
        EXPECT_TRUE(YDKCopyIO(source, destination, nullptr, &progress));
        EXPECT_EQ(c.totals, progress.totals);
        EXPECT_EQ(bytes, Contents(destination));
        // And without anyone to tell.
        YDKPtr<YOSIO> again = Memory({});
        source->SetPosition(0);
        EXPECT_TRUE(YDKCopyIO(source, again, nullptr, nullptr));
        EXPECT_EQ(bytes, Contents(again));
    }
}

TEST(KitCopyIO, CopiesBetweenFiles)
{
    const std::string folder = std::getenv("HOME");
    const std::wstring from = std::wstring(folder.begin(), folder.end()) + L"/copy-source";
    const std::wstring to = std::wstring(folder.begin(), folder.end()) + L"/copy-target";
    for (uint32_t size : {8191u, 8192u})
    {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes = Pattern(size);
        {
            YDKPtr<YOSIO> file;
            file.Attach(new YOSFileIOImpl());
            ASSERT_TRUE(file->Open(from.c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
            uint32_t written = 0;
            ASSERT_TRUE(file->Write(bytes.data(), 1, size, &written));
            file->Close();
        }
        YDKPtr<YOSIO> source;
        source.Attach(new YOSFileIOImpl());
        ASSERT_TRUE(source->Open(from.c_str(), YOS_IO_READ));
        YDKPtr<YOSIO> target;
        target.Attach(new YOSFileIOImpl());
        ASSERT_TRUE(target->Open(to.c_str(), YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE));
        ProgressRecorder progress;
        EXPECT_TRUE(YDKCopyIO(source, target, nullptr, &progress));
        EXPECT_EQ(std::vector<uint32_t>{size}, progress.totals);
        EXPECT_EQ(bytes, Contents(target));
    }
}

TEST(KitCopyIO, CancelStopsBeforeTheNextBlock)
{
    const std::vector<uint8_t> bytes = Pattern(4 * 8192);
    {
        bool cancel = true;
        YDKPtr<YOSIO> source = Memory(bytes);
        YDKPtr<YOSIO> destination = Memory({});
        ProgressRecorder progress;
        EXPECT_FALSE(YDKCopyIO(source, destination, &cancel, &progress));
        EXPECT_TRUE(progress.totals.empty());
        uint32_t position = 1;
        source->GetPosition(&position);
        EXPECT_EQ(0u, position) << "nothing was read";
    }
    {
        // Cancelled while the second block is written: the copy keeps what
        // it wrote and does not move the destination back.
        bool cancel = false;
        YDKPtr<YOSIO> source = Memory(bytes);
        YDKPtr<YOSIO> destination = Memory({});
        ProgressRecorder progress;
        progress.cancel = &cancel;
        progress.cancelAfter = 16384;
        EXPECT_FALSE(YDKCopyIO(source, destination, &cancel, &progress));
        EXPECT_EQ((std::vector<uint32_t>{8192, 16384}), progress.totals);
        uint32_t position = 0;
        destination->GetPosition(&position);
        EXPECT_EQ(16384u, position);
    }
}

TEST(KitCopyIO, FailuresSetTheDestinationBack)
{
    const std::vector<uint8_t> bytes = Pattern(3 * 8192);
    const std::vector<uint8_t> head = {1, 2, 3, 4, 5};
    struct Case
    {
        const char* what;
        uint32_t writeBudget;
        uint32_t readBudget;
        std::vector<uint32_t> totals;
        uint32_t kept; // bytes of the copy left in the destination
    };
    const std::vector<Case> cases = {
        {"refused at once", 0, 0xFFFFFFFFu, {}, 0},
        {"refused at the second block", 8192, 0xFFFFFFFFu, {8192}, 8192},
        {"short write", 8000, 0xFFFFFFFFu, {8000}, 8000},
        {"read error at the second block", 0xFFFFFFFFu, 8192, {8192}, 8192},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FaultyIO* faulty = new FaultyIO(0xFFFFFFFFu, c.readBudget);
        YDKPtr<YOSIO> source;
        source.Attach(faulty);
        Fill(faulty->Inner(), bytes);
        // The destination already holds five bytes; the copy begins after them.
        FaultyIO* limited = new FaultyIO(c.writeBudget, 0xFFFFFFFFu);
        YDKPtr<YOSIO> target;
        target.Attach(limited);
        Fill(limited->Inner(), head);
        ASSERT_TRUE(target->SetPosition(5));
        ProgressRecorder progress;
        EXPECT_FALSE(YDKCopyIO(source, target, nullptr, &progress));
        EXPECT_EQ(c.totals, progress.totals);
        uint32_t position = 0;
        target->GetPosition(&position);
        EXPECT_EQ(5u, position) << "back where the copy began";
        uint32_t size = 0;
        target->GetSize(&size);
        EXPECT_EQ(5u + c.kept, size) << "what was written stays";
    }

    // A stream that refuses writes altogether.
    YDKPtr<YOSIO> source = Memory(bytes);
    YDKPtr<YOSIO> readOnly = Memory({}, YOS_IO_READ);
    EXPECT_FALSE(YDKCopyIO(source, readOnly, nullptr, nullptr));
    EXPECT_EQ(YOS_IO_ERROR_NOT_ALLOWED, readOnly->GetLastError());

    EXPECT_FALSE(YDKCopyIO(nullptr, readOnly, nullptr, nullptr));
    EXPECT_FALSE(YDKCopyIO(source, nullptr, nullptr, nullptr));
}
} // namespace
