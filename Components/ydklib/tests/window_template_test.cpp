// The window template's dispatch over synthetic window events: which
// handler each group and code reaches, with which values, and what it
// ignores.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestInstallation.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKWindow.h"

namespace
{
YWSWindow* const kSender = reinterpret_cast<YWSWindow*>(static_cast<uintptr_t>(0x5E4D));
YGSGraphics* const kGraphics = reinterpret_cast<YGSGraphics*>(static_cast<uintptr_t>(0x6A));
YWSDataObject* const kData = reinterpret_cast<YWSDataObject*>(static_cast<uintptr_t>(0xDA7A));

// Writes every handler call as one line: the handler's name, then its
// values after the sender (the sender itself must be kSender).
class RecordingWindow : public YDKWindow<YWSWindow>
{
public:
    std::vector<std::string> calls;
    bool senderSeen = true;
    uint8_t closeAnswer = 0;
    const YWS_TOUCH_POINT* touchPoints = nullptr;

    YOSEventListener* Listener() const { return m_pListener; }
    uint32_t TypeNumber() const { return m_nWindowEventType; }

#define YDK_TEST_PLAIN(name) \
    void name(YWSWindow* sender) override { Note(sender, #name); }
    YDK_TEST_PLAIN(OnWindowGroup0Code0)
    YDK_TEST_PLAIN(OnWindowGroup0Code1)
    YDK_TEST_PLAIN(OnWindowGroup160Code0)
    YDK_TEST_PLAIN(OnWindowGroup160Code1)
    YDK_TEST_PLAIN(OnWindowGroup160Code2)
    YDK_TEST_PLAIN(OnWindowActiveChanged)
    YDK_TEST_PLAIN(OnWindowGroup160Code4)
    YDK_TEST_PLAIN(OnWindowSize)
    YDK_TEST_PLAIN(OnWindowGroup160Code6)
    YDK_TEST_PLAIN(OnWindowGroup160Code7)
    YDK_TEST_PLAIN(OnWindowGroup160Code8)
    YDK_TEST_PLAIN(OnWindowGroup160Code9)
    YDK_TEST_PLAIN(OnWindowGroup160Code10)
    YDK_TEST_PLAIN(OnWindowGroup160Code11)
    YDK_TEST_PLAIN(OnWindowInitialize)
    YDK_TEST_PLAIN(OnWindowClosed)
    YDK_TEST_PLAIN(OnWindowGroup163Code9)
    YDK_TEST_PLAIN(OnWindowTextChanged)
    YDK_TEST_PLAIN(OnWindowGroup176Code1)
    YDK_TEST_PLAIN(OnWindowGroup176Code2)
    YDK_TEST_PLAIN(OnWindowCheckChanged)
    YDK_TEST_PLAIN(OnWindowGroup178Code0)
    YDK_TEST_PLAIN(OnWindowListSelectionChanged)
    YDK_TEST_PLAIN(OnWindowGroup180Code0)
#undef YDK_TEST_PLAIN

#define YDK_TEST_MOUSE(name)                                                                                      \
    void name(YWSWindow* sender, uint8_t button, float x, float y, int32_t a, int32_t b, int32_t c, int32_t d,    \
              uint32_t value) override                                                                            \
    {                                                                                                             \
        Note(sender, #name, int(button), x, y, a, b, c, d, value);                                                \
    }
    YDK_TEST_MOUSE(OnWindowMouseMove)
    YDK_TEST_MOUSE(OnWindowMouseDown)
    YDK_TEST_MOUSE(OnWindowMouseUp)
    YDK_TEST_MOUSE(OnWindowGroup163Code3)
    YDK_TEST_MOUSE(OnWindowGroup163Code4)
#undef YDK_TEST_MOUSE

#define YDK_TEST_TOUCH(name)                                                                                      \
    void name(YWSWindow* sender, uint32_t value, uint8_t kind, uint32_t count, const YWS_TOUCH_POINT* points,     \
              uint32_t extra) override                                                                            \
    {                                                                                                             \
        touchPoints = points;                                                                                     \
        Note(sender, #name, value, int(kind), count, points != nullptr ? points[count - 1].id : 0, extra);        \
    }
    YDK_TEST_TOUCH(OnWindowTouchBegin)
    YDK_TEST_TOUCH(OnWindowTouchUpdate)
    YDK_TEST_TOUCH(OnWindowTouchEnd)
#undef YDK_TEST_TOUCH

#define YDK_TEST_DROP(name)                                                                                       \
    void name(YWSWindow* sender, uint8_t button, float x, float y, YWSDataObject* data, uint32_t allowed,         \
              uint32_t* effect) override                                                                          \
    {                                                                                                             \
        Note(sender, #name, int(button), x, y, data == kData, allowed);                                          \
        if (effect != nullptr)                                                                                    \
            *effect = 2;                                                                                          \
    }
    YDK_TEST_DROP(OnWindowDropEnter)
    YDK_TEST_DROP(OnWindowDropOver)
    YDK_TEST_DROP(OnWindowDropLeave)
    YDK_TEST_DROP(OnWindowDropDrop)
    YDK_TEST_DROP(OnWindowDropFeedback)
#undef YDK_TEST_DROP

    void OnWindowClose(YWSWindow* sender, uint8_t* answer) override
    {
        Note(sender, "OnWindowClose");
        if (answer != nullptr)
            *answer = closeAnswer;
    }
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override { Note(sender, "OnWindowKeyDown", int(key)); }
    void OnWindowKeyUp(YWSWindow* sender, uint8_t key) override { Note(sender, "OnWindowKeyUp", int(key)); }
    void OnWindowGroup163Code7(YWSWindow* sender, uint32_t value) override
    {
        Note(sender, "OnWindowGroup163Code7", value);
    }
    void OnWindowContextMenu(YWSWindow* sender, float x, float y) override
    {
        Note(sender, "OnWindowContextMenu", x, y);
    }
    void OnWindowGroup163Code8(YWSWindow* sender, uint8_t direction, float x, float y, int32_t steps) override
    {
        Note(sender, "OnWindowGroup163Code8", int(direction), x, y, steps);
    }
    void OnWindowPositionChanging(YWSWindow* sender, int32_t position) override
    {
        Note(sender, "OnWindowPositionChanging", position);
    }
    void OnWindowPositionChanged(YWSWindow* sender, int32_t position) override
    {
        Note(sender, "OnWindowPositionChanged", position);
    }
    void OnWindowGroup179Code1(YWSWindow* sender, uint16_t item, const wchar_t* text, uint8_t* accept) override
    {
        Note(sender, "OnWindowGroup179Code1", item, text != nullptr ? YDKToUTF8(text) : std::string("<none>"));
        if (accept != nullptr)
            *accept = 1;
    }
    void OnWindowGroup179Code2(YWSWindow* sender, uint16_t item) override
    {
        Note(sender, "OnWindowGroup179Code2", item);
    }
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t l, int32_t t, int32_t r, int32_t b) override
    {
        Note(sender, "OnWindowDraw", graphics == kGraphics, l, t, r, b);
    }
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override { Note(sender, "OnWindowCommand", id); }
    void OnWindowDragEnd(YWSWindow* sender, YWSDataObject* data, uint32_t effect) override
    {
        Note(sender, "OnWindowDragEnd", data == kData, effect);
    }

private:
    template <class... Values> void Note(YWSWindow* sender, const char* name, Values... values)
    {
        senderSeen = senderSeen && sender == kSender;
        std::ostringstream line;
        line << name;
        ((line << ' ' << values), ...);
        calls.push_back(line.str());
    }
};

// Overrides only the paint handler.
class DrawOnlyWindow : public YDKWindow<YWSWindow>
{
public:
    int draws = 0;
    void OnWindowDraw(YWSWindow*, YGSGraphics*, int32_t, int32_t, int32_t, int32_t) override { ++draws; }
};

class WindowTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(YDKBindCoreServices(m_core.Root(), nullptr)); }
    void TearDown() override { YDKReleaseCoreServices(); }

    // Delivers the record through the window's listener, as the window
    // system does.
    static void Deliver(RecordingWindow& window, const YWS_EVENT_RECORD& record)
    {
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event));
        window.Listener()->OnEvent(event);
    }
    static YWS_EVENT_RECORD Record(uint32_t type, uint32_t group, uint32_t code)
    {
        return YWSMakeEventRecord(type, group, code, kSender);
    }

    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
};

struct DispatchCase
{
    uint32_t group;
    uint32_t code;
    void (*fill)(YWS_EVENT_RECORD&);
    const char* expected; // null: no handler
};

void NoPayload(YWS_EVENT_RECORD&) {}
void Mouse151(YWS_EVENT_RECORD& r)
{
    r.mouse = YWS_MOUSE_PAYLOAD{151, 1.5f, 2.5f, {3, 4, 5, 6}, 7};
}
void Mouse152(YWS_EVENT_RECORD& r)
{
    r.mouse = YWS_MOUSE_PAYLOAD{YWS_BUTTON_CONTEXT_MENU, 10, 20, {3, 4, 5, 6}, 7};
}
void KeyEscape(YWS_EVENT_RECORD& r)
{
    r.key.key = YWS_KEY_ESCAPE;
}
void WideCommand(YWS_EVENT_RECORD& r)
{
    r.command.command = 0x12345;
}
void Paint(YWS_EVENT_RECORD& r)
{
    r.paint = YWS_PAINT_PAYLOAD{YWSReference(kGraphics), 1, 2, 30, 40};
}
void Touch(YWS_EVENT_RECORD& r)
{
    r.touch.value = 11;
    r.touch.kind = 12;
    r.touch.extra = 13;
    r.touch.count = 2;
    r.touch.points[0].id = 100;
    r.touch.points[1].id = 101;
}
void Wheel(YWS_EVENT_RECORD& r)
{
    r.wheel = YWS_WHEEL_PAYLOAD{1, 5, 6, -1};
}
void Position(YWS_EVENT_RECORD& r)
{
    r.value.value = static_cast<uint32_t>(-3);
}
void Drop(YWS_EVENT_RECORD& r)
{
    r.drop.mouse = YWS_MOUSE_PAYLOAD{YWS_BUTTON_LEFT, 8, 9, YWS_INPUT_INFO_MOUSE, 0};
    r.drop.data = YWSReference(kData);
    r.drop.allowed = 3;
}
uint8_t g_labelAccept = 0;
void Label(YWS_EVENT_RECORD& r)
{
    r.label = YWS_LABEL_PAYLOAD{0x12345, L"Maps", &g_labelAccept};
}
void Drag(YWS_EVENT_RECORD& r)
{
    r.drag = YWS_DRAG_PAYLOAD{YWSReference(kData), 2};
}

const DispatchCase kDispatchCases[] = {
    {0, 0, NoPayload, "OnWindowGroup0Code0"},
    {0, 2, NoPayload, nullptr},
    {160, 3, NoPayload, "OnWindowActiveChanged"},
    {160, 5, NoPayload, "OnWindowSize"},
    {160, 11, NoPayload, "OnWindowGroup160Code11"},
    {160, 12, NoPayload, nullptr},
    {160, 254, NoPayload, "OnWindowInitialize"},
    {160, 255, NoPayload, "OnWindowClosed"},
    {161, 0, NoPayload, "OnWindowClose"},
    {161, 1, NoPayload, nullptr},
    {162, 0, Paint, "OnWindowDraw 1 1 2 30 40"},
    {162, 1, WideCommand, "OnWindowCommand 9029"}, // 0x2345: the low 16 bits
    {163, 1, Mouse151, "OnWindowMouseDown 151 1.5 2.5 3 4 5 6 7"},
    {163, 3, Mouse151, "OnWindowGroup163Code3 151 1.5 2.5 3 4 5 6 7"},
    {163, 3, Mouse152, "OnWindowContextMenu 10 20"},
    {163, 4, Mouse151, "OnWindowGroup163Code4 151 1.5 2.5 3 4 5 6 7"},
    {163, 5, KeyEscape, "OnWindowKeyDown 71"},
    {163, 6, KeyEscape, "OnWindowKeyUp 71"},
    {163, 8, Wheel, "OnWindowGroup163Code8 1 5 6 -1"},
    {163, 9, NoPayload, "OnWindowGroup163Code9"},
    // value, kind, count, the last point's id, then the word at 32 last
    {163, 10, Touch, "OnWindowTouchBegin 11 12 2 101 13"},
    {163, 12, Touch, "OnWindowTouchEnd 11 12 2 101 13"},
    {163, 13, Mouse151, nullptr},
    {176, 2, NoPayload, "OnWindowGroup176Code2"},
    {177, 0, NoPayload, "OnWindowCheckChanged"},
    {178, 1, Position, "OnWindowPositionChanging -3"},
    {178, 2, Position, "OnWindowPositionChanged -3"},
    {179, 1, Label, "OnWindowGroup179Code1 9029 Maps"}, // the item's low 16 bits
    {179, 2, Position, "OnWindowGroup179Code2 65533"},
    {180, 0, NoPayload, "OnWindowGroup180Code0"},
    {208, 0, Drop, "OnWindowDropEnter 147 8 9 1 3"},
    {208, 4, Drop, "OnWindowDropFeedback 147 8 9 1 3"},
    {208, 5, Drop, nullptr},
    {209, 0, Drag, "OnWindowDragEnd 1 2"},
    {209, 1, Drag, nullptr},
    {200, 0, NoPayload, nullptr},
};

TEST_F(WindowTemplateTest, EachGroupAndCodeReachesItsHandlerWithItsValues)
{
    RecordingWindow window;
    ASSERT_NE(window.Listener(), nullptr);
    ASSERT_EQ(window.TypeNumber(), g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT));
    ASSERT_NE(window.TypeNumber(), 0u);
    for (const DispatchCase& c : kDispatchCases)
    {
        window.calls.clear();
        YWS_EVENT_RECORD record = Record(window.TypeNumber(), c.group, c.code);
        c.fill(record);
        Deliver(window, record);
        const std::string where = std::to_string(c.group) + "/" + std::to_string(c.code);
        if (c.expected == nullptr)
            EXPECT_TRUE(window.calls.empty()) << where << ": " << (window.calls.empty() ? "" : window.calls[0]);
        else
            EXPECT_EQ(window.calls, std::vector<std::string>{c.expected}) << where;
    }
    EXPECT_TRUE(window.senderSeen);
    EXPECT_EQ(g_labelAccept, 1) << "the label handler's answer reaches the window system";
}

