// The records of the actions dialog, the clone panel and the hyperlink
// panel in a shown window on the test's X server: what is typed, chosen or
// stored, the link that is built from it and how it shows again.
#include <functional>
#include <string>
#include <vector>

#include "ActionsTestSupport.h"
#include "YSAClonePanel.h"
#include "YSAHyperlinkPanel.h"

namespace
{
using namespace actionstest;

::testing::Environment* const g_actionsWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_actionsModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new canvastest::ModelEnvironment());

// Action records compare by the text of their keys. Feature records compare by key text and by
// which panel object they hold. Each string is built separately, so a comparison of string
// addresses would fail the equal cases.
TEST(FeatureRecords, BoxesCompareKeyTextsAndPanelIdentity)
{
    YDKPtr<YSAFeaturePanel> one, other;
    one.Attach(new YSAClonePanel());
    other.Attach(new YSAClonePanel());
    // Equal keys in strings of their own are equal records.
    YDKPtr<YDKObject<YSA_ACTION_DATA>> click, sameClick, drag;
    click.Attach(new YDKObject<YSA_ACTION_DATA>(YSA_ACTION_DATA{YDKString(L"ONCLICK"), YDKString(L"HYPERLINK")}));
    sameClick.Attach(new YDKObject<YSA_ACTION_DATA>(YSA_ACTION_DATA{YDKString(L"ONCLICK"), YDKString(L"HYPERLINK")}));
    drag.Attach(new YDKObject<YSA_ACTION_DATA>(YSA_ACTION_DATA{YDKString(L"ONCLICK"), YDKString(L"CLONE")}));
    EXPECT_EQ(click->Compare(sameClick), 0);
    EXPECT_NE(click->Compare(drag), 0);
    // Swapping the operands must flip the sign and keep the size of the result: if one way gives
    // 1, the other must give -1. A comparison that only answered "different" with the same value
    // both ways would fail here.
    EXPECT_EQ(click->Compare(drag), -drag->Compare(click));
    YDKPtr<YDKObject<YSA_FEATURE_DATA>> clone, sameClone, otherPanel;
    clone.Attach(new YDKObject<YSA_FEATURE_DATA>(YSA_FEATURE_DATA{YDKString(L"CLONE"), one}));
    sameClone.Attach(new YDKObject<YSA_FEATURE_DATA>(YSA_FEATURE_DATA{YDKString(L"CLONE"), one}));
    otherPanel.Attach(new YDKObject<YSA_FEATURE_DATA>(YSA_FEATURE_DATA{YDKString(L"CLONE"), other}));
    EXPECT_EQ(clone->Compare(sameClone), 0);
    // Both records carry the key CLONE and panels of the same class, so only the identity of the
    // panel can tell them apart.
    EXPECT_NE(clone->Compare(otherPanel), 0);
    // A copy shares the panel and owns its key.
    YDKPtr<YOSObject> copy;
    // The copy is asked for through the general object interface, and the next line hands it back
    // to Compare in that form, so Compare has to work on a plain YOSObject pointer.
    ASSERT_TRUE(clone->Clone(&copy));
    EXPECT_EQ(clone->Compare(copy), 0);
    // Retain returns the new count. The variable `one`, the records `clone` and `sameClone`, and
    // the copy make four, and this call makes five. The record `otherPanel` holds the other panel
    // and doesn't count. The Release below gives the extra reference back, without which the panel
    // would never be freed.
    EXPECT_EQ(one->Retain(), 5) << "three records and the test hold the panel";
    one->Release();
}

