// Multimedia windows: a clip that plays itself is drawn, clicked, typed at
// and asked for properties through the window, and its events repaint it.
#include <map>
#include <string>

#include "WindowTestSupport.h"
#include "XdotoolHand.h"
#include "YDKWindow.h"
#include "YorelCounted.h"
#include "YorelPlayingClip.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"

namespace
{
using yoreltest::PumpUntil;
using yoreltest::ScreenPixel;

// 400 x 300, filled with its colour; counts clicks, keeps keys and
// properties, and reports its own changes on its source.
class RedPlayer final : public yoreldouble::Counted<YMSMultimediaPlayer>
{
public:
    // The source is made with the player itself and lives as long as it does: the player holds one
    // reference and gives it up in the destructor.
    RedPlayer() { g_oEventFactory->CreateEventSource(static_cast<YMSMultimediaPlayer*>(this), nullptr, &source); }
    ~RedPlayer() override { YOSSafeRelease(source); }
    YOSBOOL GetSize(float* width, float* height) override
    {
        *width = 400;
        *height = 300;
        return 1;
    }
    // The size given here is the one Draw fills, so the coloured area follows whatever was set
    // last.
    YOSBOOL SetSize(float width, float height) override
    {
        shownWidth = width;
        shownHeight = height;
        return 1;
    }
    uint32_t Open(YMSMultimediaClip*, const wchar_t*) override { return YMS_OPEN_OK; }
    YOSBOOL Play() override { return 1; }
    YOSBOOL Pause() override { return 1; }
    YOSBOOL Stop() override { return 1; }
    uint32_t GetState() override { return YMS_PLAYER_STOPPED; }
    YOSBOOL Draw(YGSGraphics* graphics) override
    {
        // Colour and size are read afresh on each draw, so a new value in color shows on the
        // screen only after another Draw.
        graphics->FillRectangle(0, 0, shownWidth, shownHeight, color);
        ++draws;
        return 1;
    }
    void OnMouseMove(uint32_t, float, float) override {}
    void OnMouseDown(uint32_t, float x, float y) override
    {
        // The press alone counts as the click; the release is ignored. The coordinates are kept as
        // they come, so a test can check which origin they were measured from.
        ++clicks;
        lastX = x;
        lastY = y;
    }
    void OnMouseUp(uint32_t, float, float) override {}
    void OnDoubleClick(uint32_t, float, float) override {}
    // Characters pile up while lastKey holds just the latest key, so a test can still find an
    // earlier character after more typing.
    void OnCharacter(uint32_t character) override { typed += static_cast<wchar_t>(character); }
    void OnKeyDown(uint32_t key) override { lastKey = key; }
    void SetFocus(YOSBOOL) override {}
    YOSBOOL SetProperty(const wchar_t* name, const wchar_t* text) override
    {
        properties[name] = text;
        return 1;
    }
    YOSBOOL GetProperty(const wchar_t* name, YOSString** out) override
    {
        // Looked up with find, since indexing the map would add an empty entry for a name nobody
        // set. An unknown name returns 0 and leaves out untouched.
        auto found = properties.find(name);
        return found != properties.end() && g_oObjectFactory->CreateString(found->second.c_str(), out);
    }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = source;
        // The caller gets a reference of its own, which its smart pointer later releases; without
        // the Retain that release would use up the player's reference.
        if (source != nullptr)
            source->Retain();
        return source != nullptr;
    }
    // A change of the clip's own: the property and its event.
    void Change(const wchar_t* name, const wchar_t* text)
    {
        // Stored before the event is posted, so a listener that asks for the property on hearing
        // the event reads the new text.
        properties[name] = text;
        // Kept until the player goes: the event names them.
        event.Release();
        property.Release();
        g_oObjectFactory->CreateString(YMS_PROPERTY_CHANGED, &event);
        // The event carries the property's name and not its new text: Change(L"X", L"2") is heard
        // as "YMS_PROPERTY_CHANGED/X", and whoever wants the 2 asks GetProperty for it.
        g_oObjectFactory->CreateString(name, &property);
        YMS_CLIP_NOTIFY_EVENT_RECORD record = {};
        // CreateEvent is handed the header's address alone, so the size has to cover the whole
        // clip record, with the name and value behind the header.
        record.header.size = sizeof(record);
        record.header.id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&YMS_EVENT_TYPE_PLAYER),
                                          YMS_EVENT_GROUP_CLIP, YMS_EVENT_CLIP_NOTIFY);
        record.header.sender = source;
        record.header.senderAccessor = &YOSEventValueAccessor;
        // The record holds plain pointers, each with the accessor that a reader calls to get at
        // the object. The strings are therefore members and not locals of Change, which returns
        // before the event is read.
        record.name = event;
        record.nameAccessor = &YOSEventValueAccessor;
        record.value = property;
        record.valueAccessor = &YOSEventValueAccessor;
        YDKPtr<YOSEvent> posted;
        // A failed ASSERT leaves Change and not the test that called it; here it keeps a null
        // event from being posted.
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record.header, &posted));
        EXPECT_TRUE(source->Post(posted));
    }

    YDKPtr<YOSString> event, property;
    YOSEventSource* source = nullptr;
    // Alpha is the top byte. ScreenPixel values are compared without it, so 0xFFFF0000 here is
    // 0xFF0000 on the screen.
    uint32_t color = 0xFFFF0000;
    float shownWidth = 400, shownHeight = 300;
    int draws = 0, clicks = 0;
    // Minus one lies outside the window, so a position never reported can't pass for a click at
    // the origin.
    float lastX = -1, lastY = -1;
    uint32_t lastKey = 0;
    std::wstring typed;
    std::map<std::wstring, std::wstring> properties;
};

