// Message objects inside one process that hosts the bus: the owner and its
// clients share the bus's caster, so every frame they exchange can be watched
// and forged; raw peers stand in for clients of other processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>
#include <utility>

#include "BusTestSupport.h"
#include "LogRingReader.h"
#include "MessageTestSupport.h"
#include "YOSCore.h"
#include "YOSMessageBusImpl.h"
#include "YorelTestSupport.h"

namespace
{
using bustest::Frame;
using messagetest::Lines;
using messagetest::TextObjectUser;

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An item payload: kind, length, bytes, three zero bytes.
std::vector<uint8_t> ItemPayload(int32_t kind, const std::string& text, uint32_t statedLength)
{
    YOS_MSGOBJ_ITEM_HEADER header = {kind, statedLength};
    std::vector<uint8_t> payload = bustest::Bytes(&header, sizeof(header));
    payload.insert(payload.end(), text.begin(), text.end());
    payload.insert(payload.end(), YOS_MSGOBJ_PADDING, 0);
    return payload;
}

std::vector<uint8_t> ItemPayload(int32_t kind, const std::string& text)
{
    return ItemPayload(kind, text, static_cast<uint32_t>(text.size()));
}

std::vector<uint8_t> EventPayload(const std::string& text, uint32_t statedLength)
{
    std::vector<uint8_t> payload = bustest::Bytes(&statedLength, sizeof(statedLength));
    payload.insert(payload.end(), text.begin(), text.end());
    payload.insert(payload.end(), YOS_MSGOBJ_PADDING, 0);
    return payload;
}

// One side of a text object with its user and the lines both report.
struct Side
{
    Lines lines;
    TextObjectUser user{lines.Sink()};
    YOSMessageObject* object = nullptr;
    std::unique_ptr<messagetest::EventPrinter> printer;

    ~Side()
    {
        printer.reset();
        YOSSafeRelease(object);
    }
    void Publish(int32_t kind, const std::string& text)
    {
        object->Lock();
        user.Set(kind, text);
        object->SetChanged(kind);
        object->Unlock();
    }
    void Post(const std::string& text)
    {
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(object->GetEventSource(&source));
        YDKPtr<YOSEvent> event = messagetest::MakeTextEvent(source, text);
        EXPECT_TRUE(source->Post(event) || object->GetKind() == YOS_MSGOBJ_CLIENT);
    }
};

// A core that hosts the bus, its services started, and a recorder of the
// frames its caster delivers.
class MessageObjects : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(1);
        ASSERT_TRUE(m_pCore->StartServices());
        m_pFactory = g_pYOSMessageFactory.Get();
        m_frames.reset(new bustest::MessageRecorder(g_pYOSMessageBus.Get()));
    }
    void TearDown() override
    {
        m_frames.reset();
        m_pCore->StopServices();
        EXPECT_EQ(m_pCore->Release(), 0);
    }

    std::unique_ptr<Side> NewSide(const wchar_t* name, int32_t kind, bool withPrinter = true)
    {
        auto side = std::make_unique<Side>();
        const int32_t kinds[] = {0, 1};
        EXPECT_TRUE(m_pFactory->CreateMessageObject(name, kind, &side->user, kinds, 2, &side->object));
        if (side->object != nullptr && withPrinter)
            side->printer.reset(new messagetest::EventPrinter(side->object, side->lines.Sink()));
        return side;
    }
    std::unique_ptr<Side> NewOwner(const wchar_t* name, const std::string& zero, const std::string& one)
    {
        auto side = std::make_unique<Side>();
        side->user.Set(0, zero);
        side->user.Set(1, one);
        const int32_t kinds[] = {0, 1};
        EXPECT_TRUE(m_pFactory->CreateMessageObject(name, YOS_MSGOBJ_OWNER, &side->user, kinds, 2, &side->object));
        side->printer.reset(new messagetest::EventPrinter(side->object, side->lines.Sink()));
        // Once the owner's ready notice has been delivered, clients made
        // later do not hear it (and ask for the state once only).
        const int32_t id = side->object->GetOwnerId();
        EXPECT_TRUE(m_frames->WaitFor(
            [id](const Frame& f) { return f.flags == YOS_MSGOBJ_OWNER_READY && f.source == id; }));
        return side;
    }
    // The frames recorded from the first one matching `first` on.
    template <class Match> std::vector<Frame> FramesFrom(Match first)
    {
        std::vector<Frame> all = m_frames->Frames();
        for (size_t i = 0; i < all.size(); ++i)
            if (first(all[i]))
                return std::vector<Frame>(all.begin() + static_cast<long>(i), all.end());
        return {};
    }

    YOSCore* m_pCore = nullptr;
    YOSMessageFactory* m_pFactory = nullptr;
    std::unique_ptr<bustest::MessageRecorder> m_frames;
};

