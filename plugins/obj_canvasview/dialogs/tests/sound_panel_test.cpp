// The sound panel in a shown window with the tests' player: the clip's
// picture fitted into the preview (probed on the screen), pointer input in
// clip coordinates, drops of page objects, loading files, the player's
// redraws, and what it keeps without a player or a multimedia system.
#include <fstream>
#include <string>

#include "ActionsTestSupport.h"
#include "YOMDocumentFiles.h"
#include "YSASoundPanel.h"

namespace
{
using namespace actionstest;
using fakemultimedia::FakePlayer;

constexpr uint32_t kPicture = 0x2040C0;
// The panel's colours are cut to their low 24 bits, the form in which the pixels read from the
// screen are compared.
constexpr uint32_t kBackground = YSASoundPanel::kBackground & 0xFFFFFF;
constexpr uint32_t kFrame = YSASoundPanel::kFrame & 0xFFFFFF;

// Creates the file in TMPDIR, or in /tmp if that is not set, and returns its path. The content is
// just the word "sound": the tests need a path with an extension, not real audio. The stream is a
// temporary, so the file is written and closed before the path is returned. The same name gives
// the same path and overwrites the file.
std::wstring WriteFile(const std::string& name)
{
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/" + name;
    std::ofstream(path) << "sound";
    return yoreltest::Wide(path);
}

// Tests call Make before the other helpers, which go through m_panel and m_preview. Anything that
// changes how the fake media or the fake player answers is set before the clip that should meet
// it.
class SoundPanelTest : public ActionsTest
{
protected:
    void TearDown() override
    {
        m_panel.Release();
        ActionsTest::TearDown();
    }
    YSASoundPanel* Make()
    {
        m_document = Document({Page()});
        m_panel.Attach(new YSASoundPanel(Host(), m_document));
        ShowHost();
        m_preview = m_panel->GetPreview();
        // The preview has no useful size until the window is laid out, and the tests compute their
        // expected rectangles from that size. EXPECT is used since ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(yoreltest::PumpUntil([&] {
            float w = 0, h = 0;
            m_preview->GetClientSize(&w, &h);
            return w > 10 && h > 10;
        }));
        return m_panel.Get();
    }
    // The cast is unchecked and relies on the tests' player being the one in use. It returns null
    // if the panel has no player.
    FakePlayer* Player() { return static_cast<FakePlayer*>(m_panel->GetPlayer()); }
    YOSSIZE PreviewSize()
    {
        YOSSIZE size{0, 0};
        m_preview->GetClientSize(&size.width, &size.height);
        return size;
    }
    // The screen's pixel at a point of the preview, once it shows `want`.
    uint32_t PixelAt(float x, float y, uint32_t want)
    {
        YOSPOINT point{x, y};
        g_oWindowSystem->ClientToScreen(m_preview, &point);
        uint32_t seen = 0;
        // Painting comes some time after the change that causes it, so the pixel is read again
        // until it has the wanted colour. On a timeout the last colour seen is returned, and the
        // caller's comparison then shows what was really there.
        yoreltest::PumpUntil([&] {
            return (seen = yoreltest::ScreenPixel(static_cast<int>(point.x), static_cast<int>(point.y))) == want;
        });
        return seen;
    }
    // The rectangle the clip of that size takes when it is fitted and centred.
    YOSRECT Fit(float width, float height)
    {
        const YOSSIZE preview = PreviewSize();
        // The smaller ratio wins, so the whole clip fits. A 40x20 clip in a 200x120 preview has
        // the ratios 5 and 6. Scale 5 gives 200x100, with left 0 and top 60 - 50 = 10. Width and
        // height must not be 0, as both are divisors.
        const float scale = std::min(preview.width / width, preview.height / height);
        const float left = preview.width / 2 - scale * width / 2, top = preview.height / 2 - scale * height / 2;
        return YOSRECT{left, top, left + scale * width, top + scale * height};
    }
    YDKPtr<YOSObject> Value()
    {
        YDKPtr<YOSObject> value;
        m_panel->GetValue(&value);
        return value;
    }
    static std::string ClipFile(YOSObject* value)
    {
        YDKPtr<YMSMultimediaClip> clip = YOMAs<YMSMultimediaClip>(value);
        YDKPtr<YOSString> file;
        if (clip.IsNull() || !clip->GetFileName(&file) || file.IsNull())
            return "<none>";
        return YDKToUTF8(file->GetBuffer());
    }
    static std::string ClipType(YOSObject* value)
    {
        YDKPtr<YMSMultimediaClip> clip = YOMAs<YMSMultimediaClip>(value);
        YDKPtr<YOSString> type;
        if (clip.IsNull() || !clip->GetType(&type) || type.IsNull())
            return "<none>";
        return YDKToUTF8(type->GetBuffer());
    }
    // Drag data holding copies of the objects, as a drag of the page has.
    YDKPtr<YWSDataObject> Dragged(const std::vector<YDKPtr<YOMObject>>& objects)
    {
        YDKPtr<YWSDataObject> data;
        EXPECT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data));
        YOMClipboardManagerImpl* clipboard = YOMGlobals().clipboardManager.Get();
        // The objects first go into the clipboard manager as the current drag and are then
        // rendered into the data object, which is what the panel's drop methods are given.
        clipboard->SetObjects(YWS_DATA_KIND_DRAG, YOM_PASTE_OBJECTS, 0, YOMListOf(objects));
        clipboard->RenderData(data, clipboard->GetObjectFormat(), 0xFFFFFFFFu);
        return data;
    }
    YDKPtr<YOMObject> Media(const std::wstring& file, const wchar_t* type)
    {
        YDKPtr<YOMObject> object;
        YDKPtr<YMSMultimediaClip> clip = Clip(file, type);
        EXPECT_TRUE(Factory()->CreateMultimediaObject(100, 100, clip, nullptr, 255, &object));
        return object;
    }

    YDKPtr<YSASoundPanel> m_panel;
    YDKPtr<YOMDocument> m_document;
    // A plain pointer that holds no reference, so it may be used only while m_panel is alive.
    YWSWindow* m_preview = nullptr;
};

