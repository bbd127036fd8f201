// The player proxy with a recording real player of the test's own: its
// answers while closed, the choice of the real player by clip kind, flags,
// every call on the GTK thread, and the events of a proxy's life.
#include <mutex>
#include <set>

#include "MediaTestSupport.h"
#include "YMSMultimediaManagerImpl.h"
#include "YorelCounted.h"
#include "YorelTestSupport.h"
#include "player/YMSMultimediaPlayerImpl.h"

namespace
{
using mediatest::MediaModuleTest;

// What the maker was asked and what its players saw.
struct Recorded
{
    // Guards asked, lastOwner and threads while calls are being recorded; the two counters are
    // atomic and need no lock. The plain settings below are changed by the test itself between
    // calls.
    std::mutex lock;
    std::vector<std::string> asked; // "kind/slave/flash"
    std::set<std::thread::id> threads;
    std::atomic<int> calls{0};
    // Goes up in the recording player's constructor and down in its destructor, so it shows at
    // once whether the proxy let a real player go.
    std::atomic<int> alive{0};
    uint32_t openAnswer = YMS_OPEN_OK;
    bool acceptFlags = true;
    // Makes Close call back into the proxy, to find out whether a state change reported during the
    // proxy's own end still reaches listeners.
    bool notifyOnClose = false;
    // The proxy the maker was last called for, kept as a bare pointer without a reference. A test
    // may use it only while it holds that proxy by other means.
    YMSMultimediaPlayerImpl* lastOwner = nullptr;
};
// The maker is a plain function and gets no context, so it and its players reach the running
// test's record through this pointer. It is set from SetUp to the end of TearDown.
Recorded* g_recorded = nullptr;

// Stands where a real player would. Except for GetFlags, the overrides go through Note, so a call
// that the proxy answers by itself leaves the counter unchanged, and a forwarded one leaves the id
// of the thread it ran on.
class RecordingRealPlayer final : public yoreldouble::Counted<YMSMultimediaPlayer>
{
public:
    // The owner is held without a reference: a counted one would let proxy and real player keep
    // each other alive.
    explicit RecordingRealPlayer(YMSMultimediaPlayerImpl* owner) : m_pOwner(owner) { ++g_recorded->alive; }
    ~RecordingRealPlayer() override { --g_recorded->alive; }

