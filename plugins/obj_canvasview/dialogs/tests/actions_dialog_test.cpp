// The actions dialog run modally over objects of a lesson: what it shows
// first, what OK writes into the object and what it keeps (an on-click
// animation, values it cannot show), Cancel and Help, the choice of each
// action kept while the other is looked at, and the panels let go of when
// the run ends. Each case acts from inside the modal loop.
#include <functional>
#include <string>
#include <vector>

#include "ActionsTestSupport.h"
#include "YSAActionsDlg.h"
#include "YSAHyperlinkPanel.h"
#include "YSASoundPanel.h"

namespace
{
using namespace actionstest;

class ActionsDialogTest : public ActionsTest
{
public:
    YWSWindow* Address(YSAActionsDlg& dialog)
    {
        return m_address = ControlOf(dialog.GetPanel(L"HYPERLINK")->GetWindow(), L"EDIT_LINK_ADDRESS");
    }

protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        m_document = Document({Page(), Page()});
        m_object = Rectangle(m_document);
    }
    void TearDown() override
    {
        m_object.Release();
        m_document.Release();
        ActionsTest::TearDown();
    }
    // Runs the dialog; `during` acts once it shows and presses a button.
    uint32_t Run(YSAActionsDlg& dialog, const std::function<void(YSAActionsDlg&, GtkWindow*)>& during)
    {
        pagedialogs::Script script;
        const std::string title = Text(L"STR_ACTIONS_TITLE");
        script.Then("the dialog shows", [&] { return yoreltest::TopLevelTitled(title) != nullptr; },
                    [&] { during(dialog, yoreltest::TopLevelTitled(title)); });
        return script.Run([&] { return dialog.DoModal(nullptr); });
    }
    static YDKPtr<YWSWindow> Control(YSAActionsDlg& dialog, const wchar_t* name)
    {
        return ControlOf(dialog.GetDialogWindow(), name);
    }
    // The user picks the entry of the list, as its 179/0 tells the dialog.
    static void Pick(YSAActionsDlg& dialog, const wchar_t* list, int32_t item)
    {
        YDKPtr<YWSWindow> control = Control(dialog, list);
        ASSERT_TRUE(control->SetSelection(static_cast<uint16_t>(item)));
        dialog.OnWindowListSelectionChanged(control);
    }
    static void PickAction(YSAActionsDlg& dialog, const wchar_t* key)
    {
        Pick(dialog, L"DROP_DOWN_ACTIONS", dialog.GetActionItem(key));
    }
    static void PickFeature(YSAActionsDlg& dialog, const wchar_t* key)
    {
        Pick(dialog, L"DROP_DOWN_FEATURES", dialog.GetFeatureItem(key));
    }
    static bool PanelShown(YSAActionsDlg& dialog, const wchar_t* key)
    {
        YDKPtr<YSAFeaturePanel> panel = dialog.GetPanel(key);
        return !panel.IsNull() && panel->GetWindow() != nullptr && panel->GetWindow()->IsVisible();
    }
    static bool AnyPanelShown(YSAActionsDlg& dialog)
    {
        return PanelShown(dialog, L"HYPERLINK") || PanelShown(dialog, L"AUDIO");
    }
    std::vector<std::string> Keys()
    {
        std::vector<std::string> keys;
        YDKPtr<YOSList> list;
        if (m_object->GetMetadataKeys(&list))
            for (const YDKPtr<YOSInterface>& key : YOMItemsOf(list))
                keys.push_back(YDKToUTF8(YOMAs<YOSString>(key)->GetBuffer()));
        return keys;
    }
    // An on-click animation as the animation dialog leaves it.
    void Animate()
    {
        m_object->SetMetadata(L"ONCLICK", String(L"ANIMATION"), 0);
        m_object->SetMetadata(L"ANIMATION", String(L"fly in"), 0);
        m_object->SetMetadata(L"ANIMATION_GUID", String(L"{1234}"), 0);
        m_object->SetMetadata(L"ANIMATES", String(L"Box"), 0);
        YOM_TRANSITION step{1, YOM_EFFECT_MOTION, 0, 0.0f, 1.0f, 0, 0.0f};
        YOMAs<YOMAnimation>(m_object)->Add(YOM_ANIMATION_ON_CLICK, 0, &step);
        step.delay = 0.5f;
        YOMAs<YOMAnimation>(m_object)->Add(YOM_ANIMATION_ON_CLICK_2, 0, &step);
    }
    uint32_t Steps() { return YOMAs<YOMAnimation>(m_object)->GetCount(YOM_ANIMATION_ON_CLICK | YOM_ANIMATION_ON_CLICK_2); }

    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOMObject> m_object;
    YDKPtr<YWSWindow> m_address;
};

