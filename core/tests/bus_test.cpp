// The message bus inside one process: frames on the wire, the port file,
// the host against raw peers (good and bad), and clients made beside a host.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BusTestSupport.h"
#include "LogRingReader.h"
#include "YOSCore.h"
#include "YOSEventHostImpl.h"
#include "YOSEventSourceImpl.h"
#include "YOSLogRing.h"
#include "YOSMessageBusImpl.h"
#include "YOSMessageBusPacket.h"
#include "YOSMessageBusPortFile.h"
#include "YOSSocket.h"
#include "YorelTestSupport.h"

namespace
{
using bustest::Frame;
using bustest::RawPeer;

std::vector<uint8_t> FrameBytes(YOSMessageBusPacket* packet)
{
    return std::vector<uint8_t>(packet->GetBuffer(), packet->GetBuffer() + packet->GetTotal());
}

mode_t ModeOf(const char* path)
{
    struct stat info = {};
    return ::stat(path, &info) == 0 ? (info.st_mode & 07777) : 0;
}

bool Exists(const char* path)
{
    struct stat info = {};
    return ::stat(path, &info) == 0;
}

// Whether any descriptor other than a new one holds a write lock on the file.
bool WriteLocked(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    flock lock{};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
    ::close(fd);
    return locked;
}

void WriteFile(const char* path, const std::vector<uint8_t>& bytes, mode_t mode)
{
    ::unlink(path);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::fchmod(fd, mode);
    ::close(fd);
}

size_t ThreadsOfThisProcess()
{
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(tasks);
    }
    return count;
}

// How many records of this process's log ring hold the text.
size_t LoggedLines(const std::string& part)
{
    size_t count = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(5000).unread)
        count += record.text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// The logger writes its ring on a thread of its own: waits until `count`
// records hold the text, and answers how many do.
size_t LoggedLinesOnceThere(const std::string& part, size_t count)
{
    yoreltest::WaitFor([&] { return LoggedLines(part) >= count; }, std::chrono::seconds(10));
    return LoggedLines(part);
}

std::string ClosedLine(int32_t id)
{
    return "Message bus connection " + std::to_string(id) + " closed: ";
}

// Closings the host told of: each line holding `first` is one, each
// "Message bus: <n> more connections <more>" line n more. Among the oldest
// `maxRecords` of the ring.
size_t ToldClosings(const std::string& first, const std::string& more, uint32_t maxRecords = 5000)
{
    size_t count = 0;
    const std::string head = "Message bus: ";
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(maxRecords).unread)
    {
        if (record.text.find(first) != std::string::npos)
            ++count;
        else if (record.text.compare(0, head.size(), head) == 0 &&
                 record.text.find(" more connections " + more) != std::string::npos)
            count += std::stoul(record.text.substr(head.size()));
    }
    return count;
}

// One of the kernel's TCP buffer settings in bytes (index 0 to 2 of the
// file's three values), or `fallback`.
long TcpBufferSetting(const char* file, int index, long fallback)
{
    std::ifstream in(std::string("/proc/sys/net/ipv4/") + file);
    long values[3] = {fallback, fallback, fallback};
    in >> values[0] >> values[1] >> values[2];
    return in ? values[index] : fallback;
}

// Counts the frames a bus casts in this process by source and flags, and
// keeps the ids of release notices; keeps no payload.
class FrameCounter
{
public:
    explicit FrameCounter(YOSMessageBus* bus)
        : m_tap(std::make_unique<bustest::MessageTap>(bus, [this](const YOS_MSGBUS_MESSAGE_RECORD& message) {
              std::lock_guard<std::mutex> lock(m_lock);
              ++m_counts[{message.source, message.flags}];
              if (message.flags == YOS_MSGBUS_RELEASE_NOTICE && message.payloadLength >= 4)
              {
                  int32_t id = 0;
                  std::memcpy(&id, YOSMessagePayload(&message), sizeof(id));
                  m_released.push_back(id);
              }
              m_changed.notify_all();
          }))
    {
    }
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    bool WaitForCount(int32_t source, int32_t flags, size_t count, std::chrono::milliseconds within)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, within, [&] { return m_counts[{source, flags}] >= count; });
    }
    bool WaitForRelease(int32_t id, std::chrono::milliseconds within)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, within, [&] {
            return std::find(m_released.begin(), m_released.end(), id) != m_released.end();
        });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::pair<int32_t, int32_t>, size_t> m_counts;
    std::vector<int32_t> m_released;
    std::unique_ptr<bustest::MessageTap> m_tap; // last: goes first
};

// A core that hosts the bus, its services started.
class BusHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(1);
        ASSERT_TRUE(m_pCore->StartServices());
        m_pHost = static_cast<YOSMessageBusHost*>(g_pYOSMessageBus.Get());
        ASSERT_NE(m_pHost->GetPort(), 0u);
        m_endpoint = bustest::ReadPortFile();
    }
    void TearDown() override
    {
        m_pCore->StopServices();
        EXPECT_EQ(m_pCore->Release(), 0);
    }

    // A raw peer that proved itself and knows its connection id.
    std::unique_ptr<RawPeer> NewMember(int32_t* id)
    {
        auto peer = std::make_unique<RawPeer>(m_endpoint.port);
        EXPECT_TRUE(peer->IsConnected());
        EXPECT_TRUE(peer->Authenticate(m_endpoint));
        *id = peer->RegisterSelf();
        EXPECT_GE(*id, 0);
        return peer;
    }

    YOSCore* m_pCore = nullptr;
    YOSMessageBusHost* m_pHost = nullptr;
    YOSMessageBusEndpoint m_endpoint;
};
} // namespace

TEST(BusFrames, WireSizesLayoutAndPadding)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> payload;
        uint32_t total;
    };
    const int32_t released = 7;
    const YOS_MSGBUS_REGISTER_REPLY_DATA reply = {3, 9};
    const Case cases[] = {
        {"empty", {}, 23},
        {"registration", bustest::Registration(0, L"Name", 1), 287},
        {"reply", bustest::Bytes(&reply, sizeof(reply)), 31},
        {"release notice", bustest::Bytes(&released, sizeof(released)), 27},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YOSMessageBusPacket* packet = YOSMessageBusPacket::Create(c.payload.data(), static_cast<uint32_t>(c.payload.size()),
                                                                  -2, 5, 0x10004);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->GetTotal(), c.total);
        EXPECT_EQ(FrameBytes(packet), bustest::Encode(-2, 5, 0x10004, c.payload)) << "little-endian, zero padding";
        packet->Release();
    }
    // A name of 63 characters is carried whole, with its terminator.
    const std::wstring longest(63, L'n');
    const std::vector<uint8_t> registration = bustest::Registration(1, longest, 0);
    YOS_MSGBUS_REGISTER_DATA data;
    std::memcpy(&data, registration.data(), sizeof(data));
    EXPECT_EQ(data.name[62], static_cast<uint32_t>(L'n'));
    EXPECT_EQ(data.name[63], 0u);

    EXPECT_EQ(YOSMessageBusPacket::Create(nullptr, YOS_MSGBUS_MAX_FRAME, 1, 2, 0), nullptr) << "over the frame limit";
    EXPECT_EQ(YOSMessageBusPacket::Create(nullptr, 4, 1, 2, 0), nullptr) << "a length without bytes";

    struct Total
    {
        uint32_t total;
        bool valid;
    };
    for (const Total& t : {Total{0, false}, Total{22, false}, Total{23, true}, Total{YOS_MSGBUS_MAX_FRAME, true},
                           Total{YOS_MSGBUS_MAX_FRAME + 1, false}, Total{0xFFFFFFFFu, false}})
        EXPECT_EQ(YOSMessageBusPacket::IsValidTotal(t.total, YOS_MSGBUS_MAX_FRAME), t.valid) << t.total;
    std::vector<uint8_t> mismatch = bustest::Encode(1, 2, 3, {1, 2, 3, 4});
    EXPECT_TRUE(YOSMessageBusPacket::IsConsistent(mismatch.data()));
    mismatch[16] = 5; // payload length no longer total - 23
    EXPECT_FALSE(YOSMessageBusPacket::IsConsistent(mismatch.data()));
}