    YOSBOOL GetSize(float* w, float* h) override
    {
        Note();
        *w = 320;
        *h = 240;
        return 1;
    }
    YOSBOOL SetSize(float, float) override { return Note(); }
    // Note runs first and returns 1, so a refused change is counted too and the answer depends on
    // acceptFlags alone.
    YOSBOOL SetFlags(uint32_t, uint32_t) override { return Note() && g_recorded->acceptFlags; }
    // A value that no test expects. If the proxy passed this on instead of keeping its own flags,
    // the flag test would read 0xFFFF where it wants 4 or 1.
    uint32_t GetFlags() override { return 0xFFFF; }
    uint32_t Open(YMSMultimediaClip*, const wchar_t*) override
    {
        Note();
        return g_recorded->openAnswer;
    }
    // The callback comes from inside the owner's own closing, so the proxy has to bear being
    // called again at that point.
    YOSBOOL Close() override
    {
        Note();
        if (g_recorded->notifyOnClose)
            m_pOwner->NotifyStateChanged();
        return 1;
    }
    YOSBOOL Play() override { return Note(); }
    YOSBOOL Pause() override { return Note(); }
    YOSBOOL Stop() override { return Note(); }
    // Differs from YMS_PLAYER_NONE, which a proxy without a real player gives, so the answer alone
    // tells whether the call was forwarded.
    uint32_t GetState() override
    {
        Note();
        return YMS_PLAYER_PAUSED;
    }
    YOSBOOL Draw(YGSGraphics*) override { return Note(); }
    void OnMouseMove(uint32_t, float, float) override { Note(); }
    void OnMouseDown(uint32_t, float, float) override { Note(); }
    void OnMouseUp(uint32_t, float, float) override { Note(); }
    void OnDoubleClick(uint32_t, float, float) override { Note(); }
    void OnCharacter(uint32_t) override { Note(); }
    void SetFocus(YOSBOOL) override { Note(); }
    YOSBOOL SetProperty(const wchar_t*, const wchar_t*) override { return Note(); }
    YOSBOOL GetProperty(const wchar_t*, YOSString** out) override
    {
        Note();
        return g_oObjectFactory->CreateString(L"value", out);
    }

private:
    // Returns 1 so that a call with nothing else to do can use it as its success answer. The set
    // keeps each thread id once, however many calls come from that thread.
    YOSBOOL Note()
    {
        ++g_recorded->calls;
        std::lock_guard<std::mutex> guard(g_recorded->lock);
        g_recorded->threads.insert(std::this_thread::get_id());
        return 1;
    }
    YMSMultimediaPlayerImpl* m_pOwner;
};

// Notes the question before it decides, so refused clips appear in the asked list as well. The two
// flags print as 0 or 1: an audio clip asked for with both false gives "1/0/0". On a refusal the
// out pointer is not written.
uint32_t RecordingMaker(uint32_t kind, bool slave, bool flash, YMSMultimediaPlayerImpl* owner,
                        YMSMultimediaPlayer** out)
{
    {
        std::lock_guard<std::mutex> guard(g_recorded->lock);
        g_recorded->asked.push_back(std::to_string(kind) + "/" + std::to_string(slave) + "/" + std::to_string(flash));
        g_recorded->lastOwner = owner;
    }
    // Has to come before the general kind check, which would turn a Flash clip into
    // YMS_OPEN_UNSUPPORTED and hide the more exact answer.
    if (kind == YMS_MEDIA_FLASH && !flash)
        return YMS_OPEN_NO_FLASH;
    if (kind != YMS_MEDIA_AUDIO && kind != YMS_MEDIA_VIDEO)
        return YMS_OPEN_UNSUPPORTED;
    *out = new RecordingRealPlayer(owner);
    return YMS_OPEN_OK;
}

// A clip of which only the type text matters: the proxy derives the kind from it, and the file
// name is the same for every clip and is not opened by the recording player.
class TypedClip final : public yoreldouble::Counted<YMSMultimediaClip, YOSObject>
{
public:
    explicit TypedClip(const wchar_t* type) : m_type(type) {}
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new TypedClip(m_type.c_str());
        return 1;
    }
    // Identity only: a clone with the same type still compares as different.
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(m_type.c_str(), out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(L"/tmp/clip", out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = nullptr;
        return 2;
    }

private:
    std::wstring m_type;
};

// One event as a listener saw it while it was being delivered.
struct Heard
{
    uint32_t group;
    uint32_t code;
    void* sender;
    void* player;
    uint32_t value;
    std::wstring name;
    std::wstring text;
};

// Copies what it needs out of each event during delivery, since the record and its strings need
// not outlive the call. The lock lets the test thread read the log while events are still coming
// in.
class EventLog final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        Heard heard{YOSEventGroup(record->id), YOSEventCode(record->id), YOSEventSender(record), YOSEventData(record),
                    0, L"", L""};
        // Events of other types are dropped here, before any group or code is interpreted: those
        // numbers have a meaning only within the module's own type.
        if (YOSEventTypeNumber(record->id) != YMSModuleState().eventType)
            return;
        // The size is tested before the cast, because the additional field exists only in a record
        // at least that long. For other events value stays 0.
        if (heard.group == YMS_EVENT_GROUP_CLIP && heard.code == YMS_EVENT_CLIP_PLAY_STATE &&
            record->size >= sizeof(YMS_PLAY_STATE_EVENT_RECORD))
            heard.value = reinterpret_cast<const YMS_PLAY_STATE_EVENT_RECORD*>(record)->playing;
        if (heard.group == YMS_EVENT_GROUP_CLIP && heard.code == YMS_EVENT_CLIP_NOTIFY &&
            record->size >= sizeof(YMS_CLIP_NOTIFY_EVENT_RECORD))
        {
            const auto* notify = reinterpret_cast<const YMS_CLIP_NOTIFY_EVENT_RECORD*>(record);
            // The strings live until the event is done; ASan sees a read of
            // anything freed earlier.
            YOSString* name = static_cast<YOSString*>(notify->nameAccessor(notify->name, 1));
            YOSString* text = static_cast<YOSString*>(notify->valueAccessor(notify->value, 1));
            heard.name = name->GetBuffer();
            heard.text = text->GetBuffer();
        }
        // Taken only for the append, after the strings have been copied, so a reader waits no
        // longer than needed.
        std::lock_guard<std::mutex> guard(m_lock);
        m_heard.push_back(heard);
    }
    // Returns a copy, so callers can index it without the lock while the log goes on growing.
    std::vector<Heard> Events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_heard;
    }
    // Turns each event into "group/code", such as "2/1", so that a whole sequence is compared in
    // one expectation. It takes no lock itself: Events does, and this mutex cannot be locked twice
    // by one thread.
    std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        for (const Heard& heard : Events())
            codes.push_back(std::to_string(heard.group) + "/" + std::to_string(heard.code));
        return codes;
    }