TEST_F(WindowTemplateTest, OtherTypeNumbersAndShortRecordsCallNothing)
{
    RecordingWindow window;
    for (uint32_t type : {window.TypeNumber() + 1, 0u, 3u})
        for (uint32_t group : {160u, 162u, 163u})
        {
            YWS_EVENT_RECORD record = Record(type, group, 1);
            Mouse151(record);
            Deliver(window, record);
        }
    // Bits 28 to 31 of the id are not the type's.
    YWS_EVENT_RECORD high = Record(window.TypeNumber(), 160, 5);
    high.id |= 0xF0000000u;
    Deliver(window, high);
    EXPECT_EQ(window.calls, std::vector<std::string>{"OnWindowSize"});
    window.calls.clear();

    // A record shorter than a window record is not read.
    YOS_EVENT_RECORD shortRecord = {YOS_EVENT_RECORD_LONG_SIZE, YOSMakeEventId(window.TypeNumber(), 162, 1), kSender,
                                    &YOSEventValueAccessor, nullptr, nullptr};
    YDKPtr<YOSEvent> event;
    ASSERT_TRUE(g_oEventFactory->CreateEvent(&shortRecord, &event));
    window.OnEvent(event);
    window.OnEvent(nullptr);
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(WindowTemplateTest, OutValuesReachTheSenderAndTouchPointsFollowOneAnother)
{
    RecordingWindow window;
    // The close answer and the drop effect are written where the record points.
    uint8_t answer = 0;
    window.closeAnswer = 1;
    YWS_EVENT_RECORD close = Record(window.TypeNumber(), 161, 0);
    close.close.answer = &answer;
    Deliver(window, close);
    EXPECT_EQ(answer, 1);

    uint32_t effect = 0;
    YWS_EVENT_RECORD drop = Record(window.TypeNumber(), 208, 3);
    Drop(drop);
    drop.drop.effect = &effect;
    Deliver(window, drop);
    EXPECT_EQ(effect, 2u);

    // The handler gets the first point of the event's own record; the next
    // one follows it.
    YDKPtr<YOSEvent> event;
    YWS_EVENT_RECORD touch = Record(window.TypeNumber(), 163, 11);
    Touch(touch);
    ASSERT_TRUE(g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&touch), &event));
    window.Listener()->OnEvent(event);
    const YWS_EVENT_RECORD* copy = YWSEventRecord(event);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(window.touchPoints, &copy->touch.points[0]);
    EXPECT_EQ(window.touchPoints[1].id, 101u);
    EXPECT_EQ(window.calls.back(), "OnWindowTouchUpdate 11 12 2 101 13");
}

TEST_F(WindowTemplateTest, AClassOverridingOnlyTheDrawHandlerIgnoresTheRest)
{
    DrawOnlyWindow window;
    RecordingWindow probe;
    for (const DispatchCase& c : kDispatchCases)
    {
        YWS_EVENT_RECORD record = Record(probe.TypeNumber(), c.group, c.code);
        c.fill(record);
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event));
        window.OnEvent(event);
    }
    EXPECT_EQ(window.draws, 1);
}

TEST(WindowTemplateUnbound, WithoutAnEventFactoryItHasNoListenerAndHearsNothing)
{
    RecordingWindow window;
    EXPECT_EQ(window.Listener(), nullptr);
    EXPECT_EQ(window.TypeNumber(), 0u);
    window.OnEvent(nullptr);
    EXPECT_TRUE(window.calls.empty());
}
} // namespace