// The clone panel has no window and no settings. This test pins down what is left: its identity as
// an interface, a constant value, and a reference count that ends where it began.
TEST(ClonePanel, IsAlwaysTheOneByteOne)
{
    YDKPtr<YSAFeaturePanel> panel;
    panel.Attach(new YSAClonePanel());
    EXPECT_EQ(panel->GetWindow(), nullptr);
    YDKPtr<YOSInterface> self;
    EXPECT_TRUE(panel->QueryInterface(IID_YOSInterface, self.Receive()));
    EXPECT_EQ(self.Get(), static_cast<YOSInterface*>(panel.Get()));
    // The query added a reference, which has to go before the count is checked at the end: with it
    // the last check would see 3 and not 2.
    self.Release();
    YDKPtr<YOSInterface> object;
    // A refused query must also leave the output pointer null, which the next line checks.
    EXPECT_FALSE(panel->QueryInterface(IID_YOSObject, object.Receive()));
    EXPECT_TRUE(object.IsNull());
    // Whatever it is given, it keeps nothing: its value stays the one byte 1.
    const std::vector<YDKPtr<YOSObject>> given = {YDKPtr<YOSObject>(), String(L"CLONE"), Bytes({0, 0, 0})};
    for (const YDKPtr<YOSObject>& value : given)
    {
        panel->SetValue(value);
        YDKPtr<YOSObject> out;
        panel->GetValue(&out);
        YDKPtr<YOSData> data = YOMAs<YOSData>(out);
        // These two checks are assertions because the lines after them read through the pointer
        // and at index 0. A null value or an empty block has to end the test before that.
        ASSERT_FALSE(data.IsNull());
        ASSERT_EQ(data->GetSize(), 1u);
        EXPECT_EQ(data->GetData()[0], 1);
    }
    // One reference belongs to the variable `panel` and one is added by this call. A higher number
    // would mean that a query or a SetValue above had left a reference behind.
    EXPECT_EQ(panel->Retain(), 2) << "nothing else holds the panel";
    panel->Release();
}

// Tests call Make first, because the helpers below reach the controls through m_panel. The pointer
// Make returns is a plain one: m_panel owns the panel, and the pointer is good until the next Make
// or TearDown.
class HyperlinkPanelTest : public ActionsTest
{
protected:
    void TearDown() override
    {
        // The panel goes before the base class tears down, since it was built on the host window
        // that the base provides.
        m_panel.Release();
        ActionsTest::TearDown();
    }
    // Three pages (the second named "Intro", the third with an empty name)
    // and two attachments of one name, in a shown window.
    YSAHyperlinkPanel* Make(const wchar_t* folder)
    {
        // Make can run several times in one test, once per case of a table. The old panel is
        // released first, then its window is destroyed and forgotten, so that each case begins
        // with a panel and a window of its own.
        m_panel.Release();
        if (!m_host.IsNull())
            m_host->Destroy();
        m_host.Release();
        m_document = Document({Page(), Page(L"Intro"), Page(L"")});
        YDKPtr<YOSList> attachments = YOMNewList();
        // Only the first two paths become targets. "no-folder.pdf" has no slash, "/z/" has nothing
        // after its last slash, and the bytes added below are no text. Five entries therefore give
        // two attachment targets, which PagesAndAttachmentsAreTargets counts.
        for (const wchar_t* path : {L"/x/notes.pdf", L"/y/notes.pdf", L"no-folder.pdf", L"/z/"})
            attachments->AddTail(String(path));
        attachments->AddTail(Bytes({1, 2}));
        m_document->SetMetadata(L"ATTACHMENT", attachments, 0);
        // The folder is the base for relative links. With a null folder an absolute path stays
        // absolute.
        YSAHyperlinkPanel* panel = new YSAHyperlinkPanel(Host(), m_document, folder);
        // Attach takes over the reference that `new` created and adds none, so m_panel is the
        // owner and no Release is due here.
        m_panel.Attach(panel);
        ShowHost();
        return panel;
    }
    // These three look the control up in the current panel and also store it in a member. Tests
    // call the function once to refresh the member and may then use the member directly. After
    // another Make the member still refers to the earlier panel's control until the function is
    // called again.
    YWSWindow* Address() { return m_address = ControlOf(m_panel->GetWindow(), L"EDIT_LINK_ADDRESS"); }
    YWSWindow* LinkTo() { return m_linkTo = ControlOf(m_panel->GetWindow(), L"DROP_DOWN_LINK_TO"); }
    YWSWindow* Browse() { return m_browse = ControlOf(m_panel->GetWindow(), L"BUTTON_BROWSE"); }
    std::string Value()
    {
        YDKPtr<YOSObject> value;
        m_panel->GetValue(&value);
        return value.IsNull() ? "<none>" : TextValue(value);
    }
    static std::string TextValue(YOSObject* value)
    {
        YDKPtr<YOSString> text = YOMAs<YOSString>(value);
        return text.IsNull() ? "<other>" : YDKToUTF8(text->GetBuffer());
    }
    // The user picks the item, as the drop-down tells its listeners.
    void Choose(uint16_t item)
    {
        LinkTo()->SetSelection(item);
        // The listener method is called by hand once the selection is set, so the panel finds the
        // new item in place. m_linkTo is current because LinkTo() in the line above has just
        // stored it.
        m_panel->OnWindowListSelectionChanged(m_linkTo);
    }
    uint16_t Item(const wchar_t* name) { return g_oWindowTable->GetItemId(name); }
    std::string ItemText(uint16_t item)
    {
        YDKPtr<YOSString> text;
        return LinkTo()->GetItemText(item, &text) && !text.IsNull() ? YDKToUTF8(text->GetBuffer()) : "<none>";
    }