TEST_F(SoundPanelTest, FitsTheClipsPictureIntoThePreview)
{
    YSASoundPanel* panel = Make();
    ASSERT_NE(Player(), nullptr);
    const YOSSIZE preview = PreviewSize();
    struct Case
    {
        float width, height;
    };
    // An icon smaller than the preview is enlarged, a larger picture reduced.
    for (const Case& c : {Case{20, 10}, Case{1000, 2000}, Case{64, 64}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The player has to report the size before SetValue, because the clip's rectangle is read
        // right after it.
        Player()->width = c.width;
        Player()->height = c.height;
        panel->SetValue(Clip(WriteFile("beep.wav"), L"wav"));
        const YOSRECT want = Fit(c.width, c.height);
        const YOSRECT got = panel->GetClipRect();
        EXPECT_NEAR(got.left, want.left, 0.01);
        EXPECT_NEAR(got.top, want.top, 0.01);
        EXPECT_NEAR(got.right, want.right, 0.01);
        EXPECT_NEAR(got.bottom, want.bottom, 0.01);
        EXPECT_TRUE(got.right - got.left >= preview.width - 0.01 || got.bottom - got.top >= preview.height - 0.01)
            << "the fit touches two sides";
        // Painted: the picture inside, the background beside it, the frame.
        const float cx = (want.left + want.right) / 2, cy = (want.top + want.bottom) / 2;
        EXPECT_EQ(PixelAt(cx, cy, kPicture), kPicture);
        // The probes lie two pixels inside the corners, so rounding at the edge of the scaled
        // picture cannot decide the result.
        EXPECT_EQ(PixelAt(want.left + 2, want.top + 2, kPicture), kPicture);
        EXPECT_EQ(PixelAt(want.right - 2, want.bottom - 2, kPicture), kPicture);
        // The fit leaves free strips on two opposite sides at most. A strip is probed in its
        // middle, and only if it is wider than 4 pixels, so that the point stays clear of both the
        // frame and the picture.
        if (want.left > 4)
        {
            EXPECT_EQ(PixelAt(want.left / 2, cy, kBackground), kBackground);
        }
        if (want.top > 4)
        {
            EXPECT_EQ(PixelAt(cx, want.top / 2, kBackground), kBackground);
        }
    }
    EXPECT_EQ(PixelAt(0, 0, kFrame), kFrame);
    // Pixels count from 0, so the last one is at width - 1 and height - 1.
    EXPECT_EQ(PixelAt(preview.width - 1, preview.height - 1, kFrame), kFrame);
    GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled("Panel host"));
    gint x = 0, y = 0, w = 0, h = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
    gdk_drawable_get_size(gtk_widget_get_window(top), &w, &h);
    // This keeps a picture of the window for a person to look at and checks nothing. The clip on
    // show is the last of the loop, 64x64, hence the name.
    yoreltest::SaveScreen("sound_panel_square_clip.png", x, y, w, h);

    // None: the preview shows its background and frame only.
    panel->SetValue(nullptr);
    EXPECT_EQ(panel->GetClipRect().right, 0.0f);
    EXPECT_EQ(PixelAt(preview.width / 2, preview.height / 2, kBackground), kBackground);
    EXPECT_EQ(PixelAt(0, preview.height / 2, kFrame), kFrame);
    EXPECT_TRUE(Value().IsNull());
    // A picture without size draws nothing.
    Player()->width = 0;
    // Only the width is 0. The height is still 64 from the last case, so one missing dimension is
    // enough for an empty rectangle.
    panel->SetValue(Clip(WriteFile("beep.wav"), L"wav"));
    EXPECT_EQ(panel->GetClipRect().right, 0.0f);
    EXPECT_EQ(PixelAt(preview.width / 2, preview.height / 2, kBackground), kBackground);
}