TEST(BusPortFile, ReadersWritersLocksAndModes)
{
    YOSCore* core = CreateCore(2);
    const char* path = YOSGetMessageBusLockPath();
    EXPECT_EQ(std::string(path), std::string(std::getenv("HOME")) + "/.yorel/msgbus-lock");
    YOSMessageBusEndpoint endpoint;

    ::unlink(path);
    EXPECT_EQ(YOSReadMessageBusPort(), -1) << "no file";
    WriteFile(path, {1, 2, 3}, 0644);
    EXPECT_EQ(YOSReadMessageBusPort(), -1) << "fewer than 4 bytes";
    // A file left by a crashed host: readable by the plain reader, never
    // trusted for a connection without a lock.
    std::vector<uint8_t> stale = {0x42, 0xB4, 0, 0};
    stale.insert(stale.end(), 32, 0xAA);
    WriteFile(path, stale, 0644);
    EXPECT_EQ(YOSReadMessageBusPort(), 46146);
    EXPECT_FALSE(YOSReadMessageBusEndpoint(&endpoint));

    // The host's write: an existing 0644 file and a 0755 folder become private.
    const std::string folder = std::string(std::getenv("HOME")) + "/.yorel";
    ::chmod(folder.c_str(), 0755);
    uint8_t secret[YOS_MSGBUS_SECRET_SIZE];
    ASSERT_TRUE(YOSMessageBusRandom(secret, sizeof(secret)));
    ASSERT_TRUE(YOSWriteMessageBusPort(47000, secret, sizeof(secret)));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(folder.c_str()), 0700u);
    EXPECT_TRUE(WriteLocked(path));
    EXPECT_EQ(YOSReadMessageBusPort(), 47000);
    ASSERT_TRUE(YOSReadMessageBusEndpoint(&endpoint));
    EXPECT_EQ(endpoint.port, 47000);
    ASSERT_EQ(endpoint.secretSize, sizeof(secret)) << "the longer stale contents are gone";
    EXPECT_EQ(std::memcmp(endpoint.secret, secret, sizeof(secret)), 0);
    EXPECT_FALSE(YOSWriteMessageBusPort(47001, secret, sizeof(secret))) << "one port file per process";
    EXPECT_TRUE(YOSWriteMessageBusPort(-1, nullptr, 0));
    EXPECT_FALSE(Exists(path)) << "removed at the host's stop";
    EXPECT_EQ(YOSReadMessageBusPort(), -1);

    // Another host holds the file: nothing is written, and this process's
    // stop leaves that host's file alone.
    WriteFile(path, stale, 0600);
    const int other = ::open(path, O_RDWR | O_CLOEXEC);
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    EXPECT_FALSE(YOSWriteMessageBusPort(48000, secret, sizeof(secret)));
    EXPECT_EQ(YOSReadMessageBusPort(), 46146);
    EXPECT_TRUE(YOSWriteMessageBusPort(-1, nullptr, 0));
    EXPECT_TRUE(Exists(path));
    ASSERT_TRUE(YOSReadMessageBusEndpoint(&endpoint)) << "the other host's lock makes its file live";
    EXPECT_EQ(endpoint.port, 46146);
    ::close(other);
    ::unlink(path);
    core->Release();
}

TEST_F(BusHostTest, HostListensInItsRangeAndRegistersRawPeers)
{
    EXPECT_GE(m_pHost->GetPort(), YOS_MSGBUS_FIRST_PORT);
    EXPECT_LE(m_pHost->GetPort(), YOS_MSGBUS_LAST_PORT);
    EXPECT_EQ(m_endpoint.port, static_cast<int32_t>(m_pHost->GetPort()));
    EXPECT_EQ(m_endpoint.secretSize, YOS_MSGBUS_SECRET_SIZE);
    EXPECT_TRUE(WriteLocked(YOSGetMessageBusLockPath()));
    yoreltest::ExpectInterfaceContract(m_pHost, {IID_YOSMessageBus});
    EXPECT_EQ(m_pHost->GetClientId(), YOS_MSGBUS_HOST_ID);

    RawPeer peer(m_endpoint.port);
    ASSERT_TRUE(peer.Authenticate(m_endpoint));
    ASSERT_TRUE(peer.Send(YOS_MSGBUS_NO_ID, YOS_MSGBUS_HOST_ID, YOS_MSGBUS_REGISTER,
                          bustest::Registration(5, YOS_MSGBUS_CLIENT_ID_NAME, 1)));
    Frame reply;
    ASSERT_TRUE(peer.Read(&reply));
    EXPECT_EQ(reply.total, 31u);
    EXPECT_EQ(reply.source, YOS_MSGBUS_HOST_ID);
    EXPECT_EQ(reply.flags, YOS_MSGBUS_REGISTER_REPLY);
    EXPECT_EQ(reply.IntAt(0), 5) << "the request number comes back";
    const int32_t id = reply.IntAt(4);
    EXPECT_EQ(reply.destination, id) << "addressed to the asking connection";
    EXPECT_EQ(peer.LastPadding(), 0);
}

TEST_F(BusHostTest, IdsByNameAreSharedAndAnonymousIdsAreFresh)
{
    int32_t first = 0;
    int32_t second = 0;
    auto a = NewMember(&first);
    auto b = NewMember(&second);
    EXPECT_NE(first, second);

    const int32_t named = a->Acquire(1, L"Shared Object", 0);
    EXPECT_GE(named, 0);
    EXPECT_EQ(b->Acquire(1, L"Shared Object", 1), named);
    EXPECT_EQ(m_pHost->AcquireId(L"Shared Object", 0), named) << "the host's own process too";
    EXPECT_NE(a->Acquire(2, L"shared object", 0), named) << "letter case counts";
    const int32_t anonymous = a->Acquire(3, L"", 0);
    const int32_t another = b->Acquire(2, L"", 0);
    EXPECT_NE(anonymous, another);
    EXPECT_NE(anonymous, named);
    EXPECT_NE(m_pHost->AcquireId(nullptr, 0), m_pHost->AcquireId(L"", 0));
    EXPECT_EQ(b->Acquire(3, YOS_MSGBUS_CLIENT_ID_NAME, 0), second) << "the reserved name is the connection's id";
}

TEST_F(BusHostTest, FramesReachTheHostsListenersEveryPeerAndTheSender)
{
    bustest::MessageRecorder listener(m_pHost);
    int32_t firstId = 0;
    int32_t secondId = 0;
    auto first = NewMember(&firstId);
    auto second = NewMember(&secondId);
    const std::vector<uint8_t> payload = {'h', 'i'};
    ASSERT_TRUE(first->Send(firstId, secondId, 0x10004, payload));
    auto isIt = [&](const Frame& f) {
        return f.source == firstId && f.destination == secondId && f.flags == 0x10004 && f.payload == payload;
    };
    Frame frame;
    EXPECT_TRUE(second->ReadUntil(&frame, isIt));
    EXPECT_TRUE(first->ReadUntil(&frame, isIt)) << "the sender hears its own frame";
    EXPECT_TRUE(listener.WaitFor(isIt));

    // The host's own frames go to everybody whatever their destination.
    ASSERT_TRUE(m_pHost->Send("x", 1, YOS_MSGBUS_HOST_ID, 12345, 0x10001));
    auto fromHost = [](const Frame& f) { return f.destination == 12345 && f.flags == 0x10001; };
    EXPECT_TRUE(first->ReadUntil(&frame, fromHost));
    EXPECT_TRUE(second->ReadUntil(&frame, fromHost));
    EXPECT_TRUE(listener.WaitFor(fromHost));
    EXPECT_FALSE(m_pHost->Send("x", 1, YOS_MSGBUS_NO_ID, 1, 0)) << "source -1 is never sent";
    EXPECT_FALSE(m_pHost->Send("x", 1, 1, YOS_MSGBUS_NO_ID, 0)) << "destination -1 is never sent";

    // Nobody speaks as the host: such a frame goes nowhere.
    ASSERT_TRUE(first->Send(YOS_MSGBUS_HOST_ID, secondId, 0x77, payload));
    ASSERT_TRUE(first->Send(firstId, secondId, 0x78, payload));
    EXPECT_TRUE(second->ReadUntil(&frame, [](const Frame& f) { return f.flags == 0x78; }));
    EXPECT_EQ(listener.Count([](const Frame& f) { return f.flags == 0x77; }), 0u);
}