TEST_F(ActionsDialogTest, OpensOnTheClickWithNothingAndOkLeavesTheObject)
{
    m_object->SetMetadata(L"OBJECT_NAME", String(L"Box"), 0);
    const std::vector<std::string> before = Keys();
    YSAActionsDlg dialog(m_document, nullptr, m_object, nullptr, nullptr);
    const uint32_t result = Run(dialog, [&](YSAActionsDlg& d, GtkWindow* top) {
        EXPECT_EQ(Control(d, L"DROP_DOWN_ACTIONS")->GetSelection(), d.GetActionItem(L"ONCLICK"));
        EXPECT_EQ(Control(d, L"DROP_DOWN_FEATURES")->GetSelection(), d.GetFeatureItem(L""));
        EXPECT_FALSE(AnyPanelShown(d));
        EXPECT_TRUE(Control(d, L"BUTTON_OK")->IsEnabled());
        EXPECT_TRUE(pagedialogs::Press(top, TextOf(Control(d, L"BUTTON_OK"))));
    });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(Keys(), before);
    EXPECT_EQ(Meta(m_object, L"OBJECT_NAME"), "Box");
}

TEST_F(ActionsDialogTest, OpensOnTheActionAndFeatureAskedForWithTheSharedValue)
{
    m_object->SetMetadata(L"ONCLICK", String(L"HYPERLINK"), 0);
    m_object->SetMetadata(L"HYPERLINK", String(L"http://example.org"), 0);
    YSAActionsDlg dialog(m_document, nullptr, m_object, L"ONDRAG", L"HYPERLINK");
    EXPECT_EQ(Run(dialog, [&](YSAActionsDlg& d, GtkWindow*) {
                  EXPECT_EQ(Control(d, L"DROP_DOWN_ACTIONS")->GetSelection(), d.GetActionItem(L"ONDRAG"));
                  EXPECT_EQ(Control(d, L"DROP_DOWN_FEATURES")->GetSelection(), d.GetFeatureItem(L"HYPERLINK"));
                  EXPECT_TRUE(PanelShown(d, L"HYPERLINK"));
                  EXPECT_EQ(TextOf(Address(d)), "http://example.org") << "the click's value, shared";
                  d.OnWindowCommand(nullptr, YWS_ID_CANCEL);
              }),
              2u);
    EXPECT_EQ(Meta(m_object, L"ONDRAG"), "<none>") << "Cancel writes nothing";
}

