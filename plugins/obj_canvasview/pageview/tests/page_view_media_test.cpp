// Multimedia players of the page view: made and dropped with the page's
// objects and pages, handed the keys while active, given the changed "YM_"
// values of their objects, their own values kept when they are left, and
// their events.
#include <gtest/gtest.h>

#include "FakeMultimedia.h"
#include "PageViewFixture.h"
#include "yom/YOMFacets.h"
#include "yms/YMSMultimedia.h"

namespace mediatest
{
using namespace pageviewtest;
using fakemultimedia::FakeClip;
using fakemultimedia::FakeMultimediaFactory;
using fakemultimedia::FakePlayer;

class PageViewMediaTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        m_keptFactory = g_oMultimediaFactory;
        m_fake.Attach(new FakeMultimediaFactory());
        g_oMultimediaFactory = YDKPtr<YMSMultimediaFactory>(m_fake.Get());
    }
    void TearDown() override
    {
        g_oMultimediaFactory = m_keptFactory;
        PageViewInputTest::TearDown();
    }
    static YDKPtr<YOMObject> Media(float x1, float y1, float x2, float y2)
    {
        YDKPtr<FakeClip> clip;
        clip.Attach(new FakeClip());
        YDKPtr<YOMObject> media;
        YOMGlobals().objectFactory->CreateRotatedMultimediaObject(x1, y1, x2, y2, 0, clip, nullptr, 255, &media);
        return media;
    }
    // Adds to a container and tells the view, as the document manager does.
    void Put(YOMObject* container, YOMObject* object)
    {
        ASSERT_TRUE(container->AppendChild(object));
        m_view->OnObjectAdded(container, object);
    }
    void Take(YOMObject* container, YOMObject* object)
    {
        ASSERT_TRUE(container->RemoveChild(object));
        m_view->OnObjectRemoved(container, object);
    }
    bool HasPlayer(YOMObject* object)
    {
        YDKPtr<YMSMultimediaPlayer> player;
        return m_view->GetPlayerOf(object, &player) && !player.IsNull();
    }
    YDKPtr<YOMObject> Active()
    {
        YDKPtr<YOMObject> object;
        YDKPtr<YMSMultimediaPlayer> player;
        m_view->GetActiveMultimedia(&object, &player, nullptr, nullptr);
        return object;
    }
    void Key(uint8_t key, bool down)
    {
        if (down)
            m_view->OnWindowKeyDown(m_view->GetCanvas(), key);
        else
            m_view->OnWindowKeyUp(m_view->GetCanvas(), key);
    }

    YDKPtr<FakeMultimediaFactory> m_fake;
    YDKPtr<YMSMultimediaFactory> m_keptFactory;
};

TEST_F(PageViewMediaTest, PlayersComeAndGoWithTheirObjects)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> layer = Layer();
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    ASSERT_FALSE(media.IsNull());
    Put(layer, media);
    ASSERT_TRUE(HasPlayer(media));
    ASSERT_EQ(m_fake->players.size(), 1u);
    EXPECT_NEAR(m_fake->players[0]->askedWidth, 100, 0.01f) << "the player takes the object's size";

    // A second notice of the same object keeps its player.
    m_view->OnObjectAdded(layer, media);
    m_view->PrepareMediaObject(media);
    EXPECT_EQ(m_fake->players.size(), 1u);
    EXPECT_EQ(m_view->GetPlayerCount(), 1u);
    // A resized object resizes its player.
    ASSERT_TRUE(media->SetBounds(100, 50, 260, 130, 0));
    m_view->OnObjectChanged(media);
    EXPECT_NEAR(m_fake->players[0]->askedWidth, 160, 0.01f);
    EXPECT_NEAR(m_fake->players[0]->askedHeight, 80, 0.01f);

    // Media inside an added group get players too, and lose them with it.
    YDKPtr<YOMObject> inner = Media(20, 20, 60, 60);
    YDKPtr<YOMObject> group;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreateContainer(nullptr, List({inner.Get()}), &group));
    Put(layer, group);
    EXPECT_TRUE(HasPlayer(inner));
    EXPECT_EQ(m_view->GetPlayerCount(), 2u);
    Take(layer, group);
    EXPECT_FALSE(HasPlayer(inner));

    // Removing the active object deactivates and drops its player.
    YDKPtr<YMSMultimediaPlayer> player;
    ASSERT_TRUE(m_view->GetPlayerOf(media, &player));
    ASSERT_TRUE(m_view->ActivateMultimedia(media, player));
    EXPECT_TRUE(m_fake->players[0]->focused);
    Take(layer, media);
    EXPECT_FALSE(HasPlayer(media));
    EXPECT_TRUE(Active().IsNull());
    EXPECT_FALSE(m_fake->players[0]->focused);
    EXPECT_EQ(m_view->GetPlayerCount(), 0u);

    // A hidden view makes no player.
    YDKPtr<YWSWindow> window;
    m_view->GetWindow(&window);
    window->Show(0);
    YDKPtr<YOMObject> unseen = Media(10, 10, 50, 50);
    Put(layer, unseen);
    EXPECT_FALSE(HasPlayer(unseen));
    window->Show(1);
}