private:
    std::mutex m_lock;
    std::vector<Heard> m_heard;
};

class PlayerProxyTest : public MediaModuleTest
{
protected:
    // The record must be in place before the maker is, as the maker writes through g_recorded
    // without a check. Both come before the base class sets up the module.
    void SetUp() override
    {
        g_recorded = &m_recorded;
        YMSSetRealPlayerMaker(&RecordingMaker);
        MediaModuleTest::SetUp();
        m_factory = Service<YMSMultimediaFactory>();
    }
    // The factory goes before the module it came from. The count of living players is checked only
    // after the module is down, and g_recorded is cleared last, since a recording player's
    // destructor still writes through it.
    void TearDown() override
    {
        m_factory.Release();
        MediaModuleTest::TearDown();
        YMSSetRealPlayerMaker(nullptr);
        EXPECT_EQ(m_recorded.alive, 0) << "a real player was left";
        g_recorded = nullptr;
    }
    YDKPtr<YMSMultimediaPlayer> NewPlayer()
    {
        YDKPtr<YMSMultimediaPlayer> player;
        EXPECT_TRUE(m_factory->CreatePlayer(&player));
        return player;
    }
    // Attach takes over the reference the new object was created with. Adding another one would
    // leave the clip alive after the test.
    static YDKPtr<YMSMultimediaClip> Clip(const wchar_t* type)
    {
        YDKPtr<YMSMultimediaClip> clip;
        clip.Attach(new TypedClip(type));
        return clip;
    }
    std::vector<std::string> Asked()
    {
        std::lock_guard<std::mutex> guard(m_recorded.lock);
        return m_recorded.asked;
    }

    // Part of the fixture, so each test starts with empty lists, zero counters and default
    // answers.
    Recorded m_recorded;
    YDKPtr<YMSMultimediaFactory> m_factory;
};

// Nothing has been opened, so there is no real player to ask: the proxy has to give every one of
// these answers by itself.
TEST_F(PlayerProxyTest, AClosedProxyAnswersAsNoPlayer)
{
    YDKPtr<YMSMultimediaPlayer> player = NewPlayer();
    yoreltest::ExpectInterfaceContract(player, {IID_YMSMultimediaPlayer});
    // Starting at -1 shows that GetSize writes zeros even though it reports failure.
    float width = -1, height = -1;
    EXPECT_FALSE(player->GetSize(&width, &height));
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
    EXPECT_EQ(player->GetState(), YMS_PLAYER_NONE);
    // The state is unsigned in the interface; the cast pins its bit pattern to that of -1.
    EXPECT_EQ(static_cast<int32_t>(player->GetState()), -1);
    EXPECT_FALSE(player->Draw(nullptr));
    EXPECT_FALSE(player->SetFlags(6, 2));
    EXPECT_EQ(player->GetFlags(), 0u);
    for (YOSBOOL answer : {player->SetSize(10, 10), player->Close(), player->Play(), player->Pause(), player->Stop(),
                           player->IsSeekable(), player->SetPosition(3), player->SkipForward(), player->SkipBackward(),
                           player->SetProperty(L"A", L"B"), player->SendCommand(L"GO")})
        EXPECT_EQ(answer, 0);
    EXPECT_EQ(player->GetDuration(), 0u);
    EXPECT_EQ(player->GetPosition(), 0u);
    YDKPtr<YOSString> value;
    EXPECT_FALSE(player->GetProperty(L"A", &value));
    EXPECT_TRUE(value.IsNull());
    player->OnMouseDown(1, 1, 1);
    player->OnKeyDown(65);
    player->SetFocus(1);
    EXPECT_EQ(player->Open(nullptr, nullptr), YMS_OPEN_UNSUPPORTED);
    EXPECT_EQ(player->GetState(), YMS_PLAYER_NONE) << "still closed";
    // Covers all calls above, the input calls without an answer included: none of them reached a
    // recording player.
    EXPECT_EQ(m_recorded.calls, 0);
    // Its own source, not the manager's.
    YDKPtr<YOSEventSource> own, managers;
    ASSERT_TRUE(player->GetEventSource(&own));
    ASSERT_TRUE(Service<YMSMultimediaManager>()->GetEventSource(&managers));
    EXPECT_NE(own.Get(), managers.Get());
}