TEST_F(SoundPanelTest, PointerInputReachesThePlayerInClipCoordinates)
{
    YSASoundPanel* panel = Make();
    Player()->width = 40;
    Player()->height = 20;
    panel->SetValue(Clip(WriteFile("beep.wav"), L"wav"));
    const YOSRECT fit = Fit(40, 20);
    const float scale = (fit.right - fit.left) / 40;
    // The panel has to undo this: take off the left and top edge, then divide by the scale. In a
    // 200x120 preview the scale is 5 and the top edge 10, so the point (30, 5) of the clip lies at
    // (150, 35), and (35 - 10) / 5 gives 5 again.
    const float x = fit.left + 30 * scale, y = fit.top + 5 * scale;
    panel->OnWindowMouseDown(m_preview, YWS_BUTTON_LEFT, x, y, 1, -1, -1, 1, 0);
    panel->OnWindowMouseMove(m_preview, YWS_BUTTON_LEFT, x, y, 1, -1, -1, 1, 0);
    panel->OnWindowMouseUp(m_preview, YWS_BUTTON_LEFT, x, y, 1, -1, -1, 1, 0);
    // An assertion, because the loop below reads three entries.
    ASSERT_EQ(Player()->inputs.size(), 3u);
    const char kinds[] = {'d', 'm', 'u'};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Player()->inputs[i].kind, kinds[i]);
        EXPECT_NEAR(Player()->inputs[i].x, 30, 0.01);
        EXPECT_NEAR(Player()->inputs[i].y, 5, 0.01);
    }
    // The frame outside the picture, and another window, reach nobody.
    panel->OnWindowMouseDown(m_preview, YWS_BUTTON_LEFT, 1, 1, 1, -1, -1, 1, 0);
    panel->OnWindowMouseDown(m_preview, YWS_BUTTON_LEFT, fit.left - 1, (fit.top + fit.bottom) / 2, 1, -1, -1, 1, 0);
    // The same point was accepted above, so only the window it is reported for can make the
    // difference here.
    panel->OnWindowMouseDown(panel->GetWindow(), YWS_BUTTON_LEFT, x, y, 1, -1, -1, 1, 0);
    EXPECT_EQ(Player()->inputs.size(), 3u);

    // A larger preview lays the picture out again, and input follows it.
    m_preview->SetSize(PreviewSize().width + 120, PreviewSize().height + 60);
    // The new layout arrives with later events, so the test waits for it. Before the resize takes
    // effect the rectangle already matches the fit of the old size, so the last condition also
    // demands that the picture has really grown.
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        const YOSRECT want = Fit(40, 20), got = panel->GetClipRect();
        return std::abs(got.right - want.right) < 0.01 && std::abs(got.bottom - want.bottom) < 0.01 &&
               got.right > fit.right + 1;
    }));
    const YOSRECT after = Fit(40, 20);
    // The scale is taken from the new rectangle. With the old one the point would map to other
    // clip coordinates than (10, 10).
    const float scaleAfter = (after.right - after.left) / 40;
    panel->OnWindowMouseDown(m_preview, YWS_BUTTON_LEFT, after.left + 10 * scaleAfter, after.top + 10 * scaleAfter, 1,
                             -1, -1, 1, 0);
    ASSERT_EQ(Player()->inputs.size(), 4u);
    EXPECT_NEAR(Player()->inputs[3].x, 10, 0.01);
    EXPECT_NEAR(Player()->inputs[3].y, 10, 0.01);
}

