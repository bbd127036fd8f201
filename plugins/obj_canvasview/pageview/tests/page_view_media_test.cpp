// Multimedia players of the page view: made and dropped with the page's
// objects and pages, handed the keys while active, and given the changed
// "YM_" values of their objects.
#include <gtest/gtest.h>

#include "FakeMultimedia.h"
#include "PageViewFixture.h"
#include "yom/YOMFacets.h"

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
} // namespace mediatest