auto Flags(int32_t flags)
{
    return [flags](const Frame& f) { return f.flags == flags; };
}

// A user whose applies take a while, so that a release lands inside one; it
// counts the callbacks that were still running, or began, once the test had
// let go of its object. The counters outlive the user.
struct LateCalls
{
    std::atomic<bool> released{false};
    std::atomic<int> late{0};
    std::atomic<int> applying{0};
};

class SlowUser : public TextObjectUser
{
public:
    SlowUser(LateCalls* calls, std::function<void(const std::string&)> say)
        : TextObjectUser(std::move(say)), m_pCalls(calls)
    {
    }
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override
    {
        _Note();
        m_pCalls->applying.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        // The user's own members, as any user touches them.
        TextObjectUser::ApplyData(kind, bytes, length);
        m_pCalls->applying.fetch_sub(1);
        _Note();
    }
    void OnDisconnected() override
    {
        _Note();
        TextObjectUser::OnDisconnected();
    }

private:
    void _Note()
    {
        if (m_pCalls->released.load())
            m_pCalls->late.fetch_add(1);
    }

    LateCalls* m_pCalls;
};

// A raw member that speaks as the owner: a publication of kind 0 after
// another, until it is destroyed.
class PublicationFlood
{
public:
    PublicationFlood(const YOSMessageBusEndpoint& endpoint, int32_t id) : m_peer(endpoint.port)
    {
        EXPECT_TRUE(m_peer.Authenticate(endpoint));
        EXPECT_GE(m_peer.RegisterSelf(), 0);
        m_thread = std::thread([this, id] {
            for (int i = 0; !m_bStop.load(); ++i)
            {
                m_peer.Send(id, id, YOS_MSGOBJ_OWNER_BEGIN, {});
                m_peer.Send(id, id, YOS_MSGOBJ_OWNER_ITEM, ItemPayload(0, "flood" + std::to_string(i)));
                m_peer.Send(id, id, YOS_MSGOBJ_OWNER_END, {});
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PublicationFlood()
    {
        m_bStop = true;
        m_thread.join();
    }

private:
    bustest::RawPeer m_peer;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
} // namespace

TEST_F(MessageObjects, FactoryMakesBothSidesAndRefusesOtherKinds)
{
    Lines lines;
    TextObjectUser user(lines.Sink());
    const int32_t kinds[] = {0};
    YOSMessageObject* object = reinterpret_cast<YOSMessageObject*>(1);
    EXPECT_FALSE(m_pFactory->CreateMessageObject(L"Contract", 2, &user, kinds, 1, &object));
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<YOSMessageObject*>(1);
    EXPECT_FALSE(m_pFactory->CreateMessageObject(nullptr, YOS_MSGOBJ_OWNER, &user, kinds, 1, &object));
    EXPECT_EQ(object, nullptr);

    auto owner = NewSide(L"Contract", YOS_MSGOBJ_OWNER, false);
    auto client = NewSide(L"Contract", YOS_MSGOBJ_CLIENT, false);
    EXPECT_EQ(owner->object->GetKind(), YOS_MSGOBJ_OWNER);
    EXPECT_EQ(client->object->GetKind(), YOS_MSGOBJ_CLIENT);
    EXPECT_GE(owner->object->GetOwnerId(), 0);
    EXPECT_EQ(client->object->GetOwnerId(), owner->object->GetOwnerId()) << "both know the name's id";
    YDKPtr<YOSString> name;
    ASSERT_TRUE(client->object->GetName(&name));
    EXPECT_TRUE(name->IsEqual(L"Contract"));
    yoreltest::ExpectInterfaceContract(m_pFactory, {IID_YOSMessageFactory});
    yoreltest::ExpectInterfaceContract(owner->object, {IID_YOSMessageObject, IID_YOSThreadSync});
    yoreltest::ExpectInterfaceContract(client->object, {IID_YOSMessageObject, IID_YOSThreadSync});
}

TEST_F(MessageObjects, NewClientGetsTheFullPublicationThenItsOwnSyncNotice)
{
    auto owner = NewOwner(L"Shared", "zero", "one");
    const int32_t id = owner->object->GetOwnerId();
    auto client = NewSide(L"Shared", YOS_MSGOBJ_CLIENT);
    // Creation returned synchronised: the state is already applied.
    EXPECT_EQ(client->user.Get(0), "zero");
    EXPECT_EQ(client->user.Get(1), "one");
    EXPECT_EQ(client->lines.All(), (std::vector<std::string>{"apply 0 zero", "apply 1 one"}));

    Frame sync;
    ASSERT_TRUE(m_frames->WaitFor([&](const Frame& f) { return f.flags == YOS_MSGOBJ_SYNC && f.destination == id; },
                                  &sync));
    const int32_t anonymous = sync.source;
    EXPECT_NE(anonymous, id);
    ASSERT_TRUE(m_frames->WaitFor(Flags(YOS_MSGOBJ_SYNC_DONE)));
    const std::vector<Frame> after = FramesFrom([&](const Frame& f) { return f.flags == YOS_MSGOBJ_SYNC; });
    std::vector<Frame> sequence;
    for (const Frame& f : after)
        if (f.flags >= YOS_MSGOBJ_OWNER_BEGIN)
            sequence.push_back(f);
    ASSERT_EQ(sequence.size(), 5u);
    const int32_t expected[] = {YOS_MSGOBJ_OWNER_BEGIN, YOS_MSGOBJ_OWNER_ITEM, YOS_MSGOBJ_OWNER_ITEM,
                                YOS_MSGOBJ_OWNER_END, YOS_MSGOBJ_SYNC_DONE};
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(sequence[i].flags, expected[i]);
        EXPECT_EQ(sequence[i].source, id);
        EXPECT_EQ(sequence[i].destination, i < 4 ? id : anonymous) << "only the notice is addressed to the client";
    }
    EXPECT_EQ(sequence[1].payload, ItemPayload(0, "zero")) << "kind, length, bytes and three zero bytes";
    EXPECT_EQ(sequence[2].payload, ItemPayload(1, "one"));
    EXPECT_TRUE(sequence[0].payload.empty());
}

TEST_F(MessageObjects, ClientChangeTakesEffectEverywhereWhenTheOwnerPublishesIt)
{
    auto owner = NewOwner(L"Shared", "zero", "one");
    auto client = NewSide(L"Shared", YOS_MSGOBJ_CLIENT);
    auto other = NewSide(L"Shared", YOS_MSGOBJ_CLIENT);
    const int32_t id = owner->object->GetOwnerId();

    client->Publish(1, "changed");
    ASSERT_TRUE(owner->lines.WaitFor("apply 1 changed"));
    ASSERT_TRUE(client->lines.WaitFor("apply 1 changed")) << "applied by the sender when it comes back";
    ASSERT_TRUE(other->lines.WaitFor("apply 1 changed"));
    EXPECT_EQ(client->lines.Count("apply 1 changed"), 1u);

    // Only the kind that changed goes out, and the owner publishes it again.
    ASSERT_TRUE(m_frames->WaitFor([&](const Frame& f) { return f.flags == YOS_MSGOBJ_COMMIT && f.destination == id; }));
    const std::vector<Frame> update = FramesFrom(Flags(YOS_MSGOBJ_BEGIN));
    ASSERT_GE(update.size(), 3u);
    EXPECT_EQ(update[1].flags, YOS_MSGOBJ_ITEM);
    EXPECT_EQ(update[1].destination, id);
    EXPECT_EQ(update[1].payload, ItemPayload(1, "changed"));
    EXPECT_EQ(update[2].flags, YOS_MSGOBJ_COMMIT);
    ASSERT_TRUE(m_frames->WaitFor([&](const Frame& f) {
        return f.flags == YOS_MSGOBJ_OWNER_ITEM && f.payload == ItemPayload(1, "changed");
    }));

    // The owner's own change goes out at once and is not applied by it.
    owner->Publish(0, "fresh");
    ASSERT_TRUE(client->lines.WaitFor("apply 0 fresh"));
    ASSERT_TRUE(other->lines.WaitFor("apply 0 fresh"));
    EXPECT_EQ(owner->lines.Count("apply 0 fresh"), 0u);
}

TEST_F(MessageObjects, NestedLocksPublishOnceAtTheOutermostUnlock)
{
    auto owner = NewOwner(L"Nested", "zero", "one");
    auto client = NewSide(L"Nested", YOS_MSGOBJ_CLIENT);
    const int32_t id = owner->object->GetOwnerId();
    auto begins = [&] {
        return m_frames->Count([id](const Frame& f) { return f.flags == YOS_MSGOBJ_OWNER_BEGIN && f.source == id; });
    };
    // Frames come in order: once the client's notice is seen, so is all before it.
    ASSERT_TRUE(m_frames->WaitFor(Flags(YOS_MSGOBJ_SYNC_DONE)));
    const size_t before = begins();
    owner->object->Lock();
    owner->object->Lock();
    owner->user.Set(0, "inner");
    owner->object->SetChanged(0);
    EXPECT_EQ(owner->object->Unlock(), 0);
    owner->user.Set(1, "outer");
    owner->object->SetChanged(1);
    owner->object->SetChanged(1);
    EXPECT_EQ(owner->object->Unlock(), 0);
    EXPECT_NE(owner->object->Unlock(), 0) << "an unlock without a lock is refused";
    owner->Publish(0, "sentinel");
    ASSERT_TRUE(client->lines.WaitFor("apply 0 sentinel"));
    EXPECT_EQ(client->lines.Count("apply 1 outer"), 2u) << "a kind marked twice goes out twice";
    EXPECT_EQ(client->lines.Count("apply 0 inner"), 1u);
    ASSERT_TRUE(m_frames->WaitFor([](const Frame& f) {
        return f.flags == YOS_MSGOBJ_OWNER_ITEM && f.payload == ItemPayload(0, "sentinel");
    }));
    EXPECT_EQ(begins(), before + 2) << "one publication for the nested locks, one for the sentinel";
}

TEST_F(MessageObjects, SharedEventsReachEveryListenerOnce)
{
    auto owner = NewOwner(L"Events", "zero", "one");
    auto client = NewSide(L"Events", YOS_MSGOBJ_CLIENT);
    auto other = NewSide(L"Events", YOS_MSGOBJ_CLIENT);

    // Posted on a client, off the object's thread: it goes to the owner and
    // comes back to every process, the poster's own listeners included.
    client->Post("from-client");
    owner->Post("from-owner");
    // Order is kept per object: once the sentinel arrives, a second copy of
    // an earlier event would have arrived before it.
    client->Post("sentinel");
    for (Side* side : {owner.get(), client.get(), other.get()})
    {
        ASSERT_TRUE(side->lines.WaitFor("event sentinel"));
        EXPECT_EQ(side->lines.Count("event from-client"), 1u);
        EXPECT_EQ(side->lines.Count("event from-owner"), 1u);
    }
    Frame shared;
    ASSERT_TRUE(m_frames->WaitFor(Flags(YOS_MSGOBJ_EVENT), &shared));
    EXPECT_EQ(shared.payload, EventPayload("from-client", 11));
}

// A client drops the owner's events until its synchronisation notice: no
// event of the owner may come between the state a client is sent and that
// notice, where the client, already showing the state, would lose it. The
// owner posts all along while clients come one after another.
TEST_F(MessageObjects, NoOwnerEventComesBetweenAClientsStateAndItsNotice)
{
    auto owner = NewOwner(L"Amid", "zero", "one");
    const int32_t id = owner->object->GetOwnerId();
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(owner->object->GetEventSource(&source));
        for (int i = 0; !stop; ++i)
        {
            source->Post(messagetest::MakeTextEvent(source, "tick" + std::to_string(i)));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    constexpr size_t kClients = 12;
    for (size_t i = 0; i < kClients; ++i)
        NewSide(L"Amid", YOS_MSGOBJ_CLIENT, false);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_frames->Count(Flags(YOS_MSGOBJ_SYNC_DONE)) >= kClients; },
                                   std::chrono::seconds(20)));
    stop = true;
    poster.join();
    size_t notices = 0;
    int32_t previous = 0;
    for (const Frame& f : m_frames->Frames())
    {
        if (f.source != id)
            continue;
        if (f.flags == YOS_MSGOBJ_SYNC_DONE)
        {
            ++notices;
            EXPECT_TRUE(previous == YOS_MSGOBJ_OWNER_END || previous == YOS_MSGOBJ_SYNC_DONE)
                << "notice " << notices << " after frame " << previous;
        }
        previous = f.flags;
    }
    EXPECT_EQ(notices, kClients);
}

TEST_F(MessageObjects, MalformedFramesAreDropped)
{
    auto owner = NewOwner(L"Strict", "zero", "one");
    auto client = NewSide(L"Strict", YOS_MSGOBJ_CLIENT);
    const int32_t id = owner->object->GetOwnerId();
    YOSMessageBus* bus = g_pYOSMessageBus.Get();
    const int32_t anonymous = bus->AcquireId(nullptr, 1);

    struct Case
    {
        const char* what;
        int32_t flags;
        std::vector<uint8_t> payload;
    };
    const std::vector<Case> updates = {
        {"item length beyond the payload", YOS_MSGOBJ_ITEM, ItemPayload(0, "long", 400)},
        {"item length short of the payload", YOS_MSGOBJ_ITEM, ItemPayload(0, "short", 2)},
        {"item without padding", YOS_MSGOBJ_ITEM, bustest::Bytes("\0\0\0\0\4\0\0\0abcd", 12)},
        {"item shorter than its header", YOS_MSGOBJ_ITEM, Text("abc")},
    };
    for (const Case& c : updates)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(bus->Send(nullptr, 0, anonymous, id, YOS_MSGOBJ_BEGIN));
        EXPECT_TRUE(bus->Send(c.payload.data(), static_cast<uint32_t>(c.payload.size()), anonymous, id, c.flags));
        EXPECT_TRUE(bus->Send(nullptr, 0, anonymous, id, YOS_MSGOBJ_COMMIT));
    }
    const std::vector<std::vector<uint8_t>> events = {EventPayload("bad", 9), EventPayload("bad", 1), Text("ab")};
    for (const std::vector<uint8_t>& payload : events)
    {
        bus->Send(payload.data(), static_cast<uint32_t>(payload.size()), anonymous, id, YOS_MSGOBJ_EVENT);
        bus->Send(payload.data(), static_cast<uint32_t>(payload.size()), id, id, YOS_MSGOBJ_OWNER_EVENT);
    }
    // A publication with a bad item applies nothing of it.
    const std::vector<uint8_t> bad = ItemPayload(1, "bad", 77);
    bus->Send(nullptr, 0, id, id, YOS_MSGOBJ_OWNER_BEGIN);
    bus->Send(bad.data(), static_cast<uint32_t>(bad.size()), id, id, YOS_MSGOBJ_OWNER_ITEM);
    bus->Send(nullptr, 0, id, id, YOS_MSGOBJ_OWNER_END);