TEST_F(SoundPanelTest, TakesACopyOfADroppedAudioObjectOnly)
{
    YSASoundPanel* panel = Make();
    const std::wstring sound = WriteFile("drop.wav"), film = WriteFile("film.mp4");
    YDKPtr<YOMObject> audio = Media(sound, L"wav");
    YDKPtr<YOMObject> video = Media(film, L"mp4");
    YDKPtr<YGSGraphicsFactory> graphics = g_oGraphicsFactory;
    // The global factory may not be set, in which case the core is asked for it.
    if (graphics.IsNull())
        CoreRoot()->GetInterface(IID_YGSGraphicsFactory, graphics.Receive());
    ASSERT_FALSE(graphics.IsNull());
    const std::vector<uint32_t> pixels(16 * 16, 0xFF00FF00u);
    YDKPtr<YGSBitmapImage> bitmap;
    ASSERT_TRUE(graphics->CreateBitmapImageFromData(16, 16, pixels.data(), &bitmap));
    YDKPtr<YOMObject> picture, shape;
    ASSERT_TRUE(Factory()->CreateImageObject(nullptr, 10, 10, bitmap, &picture));
    Factory()->CreateRectangle(nullptr, 0, 0, 40, 40, 0.0f, 1.0f, 0xFF000000u, 0, 0xFF00FF00u, 255, &shape);
    struct Case
    {
        const char* what;
        YDKPtr<YOMObject> dragged;
        uint32_t allowed;
        uint32_t effect;
    };
    // The sound that is accepted comes last, so the value read after the loop is the one it left.
    // The sound that may only move is refused because the panel takes copies and never moves an
    // object out of the page.
    const Case cases[] = {
        {"a video object", video, YWS_DROP_COPY | YWS_DROP_MOVE, YWS_DROP_NONE},
        {"a picture", picture, YWS_DROP_COPY, YWS_DROP_NONE},
        {"a shape", shape, YWS_DROP_COPY, YWS_DROP_NONE},
        {"a sound that may only move", audio, YWS_DROP_MOVE, YWS_DROP_NONE},
        {"a sound", audio, YWS_DROP_COPY | YWS_DROP_MOVE, YWS_DROP_COPY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One drag at a time, as the page view starts them.
        YDKPtr<YWSDataObject> data = Dragged({c.dragged});
        // The effect is preset before every call, so each comparison shows what that very call
        // wrote and not what the previous one left.
        uint32_t effect = 9;
        panel->OnWindowDropEnter(m_preview, 0, 20, 20, data, c.allowed, &effect);
        EXPECT_EQ(effect, c.effect);
        effect = 9;
        panel->OnWindowDropOver(m_preview, 0, 22, 22, data, c.allowed, &effect);
        EXPECT_EQ(effect, c.effect);
        effect = 9;
        panel->OnWindowDropDrop(m_preview, 0, 22, 22, data, c.allowed, &effect);
        EXPECT_EQ(effect, c.effect);
    }
    // The dropped sound is the panel's value, a copy of the object's clip.
    YDKPtr<YOSObject> value = Value();
    EXPECT_EQ(ClipFile(value), YDKToUTF8(sound.c_str()));
    YDKPtr<YMSMultimediaClip> own;
    ASSERT_TRUE(YOMAs<YOMMultimediaObject>(audio)->GetClip(&own));
    // Both pointers are compared as the same interface, so different addresses mean different
    // objects, even though both clips name the same file.
    EXPECT_NE(static_cast<YOSObject*>(own.Get()), value.Get());
    EXPECT_EQ(ClipFile(own), YDKToUTF8(sound.c_str())) << "the object keeps its own clip";
    // A drag that leaves drops nothing.
    uint32_t effect = 0;
    YDKPtr<YWSDataObject> other = Dragged({Media(WriteFile("other.wav"), L"wav")});
    panel->OnWindowDropEnter(m_preview, 0, 20, 20, other, YWS_DROP_COPY, &effect);
    EXPECT_EQ(effect, YWS_DROP_COPY);
    // Leaving ends the drag for the panel. The drop below brings the same data and the same
    // allowed effect that were accepted on entering, and is still refused, as no new enter came
    // before it.
    panel->OnWindowDropLeave(m_preview, 0, 20, 20, other, YWS_DROP_COPY, &effect);
    effect = 9;
    panel->OnWindowDropDrop(m_preview, 0, 22, 22, other, YWS_DROP_COPY, &effect);
    EXPECT_EQ(effect, YWS_DROP_NONE);
    EXPECT_EQ(ClipFile(Value()), YDKToUTF8(sound.c_str()));
}

TEST_F(SoundPanelTest, LoadsAudioFilesAndExplainsTheRest)
{
    YSASoundPanel* panel = Make();
    // The extension counts in lower case.
    panel->LoadSoundFile(WriteFile("SOUND.WAV"));
    // The type is the extension in lower case, while the stored file name keeps the spelling it
    // was given, as the check of the path below shows.
    EXPECT_EQ(ClipType(Value()), "wav");
    const std::string loaded = ClipFile(Value());
    EXPECT_NE(loaded.find("SOUND.WAV"), std::string::npos);
    // Another file: the message, and the clip stays.
    std::string message;
    // The steps are laid down before Run makes the call that raises the message: wait until the
    // dialog is shown, then answer it and keep its text.
    pagedialogs::Script script;
    script.Then("the message", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                [&] { message = pagedialogs::AnswerMessageBox(); });
    script.Run([&] {
        panel->LoadSoundFile(WriteFile("a.txt"));
        return 0u;
    });
    EXPECT_EQ(message, Text(L"STR_INVALID_FILE_MESSAGE"));
    EXPECT_EQ(ClipFile(Value()), loaded);
}

TEST_F(SoundPanelTest, RedrawsWhenItsPlayerSaysSo)
{
    // The caster's events reach the panel through the event hosts, whose
    // threads run with the core's services.
    ASSERT_TRUE(yoreltest::Process().core->Core()->StartServices());
    YSASoundPanel* panel = Make();
    panel->SetValue(Clip(WriteFile("beep.wav"), L"wav"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Player()->draws > 0; }));
    // Paints that are still pending are given time to finish. Without the pause, a late one would
    // raise the count after `before` is read and pass for the redraw under test.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    const int before = Player()->draws;
    m_devices->PostPlayState(Player(), true);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Player()->draws > before; }));
    // Another player's news draws nothing anew.
    YDKPtr<FakePlayer> stranger;
    // The panel has never seen this player, so its events must not be taken for those of the
    // panel's own.
    stranger.Attach(new FakePlayer());
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    const int settled = Player()->draws;
    m_devices->PostPlayState(stranger, true);
    // That nothing happens cannot be waited for with a condition, so the test gives a wrong redraw
    // a fixed time to show up and then compares the counts.
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Player()->draws, settled);
    // The panel is released while the services still run, and they are stopped only after that.
    // TearDown would release it too late for this order.
    m_panel.Release();
    yoreltest::Process().core->Core()->StopServices();
}