TEST_F(BusHostTest, BadPeersAreClosedWithoutBeingHeardAndTheBusGoesOn)
{
    struct Case
    {
        const char* name;
        bool authenticate;
        std::vector<uint8_t> bytes;
    };
    YOSMessageBusEndpoint wrong = m_endpoint;
    wrong.secret[0] ^= 1;
    std::vector<uint8_t> tooLong = bustest::Encode(1, 2, 3, {});
    const uint32_t huge = YOS_MSGBUS_MAX_FRAME + 1;
    std::memcpy(tooLong.data(), &huge, 4);
    std::vector<uint8_t> mismatch = bustest::Encode(1, 2, 3, {1, 2, 3, 4});
    mismatch[16] = 9;
    const std::vector<uint8_t> tooShort = {5, 0, 0, 0, 1};
    const Case cases[] = {
        {"wrong secret", false,
         bustest::Encode(-1, -2, YOS_MSGBUS_AUTHENTICATE, bustest::Bytes(wrong.secret, wrong.secretSize))},
        {"half a secret", false,
         bustest::Encode(-1, -2, YOS_MSGBUS_AUTHENTICATE, bustest::Bytes(m_endpoint.secret, 16))},
        {"registration first", false,
         bustest::Encode(-1, -2, YOS_MSGBUS_REGISTER, bustest::Registration(0, YOS_MSGBUS_CLIENT_ID_NAME, 1))},
        {"relay first", false, bustest::Encode(3, 4, 0, {1})},
        {"total below the header", true, tooShort},
        {"total above the limit", true, tooLong},
        {"total against payload length", true, mismatch},
        {"unauthenticated huge first frame", false, tooLong},
    };
    int32_t goodId = 0;
    auto good = NewMember(&goodId);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawPeer bad(m_endpoint.port);
        if (c.authenticate)
        {
            bad.Authenticate(m_endpoint);
            EXPECT_GE(bad.RegisterSelf(), 0);
        }
        bad.Write(c.bytes);
        EXPECT_TRUE(bad.ClosedWithin(std::chrono::seconds(10)));
        // The others are still served.
        Frame frame;
        ASSERT_TRUE(good->Send(goodId, goodId, 0x4242, {}));
        EXPECT_TRUE(good->ReadUntil(&frame, [](const Frame& f) { return f.flags == 0x4242; }));
    }
}

TEST_F(BusHostTest, SilentPeerHearsNothingAndIsClosedAfterTheLimit)
{
    RawPeer silent(m_endpoint.port);
    ASSERT_TRUE(silent.IsConnected());
    const auto start = std::chrono::steady_clock::now();
    int32_t goodId = 0;
    auto good = NewMember(&goodId);
    // Relayed frames and release notices must not reach it.
    ASSERT_TRUE(good->Send(goodId, YOS_MSGBUS_ALL_ID, 0x55, {1, 2, 3}));
    m_pHost->AcquireId(nullptr, 0);
    int bytes = -1;
    EXPECT_TRUE(silent.ClosedWithin(std::chrono::seconds(15), &bytes));
    EXPECT_EQ(bytes, 0) << "no frame before authentication";
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(YOS_MSGBUS_AUTHENTICATION_LIMIT_MS - 200));
    Frame frame;
    ASSERT_TRUE(good->Send(goodId, goodId, 0x56, {}));
    EXPECT_TRUE(good->ReadUntil(&frame, [](const Frame& f) { return f.flags == 0x56; }));
}

TEST_F(BusHostTest, MalformedRegistrationsAreDroppedAndTheConnectionStays)
{
    int32_t id = 0;
    auto peer = NewMember(&id);
    std::vector<uint8_t> noTerminator = bustest::Registration(1, std::wstring(64, L'x'), 0);
    std::vector<uint8_t> surrogate = bustest::Registration(2, L"ab", 0);
    surrogate[4] = 0x00;
    surrogate[5] = 0xD8; // 0xD800 is no character
    const std::vector<std::vector<uint8_t>> payloads = {std::vector<uint8_t>(10, 0), noTerminator, surrogate};
    for (const auto& payload : payloads)
        ASSERT_TRUE(peer->Send(id, YOS_MSGBUS_HOST_ID, YOS_MSGBUS_REGISTER, payload));
    // Frames to the host with other flags are dropped as well.
    ASSERT_TRUE(peer->Send(id, YOS_MSGBUS_HOST_ID, 0x1234, bustest::Registration(3, L"Other", 0)));
    EXPECT_EQ(peer->RegisterSelf(9), id) << "a later good registration is answered";
    Frame reply;
    EXPECT_FALSE(peer->ReadUntil(&reply, [](const Frame& f) { return f.flags == YOS_MSGBUS_REGISTER_REPLY; },
                                 std::chrono::milliseconds(300)))
        << "no reply to any of the bad ones";
}

TEST_F(BusHostTest, AGoneConnectionsIdsAreReleasedToTheOthers)
{
    bustest::MessageRecorder listener(m_pHost);
    int32_t stayingId = 0;
    int32_t leavingId = 0;
    auto staying = NewMember(&stayingId);
    auto leaving = NewMember(&leavingId);
    auto acquire = [&](int32_t request, const wchar_t* name, uint8_t owner) {
        return leaving->Acquire(request, name, owner, leavingId);
    };
    const int32_t anonymous = acquire(1, L"", 0);
    const int32_t owned = acquire(2, L"Owned Object", 1);
    const int32_t merelyUsed = acquire(3, L"Used Object", 0);
    // Someone else made the name first; the owner's flag still counts.
    m_pHost->AcquireId(L"Late Owner", 0);
    const int32_t lateOwned = acquire(4, L"Late Owner", 1);
    RawPeer unproven(m_endpoint.port);

    leaving->Close();
    unproven.Close();
    Frame frame;
    for (int32_t released : {leavingId, anonymous, owned, lateOwned})
    {
        SCOPED_TRACE(released);
        EXPECT_TRUE(staying->ReadUntil(&frame, bustest::IsRelease(released)));
        EXPECT_EQ(frame.destination, YOS_MSGBUS_ALL_ID);
        EXPECT_EQ(frame.total, 27u);
        EXPECT_TRUE(listener.WaitFor(bustest::IsRelease(released)));
    }
    EXPECT_EQ(listener.Count(bustest::IsRelease(merelyUsed)), 0u);
    // The connection id comes first, then its ids in the order they were had.
    std::vector<int32_t> order;
    for (const Frame& f : listener.Frames())
        if (f.flags == YOS_MSGBUS_RELEASE_NOTICE)
            order.push_back(f.IntAt(0));
    EXPECT_EQ(order, (std::vector<int32_t>{leavingId, anonymous, owned, lateOwned}));
    // Named ids outlive their owners.
    EXPECT_EQ(m_pHost->AcquireId(L"Owned Object", 0), owned);
}

// Whether a name has an owner, as the host tells it: owners are the host's
// own process and connections that acquired the name with the owner flag,
// for as long as they stay.
TEST_F(BusHostTest, TheHostTellsWhetherAnIdHasAnOwnerUntilTheOwnersConnectionGoes)
{
    int32_t askerId = 0;
    int32_t ownerId = 0;
    auto asker = NewMember(&askerId);
    auto owner = NewMember(&ownerId);
    const int32_t owned = owner->Acquire(1, L"Owned Object", 1, ownerId);
    const int32_t used = owner->Acquire(2, L"Used Object", 0, ownerId);
    const int32_t hosts = m_pHost->AcquireId(L"Host Object", 1);
    const int32_t unknown = m_pHost->AcquireId(L"Nobody's Object", 0) + 100;
    auto ask = [&](int32_t request, int32_t id) {
        const YOS_MSGBUS_OWNER_QUERY_DATA query = {request, id};
        if (!asker->Send(askerId, YOS_MSGBUS_HOST_ID, YOS_MSGBUS_OWNER_QUERY, bustest::Bytes(&query, sizeof(query))))
            return -100;
        Frame reply;
        if (!asker->ReadUntil(&reply, [&](const Frame& f) { return f.flags == YOS_MSGBUS_OWNER_REPLY; }))
            return -100;
        EXPECT_EQ(reply.total, 31u);
        EXPECT_EQ(reply.source, YOS_MSGBUS_HOST_ID);
        EXPECT_EQ(reply.destination, askerId) << "to the asking connection";
        EXPECT_EQ(reply.IntAt(0), request) << "the request number comes back";
        return reply.IntAt(4);
    };
    struct Case
    {
        const char* what;
        int32_t id;
        int32_t owned;
    };
    const Case cases[] = {{"a client's", owned, 1}, {"a used one", used, 0}, {"the host's", hosts, 1},
                          {"an unknown id", unknown, 0}, {"no id", YOS_MSGBUS_NO_ID, 0}};
    int32_t request = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ask(request++, c.id), c.owned);
        EXPECT_EQ(m_pHost->HasOwner(c.id), c.owned) << "the host's own process is told the same";
    }
    // A query too short is dropped; the connection stays and is answered.
    ASSERT_TRUE(asker->Send(askerId, YOS_MSGBUS_HOST_ID, YOS_MSGBUS_OWNER_QUERY, bustest::Bytes(&owned, 4)));
    EXPECT_EQ(ask(request++, owned), 1);

    owner->Close();
    Frame frame;
    ASSERT_TRUE(asker->ReadUntil(&frame, bustest::IsRelease(owned)));
    EXPECT_EQ(ask(request++, owned), 0) << "ownership goes with the owner's connection";
    EXPECT_EQ(m_pHost->HasOwner(owned), 0);
}