    // A good update after them all goes through; nothing before it did.
    const std::vector<uint8_t> good = ItemPayload(0, "good");
    bus->Send(nullptr, 0, anonymous, id, YOS_MSGOBJ_BEGIN);
    bus->Send(good.data(), static_cast<uint32_t>(good.size()), anonymous, id, YOS_MSGOBJ_ITEM);
    bus->Send(nullptr, 0, anonymous, id, YOS_MSGOBJ_COMMIT);
    ASSERT_TRUE(client->lines.WaitFor("apply 0 good"));
    EXPECT_EQ(owner->lines.All(), (std::vector<std::string>{"apply 0 good"}));
    EXPECT_EQ(client->lines.All(), (std::vector<std::string>{"apply 0 zero", "apply 1 one", "apply 0 good"}));
}

TEST_F(MessageObjects, AClientThatGoesMidUpdateLeavesNothingPending)
{
    auto owner = NewOwner(L"Pending", "zero", "one");
    const int32_t id = owner->object->GetOwnerId();
    const YOSMessageBusEndpoint endpoint = bustest::ReadPortFile();

    // A raw client: its anonymous id, an update begun, and gone.
    int32_t anonymous = -1;
    {
        bustest::RawPeer peer(endpoint.port);
        ASSERT_TRUE(peer.Authenticate(endpoint));
        ASSERT_GE(peer.RegisterSelf(), 0);
        peer.Send(YOS_MSGBUS_NO_ID, YOS_MSGBUS_HOST_ID, YOS_MSGBUS_REGISTER, bustest::Registration(1, L"", 1));
        Frame reply;
        ASSERT_TRUE(peer.ReadUntil(&reply, [](const Frame& f) {
            return f.flags == YOS_MSGBUS_REGISTER_REPLY && f.IntAt(0) == 1;
        }));
        anonymous = reply.IntAt(4);
        peer.Send(anonymous, id, YOS_MSGOBJ_BEGIN, {});
        peer.Send(anonymous, id, YOS_MSGOBJ_ITEM, ItemPayload(0, "ghost"));
        ASSERT_TRUE(m_frames->WaitFor(
            [&](const Frame& f) { return f.flags == YOS_MSGOBJ_ITEM && f.source == anonymous; }));
    }
    ASSERT_TRUE(m_frames->WaitFor(bustest::IsRelease(anonymous)));
    // Whoever commits in its name afterwards finds nothing to apply.
    YOSMessageBus* bus = g_pYOSMessageBus.Get();
    bus->Send(nullptr, 0, anonymous, id, YOS_MSGOBJ_COMMIT);
    auto client = NewSide(L"Pending", YOS_MSGOBJ_CLIENT);
    client->Publish(1, "real");
    ASSERT_TRUE(owner->lines.WaitFor("apply 1 real"));
    EXPECT_EQ(owner->lines.Count("apply 0 ghost"), 0u);
}