TEST_F(SoundPanelTest, KeepsAClipItCannotPlay)
{
    // The result is set before the clip is given to the panel, so that the attempt to open it
    // meets this answer. No picture is laid out then, but the clip stays the panel's value.
    m_media->nextOpenResult = 2;
    YSASoundPanel* panel = Make();
    const std::wstring file = WriteFile("beep.wav");
    panel->SetValue(Clip(file, L"wav"));
    EXPECT_EQ(panel->GetClipRect().right, 0.0f);
    const YOSSIZE preview = PreviewSize();
    EXPECT_EQ(PixelAt(preview.width / 2, preview.height / 2, kBackground), kBackground) << "the frame alone";
    EXPECT_EQ(ClipFile(Value()), YDKToUTF8(file.c_str()));
    // A value that is no clip is shown as none and handed back.
    YDKPtr<YOSObject> odd = String(L"beep");
    panel->SetValue(odd);
    YDKPtr<YOSObject> back = Value();
    ASSERT_FALSE(back.IsNull());
    // The value is compared by content, so the panel may hand back the same object or a copy of
    // it.
    EXPECT_EQ(back->Compare(odd), 0);
}

TEST_F(SoundPanelTest, WithoutMultimediaShowsTheFrameAndKeepsTheClip)
{
    const std::wstring file = WriteFile("beep.wav");
    YDKPtr<YMSMultimediaClip> clip = Clip(file, L"wav");
    // The multimedia system is taken away after the clip is made and before the panel is built.
    // The panel thus starts without a player, yet is still given a real clip.
    WithoutMultimedia();
    YSASoundPanel* panel = Make();
    EXPECT_EQ(panel->GetPlayer(), nullptr);
    panel->SetValue(clip);
    EXPECT_EQ(ClipFile(Value()), YDKToUTF8(file.c_str()));
    // There is no player to pass the input to. The test expects no more than that the call
    // returns.
    panel->OnWindowMouseDown(m_preview, YWS_BUTTON_LEFT, 20, 20, 1, -1, -1, 1, 0);
    std::string message;
    pagedialogs::Script script;
    script.Then("the message", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                [&] { message = pagedialogs::AnswerMessageBox(); });
    script.Run([&] {
        // The extension is one that LoadsAudioFilesAndExplainsTheRest sees accepted. Here the same
        // kind of file brings the message, and the clip set before stays.
        panel->LoadSoundFile(WriteFile("other.wav"));
        return 0u;
    });
    EXPECT_EQ(message, Text(L"STR_INVALID_FILE_MESSAGE")) << "no audio file without a multimedia system";
    EXPECT_EQ(ClipFile(Value()), YDKToUTF8(file.c_str()));
}
} // namespace