TEST_F(BusHostTest, StopRemovesThePortFileClosesEveryPeerAndStartsAfreshLater)
{
    int32_t id = 0;
    auto peer = NewMember(&id);
    RawPeer unproven(m_endpoint.port);
    m_pHost->AcquireId(L"Before", 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_pHost->OnServiceStop());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(Exists(YOSGetMessageBusLockPath()));
    EXPECT_EQ(m_pHost->GetPort(), 0u);
    EXPECT_TRUE(peer->ClosedWithin(std::chrono::seconds(5)));
    EXPECT_TRUE(unproven.ClosedWithin(std::chrono::seconds(5)));
    EXPECT_FALSE(m_pHost->Send("x", 1, YOS_MSGBUS_HOST_ID, 1, 0)) << "dropped while stopped";
    EXPECT_TRUE(m_pHost->OnServiceStop()) << "a second stop is harmless";

    ASSERT_TRUE(m_pHost->OnServiceStart());
    const YOSMessageBusEndpoint again = bustest::ReadPortFile();
    EXPECT_NE(std::memcmp(again.secret, m_endpoint.secret, YOS_MSGBUS_SECRET_SIZE), 0) << "a new secret per run";
    m_endpoint = again;
    int32_t newId = -1;
    auto newcomer = NewMember(&newId);
    EXPECT_EQ(newId, 0) << "a new run counts from 0";
    EXPECT_EQ(m_pHost->AcquireId(L"Before", 0), 1) << "names of the last run are forgotten";
}

// More than both socket buffers of a member that never reads can hold, yet
// far below the bound of its send queue; 0 when this kernel's buffers come
// near the bound.
long BytesThatStallAMember()
{
    const long total = TcpBufferSetting("tcp_wmem", 2, 4 << 20) + TcpBufferSetting("tcp_rmem", 1, 128 << 10) +
                       (2 << 20);
    return total > static_cast<long>(YOS_MSGBUS_SEND_QUEUE_LIMIT) ? 0 : total;
}

// The host's own frames with these flags, enough to stall a member that
// never reads; the number sent, 0 when none is enough.
size_t StallMembers(YOSMessageBus* host, int32_t flags)
{
    const long total = BytesThatStallAMember();
    const std::vector<uint8_t> block(64 * 1024, 0x5A);
    size_t frames = 0;
    for (long sent = 0; total != 0 && sent < total; sent += static_cast<long>(block.size()), ++frames)
        EXPECT_TRUE(host->Send(block.data(), static_cast<uint32_t>(block.size()), YOS_MSGBUS_HOST_ID, YOS_MSGBUS_ALL_ID,
                                   flags));
    return frames;
}