TEST_F(MessageObjects, NoCallbackRunsOnceTheLastReleaseReturned)
{
    auto owner = NewOwner(L"Flooded", "zero", "one");
    PublicationFlood flood(bustest::ReadPortFile(), owner->object->GetOwnerId());
    LateCalls calls;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        auto lines = std::make_unique<Lines>();
        auto user = std::make_unique<SlowUser>(&calls, lines->Sink());
        YOSMessageObject* object = nullptr;
        const int32_t kinds[] = {0, 1};
        ASSERT_TRUE(m_pFactory->CreateMessageObject(L"Flooded", YOS_MSGOBJ_CLIENT, user.get(), kinds, 2, &object));
        // Let go while the object's thread is inside an apply, and destroy
        // the user at once.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return calls.applying.load() > 0; }));
        object->Release();
        calls.released = true;
        user.reset();
        lines.reset();
        EXPECT_EQ(calls.late.load(), 0);
        calls.released = false;
        calls.applying = 0;
    }
}

TEST_F(MessageObjects, APostThroughTheSourceOfAReleasedObjectIsRefused)
{
    // The source outlives its object in the hands of a poster: posting
    // through it reaches neither the object nor its user any more.
    for (const int32_t kind : {YOS_MSGOBJ_OWNER, YOS_MSGOBJ_CLIENT})
    {
        SCOPED_TRACE(kind);
        auto owner = kind == YOS_MSGOBJ_CLIENT ? NewOwner(L"Outlived", "zero", "one") : nullptr;
        auto side = NewSide(L"Outlived", kind, false);
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(side->object->GetEventSource(&source));
        side->Post("before");
        // Another thread posts all along, so the release lands inside posts.
        std::atomic<bool> stop{false};
        std::atomic<int> posts{0};
        std::thread poster([&] {
            while (!stop)
            {
                source->Post(messagetest::MakeTextEvent(source, "racing"));
                ++posts;
            }
        });
        EXPECT_TRUE(yoreltest::WaitFor([&] { return posts.load() > 10; }));
        YOSSafeRelease(side->object);
        stop = true;
        poster.join();
        EXPECT_FALSE(source->Post(messagetest::MakeTextEvent(source, "after")));
    }
}