TEST_F(PageViewMediaTest, APageChangeDropsThePlayersAndTheNewPageGetsItsOwn)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMPage> first;
    m_document->GetCurrentPage(&first);
    YDKPtr<YOMObject> firstLayer = Layer();
    YDKPtr<YOMObject> onFirst = Media(100, 50, 200, 150);
    Put(firstLayer, onFirst);
    ASSERT_TRUE(HasPlayer(onFirst));
    YDKPtr<YMSMultimediaPlayer> player;
    m_view->GetPlayerOf(onFirst, &player);
    m_view->ActivateMultimedia(onFirst, player);
    // A sound action's player belongs to its page too.
    YDKPtr<YOMObject> speaker = Rect(20, 20, 60, 60, 0xFF00FF00u);
    YDKPtr<FakeClip> clip;
    clip.Attach(new FakeClip());
    ASSERT_TRUE(m_view->ToggleSound(speaker, clip));
    ASSERT_EQ(m_view->GetSoundPlayerCount(), 1u);

    // The second page holds a medium inside a group of its layer.
    YDKPtr<YOMObject> onSecond = Media(10, 10, 90, 90);
    YDKPtr<YOMObject> group, layer;
    YOMGlobals().objectFactory->CreateContainer(nullptr, List({onSecond.Get()}), &group);
    YOMGlobals().objectFactory->CreateLayer(nullptr, List({group.Get()}), &layer);
    YDKPtr<YOMPage> second;
    YOMGlobals().objectFactory->CreatePage(nullptr, 300, 200, 0xFFFFFFFFu, List({layer.Get()}), &second);
    ASSERT_TRUE(m_document->AppendChild(second));

    m_view->OnCurrentPageChanged(m_document, second);
    EXPECT_TRUE(Active().IsNull());
    EXPECT_FALSE(HasPlayer(onFirst));
    EXPECT_TRUE(HasPlayer(onSecond));
    EXPECT_EQ(m_view->GetPlayerCount(), 1u);
    EXPECT_EQ(m_view->GetSoundPlayerCount(), 0u);

    // Back on the first page its medium gets a fresh player.
    const size_t made = m_fake->players.size();
    m_view->OnCurrentPageChanged(m_document, first);
    EXPECT_TRUE(HasPlayer(onFirst));
    EXPECT_FALSE(HasPlayer(onSecond));
    EXPECT_EQ(m_fake->players.size(), made + 1);
    m_view->OnCurrentPageChanged(m_document, nullptr);
    EXPECT_EQ(m_view->GetPlayerCount(), 0u);
}

TEST_F(PageViewMediaTest, KeysGoToTheActivePlayerInsteadOfNudging)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    Put(Layer(), media);
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(m_view->GetFreeSelection(&selection));
    m_view->SelectOnly(selection, media, m_tools->GetUID());
    YDKPtr<YMSMultimediaPlayer> player;
    ASSERT_TRUE(m_view->GetPlayerOf(media, &player));
    FakePlayer* fake = m_fake->players.at(0);
    ASSERT_TRUE(m_view->ActivateMultimedia(media, player));

    YOSPOINT before = {0, 0};
    media->GetGeometry(&before, nullptr, nullptr);
    const uint8_t keys[] = {YWS_KEY_LEFT, YWS_KEY_DOWN, 78};
    for (uint8_t key : keys)
    {
        Key(key, true);
        EXPECT_EQ(m_view->GetLastKey(), 0xFF) << "a player's key is not the view's last key";
        Key(key, false);
    }
    ASSERT_EQ(fake->keys.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fake->keys[2 * i], std::make_pair('d', uint32_t(keys[i])));
        EXPECT_EQ(fake->keys[2 * i + 1], std::make_pair('u', uint32_t(keys[i])));
    }
    YOSPOINT after = {0, 0};
    media->GetGeometry(&after, nullptr, nullptr);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);

    // Without an active player the arrows nudge again.
    m_view->DeactivateMultimedia();
    Key(YWS_KEY_RIGHT, true);
    EXPECT_EQ(m_view->GetLastKey(), YWS_KEY_RIGHT);
    Key(YWS_KEY_RIGHT, false);
    media->GetGeometry(&after, nullptr, nullptr);
    EXPECT_GT(after.x, before.x);
    EXPECT_EQ(fake->keys.size(), 6u);
}