TEST_F(ActionsDialogTest, OkWritesTheChoicesAndRemovesWhatWasLeft)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const wchar_t*, YDKPtr<YOSObject>>> stored;
        std::function<void(ActionsDialogTest&, YSAActionsDlg&)> edit;
        std::vector<std::pair<const wchar_t*, std::string>> after;
    };
    const std::vector<Case> cases = {
        {"none after a hyperlink removes both keys",
         {{L"ONCLICK", String(L"HYPERLINK")}, {L"HYPERLINK", String(L"http://a.org")}},
         [](ActionsDialogTest&, YSAActionsDlg& d) { PickFeature(d, L""); },
         {{L"ONCLICK", "<none>"}, {L"HYPERLINK", "<none>"}}},
        {"a clone for the drag",
         {},
         [](ActionsDialogTest&, YSAActionsDlg& d) {
             PickAction(d, L"ONDRAG");
             PickFeature(d, L"CLONE");
         },
         {{L"ONDRAG", "CLONE"}, {L"CLONE", "<other>"}, {L"ONCLICK", "<none>"}}},
        {"an address typed for the click survives a look at the drag",
         {},
         [](ActionsDialogTest& t, YSAActionsDlg& d) {
             PickFeature(d, L"HYPERLINK");
             ASSERT_TRUE(TypeKeys(t.Address(d), "www.example.org"));
             PickAction(d, L"ONDRAG");
             EXPECT_EQ(d.GetActionFeature(L"ONCLICK"), L"HYPERLINK");
             PickAction(d, L"ONCLICK");
             EXPECT_EQ(Control(d, L"DROP_DOWN_FEATURES")->GetSelection(), d.GetFeatureItem(L"HYPERLINK"));
             EXPECT_EQ(TextOf(t.Address(d)), "http://www.example.org");
         },
         {{L"ONCLICK", "HYPERLINK"}, {L"HYPERLINK", "http://www.example.org"}, {L"ONDRAG", "<none>"}}},
        {"one link for both actions",
         {},
         [](ActionsDialogTest& t, YSAActionsDlg& d) {
             PickFeature(d, L"HYPERLINK");
             ASSERT_TRUE(TypeKeys(t.Address(d), "ftp.example.org"));
             PickAction(d, L"ONDRAG");
             PickFeature(d, L"HYPERLINK");
         },
         {{L"ONCLICK", "HYPERLINK"}, {L"ONDRAG", "HYPERLINK"}, {L"HYPERLINK", "ftp://ftp.example.org"}}},
        {"a stored link that is no text stays",
         {{L"ONCLICK", String(L"HYPERLINK")}, {L"HYPERLINK", Bytes({4, 2})}},
         [](ActionsDialogTest& t, YSAActionsDlg& d) { EXPECT_EQ(TextOf(t.Address(d)), ""); },
         {{L"ONCLICK", "HYPERLINK"}, {L"HYPERLINK", "<other>"}}},
        {"an action naming no feature keeps the key it names",
         {{L"ONDRAG", String(L"OBJECT_NAME")}, {L"OBJECT_NAME", String(L"Box")}},
         [](ActionsDialogTest&, YSAActionsDlg& d) { PickFeature(d, L"CLONE"); },
         {{L"ONCLICK", "CLONE"}, {L"ONDRAG", "OBJECT_NAME"}, {L"OBJECT_NAME", "Box"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_object = Rectangle(m_document);
        for (const auto& entry : c.stored)
            m_object->SetMetadata(entry.first, entry.second, 0);
        YSAActionsDlg dialog(m_document, nullptr, m_object, nullptr, nullptr);
        EXPECT_EQ(Run(dialog,
                      [&](YSAActionsDlg& d, GtkWindow*) {
                          c.edit(*this, d);
                          d.OnWindowCommand(nullptr, YWS_ID_OK);
                      }),
                  1u);
        for (const auto& entry : c.after)
            EXPECT_EQ(Meta(m_object, entry.first), entry.second) << YDKToUTF8(entry.first);
    }
    // The clone's value is the one byte 1.
    YDKPtr<YOSObject> clone;
    m_object->GetMetadata(L"CLONE", &clone);
    ASSERT_FALSE(YOMAs<YOSData>(clone).IsNull());
    EXPECT_EQ(YOMAs<YOSData>(clone)->GetSize(), 1u);
}

TEST_F(ActionsDialogTest, AnOnClickAnimationIsReadOnlyAndSurvivesTheDrag)
{
    Animate();
    YDKPtr<YOSObject> animation;
    m_object->GetMetadata(L"ANIMATION", &animation);
    YSAActionsDlg dialog(m_document, nullptr, m_object, nullptr, nullptr);
    EXPECT_EQ(Run(dialog, [&](YSAActionsDlg& d, GtkWindow*) {
                  ASSERT_NE(d.GetAnimationItem(), -1);
                  EXPECT_EQ(Control(d, L"DROP_DOWN_FEATURES")->GetSelection(), d.GetAnimationItem());
                  EXPECT_EQ(TextOf(Control(d, L"DROP_DOWN_FEATURES")), Text(L"STR_FEATURE_ANIMATION"));
                  EXPECT_FALSE(AnyPanelShown(d));
                  EXPECT_FALSE(Control(d, L"BUTTON_OK")->IsEnabled());
                  PickAction(d, L"ONDRAG");
                  EXPECT_EQ(d.GetAnimationItem(), -1) << "the entry goes";
                  EXPECT_TRUE(Control(d, L"BUTTON_OK")->IsEnabled());
                  PickFeature(d, L"CLONE");
                  d.OnWindowCommand(nullptr, YWS_ID_OK);
              }),
              1u);
    EXPECT_EQ(Meta(m_object, L"ONCLICK"), "ANIMATION");
    EXPECT_EQ(Meta(m_object, L"ANIMATION"), "fly in");
    EXPECT_EQ(Meta(m_object, L"ANIMATION_GUID"), "{1234}");
    EXPECT_EQ(Meta(m_object, L"ANIMATES"), "Box");
    EXPECT_EQ(Meta(m_object, L"ONDRAG"), "CLONE");
    EXPECT_EQ(Steps(), 2u) << "the click steps as they were, not twice";

    // A real feature for the click replaces the animation and clears it.
    YSAActionsDlg again(m_document, nullptr, m_object, nullptr, nullptr);
    EXPECT_EQ(Run(again, [&](YSAActionsDlg& d, GtkWindow*) {
                  PickFeature(d, L"HYPERLINK");
                  EXPECT_EQ(d.GetAnimationItem(), -1);
                  EXPECT_TRUE(Control(d, L"BUTTON_OK")->IsEnabled());
                  ASSERT_TRUE(TypeKeys(Address(d), "www.x.org"));
                  d.OnWindowCommand(nullptr, YWS_ID_OK);
              }),
              1u);
    EXPECT_EQ(Meta(m_object, L"ONCLICK"), "HYPERLINK");
    EXPECT_EQ(Meta(m_object, L"HYPERLINK"), "http://www.x.org");
    for (const wchar_t* key : {L"ANIMATION", L"ANIMATION_GUID", L"ANIMATES"})
        EXPECT_EQ(Meta(m_object, key), "<none>") << YDKToUTF8(key);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Meta(m_object, L"ONDRAG"), "CLONE");
}

TEST_F(ActionsDialogTest, CancelAndHelpWriteNothing)
{
    m_object->SetMetadata(L"ONCLICK", String(L"HYPERLINK"), 0);
    m_object->SetMetadata(L"HYPERLINK", String(L"page://first"), 0);
    YSAActionsDlg dialog(m_document, nullptr, m_object, nullptr, nullptr);
    EXPECT_EQ(Run(dialog, [&](YSAActionsDlg& d, GtkWindow* top) {
                  PickFeature(d, L"CLONE");
                  PickAction(d, L"ONDRAG");
                  PickFeature(d, L"HYPERLINK");
                  d.OnWindowCommand(nullptr, YWS_ID_HELP);
                  EXPECT_NE(yoreltest::TopLevelTitled(Text(L"STR_ACTIONS_TITLE")), nullptr) << "Help leaves it open";
                  EXPECT_NE(d.GetDialogWindow(), nullptr);
                  EXPECT_TRUE(pagedialogs::Press(top, TextOf(Control(d, L"BUTTON_CANCEL"))));
              }),
              2u);
    EXPECT_EQ(Meta(m_object, L"ONCLICK"), "HYPERLINK");
    EXPECT_EQ(Meta(m_object, L"HYPERLINK"), "page://first");
    EXPECT_EQ(Meta(m_object, L"ONDRAG"), "<none>");
    EXPECT_EQ(Meta(m_object, L"CLONE"), "<none>");
}

TEST_F(ActionsDialogTest, AStoredSoundStaysWhenNoPlayerOpensIt)
{
    m_media->nextOpenResult = 2;
    m_object->SetMetadata(L"ONCLICK", String(L"AUDIO"), 0);
    m_object->SetMetadata(L"AUDIO", Clip(L"/lessons/media/bell.wav", L"wav"), 0);
    YSAActionsDlg dialog(m_document, nullptr, m_object, nullptr, nullptr);
    EXPECT_EQ(Run(dialog, [&](YSAActionsDlg& d, GtkWindow*) {
                  EXPECT_TRUE(PanelShown(d, L"AUDIO"));
                  d.OnWindowCommand(nullptr, YWS_ID_OK);
              }),
              1u);
    YDKPtr<YOSObject> audio;
    ASSERT_TRUE(m_object->GetMetadata(L"AUDIO", &audio));
    YDKPtr<YOSString> file;
    ASSERT_TRUE(YOMAs<YMSMultimediaClip>(audio)->GetFileName(&file));
    EXPECT_EQ(YDKToUTF8(file->GetBuffer()), "/lessons/media/bell.wav");
    EXPECT_EQ(Meta(m_object, L"ONCLICK"), "AUDIO");
}

TEST_F(ActionsDialogTest, APostedOkEndsARealRunAndThePanelsGo)
{
    YDKPtr<YSAFeaturePanel> hyperlink;
    YSAActionsDlg dialog(m_document, L"/home/u/docs", m_object, L"ONCLICK", L"HYPERLINK");
    pagedialogs::Script script;
    const std::string title = Text(L"STR_ACTIONS_TITLE");
    script.Then("the dialog shows", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        hyperlink = dialog.GetPanel(L"HYPERLINK");
        ASSERT_TRUE(pagedialogs::Choose(yoreltest::TopLevelTitled(title), Text(L"STR_FEATURE_SOUND")));
        EXPECT_TRUE(PanelShown(dialog, L"AUDIO"));
        EXPECT_FALSE(PanelShown(dialog, L"HYPERLINK"));
        ASSERT_TRUE(pagedialogs::Choose(yoreltest::TopLevelTitled(title), Text(L"STR_FEATURE_HYPERLINK")));
        ASSERT_TRUE(Paste(Address(dialog), "/home/u/docs/sheet.pdf"));
        GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(title));
        gint x = 0, y = 0, w = 0, h = 0;
        gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
        gdk_drawable_get_size(gtk_widget_get_window(top), &w, &h);
        yoreltest::SaveScreen("actions_dialog_hyperlink.png", x, y, w, h);
        g_oWindowSystem->PostCommand(dialog.GetDialogWindow(), YWS_ID_OK, 0);
    });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 1u);
    EXPECT_EQ(Meta(m_object, L"HYPERLINK"), "file://./sheet.pdf");
    EXPECT_EQ(Meta(m_object, L"ONCLICK"), "HYPERLINK");
    ASSERT_FALSE(hyperlink.IsNull());
    EXPECT_EQ(hyperlink->Retain(), 2) << "only the test holds the panel";
    hyperlink->Release();
    EXPECT_EQ(dialog.GetCurrentAction(), -1);
    EXPECT_EQ(dialog.GetPanel(L"HYPERLINK").Get(), nullptr);
}
} // namespace