TEST_F(MessageObjects, AUserThatLetsGoInsideItsCallbackHearsNothingMore)
{
    // The last reference goes on the object's own thread, in the middle of
    // a publication: the release does not wait for itself, and the rest of
    // the publication is not applied.
    class LettingGo : public TextObjectUser
    {
    public:
        explicit LettingGo(std::function<void(const std::string&)> say) : TextObjectUser(std::move(say)) {}
        void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override
        {
            TextObjectUser::ApplyData(kind, bytes, length);
            if (std::string(reinterpret_cast<const char*>(bytes), length) == "go")
                YOSSafeRelease(object);
        }
        YOSMessageObject* object = nullptr;
    };
    auto owner = NewOwner(L"LetGo", "zero", "one");
    auto lines = std::make_unique<Lines>();
    auto user = std::make_unique<LettingGo>(lines->Sink());
    const int32_t kinds[] = {0, 1};
    ASSERT_TRUE(m_pFactory->CreateMessageObject(L"LetGo", YOS_MSGOBJ_CLIENT, user.get(), kinds, 2, &user->object));
    owner->object->Lock();
    owner->user.Set(0, "go");
    owner->user.Set(1, "after");
    owner->object->SetChanged(0);
    owner->object->SetChanged(1);
    owner->object->Unlock();
    ASSERT_TRUE(lines->WaitFor("apply 0 go"));
    // Another client made after it hears the whole publication that follows.
    auto witness = NewSide(L"LetGo", YOS_MSGOBJ_CLIENT, false);
    owner->Publish(1, "later");
    ASSERT_TRUE(witness->lines.WaitFor("apply 1 later"));
    EXPECT_EQ(user->object, nullptr);
    EXPECT_EQ(lines->All(), (std::vector<std::string>{"apply 0 zero", "apply 1 one", "apply 0 go"}));
    user.reset();
    owner->Publish(0, "gone");
    ASSERT_TRUE(witness->lines.WaitFor("apply 0 gone"));
}