// Each round opens a working clip first and then the case's clip, so it also shows that the
// earlier real player is let go whatever the second open gives.
TEST_F(PlayerProxyTest, TheClipsKindChoosesTheRealPlayerAndAFailedOpenKeepsNone)
{
    YDKPtr<YMSMultimediaPlayer> player = NewPlayer();
    const struct
    {
        const char* what;
        const wchar_t* type;
        // What the real player's Open would return, while the next field is what the proxy must
        // return. For the movie and the mp4 the maker refuses first, so this value is not used.
        uint32_t realAnswer;
        uint32_t answer;
        bool open;
    } cases[] = {
        {"audio", L"wav", YMS_OPEN_OK, YMS_OPEN_OK, true},
        {"audio in capitals", L"MP3", YMS_OPEN_OK, YMS_OPEN_OK, true},
        // Flash is not available: the movie does not open, and the clip
        // before it is closed.
        {"Flash movie", L"swf", YMS_OPEN_OK, YMS_OPEN_NO_FLASH, false},
        {"no supported type", L"mp4", YMS_OPEN_OK, YMS_OPEN_UNSUPPORTED, false},
        {"the real player fails", L"wav", 7, 7, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(player->Open(Clip(L"wav"), nullptr), YMS_OPEN_OK) << "a clip open before";
        m_recorded.openAnswer = c.realAnswer;
        EXPECT_EQ(player->Open(Clip(c.type), L"/tmp/attachments"), c.answer);
        // Back to success, or the next round's first open would fail with this case's answer.
        m_recorded.openAnswer = YMS_OPEN_OK;
        EXPECT_EQ(player->GetState() != YMS_PLAYER_NONE, c.open);
        EXPECT_EQ(m_recorded.alive, c.open ? 1 : 0) << "one real player at most, none after a failure";
    }
    const std::vector<std::string> asked = Asked();
    // Two questions are asked per round, so round n has its own clip at index 2n+1: index 1 is the
    // first wav, 5 the movie of round 2, and 7 the mp4 of round 3, whose kind is 0.
    EXPECT_EQ(asked[1], "1/0/0");
    EXPECT_EQ(asked[5], "4/0/0");
    EXPECT_EQ(asked[7], "0/0/0");
    EXPECT_EQ(m_recorded.lastOwner, static_cast<YMSMultimediaPlayerImpl*>(player.Get()));
    // The last case failed in the real player's Open, after the maker had already made the object,
    // so this also covers a player that was made but not kept.
    EXPECT_FALSE(player->Close()) << "the failed open left nothing to close";
    ASSERT_EQ(player->Open(Clip(L"wav"), nullptr), YMS_OPEN_OK);
    EXPECT_TRUE(player->Close());
    EXPECT_EQ(m_recorded.alive, 0);

    // The built-in choice: the default player takes only clips that give
    // their kind (these do not), and no Flash.
    YMSSetRealPlayerMaker(nullptr);
    // The proxy was created while the recording maker was set and still follows the change, so the
    // maker is looked up at each open.
    EXPECT_EQ(player->Open(Clip(L"wav"), nullptr), YMS_OPEN_UNSUPPORTED);
    EXPECT_EQ(player->Open(Clip(L"swf"), nullptr), YMS_OPEN_NO_FLASH);
    YMSSetRealPlayerMaker(&RecordingMaker);
}

TEST_F(PlayerProxyTest, FlagsChangeOnlyWhereTheRealPlayerAcceptsThem)
{
    YDKPtr<YMSMultimediaPlayer> player = NewPlayer();
    ASSERT_EQ(player->Open(Clip(L"wav"), nullptr), YMS_OPEN_OK);
    // Starting from 0, setting 6 gives 6 and clearing 2 leaves 4. In the other order the result
    // would be 6.
    EXPECT_TRUE(player->SetFlags(6, 2));
    EXPECT_EQ(player->GetFlags(), 4u) << "set first, then cleared";
    m_recorded.acceptFlags = false;
    // Refused by the real player, so the stored flags must stay 4 and not become the 1 that this
    // change would give.
    EXPECT_FALSE(player->SetFlags(1, 4));
    EXPECT_EQ(player->GetFlags(), 4u);
    m_recorded.acceptFlags = true;
    // The same change once accepted: 4 with 1 set is 5, and clearing 4 leaves 1.
    EXPECT_TRUE(player->SetFlags(1, 4));
    EXPECT_EQ(player->GetFlags(), 1u);
    float width = 0, height = 0;
    EXPECT_TRUE(player->GetSize(&width, &height));
    EXPECT_EQ(width, 320.0f);
    EXPECT_EQ(height, 240.0f);
    EXPECT_EQ(player->GetState(), YMS_PLAYER_PAUSED);
    YDKPtr<YOSString> value;
    EXPECT_TRUE(player->GetProperty(L"ANY", &value));
    EXPECT_STREQ(value->GetBuffer(), L"value");
}

// Four threads make 250 calls each, so 1000 right answers mean that none was lost or answered as
// if the player were closed.
TEST_F(PlayerProxyTest, EveryCallRunsOnTheGtkThread)
{
    YDKPtr<YMSMultimediaPlayer> player = NewPlayer();
    ASSERT_EQ(player->Open(Clip(L"wav"), nullptr), YMS_OPEN_OK);
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> answered{0};
    mediatest::WhileServingMainLoop([&] {
        // The workers are started and joined inside the call that keeps the main loop served.
        // Their calls are carried out on the main thread, so joining them without a served loop
        // would wait for ever.
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&] {
                for (int i = 0; i < 250; ++i)
                    if (player->GetState() == YMS_PLAYER_PAUSED)
                        ++answered;
            });
        for (std::thread& worker : workers)
            worker.join();
    });
    EXPECT_EQ(answered, 1000);
    std::lock_guard<std::mutex> guard(m_recorded.lock);
    // The set must hold exactly the main thread's id; one call run directly on a worker would add
    // a second.
    EXPECT_EQ(m_recorded.threads, (std::set<std::thread::id>{main}));
}