TEST_F(PageViewMediaTest, ChangedYMValuesReachThePlayer)
{
    Open(YOM_TOOL_SELECTION);
    m_fake->nextProperties[L"YM_PROPERTIES"] =
        L"<PROPERTIES><PROPERTY NAME=\"YM_VOLUME\" READ_ONLY=\"FALSE\" SERIALIZE=\"TRUE\" TYPE=\"STRING\"/>"
        L"<PROPERTY NAME=\"YM_LENGTH\" READ_ONLY=\"TRUE\"/></PROPERTIES>";
    m_fake->nextProperties[L"YM_VOLUME"] = L"5";
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    Put(Layer(), media);
    ASSERT_EQ(m_fake->players.size(), 1u);
    FakePlayer* player = m_fake->players[0];
    const int loaded = player->propertySets;

    const auto set = [&](const wchar_t* key, const wchar_t* text) {
        YDKPtr<YOSString> value;
        ASSERT_TRUE(g_oObjectFactory->CreateString(text, &value));
        media->SetMetadata(key, value, 0);
        m_view->OnObjectMetadataChanged(media, key);
    };
    set(L"YM_VOLUME", L"9");
    EXPECT_EQ(player->properties[L"YM_VOLUME"], L"9");
    EXPECT_EQ(player->propertySets, loaded + 1);
    // The value the player has already, and keys that are not its, go nowhere.
    set(L"YM_VOLUME", L"9");
    set(L"VOLUME", L"3");
    EXPECT_EQ(player->propertySets, loaded + 1);
    EXPECT_EQ(player->properties.count(L"VOLUME"), 0u);

    // An object without a player is left alone.
    YDKPtr<YOMObject> plain = Rect(10, 10, 40, 40, 0xFF0000FFu);
    m_view->OnObjectMetadataChanged(plain, L"YM_VOLUME");
    m_view->OnObjectMetadataChanged(nullptr, L"YM_VOLUME");
    m_view->OnObjectMetadataChanged(media, nullptr);
    EXPECT_EQ(player->propertySets, loaded + 1);
}
namespace
{
std::wstring MediaText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    if (!object->GetMetadata(key, &value) || value.IsNull() || !value->QueryInterface(IID_YOSString, text.Receive()))
        return L"-";
    return text->GetBuffer();
}

const wchar_t* const kMediaProperties =
    L"<PROPERTIES><PROPERTY NAME=\"YM_VOLUME\" READ_ONLY=\"FALSE\" SERIALIZE=\"TRUE\"/>"
    L"<PROPERTY NAME=\"YM_SPEED\" READ_ONLY=\"FALSE\"/><PROPERTY NAME=\"YM_LENGTH\"/></PROPERTIES>";
} // namespace