namespace
{
// Whether a text the log ring holds (of any process of the test) contains the part.
bool Logged(const std::string& part)
{
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        if (record.text.find(part) != std::string::npos)
            return true;
    return false;
}
} // namespace

// A start never waits for an owner that is not there: the client goes on at
// once and takes the owner's state when one comes, then shares its events.
TEST_F(MessageObjects, AClientWithoutOwnerGoesOnAtOnceAndCatchesUpWhenOneComes)
{
    const auto start = std::chrono::steady_clock::now();
    auto client = NewSide(L"Lonely", YOS_MSGOBJ_CLIENT);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The old wait ran the whole limit out.
    EXPECT_LT(waited, std::chrono::milliseconds(YOS_MSGOBJ_CONNECT_LIMIT_MS)) << "the creation did not wait";
    EXPECT_TRUE(client->lines.All().empty());
    EXPECT_TRUE(Logged("'Lonely' has no owner yet"));
    EXPECT_FALSE(Logged("'Lonely' found no owner within"));
    EXPECT_FALSE(Logged("'Lonely' has no bus to its owner")) << "said once, and rightly";

    auto owner = NewOwner(L"Lonely", "late", "comer");
    ASSERT_TRUE(client->lines.WaitFor("resynced"));
    EXPECT_EQ(client->lines.All(), (std::vector<std::string>{"apply 0 late", "apply 1 comer", "resynced"}));
    EXPECT_EQ(client->user.Get(1), "comer");
    // From then on it is a client like any other: changes and events go both
    // ways, its own events by way of the owner.
    client->Publish(0, "mine");
    ASSERT_TRUE(owner->lines.WaitFor("apply 0 mine"));
    ASSERT_TRUE(client->lines.WaitFor("apply 0 mine"));
    client->Post("from the client");
    owner->Post("from the owner");
    EXPECT_TRUE(owner->lines.WaitFor("event from the client"));
    EXPECT_TRUE(client->lines.WaitFor("event from the client"));
    EXPECT_TRUE(client->lines.WaitFor("event from the owner"));
}