    YDKPtr<YSAHyperlinkPanel> m_panel;
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YWSWindow> m_address, m_linkTo, m_browse;
};

TEST_F(HyperlinkPanelTest, CompletesTypedWebAddressesOnlyWhenExactlyTheirStart)
{
    YSAHyperlinkPanel* panel = Make(nullptr);
    struct Case
    {
        std::string typed;
        bool keys; // typed key by key, else pasted whole
        std::string shown;
    };
    const Case cases[] = {
        {"www.", true, "http://www."},
        {"ftp.", true, "ftp://ftp."},
        {"gopher.", true, "gopher://gopher."},
        {"www.example.org", true, "http://www.example.org"},
        {"WWW.", true, "WWW."},
        {"www.example.org", false, "www.example.org"},
        {"xwww.", true, "xwww."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Every case starts with an empty box. Text left from the case before would keep the whole
        // content from ever being equal to a prefix.
        panel->SetValue(nullptr);
        ASSERT_TRUE(c.keys ? TypeKeys(Address(), c.typed) : Paste(Address(), c.typed));
        EXPECT_EQ(TextOf(m_address), c.shown);
        GtkEntry* entry = FocusedEntry();
        ASSERT_NE(entry, nullptr);
        if (c.keys)
        {
            EXPECT_EQ(gtk_editable_get_position(GTK_EDITABLE(entry)), static_cast<gint>(c.shown.size()))
                << "the caret at the end";
        }
    }
}

// Each case goes the whole way round: text is pasted, the link is read, the link is set again, and
// both the shown text and the link are compared.
TEST_F(HyperlinkPanelTest, BuildsStoresAndShowsEachKindOfAddress)
{
    struct Case
    {
        const wchar_t* folder;
        std::string typed;
        std::string stored;
        std::string shownAgain;
    };
    // A text with "://" anywhere in it is stored unchanged. Other text becomes a file link: a
    // relative path gets "./" unless it starts with "../", and an absolute path is made relative
    // if it shares a folder with the base. From /home/u/docs, the path /home/u/pictures/a.png goes
    // one level up and gives "../pictures/a.png", while /data/report.pdf shares nothing and stays
    // absolute. A slash at the end of the base changes nothing.
    const Case cases[] = {
        {nullptr, "report.pdf", "file://./report.pdf", "report.pdf"},
        {nullptr, "./sub/report.pdf", "file://./sub/report.pdf", "sub/report.pdf"},
        {nullptr, "../report.pdf", "file://../report.pdf", "../report.pdf"},
        {nullptr, "/data/report.pdf", "file:///data/report.pdf", "/data/report.pdf"},
        {L"/home/u/docs", "/data/report.pdf", "file:///data/report.pdf", "/data/report.pdf"},
        {L"/home/u/docs", "/home/u/pictures/a.png", "file://../pictures/a.png", "../pictures/a.png"},
        {L"/home/u/docs", "/home/u/docs/a.png", "file://./a.png", "a.png"},
        {L"/home/u/docs/", "/home/u/docs/b.png", "file://./b.png", "b.png"},
        {nullptr, "see http://example.org/a b", "see http://example.org/a b", "see http://example.org/a b"},
        {nullptr, "write to mailto://teacher", "write to mailto://teacher", "write to mailto://teacher"},
        {nullptr, "https://example.org", "https://example.org", "https://example.org"},
        {nullptr, "", "<none>", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        YSAHyperlinkPanel* panel = Make(c.folder);
        panel->SetValue(nullptr);
        ASSERT_TRUE(Paste(Address(), c.typed));
        ASSERT_EQ(Value(), c.stored);
        // Empty text gives a null value, so there is no link to set again.
        if (c.stored == "<none>")
            continue;
        panel->SetValue(String(yoreltest::Wide(c.stored).c_str()));
        // The "./" of a stored link is not shown, so typing "./sub/report.pdf" comes back as
        // "sub/report.pdf". A leading "../" is kept, as it changes the meaning.
        EXPECT_EQ(TextOf(Address()), c.shownAgain);
        EXPECT_EQ(LinkTo()->GetSelection(), Item(L"ITEM_HYPERLINK_FILE_OR_WEB_PAGE"));
        EXPECT_TRUE(m_address->IsEnabled());
        EXPECT_EQ(Value(), c.stored) << "shown and kept as it was stored";
    }
    // An absolute link in memory shows relative to the folder and is kept.
    YSAHyperlinkPanel* panel = Make(L"/home/u/docs");
    panel->SetValue(String(L"file:///home/u/pictures/a.png"));
    EXPECT_EQ(TextOf(Address()), "../pictures/a.png");
    EXPECT_EQ(Value(), "file:///home/u/pictures/a.png");
}

TEST_F(HyperlinkPanelTest, PagesAndAttachmentsAreTargets)
{
    YSAHyperlinkPanel* panel = Make(nullptr);
    // Three pages, then the attachments that have a file name.
    const std::vector<YSALinkInfo>& targets = panel->GetTargets();
    ASSERT_EQ(targets.size(), 5u);
    // The targets are indexed from 0 and the pages are numbered from 1, so targets[0] reads as
    // page 1.
    EXPECT_EQ(ItemText(targets[0].itemId), YDKToUTF8(YSAFillText(YSAModuleText(L"STR_HYPERLINK_PAGE_NUMBER"), {L"1"}).c_str()));
    EXPECT_EQ(ItemText(targets[1].itemId),
              YDKToUTF8(YSAFillText(YSAModuleText(L"STR_HYPERLINK_PAGE_NUMBER_AND_NAME"), {L"2", L"Intro"}).c_str()));
    EXPECT_EQ(ItemText(targets[2].itemId), YDKToUTF8(YSAFillText(YSAModuleText(L"STR_HYPERLINK_PAGE_NUMBER"), {L"3"}).c_str()))
        << "an empty name counts as none";
    EXPECT_EQ(targets[3].kind, YSA_LINK_ATTACHMENT);
    EXPECT_EQ(YDKToUTF8(targets[3].name.GetBuffer()), "notes.pdf");
    EXPECT_EQ(YDKToUTF8(targets[4].name.GetBuffer()), "notes.pdf");

    YDKPtr<YOMObject> third;
    m_document->GetChild(2, &third);
    YDKString formatted;
    // A page link holds the page's object id in hexadecimal, not its position, so the expected
    // text has to be built from the document at run time.
    formatted.Format(L"page://0x%X", third->GetId());
    const std::string thirdLink = YDKToUTF8(formatted.GetBuffer());
    struct Case
    {
        uint16_t item;
        std::string stored;
    };
    const Case chosen[] = {
        {Item(L"ITEM_HYPERLINK_PAGE_FIRST"), "page://first"},
        {Item(L"ITEM_HYPERLINK_PAGE_LAST"), "page://last"},
        {Item(L"ITEM_HYPERLINK_PAGE_PREV"), "page://prev"},
        {Item(L"ITEM_HYPERLINK_PAGE_NEXT"), "page://next"},
        {targets[2].itemId, thirdLink},
        {targets[4].itemId, "attach://notes.pdf"},
        {YWS_ID_NONE, "page://"},
    };
    for (const Case& c : chosen)
    {
        SCOPED_TRACE(c.stored);
        panel->SetValue(nullptr);
        Choose(c.item);
        ASSERT_EQ(Value(), c.stored);
        // The address box and the browse button are enabled only for the file or web page item,
        // which is not among these cases.
        EXPECT_FALSE(Address()->IsEnabled());
        EXPECT_FALSE(Browse()->IsEnabled()) << "the browse button follows the target";
        // Shown again: the same item, the address box disabled and empty.
        panel->SetValue(String(yoreltest::Wide(c.stored).c_str()));
        const uint16_t expected = c.item == targets[4].itemId ? targets[3].itemId : c.item;
        EXPECT_EQ(LinkTo()->GetSelection(), expected) << "an attachment name resolves to its first file";
        EXPECT_FALSE(Address()->IsEnabled());
        EXPECT_EQ(TextOf(m_address), "");
    }
    // A page link of a page that is gone selects nothing, and is kept.
    panel->SetValue(String(L"page://7"));
    EXPECT_EQ(LinkTo()->GetSelection(), YWS_ID_NONE);
    EXPECT_EQ(Value(), "page://7");
}

// Going to a page target empties the address box, but the panel remembers the typed address and
// puts it back when the user returns to the file or web page item.
TEST_F(HyperlinkPanelTest, SwitchingTargetsRestoresTheAddress)
{
    YSAHyperlinkPanel* panel = Make(nullptr);
    panel->SetValue(nullptr);
    EXPECT_TRUE(Browse()->IsEnabled());
    ASSERT_TRUE(TypeKeys(Address(), "www.a.org"));
    Choose(panel->GetTargets()[0].itemId);
    EXPECT_EQ(TextOf(m_address), "");
    EXPECT_FALSE(m_address->IsEnabled());
    EXPECT_FALSE(Browse()->IsEnabled());
    // A second page target in between matters: the box is empty by now, and this switch must not
    // replace the remembered address with that empty text.
    Choose(Item(L"ITEM_HYPERLINK_PAGE_NEXT"));
    Choose(Item(L"ITEM_HYPERLINK_FILE_OR_WEB_PAGE"));
    EXPECT_EQ(TextOf(m_address), "http://www.a.org");
    EXPECT_TRUE(m_address->IsEnabled());
    EXPECT_TRUE(Browse()->IsEnabled());
    EXPECT_EQ(Value(), "http://www.a.org");
    // A browsed file becomes the address; the link is built from it.
    panel->BrowseTo(L"/data/lesson notes.txt");
    EXPECT_EQ(TextOf(m_address), "/data/lesson notes.txt");
    // The blank in the file name goes into the link as it is, without any escaping.
    EXPECT_EQ(Value(), "file:///data/lesson notes.txt");
}

TEST_F(HyperlinkPanelTest, KeepsWhatItCannotShowUntilTheUserChangesIt)
{
    YSAHyperlinkPanel* panel = Make(nullptr);
    // A stored value that is no text: shown empty, with one line, and kept.
    const size_t before = yoreltest::LoggedLines(YOS_LOG_ERROR, "HYPERLINK is no text").size();
    YDKPtr<YOSObject> odd = Bytes({7, 7});
    panel->SetValue(odd);
    EXPECT_EQ(yoreltest::LoggedLines(YOS_LOG_ERROR, "HYPERLINK is no text").size(), before + 1);
    EXPECT_EQ(TextOf(Address()), "");
    YDKPtr<YOSObject> kept;
    panel->GetValue(&kept);
    ASSERT_FALSE(kept.IsNull());
    EXPECT_EQ(kept->Compare(odd), 0);
    EXPECT_NE(kept.Get(), odd.Get()) << "a copy";
    // The first edit ends the keeping: from here on the value is built from the box, and the odd
    // bytes are gone.
    ASSERT_TRUE(TypeKeys(Address(), "www.b.org"));
    EXPECT_EQ(Value(), "http://www.b.org");

    // A text longer than the box takes is shown cut and written again only
    // once the user changes it.
    const std::wstring longLink = L"http://example.org/" + std::wstring(3000, L'a');
    panel->SetValue(String(longLink.c_str()));
    EXPECT_EQ(TextOf(Address()).size(), YSAHyperlinkPanel::kAddressLimit);
    EXPECT_EQ(Value(), YDKToUTF8(longLink.c_str()));
    ASSERT_TRUE(TypeKeys(Address(), "b"));
    EXPECT_EQ(TextOf(m_address).size(), YSAHyperlinkPanel::kAddressLimit) << "no character beyond the limit";
    GtkEntry* entry = FocusedEntry();
    ASSERT_NE(entry, nullptr);
    // An end position of -1 means up to the end of the text. The deletion counts as a change by
    // the user, so the value is now the 2000 characters in the box and no longer the stored 3019.
    gtk_editable_delete_text(GTK_EDITABLE(entry), 2000, -1);
    EXPECT_EQ(Value(), YDKToUTF8(longLink.substr(0, 2000).c_str()));
}
} // namespace