TEST_F(PlayerProxyTest, AProxysLifeIsAnnouncedAndItsEventsComeFromTheManager)
{
    YDKPtr<YMSMultimediaManager> manager = Service<YMSMultimediaManager>();
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(manager->GetEventSource(&source));
    // Declared before the listener and the host, so it is destroyed after both of them.
    EventLog log;
    YDKPtr<YOSEventListener> listener;
    g_oEventFactory->CreateEventListener(&log, 0, &listener);
    YDKPtr<YOSEventHost> host;
    g_oEventFactory->CreateEventHost(&host);
    // Subscribed before the proxy exists, or its creation event would be missed.
    ASSERT_TRUE(host->AddSource(source, listener));

    // Kept only to compare addresses after the proxy has gone; it is not dereferenced.
    YMSMultimediaPlayer* created = nullptr;
    {
        YDKPtr<YMSMultimediaPlayer> player = NewPlayer();
        created = player.Get();
        ASSERT_EQ(player->Open(Clip(L"wav"), nullptr), YMS_OPEN_OK);
        YDKPtr<YOSList> players;
        ASSERT_TRUE(manager->GetPlayers(&players));
        EXPECT_EQ(players->GetCount(), 1u);
        // Let go here so that no reference held through the list can put off the proxy's end.
        players.Release();
        // Another holder keeps it listed.
        YDKPtr<YMSMultimediaPlayer> second = player;
        player.Release();
        YMSMultimediaPlayerImpl* owner = m_recorded.lastOwner;
        owner->NotifyStateChanged();
        EXPECT_EQ(owner->NotifyRedraw(), 0) << "the manager posted";
        owner->NotifyPropertyChanged(YMS_PROPERTY_CHANGED, L"VOLUME");
        // Waits for these four before the block ends, so that what follows can only come from the
        // proxy's end.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return log.Events().size() == 4; }))
            << ::testing::PrintToString(log.Codes());
        // The real player's close while the proxy goes posts nothing.
        m_recorded.notifyOnClose = true;
    }
    // At least five, not exactly five: a surplus event then shows up in the comparison of codes
    // below instead of as a timeout.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return log.Events().size() >= 5; }));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return m_recorded.alive == 0; }));
    host->RemoveSource(source, listener);
    // The exact sequence: "0/0" for the creation first and "0/1" for the end last. A state change
    // posted from the real player's Close would appear as an additional entry.
    EXPECT_EQ(log.Codes(), (std::vector<std::string>{"0/0", "1/0", "2/0", "2/1", "0/1"}));
    for (const Heard& heard : log.Events())
    {
        // Every event names the manager's source as its sender, although each proxy has a source
        // of its own.
        EXPECT_EQ(heard.sender, static_cast<void*>(source.Get()));
        EXPECT_EQ(heard.player, static_cast<void*>(created));
    }
    EXPECT_EQ(log.Events()[2].value, 1u);
    EXPECT_EQ(log.Events()[3].name, YMS_PROPERTY_CHANGED);
    EXPECT_EQ(log.Events()[3].text, L"VOLUME");
    YDKPtr<YOSList> players;
    ASSERT_TRUE(manager->GetPlayers(&players));
    // Being listed by the manager must not keep a proxy alive, and an ended one must leave the
    // list.
    EXPECT_TRUE(players->IsEmpty());
}
} // namespace