// An owner that holds the name but does not answer (its process is stuck)
// is waited for up to the limit, and its state still arrives later.
TEST_F(MessageObjects, AClientWhoseOwnerDoesNotAnswerGoesOnAfterTheLimitAndResyncsLater)
{
    const YOSMessageBusEndpoint endpoint = bustest::ReadPortFile();
    bustest::RawPeer silent(endpoint.port);
    ASSERT_TRUE(silent.Authenticate(endpoint));
    const int32_t silentId = silent.RegisterSelf();
    ASSERT_GE(silentId, 0);
    ASSERT_GE(silent.Acquire(1, L"Stuck", 1, silentId), 0);

    const auto start = std::chrono::steady_clock::now();
    auto client = NewSide(L"Stuck", YOS_MSGOBJ_CLIENT);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, static_cast<long long>(YOS_MSGOBJ_CONNECT_LIMIT_MS) - 100);
    EXPECT_TRUE(client->lines.All().empty());
    EXPECT_TRUE(Logged("'Stuck' found no owner within")) << "the creator's wait is logged";
    EXPECT_FALSE(Logged("'Stuck' has no owner yet"));

    auto owner = NewOwner(L"Stuck", "late", "comer");
    ASSERT_TRUE(client->lines.WaitFor("resynced"));
    EXPECT_EQ(client->lines.All(), (std::vector<std::string>{"apply 0 late", "apply 1 comer", "resynced"}));
}