// The model leaves media to the view: a player draws its picture over the
// object's frame, with the edit-mode mark; a player without a picture
// shows nothing, an object without a player its own look.
TEST_F(PageViewMediaTest, PlayersDrawTheirPicturesOnThePage)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    Put(Layer(), media);
    ASSERT_EQ(m_fake->players.size(), 1u);
    const auto pixel = [&](float x, float y) {
        YDKPtr<YGSGraphics> rendered;
        EXPECT_TRUE(m_view->RenderPage(500, 375, &rendered));
        const YOSPOINT p = Canvas(x, y);
        return RenderedPixel(rendered, static_cast<int>(p.x), static_cast<int>(p.y));
    };
    const uint32_t picture = m_fake->players[0]->picture & 0xFFFFFF;
    EXPECT_EQ(pixel(110, 60), picture);
    EXPECT_EQ(pixel(190, 140), picture);
    EXPECT_EQ(pixel(210, 140), kWhite);
    // On the window too, kept in the page's image.
    Flush(m_view);
    EXPECT_NEAR(static_cast<double>(ScreenAt(150, 100) & 0xFF), static_cast<double>(picture & 0xFF), 8);

    // The edit-mode mark over the picture.
    YDKPtr<YOSString> mode;
    g_oObjectFactory->CreateString(L"FALSE", &mode);
    media->SetMetadata(L"YM_EDIT_MODE", mode, 6);
    YOSRECT mark;
    float angle = 0;
    bool on = true;
    ASSERT_TRUE(m_view->GetEditModeMark(media, &mark, &angle, &on));
    ASSERT_GT(mark.right, mark.left);
    EXPECT_NE(pixel((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2), picture);

    // A player without a picture: nothing, not even the mark.
    m_fake->nextWidth = m_fake->nextHeight = 0;
    YDKPtr<YOMObject> blank = Media(250, 50, 290, 190);
    blank->SetMetadata(L"YM_EDIT_MODE", mode, 6);
    Put(Layer(), blank);
    ASSERT_EQ(m_view->GetPlayerCount(), 2u);
    for (float y : {60.0f, 120.0f, 180.0f})
        EXPECT_EQ(pixel(270, y), kWhite) << y;
    // Without a player the object shows what the model draws of it: its
    // preview.
    m_fake->nextOpenResult = 2;
    YDKPtr<YOMObject> unplayed = Media(20, 160, 80, 195);
    YDKPtr<YGSGraphics> surface;
    YGSBitmapImage* red = nullptr;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(8, 8, &surface));
    surface->FillRectangle(0, 0, 8, 8, 0xFFFF0000u);
    ASSERT_TRUE(surface->GetImage(&red));
    YOMAs<YOMMultimediaObject>(unplayed.Get())->SetPreviewImage(red);
    Put(Layer(), unplayed);
    EXPECT_EQ(m_view->GetPlayerCount(), 2u);
    EXPECT_EQ(pixel(50, 178), 0xFF0000u);
    m_view->Invalidate();
    Flush(m_view);
    YOSPOINT origin = {0, 0};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &origin));
    yoreltest::SaveScreen("page_view_media.png", static_cast<int>(origin.x), static_cast<int>(origin.y), 500, 375);
}

// Leaving a player keeps what it changed of the serialized values, as one
// undo step with a preview taken while the player knows it; edit mode ends.
TEST_F(PageViewMediaTest, LeavingAPlayerKeepsItsSerializedValues)
{
    Open(YOM_TOOL_SELECTION);
    m_fake->nextProperties = {{L"YM_PROPERTIES", kMediaProperties}, {L"YM_VOLUME", L"5"}, {L"YM_SPEED", L"1"}};
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    Put(Layer(), media);
    ASSERT_EQ(m_fake->players.size(), 1u);
    FakePlayer* player = m_fake->players[0];
    YDKPtr<YOMMultimediaObject> medium = YOMAs<YOMMultimediaObject>(media.Get());
    ASSERT_EQ(MediaText(media, L"YM_VOLUME"), L"5");
    m_document->ResetUndo();
    YDKPtr<YOSString> on;
    g_oObjectFactory->CreateString(L"TRUE", &on);
    media->SetMetadata(L"YM_EDIT_MODE", on, 6);

    // Unchanged values: no undo step, no preview.
    YDKPtr<YMSMultimediaPlayer> played;
    ASSERT_TRUE(m_view->GetPlayerOf(media, &played));
    ASSERT_TRUE(m_view->ActivateMultimedia(media, played));
    m_view->DeactivateMultimedia();
    EXPECT_FALSE(m_document->CanUndo());
    EXPECT_EQ(MediaText(media, L"YM_EDIT_MODE"), L"FALSE");
    EXPECT_EQ(player->properties[L"YM_EDIT_MODE"], L"FALSE");
    YDKPtr<YGSImage> preview;
    EXPECT_FALSE(medium->GetPreviewImage(&preview) && !preview.IsNull());

    // The player changed its volume and speed: the volume is kept.
    ASSERT_TRUE(m_view->ActivateMultimedia(media, played));
    player->properties[L"YM_VOLUME"] = L"8";
    player->properties[L"YM_SPEED"] = L"3";
    player->properties[L"YM_LENGTH"] = L"99";
    m_view->DeactivateMultimedia();
    EXPECT_EQ(MediaText(media, L"YM_VOLUME"), L"8");
    EXPECT_EQ(MediaText(media, L"YM_SPEED"), L"1") << "not serialized";
    EXPECT_EQ(MediaText(media, L"YM_LENGTH"), L"-") << "read-only";
    ASSERT_TRUE(medium->GetPreviewImage(&preview));
    ASSERT_FALSE(preview.IsNull());
    EXPECT_EQ(player->previewAtDraw, L"TRUE");
    EXPECT_EQ(player->properties[L"YMS_PREVIEW_IMAGE"], L"FALSE");
    ASSERT_TRUE(m_document->CanUndo());
    m_document->Undo();
    EXPECT_EQ(MediaText(media, L"YM_VOLUME"), L"5");
    EXPECT_FALSE(m_document->CanUndo()) << "one undo step";
}