// What a listener of the player's source hears: the clip notifications
// queued for it, read on this thread.
class SourceListener
{
public:
    explicit SourceListener(YOSEventSource* source) : m_source(source)
    {
        g_oEventFactory->CreateEventQueue(&m_queue);
        EXPECT_TRUE(m_source->AddListener(m_queue));
    }
    // The source is kept as a plain pointer without a reference, so it must outlive the listener.
    // The test declares its source pointer first, which makes it go last.
    ~SourceListener() { m_source->RemoveListener(m_queue); }
    std::vector<std::wstring> Heard()
    {
        // Pop waits for an event: only after Peek saw one.
        for (;;)
        {
            YDKPtr<YOSEvent> peeked, event;
            if (!m_queue->Peek(&peeked) || peeked.IsNull() || !m_queue->Pop(&event) || event.IsNull())
                break;
            const YOS_EVENT_RECORD* record = event->GetData();
            // Events of another group or code have been popped by now and are simply dropped. The
            // cast below relies on this check, because only the id tells that the record is the
            // longer clip one.
            if (YOSEventGroup(record->id) == YMS_EVENT_GROUP_CLIP && YOSEventCode(record->id) == YMS_EVENT_CLIP_NOTIFY)
            {
                const auto* notify = reinterpret_cast<const YMS_CLIP_NOTIFY_EVENT_RECORD*>(record);
                auto* name = static_cast<YOSString*>(notify->nameAccessor(notify->name, 1));
                auto* value = static_cast<YOSString*>(notify->valueAccessor(notify->value, 1));
                m_heard.push_back(std::wstring(name->GetBuffer()) + L"/" + value->GetBuffer());
            }
        }
        // Returns all that was heard since the start and not just what is new, so a call that
        // drains the queue inside PumpUntil loses nothing for the call after it.
        return m_heard;
    }

private:
    std::vector<std::wstring> m_heard;
    YOSEventSource* m_source;
    YDKPtr<YOSEventQueue> m_queue;
};