TEST_F(BusHostTest, StopIsNotHeldUpByAClientThatStopsReading)
{
    // A member that never reads again: the host's own frames fill its
    // socket, and the rest waits in its send queue when the stop comes.
    FrameCounter counter(m_pHost);
    int32_t id = 0;
    auto stuck = NewMember(&id);
    const size_t frames = StallMembers(m_pHost, 0x10);
    if (frames == 0)
        GTEST_SKIP() << "this kernel's socket buffers come near the queue's bound";
    // Routed, every one: the host's own listeners hear each as it goes.
    ASSERT_TRUE(counter.WaitForCount(YOS_MSGBUS_HOST_ID, 0x10, frames, std::chrono::seconds(60)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_pHost->OnServiceStop());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
        << "no write of the host waits for the member";
    EXPECT_FALSE(Exists(YOSGetMessageBusLockPath()));
    EXPECT_TRUE(stuck->ClosedWithin(std::chrono::seconds(10)));
}

TEST_F(BusHostTest, AMemberWhoseSocketTakesNothingFor5sIsDropped)
{
    FrameCounter counter(m_pHost);
    int32_t id = 0;
    auto stuck = NewMember(&id);
    // Only the time limit can drop it.
    const auto start = std::chrono::steady_clock::now();
    if (StallMembers(m_pHost, 0x11) == 0)
        GTEST_SKIP() << "this kernel's socket buffers come near the queue's bound";
    ASSERT_TRUE(counter.WaitForRelease(id, std::chrono::seconds(30)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(YOS_MSGBUS_STALL_LIMIT_MS - 500));
    EXPECT_TRUE(stuck->ClosedWithin(std::chrono::seconds(10)));
    EXPECT_EQ(LoggedLinesOnceThere(ClosedLine(id) + "its socket took no bytes for 5 s", 1), 1u);
    EXPECT_EQ(LoggedLines(ClosedLine(id)), 1u);
}

TEST_F(BusHostTest, AMemberThatReadsSlowlyGetsEveryWaitingFrameWholeAndInOrder)
{
    int32_t id = 0;
    auto slow = NewMember(&id);
    // Frames of uneven sizes, more than the member's socket holds, to a
    // member that reads one at a time with pauses: the rest waits in its
    // send queue and goes out in batches as it reads. It keeps reading, so
    // the stall limit never comes into it.
    const long total = BytesThatStallAMember();
    if (total == 0)
        GTEST_SKIP() << "this kernel's socket buffers come near the queue's bound";
    std::vector<uint32_t> sizes;
    for (long sent = 0; sent < total; sent += static_cast<long>(sizes.back()))
        sizes.push_back(static_cast<uint32_t>(4 + (sizes.size() * 7919) % (96 * 1024)));
    std::vector<Frame> got;
    std::thread reader([&] {
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            Frame frame;
            if (!slow->ReadUntil(&frame, [](const Frame& each) { return each.flags == 0x12; },
                                 std::chrono::seconds(60)))
                return;
            got.push_back(std::move(frame));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (uint32_t i = 0; i < sizes.size(); ++i)
    {
        std::vector<uint8_t> payload(sizes[i], static_cast<uint8_t>(i));
        std::memcpy(payload.data(), &i, sizeof(i));
        EXPECT_TRUE(m_pHost->Send(payload.data(), sizes[i], YOS_MSGBUS_HOST_ID, YOS_MSGBUS_ALL_ID, 0x12));
    }
    reader.join();
    ASSERT_EQ(got.size(), sizes.size()) << "the member was dropped or a frame came apart";
    for (uint32_t i = 0; i < sizes.size(); ++i)
    {
        ASSERT_EQ(got[i].payload.size(), sizes[i]) << "frame " << i;
        EXPECT_EQ(static_cast<uint32_t>(got[i].IntAt(0)), i);
        if (sizes[i] > 4)
        {
            EXPECT_EQ(got[i].payload.back(), static_cast<uint8_t>(i)) << "frame " << i;
        }
    }
    EXPECT_EQ(LoggedLines(ClosedLine(id)), 0u) << "a member that reads stays";
}

// Clients made beside the host in this process reach it like any other.
class BusClientTest : public BusHostTest
{
protected:
    YOSMessageBusClient* NewClient()
    {
        YOSMessageBusClient* client = new YOSMessageBusClient();
        EXPECT_TRUE(client->OnServiceStart());
        return client;
    }
};

TEST_F(BusClientTest, ClientsConnectRegisterAndHearEveryRelayedFrame)
{
    bustest::MessageRecorder hostListener(m_pHost);
    YOSMessageBusClient* one = NewClient();
    YOSMessageBusClient* two = NewClient();
    {
        bustest::MessageRecorder oneListener(one);
        bustest::MessageRecorder twoListener(two);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return one->GetClientId() >= 0 && two->GetClientId() >= 0; }));
        EXPECT_NE(one->GetClientId(), two->GetClientId());
        yoreltest::ExpectInterfaceContract(one, {IID_YOSMessageBus});

        EXPECT_EQ(one->AcquireId(L"Common", 0), two->AcquireId(L"Common", 1));
        EXPECT_EQ(m_pHost->AcquireId(L"Common", 0), one->AcquireId(L"Common", 0));
        EXPECT_NE(one->AcquireId(nullptr, 0), one->AcquireId(L"", 0));
        EXPECT_EQ(one->AcquireId(std::wstring(64, L'x').c_str(), 0), -1) << "too long for the frame";

        ASSERT_TRUE(one->Send("abc", 3, YOS_MSGBUS_SELF_ID, two->GetClientId(), 0x10004));
        const int32_t oneId = one->GetClientId();
        auto isIt = [&](const Frame& f) { return f.source == oneId && f.flags == 0x10004 && f.payload.size() == 3; };
        EXPECT_TRUE(twoListener.WaitFor(isIt));
        EXPECT_TRUE(oneListener.WaitFor(isIt));
        EXPECT_TRUE(hostListener.WaitFor(isIt));
        EXPECT_FALSE(one->Send("abc", 3, YOS_MSGBUS_NO_ID, 1, 0));

        // Host frames other than release notices stay out of the clients' events.
        int32_t rawId = 0;
        auto raw = NewMember(&rawId);
        ASSERT_TRUE(raw->Send(YOS_MSGBUS_HOST_ID, YOS_MSGBUS_ALL_ID, 0x99, {}));
        raw->Close();
        EXPECT_TRUE(twoListener.WaitFor(bustest::IsRelease(rawId)));
        EXPECT_EQ(twoListener.Count([](const Frame& f) { return f.flags == 0x99; }), 0u);
    }
    one->Release();
    two->Release();
}

// A thread's batch goes out at the end of the outermost one, in the order
// sent, from a client as from the host. A request to the host inside one
// sends what the batch holds and itself at once: held, it would wait for
// its reply until the limit. A batch larger than the sockets take goes on
// through the send queue, every frame whole and in order.
TEST_F(BusClientTest, ABatchGoesOutAtItsEndInOrderAndARequestInsideOneDoesNotWait)
{
    int32_t watcherId = 0;
    auto watcher = NewMember(&watcherId);
    YOSMessageBusClient* client = NewClient();
    ASSERT_TRUE(yoreltest::WaitFor([&] { return client->GetClientId() >= 0; }));
    const int32_t clientId = client->GetClientId();
    const auto batched = [](const Frame& f) { return (f.flags & 0xFF00) == 0x7600; };
    Frame frame;
    for (YOSMessageBus* bus : {static_cast<YOSMessageBus*>(client), static_cast<YOSMessageBus*>(m_pHost)})
    {
        const int32_t source = bus == m_pHost ? YOS_MSGBUS_HOST_ID : clientId;
        {
            YOSMessageBusBatch outer(bus);
            {
                YOSMessageBusBatch inner(bus);
                EXPECT_TRUE(bus->Send("a", 1, source, watcherId, 0x7601));
                EXPECT_TRUE(bus->Send("b", 1, source, watcherId, 0x7602));
            }
            EXPECT_FALSE(watcher->ReadUntil(&frame, batched, std::chrono::milliseconds(300)))
                << "nothing before the outermost batch ends";
        }
        for (int32_t flags : {0x7601, 0x7602})
        {
            ASSERT_TRUE(watcher->ReadUntil(&frame, batched));
            EXPECT_EQ(frame.flags, flags);
            EXPECT_EQ(frame.source, source);
        }
    }

    {
        YOSMessageBusBatch batch(client);
        EXPECT_TRUE(client->Send("c", 1, clientId, watcherId, 0x7603));
        EXPECT_GE(client->AcquireId(L"Batch Request", 0), 0);
        ASSERT_TRUE(watcher->ReadUntil(&frame, batched));
        EXPECT_EQ(frame.flags, 0x7603) << "sent with the request";
        EXPECT_TRUE(client->Send("d", 1, clientId, watcherId, 0x7604));
    }
    ASSERT_TRUE(watcher->ReadUntil(&frame, batched));
    EXPECT_EQ(frame.flags, 0x7604);

    // 150 frames of 40 KiB: more than the sockets hold, less than the
    // watcher's queue bound, and more than one write's pieces.
    constexpr uint32_t kFrames = 150;
    constexpr uint32_t kSize = 40 * 1024;
    std::vector<Frame> got;
    std::thread reader([&] {
        Frame each;
        while (got.size() < kFrames && watcher->ReadUntil(&each, batched, std::chrono::seconds(60)))
            got.push_back(each);
    });
    {
        YOSMessageBusBatch batch(client);
        for (uint32_t i = 0; i < kFrames; ++i)
        {
            std::vector<uint8_t> payload(kSize, static_cast<uint8_t>(i));
            std::memcpy(payload.data(), &i, sizeof(i));
            EXPECT_TRUE(client->Send(payload.data(), kSize, clientId, watcherId, 0x7605));
        }
    }
    reader.join();
    ASSERT_EQ(got.size(), kFrames) << "the watcher was dropped or a frame came apart";
    for (uint32_t i = 0; i < kFrames; ++i)
    {
        ASSERT_EQ(got[i].payload.size(), kSize) << "frame " << i;
        EXPECT_EQ(static_cast<uint32_t>(got[i].IntAt(0)), i);
        EXPECT_EQ(got[i].payload.back(), static_cast<uint8_t>(i)) << "frame " << i;
    }
    client->OnServiceStop();
    client->Release();
}

TEST_F(BusClientTest, AClientAsksTheHostWhetherAnIdHasAnOwner)
{
    YOSMessageBusClient* asker = NewClient();
    YOSMessageBusClient* owner = NewClient();
    ASSERT_TRUE(yoreltest::WaitFor([&] { return asker->GetClientId() >= 0 && owner->GetClientId() >= 0; }));
    const int32_t owned = owner->AcquireId(L"Client Owned", 1);
    const int32_t used = asker->AcquireId(L"Client Used", 0);
    const int32_t hosts = m_pHost->AcquireId(L"Host Owned", 1);
    EXPECT_EQ(asker->HasOwner(owned), 1);
    EXPECT_EQ(asker->HasOwner(used), 0);
    EXPECT_EQ(asker->HasOwner(hosts), 1);
    EXPECT_EQ(asker->HasOwner(YOS_MSGBUS_NO_ID), 0);
    // Registrations and queries share the request numbers.
    EXPECT_EQ(asker->AcquireId(L"Client Owned", 0), owned);

    owner->OnServiceStop();
    owner->Release();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return asker->HasOwner(owned) == 0; })) << "the owner's client went";
    asker->OnServiceStop();
    EXPECT_EQ(asker->HasOwner(hosts), 0) << "not connected: it cannot be told";
    asker->Release();
}