// With the services stopped no event host runs to answer a creation's
// connect: both sides are made without waiting for one, and both connect
// once the services start: the client gets the owner's state and what the
// owner writes after.
TEST_F(MessageObjects, SidesMadeWhileTheServicesAreStoppedDoNotWaitForThem)
{
    m_pCore->StopServices();
    const auto start = std::chrono::steady_clock::now();
    auto owner = std::make_unique<Side>();
    owner->user.Set(0, "before");
    const int32_t kinds[] = {0, 1};
    ASSERT_TRUE(m_pFactory->CreateMessageObject(L"Paused", YOS_MSGOBJ_OWNER, &owner->user, kinds, 2, &owner->object));
    auto client = NewSide(L"Paused", YOS_MSGOBJ_CLIENT);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(waited, static_cast<long long>(YOS_MSGOBJ_CONNECT_LIMIT_MS)) << "neither side waits out the limit";
    EXPECT_EQ(owner->object->GetOwnerId(), YOS_MSGBUS_NO_ID);

    // The owner's queued connect is handled once they start.
    ASSERT_TRUE(m_pCore->StartServices());
    EXPECT_TRUE(yoreltest::WaitFor([&owner] { return owner->object->GetOwnerId() != YOS_MSGBUS_NO_ID; },
                                   std::chrono::seconds(20)));
    // So does the client's: it synchronises with the owner's state...
    EXPECT_TRUE(client->lines.WaitFor("apply 0 before")) << "the client synchronises once the services start";
    EXPECT_EQ(client->object->GetOwnerId(), owner->object->GetOwnerId());
    // ...and hears what the owner writes from then on.
    owner->Publish(0, "after");
    EXPECT_TRUE(client->lines.WaitFor("apply 0 after"));
    EXPECT_EQ(client->user.Get(0), "after");
}

TEST_F(MessageObjects, AClientThatNeverFoundItsOwnerDeliversItsEventsToItsOwnListeners)
{
    // (A client whose owner's process went is covered by the vote model's
    // two-program test: in one process the owner's bus id is never released.)
    auto lonely = NewSide(L"Alone", YOS_MSGOBJ_CLIENT);
    lonely->Post("never-found");
    lonely->Post("again");
    ASSERT_TRUE(lonely->lines.WaitFor("event again"));
    EXPECT_EQ(lonely->lines.All(), (std::vector<std::string>{"event never-found", "event again"}));
}