TEST(MultimediaWindow, PlaysTheClipsOwnPlayerAndFeedsItTheWindowsInput)
{
    YDKPtr<YWSWindow> top;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Media", 100, 100, 500, 400, 0x14000, 0, nullptr, &top));
    RedPlayer* player = nullptr;
    YDKPtr<YMSMultimediaClip> clip;
    // The lambda notes the player it makes, which is how the test reaches the object that the
    // window plays.
    clip.Attach(new yoreldouble::PlayingClip([&]() -> YMSMultimediaPlayer* { return player = new RedPlayer(); }));
    YDKPtr<YWSWindow> media;
    // The child sits at 50, 40 in a top window at 100, 100, so its origin on the screen is 150,
    // 140 and its centre, probed below, is 350, 290.
    ASSERT_TRUE(g_oWindowFactory->CreateMultimediaWindow(L"RESULTS_FLASH_WINDOW", 50, 40, 400, 300, 20482, 0, top,
                                                         clip, &media));
    ASSERT_NE(player, nullptr);
    YDKPtr<YMSMultimediaPlayer> got;
    ASSERT_TRUE(media->GetPlayer(&got));
    EXPECT_EQ(got.Get(), static_cast<YMSMultimediaPlayer*>(player));
    // Other windows have none.
    YDKPtr<YMSMultimediaPlayer> none;
    EXPECT_FALSE(top->GetPlayer(&none));
    EXPECT_TRUE(none.IsNull());

    ASSERT_TRUE(top->Show(1));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(100 + 50 + 200, 100 + 40 + 150) == 0xFF0000; }));
    // The point 120, 120 is in the top window but left of and above the child, so the player's red
    // must not reach it.
    EXPECT_NE(ScreenPixel(100 + 20, 100 + 20), 0xFF0000u);
    yoreltest::SaveScreen("multimedia_window.png", 100, 100, 500, 400);

    // A person's click lands on the player in the window's coordinates.
    ASSERT_TRUE(yoreltest::Xdotool("mousemove 260 210 sleep 0.05 click 1"));
    ASSERT_TRUE(PumpUntil([&] { return player->clicks == 1; }));
    // The click at 260, 210 should arrive as 110, 70, give or take a pixel.
    EXPECT_NEAR(player->lastX, 260 - 150, 1.0f);
    EXPECT_NEAR(player->lastY, 210 - 140, 1.0f);

    // Properties pass through; a change of the clip's own reaches a listener
    // of its source and repaints the window.
    ASSERT_TRUE(got->SetProperty(L"X", L"1"));
    YDKPtr<YOSString> value;
    ASSERT_TRUE(got->GetProperty(L"X", &value));
    EXPECT_STREQ(value->GetBuffer(), L"1");
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(got->GetEventSource(&source));
    SourceListener listener(source);
    // Setting the colour repaints nothing by itself, and no call below asks for a repaint, so the
    // blue pixel has to come from the event that Change posts.
    player->color = 0xFF0000FF;
    player->Change(L"X", L"2");
    ASSERT_TRUE(PumpUntil([&] { return !listener.Heard().empty(); }));
    EXPECT_EQ(listener.Heard(), (std::vector<std::wstring>{L"YMS_PROPERTY_CHANGED/X"}));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(100 + 50 + 200, 100 + 40 + 150) == 0x0000FF; }));

    // Keys while it has the focus.
    ASSERT_TRUE(media->SetFocus());
    // Focus may arrive some time after SetFocus returns, and keys sent before it would not go to
    // this window.
    ASSERT_TRUE(PumpUntil([&] { return media->HasFocus() != 0; }));
    ASSERT_TRUE(yoreltest::Xdotool("key space type q"));
    // The space is typed before the q, so once the q is there the key and the space can be checked
    // without more waiting.
    ASSERT_TRUE(PumpUntil([&] { return player->typed.find(L'q') != std::wstring::npos; }));
    EXPECT_EQ(player->lastKey != 0, true);
    EXPECT_NE(player->typed.find(L' '), std::wstring::npos);
    media->Destroy();
    top->Destroy();
}

TEST(MultimediaWindow, NoClipOrNoPlayerGivesNoWindow)
{
    YDKPtr<YWSWindow> top;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Media", 0, 0, 200, 200, 0x14000, 0, nullptr, &top));
    YDKPtr<YWSWindow> media;
    EXPECT_FALSE(g_oWindowFactory->CreateMultimediaWindow(L"M", 0, 0, 100, 100, 0, 0, top, nullptr, &media));
    EXPECT_TRUE(media.IsNull());
    // Neither the clip nor the facility's factory plays it.
    YDKPtr<YMSMultimediaClip> mute;
    mute.Attach(new yoreldouble::PlayingClip(nullptr));
    EXPECT_FALSE(g_oWindowFactory->CreateMultimediaWindow(L"M", 0, 0, 100, 100, 0, 0, top, mute, &media));
    EXPECT_TRUE(media.IsNull());
    // The refused windows must not leave a half-made child behind in their parent.
    EXPECT_EQ(top->GetChildCount(), 0u);
    top->Destroy();
}
} // namespace