TEST_F(BusClientTest, SeveralIdsAskedAtOnceAreTheIdsAskedOneByOne)
{
    YOSMessageBusClient* client = NewClient();
    YOSMessageBusClient* other = NewClient();
    ASSERT_TRUE(yoreltest::WaitFor([&] { return client->GetClientId() >= 0 && other->GetClientId() >= 0; }));
    const int32_t named = other->AcquireId(L"Asked Together", 0);
    const std::wstring tooLong(64, L'x');
    const wchar_t* const names[] = {nullptr, L"Asked Together", L"Owned Together", tooLong.c_str(), nullptr};
    const uint8_t owners[] = {1, 0, 1, 0, 0};
    int32_t ids[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(client->AcquireIds(names, owners, 5, ids), 0) << "one name is refused";
    EXPECT_GE(ids[0], 0);
    EXPECT_EQ(ids[1], named) << "a name's id is the one every process gets";
    EXPECT_GE(ids[2], 0);
    EXPECT_EQ(ids[3], -1) << "too long for the frame; the others still came";
    EXPECT_GE(ids[4], 0);
    EXPECT_NE(ids[0], ids[4]) << "anonymous ids are fresh";
    EXPECT_EQ(other->HasOwner(ids[2]), 1) << "the owner flag went with its name";
    EXPECT_EQ(other->HasOwner(ids[1]), 0);
    EXPECT_EQ(client->AcquireIds(names, owners, 3, ids), 1);
    EXPECT_EQ(ids[1], named);

    int32_t host[2] = {0, 0};
    EXPECT_EQ(m_pHost->AcquireIds(names + 1, owners + 1, 2, host), 1);
    EXPECT_EQ(host[0], named);
    EXPECT_EQ(host[1], ids[2]);

    client->OnServiceStop();
    EXPECT_EQ(client->AcquireIds(names, owners, 2, ids), 0) << "not connected";
    EXPECT_EQ(ids[0], -1);
    EXPECT_EQ(ids[1], -1);
    client->Release();
    other->OnServiceStop();
    other->Release();
}

TEST_F(BusClientTest, ClientReportsTheLossOfItsHostAndReconnectsToTheNextOne)
{
    YOSMessageBusClient* client = new YOSMessageBusClient();
    {
        bustest::MessageRecorder listener(client);
        EXPECT_EQ(client->GetClientId(), -1) << "no id before the first registration";
        EXPECT_TRUE(client->OnServiceStart());
        ASSERT_TRUE(yoreltest::WaitFor([&] { return client->GetClientId() >= 0; }));
        EXPECT_TRUE(listener.WaitFor(bustest::IsStatus(YOS_MSGBUS_STATUS_CONNECTED)));

        m_pHost->OnServiceStop();
        EXPECT_TRUE(listener.WaitFor(bustest::IsStatus(YOS_MSGBUS_STATUS_DISCONNECTED)));
        EXPECT_FALSE(client->IsConnected());
        EXPECT_FALSE(client->Send("x", 1, YOS_MSGBUS_SELF_ID, 1, 0)) << "dropped while disconnected";
        EXPECT_EQ(client->AcquireId(L"Name", 0), -1);

        ASSERT_TRUE(m_pHost->OnServiceStart());
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return listener.Count(bustest::IsStatus(YOS_MSGBUS_STATUS_CONNECTED)) == 2; }));
        EXPECT_EQ(client->GetClientId(), 0) << "the first connection of the new run";
        EXPECT_GE(client->AcquireId(L"Name", 0), 0);
    }
    client->Release();
}

// A queue listening to the client that nobody reads holds the loss notice
// forever; stopping the client must not wait for it, whether the loss comes
// from the stop itself or from the host going first.
TEST_F(BusClientTest, StopIsNotHeldUpByAListenerThatNeverReads)
{
    for (const bool hostGoesFirst : {false, true})
    {
        SCOPED_TRACE(hostGoesFirst ? "host gone first" : "stop while connected");
        YOSMessageBusClient* client = NewClient();
        ASSERT_TRUE(yoreltest::WaitFor([&] { return client->IsConnected(); }));
        YOSEventSource* caster = nullptr;
        client->GetEventCaster(&caster);
        YOSEventQueue* unread = nullptr;
        g_pYOSEventFactory->CreateEventQueue(&unread);
        caster->AddListener(unread);
        if (hostGoesFirst)
        {
            m_pHost->OnServiceStop();
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !client->IsConnected(); }));
        }
        auto stopped = std::async(std::launch::async, [&] { return client->OnServiceStop(); });
        ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        caster->RemoveListener(unread);
        unread->Release(); // with the events it holds
        caster->Release();
        client->Release();
    }
}

TEST_F(BusClientTest, RegistrationWaitsAreLimitedWhenTheHostNeverAnswers)
{
    // A "host" that holds a live port file and accepts but never answers.
    m_pHost->OnServiceStop();
    YOSSocket* listener = nullptr;
    g_pYOSSocketFactory->CreateStreamSocket(&listener);
    // A free port of the range, from its top (other tests take the bottom).
    uint32_t port = YOS_MSGBUS_LAST_PORT;
    while (port > YOS_MSGBUS_FIRST_PORT && !listener->Bind(YOS_SOCKET_LOOPBACK, port))
        --port;
    ASSERT_TRUE(listener->Listen(-1));
    uint8_t secret[YOS_MSGBUS_SECRET_SIZE] = {};
    ASSERT_TRUE(YOSWriteMessageBusPort(static_cast<int32_t>(port), secret, sizeof(secret)));

    YOSMessageBusClient* client = new YOSMessageBusClient();
    std::atomic<bool> started{false};
    std::thread starter([&] {
        client->OnServiceStart();
        started = true;
    });
    YOSSocket* accepted = nullptr;
    ASSERT_TRUE(listener->Accept(nullptr, nullptr, &accepted));
    const auto start = std::chrono::steady_clock::now();
    // The client gives up on its registration and drops the connection.
    char buffer[512];
    int32_t received = 0;
    while (accepted->Receive(buffer, sizeof(buffer), &received))
    {
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // No more attempts after this one.
    YOSWriteMessageBusPort(-1, nullptr, 0);
    listener->Close();
    EXPECT_GE(waited, std::chrono::milliseconds(YOS_MSGBUS_REGISTRATION_LIMIT_MS - 500));
    EXPECT_LT(waited, std::chrono::milliseconds(YOS_MSGBUS_REGISTRATION_LIMIT_MS + 5000));
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(client->GetClientId(), -1);
    starter.join();
    EXPECT_TRUE(started);
    client->OnServiceStop();
    client->Release();
    accepted->Release();
    listener->Release();
}

namespace
{
std::mutex g_launchLock;
std::vector<std::chrono::steady_clock::time_point> g_launches;

bool RecordLaunch()
{
    std::lock_guard<std::mutex> lock(g_launchLock);
    g_launches.push_back(std::chrono::steady_clock::now());
    return true;
}

size_t LaunchCount()
{
    std::lock_guard<std::mutex> lock(g_launchLock);
    return g_launches.size();
}
} // namespace

TEST_F(BusClientTest, WithoutAHostLaunchesBackOffAndStartOverAfterAConnection)
{
    m_pHost->OnServiceStop();
    YOSSetMessageBusLauncher(&RecordLaunch);
    YOSMessageBusClient* client = NewClient();
    // 0, 0.5, 1.5, 3.5 s: four launches where a fixed 500 ms would make ten.
    std::this_thread::sleep_for(std::chrono::milliseconds(4700));
    {
        std::lock_guard<std::mutex> lock(g_launchLock);
        ASSERT_GE(g_launches.size(), 3u);
        EXPECT_LE(g_launches.size(), 5u);
        long expected = 500;
        for (size_t i = 1; i < g_launches.size(); ++i, expected *= 2)
            EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(g_launches[i] - g_launches[i - 1]).count(),
                      expected - 50)
                << "launch " << i;
    }
    // A host appears: the client connects and launches nothing more.
    ASSERT_TRUE(m_pHost->OnServiceStart());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return client->IsConnected(); }));
    const size_t beforeLoss = LaunchCount();
    // Lost again: the first launch comes within the first interval, not 8 s.
    m_pHost->OnServiceStop();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return LaunchCount() > beforeLoss; }, std::chrono::milliseconds(2000)));
    client->OnServiceStop();
    client->Release();
    YOSSetMessageBusLauncher(nullptr);
}

TEST_F(BusClientTest, AMemberThatStopsReadingIsDroppedWhileTheOthersGoOn)
{
    FrameCounter hostCounter(m_pHost);
    int32_t silentId = 0;
    auto silent = NewMember(&silentId);
    YOSMessageBusClient* a = NewClient();
    YOSMessageBusClient* b = NewClient();
    {
        FrameCounter aCounter(a);
        FrameCounter bCounter(b);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return a->GetClientId() >= 0 && b->GetClientId() >= 0; }));
        const int32_t aId = a->GetClientId();
        const int32_t bId = b->GetClientId();
        // Every frame reaches the silent member too: 20 MiB, more than its
        // socket and its queue hold.
        constexpr size_t kFramesEachWay = 5000;
        const std::vector<uint8_t> payload(2048, 0x33);
        auto sendAll = [&](YOSMessageBusClient* from, int32_t to, int32_t flags) {
            for (size_t i = 0; i < kFramesEachWay; ++i)
                EXPECT_TRUE(from->Send(payload.data(), static_cast<uint32_t>(payload.size()), YOS_MSGBUS_SELF_ID, to,
                                       flags));
        };
        const auto start = std::chrono::steady_clock::now();
        std::thread fromA(sendAll, a, bId, 0x6101);
        std::thread fromB(sendAll, b, aId, 0x6102);
        fromA.join();
        fromB.join();
        // A busy machine with checked builds is slow, yet a bus that waits
        // for the silent member never gets there.
        const auto deadline = start + std::chrono::seconds(120);
        auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        };
        EXPECT_TRUE(bCounter.WaitForCount(aId, 0x6101, kFramesEachWay, left()));
        EXPECT_TRUE(aCounter.WaitForCount(bId, 0x6102, kFramesEachWay, left()));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(hostCounter.WaitForRelease(silentId, std::chrono::seconds(10)));
        EXPECT_TRUE(aCounter.WaitForRelease(silentId, std::chrono::seconds(10)));
        // Over its queue's bound, or out of time when the others are slow.
        EXPECT_EQ(LoggedLinesOnceThere(ClosedLine(silentId), 1), 1u);
        std::cout << "10000 frames took "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    }
    EXPECT_TRUE(silent->ClosedWithin(std::chrono::seconds(10)));
    a->Release();
    b->Release();
}