// The multimedia manager's events: a stopped sound player goes, a play
// state repaints, and a property the clip changed is kept by its kind.
TEST_F(PageViewMediaTest, PlayerEventsReachTheView)
{
    // The caster's events reach the view through the event hosts, whose
    // threads run with the core's services.
    ASSERT_TRUE(yoreltest::Process().core->Core()->StartServices());
    YDKPtr<fakemultimedia::FakeMultimediaManager> manager;
    manager.Attach(new fakemultimedia::FakeMultimediaManager());
    const YDKPtr<YMSMultimediaManager> kept = g_oMultimediaDevices;
    g_oMultimediaDevices = YDKPtr<YMSMultimediaManager>(manager.Get());
    Open(YOM_TOOL_SELECTION);
    m_fake->nextProperties = {{L"YM_PROPERTIES", kMediaProperties}, {L"YM_VOLUME", L"5"}, {L"YM_SPEED", L"1"}};
    YDKPtr<YOMObject> media = Media(100, 50, 200, 150);
    Put(Layer(), media);
    FakePlayer* player = m_fake->players.at(0);
    YDKPtr<YMSMultimediaPlayer> played(player);
    m_document->ResetUndo();

    // A sound that stopped leaves; one still playing stays.
    YDKPtr<YOMObject> speaker = Rect(20, 20, 60, 60, 0xFF00FF00u);
    YDKPtr<FakeClip> clip;
    clip.Attach(new FakeClip());
    ASSERT_TRUE(m_view->ToggleSound(speaker, clip));
    FakePlayer* sound = m_fake->players.back();
    manager->PostState(sound);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(m_view->GetSoundPlayerCount(), 1u) << "still playing";
    sound->state = YMS_PLAYER_STOPPED;
    manager->PostState(sound);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_view->GetSoundPlayerCount() == 0; }));

    // A play state repaints the medium's area.
    Flush(m_view);
    player->picture = 0xFFC02020u;
    manager->PostPlayState(player, true);
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        m_view->GetCanvas()->Update();
        return Near(ScreenAt(150, 100), 0xC02020, 8);
    }));

    // Changed by the clip: a serialized value as one undo step with a
    // preview, another kept out of the history, a read-only one refused,
    // one the clip no longer has removed.
    player->properties[L"YM_VOLUME"] = L"9";
    manager->PostNotify(player, L"YMS_PROPERTY_CHANGED", L"YM_VOLUME");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return MediaText(media, L"YM_VOLUME") == L"9"; }));
    EXPECT_TRUE(m_document->CanUndo());
    EXPECT_EQ(player->previewAtDraw, L"TRUE");
    m_document->ResetUndo();
    player->properties[L"YM_SPEED"] = L"4";
    manager->PostNotify(player, L"YMS_PROPERTY_CHANGED", L"YM_SPEED");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return MediaText(media, L"YM_SPEED") == L"4"; }));
    EXPECT_FALSE(m_document->CanUndo());
    player->properties[L"YM_LENGTH"] = L"12";
    manager->PostNotify(player, L"YMS_PROPERTY_CHANGED", L"YM_LENGTH");
    ASSERT_TRUE(yoreltest::PumpUntil([] {
        return !yoreltest::LoggedLines(YOS_LOG_ERROR, "Property changed on a read only property").empty();
    }));
    EXPECT_EQ(MediaText(media, L"YM_LENGTH"), L"-");
    // Other notifications and events of players the view does not know go nowhere.
    player->properties[L"YM_SPEED"] = L"6";
    manager->PostNotify(player, L"SOMETHING_ELSE", L"YM_SPEED");
    player->properties.erase(L"YM_SPEED");
    manager->PostNotify(player, L"YMS_PROPERTY_CHANGED", L"YM_SPEED");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return MediaText(media, L"YM_SPEED") == L"-"; }));
    YDKPtr<FakePlayer> stranger;
    stranger.Attach(new FakePlayer());
    manager->PostPlayState(stranger, true);
    manager->PostNotify(stranger, L"YMS_PROPERTY_CHANGED", L"YM_SPEED");
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    g_oMultimediaDevices = kept;
    yoreltest::Process().core->Core()->StopServices();
}
} // namespace mediatest