TEST_F(BusClientTest, ConnectionsWaitingToAuthenticateAreBoundedWithoutAThreadEach)
{
    const size_t threadsBefore = ThreadsOfThisProcess();
    constexpr size_t kSilent = 200;
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (size_t i = 0; i < kSilent; ++i)
    {
        silent.push_back(std::make_unique<RawPeer>(m_endpoint.port));
        ASSERT_TRUE(silent.back()->IsConnected());
    }
    const auto connected = std::chrono::steady_clock::now();
    // All but the newest are closed at once, long before their time limit.
    const size_t kept = YOS_MSGBUS_UNPROVEN_LIMIT;
    for (size_t i = 0; i < kSilent - kept; ++i)
        ASSERT_TRUE(silent[i]->ClosedWithin(std::chrono::seconds(10))) << i;
    EXPECT_LT(std::chrono::steady_clock::now() - connected,
              std::chrono::milliseconds(YOS_MSGBUS_AUTHENTICATION_LIMIT_MS - 1000));
    EXPECT_LT(ThreadsOfThisProcess(), threadsBefore + 10) << "no thread per waiting connection";
    // Each closing is told, the first at once and the others counted a
    // second at a time.
    const auto told = [] {
        return ToldClosings("connections wait to authenticate", "closed: too many waited to authenticate");
    };
    EXPECT_TRUE(yoreltest::WaitFor([&] { return told() >= kSilent - kept; }, std::chrono::seconds(10)));
    EXPECT_EQ(told(), kSilent - kept);
    EXPECT_LE(LoggedLines("wait to authenticate") + LoggedLines("waited to authenticate"), 10u)
        << "one line a second, not one a connection";

    // Within a second on a quiet machine; the bound leaves room for a busy
    // one and still lies well below the time a refused client would wait
    // for the silent ones to time out.
    const auto start = std::chrono::steady_clock::now();
    YOSMessageBusClient* client = NewClient();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return client->GetClientId() >= 0; }, std::chrono::milliseconds(2500)));
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    // It made room by closing the silent one that waited longest.
    EXPECT_TRUE(silent[kSilent - kept]->ClosedWithin(std::chrono::seconds(10)));
    client->OnServiceStop();
    client->Release();
}

namespace
{
// Processes of another user that connect to the bus as fast as they can,
// each keeping its last 32 connections open, until the test ends them.
class StrangersFlood
{
public:
    StrangersFlood(int32_t port, const passwd& user, int processes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        for (int i = 0; i < processes; ++i)
        {
            const pid_t pid = ::fork();
            if (pid == 0)
            {
                // System calls only: the forked copy of a threaded process.
                if (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0)
                    ::_exit(126);
                int open[32];
                for (int& fd : open)
                    fd = -1;
                for (unsigned next = 0;; next = (next + 1) % 32)
                {
                    if (open[next] >= 0)
                        ::close(open[next]);
                    open[next] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    if (open[next] >= 0 && ::connect(open[next], reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
                    {
                        ::close(open[next]);
                        open[next] = -1;
                    }
                }
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~StrangersFlood() { Stop(); }
    StrangersFlood(const StrangersFlood&) = delete;
    StrangersFlood& operator=(const StrangersFlood&) = delete;

    size_t Count() const { return m_pids.size(); }
    void Stop()
    {
        for (pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
        m_pids.clear();
    }

private:
    std::vector<pid_t> m_pids;
};

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A program of this user getting in: authenticated and registered, with
// time to spare for a machine that is also taking the flood.
bool GetsIn(int32_t port, const YOSMessageBusEndpoint& endpoint, int32_t request)
{
    RawPeer peer(port);
    Frame reply;
    return peer.IsConnected() && peer.Authenticate(endpoint) &&
           peer.Send(YOS_MSGBUS_NO_ID, YOS_MSGBUS_HOST_ID, YOS_MSGBUS_REGISTER,
                     bustest::Registration(request, YOS_MSGBUS_CLIENT_ID_NAME, 1)) &&
           peer.ReadUntil(
               &reply, [&](const Frame& f) { return f.flags == YOS_MSGBUS_REGISTER_REPLY && f.IntAt(0) == request; },
               std::chrono::seconds(60)) &&
           reply.IntAt(4) >= 0;
}
} // namespace

// Another local user cannot authenticate (the secret is this user's), but
// could flood the port: its connections are refused at accept, told in one
// line a second, and neither push this user's programs out of the waiting
// ones nor their records out of the log ring.
TEST_F(BusHostTest, AnotherUsersFloodKeepsNoProgramOutAndLeavesTheLogRingToThem)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "another user's processes need the test to run as root";
    constexpr int kRecords = 300;
    for (int i = 0; i < kRecords; ++i)
        YOS_LOG(YOS_LOG_STATUS, nullptr, L"program record %d", i);
    const auto records = [] { return LoggedLines("program record") >= static_cast<size_t>(kRecords); };
    ASSERT_TRUE(yoreltest::WaitFor(records, std::chrono::seconds(10)));
    const long residentBefore = ResidentKiB();

    const auto start = std::chrono::steady_clock::now();
    StrangersFlood flood(m_endpoint.port, *nobody, 2);
    ASSERT_EQ(flood.Count(), 2u);
    ASSERT_TRUE(yoreltest::WaitFor([] { return LoggedLines("refused: the bus is this user's") >= 1; },
                                   std::chrono::seconds(30)));
    // Sixty programs, ten at a time, while the flood goes on.
    std::atomic<int> in{0};
    std::vector<std::thread> programs;
    for (int t = 0; t < 6; ++t)
        programs.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                if (GetsIn(m_endpoint.port, m_endpoint, t * 10 + i))
                    ++in;
        });
    for (std::thread& program : programs)
        program.join();
    const auto programsIn = std::chrono::steady_clock::now();
    // Another second or two of flood, counted.
    const auto counted = [] { return LoggedLines("of other users refused") >= 2; };
    EXPECT_TRUE(yoreltest::WaitFor(counted, std::chrono::seconds(30)));
    const long residentFlooded = ResidentKiB();
    flood.Stop();
    const auto end = std::chrono::steady_clock::now();

    EXPECT_EQ(in.load(), 60);
    const std::vector<yoreltest::RawRecord> ring = yoreltest::ReadLogRing(YOS_LOG_RECORD_COUNT).unread;
    size_t programRecords = 0;
    size_t refusalLines = 0;
    size_t refused = 0;
    size_t gone = 0;
    for (const yoreltest::RawRecord& record : ring)
    {
        programRecords += record.text.find("program record") != std::string::npos ? 1 : 0;
        const bool first = record.text.find("refused: the bus is this user's") != std::string::npos;
        const bool more = record.text.find(" more connections of other users refused") != std::string::npos;
        // Those the flood had closed again before the host took them.
        const bool closed = record.text.find("refused: its peer had closed it") != std::string::npos;
        const bool moreClosed = record.text.find(" more connections refused: their peers had") != std::string::npos;
        refusalLines += first || more || closed || moreClosed ? 1 : 0;
        const size_t count =
            more || moreClosed ? std::stoul(record.text.substr(std::string("Message bus: ").size())) : 1;
        if (first || more)
            refused += count;
        else if (closed || moreClosed)
            gone += count;
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    EXPECT_EQ(programRecords, static_cast<size_t>(kRecords)) << "the programs' records stay in the ring";
    EXPECT_LE(refusalLines, static_cast<size_t>(seconds) * 4 + 6) << "about a line a second of each kind";
    EXPECT_GE(refused, 1u);
    EXPECT_GE(refused + gone, 100u) << "the flood reached the host";
    // Refused before anything is made for them: memory stays where it was.
    EXPECT_LT(residentFlooded - residentBefore, 64L * 1024);
    std::cout << "flood: " << refused << " connections of another user refused and " << gone
              << " closed by it before they were taken, in " << seconds << " s ("
              << static_cast<long>((refused + gone) / seconds) << " a second), " << refusalLines << " log lines; "
              << in.load() << " of 60 programs in after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(programsIn - start).count()
              << " ms; resident " << residentBefore / 1024 << " MB before, " << residentFlooded / 1024
              << " MB in the flood\n";
}

namespace
{
// Counts the frames from one source that reach a filtered event host: a
// listener whose thread never reads the connection itself.
class FilteredCount final : public YOSEventListenerCallback, public YOSEventQueueFilter
{
public:
    explicit FilteredCount(int32_t source) : m_nSource(source) {}
    bool WantsEvent(YOSEvent* event) override
    {
        const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event);
        return message != nullptr && message->source == m_nSource;
    }
    void OnEvent(YOSEvent* event) override
    {
        if (const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event))
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_flags.push_back(message->flags);
        }
        m_changed.notify_all();
    }
    bool WaitFor(int32_t flags)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(m_flags.begin(), m_flags.end(), flags) != m_flags.end();
        });
    }
    std::vector<int32_t> Flags()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_flags;
    }

private:
    const int32_t m_nSource;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int32_t> m_flags;
};
} // namespace

// Whichever thread reads a client's connection (its reader thread, or a
// thread waiting on a listening queue), every listener gets every frame whole
// and in order, frames around and beyond the read buffer among them; once
// nobody waits on a queue, the reader thread serves the other listeners.
TEST_F(BusClientTest, ListenersGetEveryFrameWholeAndInOrderWhicheverThreadReadsIt)
{
    YOSMessageBusClient* client = new YOSMessageBusClient();
    YOSEventSource* caster = nullptr;
    ASSERT_TRUE(client->GetEventCaster(&caster));
    YOSEventQueue* queue = nullptr;
    ASSERT_TRUE(g_pYOSEventFactory->CreateEventQueue(&queue));
    ASSERT_TRUE(caster->AddListener(queue));
    ASSERT_TRUE(client->OnServiceStart());
    int32_t rawId = 0;
    auto raw = NewMember(&rawId);
    FilteredCount counted(rawId);
    YOSEventHost* host = nullptr;
    YOSEventListener* listener = nullptr;
    ASSERT_TRUE(g_pYOSEventFactory->CreateEventHost(&host));
    ASSERT_TRUE(g_pYOSEventFactory->CreateEventListener(&counted, 0, &listener));
    ASSERT_TRUE(static_cast<YOSEventHostImpl*>(host)->AddFilteredSource(caster, listener, &counted));
    // The raw member reads its own frames back, to the last one the test
    // sends, so that its socket never stalls.
    struct Drain
    {
        std::thread thread;
        ~Drain()
        {
            if (thread.joinable())
                thread.join();
        }
    } drain;
    drain.thread = std::thread([&raw] {
        Frame frame;
        raw->ReadUntil(&frame, [](const Frame& f) { return f.flags == 0x7402; }, std::chrono::seconds(120));
    });
    {
        bustest::MessageRecorder recorder(client);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return client->GetClientId() >= 0; }));
        const int32_t clientId = client->GetClientId();
        // 23 bytes of frame around each payload; the read buffer is 16 KiB.
        const std::vector<size_t> sizes = {0, 1, 64, 16360, 16361, 16362, 16384, 70000, 200000, 5, 16361, 2};
        auto byteOf = [](size_t frame, size_t at) { return static_cast<uint8_t>(frame * 31 + at); };
        std::vector<uint8_t> all;
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            std::vector<uint8_t> payload(sizes[i]);
            for (size_t j = 0; j < payload.size(); ++j)
                payload[j] = byteOf(i, j);
            const std::vector<uint8_t> frame = bustest::Encode(rawId, clientId, 0x7300 + static_cast<int32_t>(i), payload);
            all.insert(all.end(), frame.begin(), frame.end());
        }
        ASSERT_TRUE(raw->Write(all));
        auto whole = [&](size_t i, int32_t flags, size_t length, const uint8_t* payload) {
            if (flags != 0x7300 + static_cast<int32_t>(i) || length != sizes[i])
                return false;
            for (size_t j = 0; j < length; ++j)
                if (payload[j] != byteOf(i, j))
                    return false;
            return true;
        };
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            bool found = false;
            YOSEvent* event = nullptr;
            while (!found && static_cast<YOSEventQueueImpl*>(queue)->PopWithin(20000, &event, nullptr))
            {
                const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event);
                if (message != nullptr && message->source == rawId)
                {
                    EXPECT_TRUE(whole(i, message->flags, message->payloadLength, YOSMessagePayload(message))) << i;
                    found = true;
                }
                event->Release();
            }
            ASSERT_TRUE(found) << "frame " << i;
        }
        const int32_t last = 0x7300 + static_cast<int32_t>(sizes.size() - 1);
        ASSERT_TRUE(recorder.WaitFor([&](const Frame& f) { return f.flags == last; }));
        std::vector<Frame> recorded;
        for (const Frame& frame : recorder.Frames())
            if (frame.source == rawId)
                recorded.push_back(frame);
        ASSERT_EQ(recorded.size(), sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i)
            EXPECT_TRUE(whole(i, recorded[i].flags, recorded[i].payload.size(), recorded[i].payload.data())) << i;
        ASSERT_TRUE(counted.WaitFor(last));
    }
    // Nobody waits on a queue now: the filtered host still hears each frame.
    for (int32_t k = 0; k < 3; ++k)
    {
        ASSERT_TRUE(raw->Send(rawId, client->GetClientId(), 0x7400 + k, {static_cast<uint8_t>(k)}));
        EXPECT_TRUE(counted.WaitFor(0x7400 + k)) << k;
    }
    std::vector<int32_t> order = counted.Flags();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.size(), 12u + 3u);
    drain.thread.join();
    static_cast<YOSEventHostImpl*>(host)->RemoveSource(caster, listener);
    host->Release();
    listener->Release();
    caster->RemoveListener(queue);
    queue->Release();
    caster->Release();
    client->OnServiceStop();
    client->Release();
}

// The echo of a member's frame waits for the next frame to that member, so
// that a question and its answer wake the member once: it comes in order
// with the answer, by itself when no answer comes, and while the member
// keeps sending without a pause.
TEST_F(BusHostTest, TheSendersEchoComesWithTheAnswerAloneOrWhileItKeepsSending)
{
    int32_t askerId = 0;
    int32_t answererId = 0;
    auto asker = NewMember(&askerId);
    auto answerer = NewMember(&answererId);
    Frame frame;
    ASSERT_TRUE(asker->Send(askerId, answererId, 0x7501, {1}));
    ASSERT_TRUE(answerer->ReadUntil(&frame, [](const Frame& f) { return f.flags == 0x7501; }));
    ASSERT_TRUE(answerer->Send(answererId, askerId, 0x7502, {2}));
    ASSERT_TRUE(asker->Read(&frame));
    EXPECT_EQ(frame.flags, 0x7501) << "the echo first";
    ASSERT_TRUE(asker->Read(&frame));
    EXPECT_EQ(frame.flags, 0x7502);
    // Nobody answers: the echo comes by itself.
    ASSERT_TRUE(asker->Send(askerId, answererId, 0x7503, {3}));
    EXPECT_TRUE(asker->ReadUntil(&frame, [](const Frame& f) { return f.flags == 0x7503; }));

    // A member that never pauses still hears its frames while it sends.
    std::atomic<bool> heard{false};
    std::atomic<bool> gaveUp{false};
    std::thread sender([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!heard && asker->Send(askerId, answererId, 0x7504, {4}))
        {
            if (std::chrono::steady_clock::now() > limit)
            {
                gaveUp = true;
                return;
            }
        }
    });
    EXPECT_TRUE(asker->ReadUntil(&frame, [](const Frame& f) { return f.flags == 0x7504; }, std::chrono::seconds(40)));
    heard = true;
    sender.join();
    EXPECT_FALSE(gaveUp) << "heard only once the sending stopped";
}
