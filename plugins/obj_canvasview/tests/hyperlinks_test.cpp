// Hyperlinks: the grammar, page links resolved and rewritten to ids,
// attachments, file links between absolute and relative form, and the texts
// links are shown as.
#include "DocumentTestSupport.h"
#include "YOMHyperlinks.h"

namespace
{
using doctest::DocumentTest;
using Hyperlinks = DocumentTest;

// The argument is the text after the link's prefix, quotes included; for a link of no known kind
// it is the whole text.
struct ParseCase
{
    const wchar_t* text;
    uint32_t kind;
    const wchar_t* argument;
};

TEST_F(Hyperlinks, HyperlinkGrammarGivesEveryKindWithItsArgument)
{
    const ParseCase cases[] = {
        {L"page://", YOM_LINK_PAGE_EMPTY, L""},
        {L"page://0x1A", YOM_LINK_PAGE_ID, L"0x1A"},
        {L"page://\"Quiz\"", YOM_LINK_PAGE_NAME, L"\"Quiz\""},
        {L"page://\"", YOM_LINK_PAGE_NAME, L"\""},
        {L"page://\"Quiz", YOM_LINK_PAGE_NUMBER, L"\"Quiz"},
        {L"page://12", YOM_LINK_PAGE_NUMBER, L"12"},
        {L"page://first", YOM_LINK_PAGE_FIRST, L"first"},
        {L"page://last", YOM_LINK_PAGE_LAST, L"last"},
        {L"page://prev", YOM_LINK_PAGE_PREV, L"prev"},
        {L"page://next", YOM_LINK_PAGE_NEXT, L"next"},
        {L"page://First", YOM_LINK_PAGE_NUMBER, L"First"},
        {L"see page://3", YOM_LINK_PAGE_NUMBER, L"3"},
        {L"file://", YOM_LINK_FILE_EMPTY, L""},
        {L"file://./a.png", YOM_LINK_FILE_RELATIVE, L"./a.png"},
        {L"file://../a.png", YOM_LINK_FILE_RELATIVE, L"../a.png"},
        {L"file:///home/u/a.png", YOM_LINK_FILE_ABSOLUTE, L"/home/u/a.png"},
        {L"file://.a.png", YOM_LINK_FILE_ABSOLUTE, L".a.png"},
        {L"attach://notes.txt", YOM_LINK_ATTACHMENT, L"notes.txt"},
        {L"page://2attach://x.doc", YOM_LINK_ATTACHMENT, L"x.doc"},
        {L"file://attach://y", YOM_LINK_ATTACHMENT, L"y"},
        {L"http://example.org/", YOM_LINK_OTHER, L"http://example.org/"},
        {L"", YOM_LINK_OTHER, L""},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.text));
        YDKString argument;
        EXPECT_EQ(c.kind, ParseHyperlink(c.text, &argument));
        EXPECT_EQ(std::wstring(c.argument), std::wstring(argument.GetBuffer()));
        // The shorter call must agree with the parser on every row, so a new kind has to reach
        // both.
        EXPECT_EQ(c.kind, GetHyperlinkType(c.text));
    }
    EXPECT_EQ(YOM_LINK_OTHER, ParseHyperlink(nullptr, nullptr));
}

// Fifteen pages with indices 0 to 14. Two of them, 4 and 9, are named "Quiz", so a lookup by name
// has to settle on the first. Page 5 is active, which makes "prev" 4 and "next" 6.
class PageLinks : public DocumentTest
{
protected:
    PageLinks()
    {
        std::vector<YDKPtr<YOMPage>> pages;
        for (int i = 0; i < 15; ++i)
            pages.push_back(Page({}, i == 4 ? L"Quiz" : (i == 9 ? L"Quiz" : nullptr)));
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (auto& page : pages)
            list->AddTail(page.Get());
        m_factory->CreateDocument(nullptr, list, &document);
        document->FinishBuild();
        document->PrepareForUse();
        document->SetActiveChildIndex(5);
    }
    // Looks up the id of the page now at that index. After pages move, the same index gives
    // another id, so tests fetch the ids they need beforehand.
    uint32_t PageId(uint32_t index)
    {
        YDKPtr<YOMObject> page;
        document->GetChild(index, &page);
        return page->GetId();
    }
    YDKPtr<YOMDocument> document;
};

TEST_F(PageLinks, ResolveToIndicesWithAndWithoutClamp)
{
    YDKString byId, byIdLower;
    byId.Format(L"page://0x%X", PageId(7));
    byIdLower.Format(L"page://0x%x", PageId(7));
    struct Case
    {
        std::wstring text;
        int32_t plain;
        int32_t clamped;
    } cases[] = {
        {byId.GetBuffer(), 7, 7},
        {byIdLower.GetBuffer(), 7, 7},
        {L"page://0x1FFFFFFFFF", -1, -1},
        {L"page://0xZZ", -1, -1},
        {L"page://\"Quiz\"", 4, 4},
        {L"page://\"Nope\"", -1, -1},
        {L"page://12", 12, 12},
        {L"page://0", 0, 0},
        {L"page://99", 99, -1},
        {L"page://99999999999", -1, -1},
        {L"page://-3", -1, -1},
        {L"page://\"3", -1, -1},
        {L"page://first", 0, 0},
        {L"page://last", 14, 14},
        {L"page://prev", 4, 4},
        {L"page://next", 6, 6},
        {L"page://", -1, -1},
        {L"file:///a", -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.text.c_str()));
        EXPECT_EQ(c.plain, GetHyperlinkPageIndex(c.text.c_str(), document, false));
        EXPECT_EQ(c.clamped, GetHyperlinkPageIndex(c.text.c_str(), document, true));
    }
    document->SetActiveChildIndex(0);
    EXPECT_EQ(-1, GetHyperlinkPageIndex(L"page://prev", document, true));
    document->SetActiveChildIndex(14);
    // From page 14 the next index is 14 + 1 = 15, one past the end: returned as it is without
    // clamping, refused with it.
    EXPECT_EQ(15, GetHyperlinkPageIndex(L"page://next", document, false));
    EXPECT_EQ(-1, GetHyperlinkPageIndex(L"page://next", document, true));
}

TEST_F(PageLinks, NameAndNumberLinksBecomeIdsAndSurviveReordering)
{
    YDKPtr<YOMObject> byName = Rect(L"page://\"Quiz\"");
    YDKPtr<YOMObject> byNumber = Rect(L"page://12");
    // Sits inside a group, so it is converted only if the walk goes down below the page's direct
    // children.
    YDKPtr<YOMObject> nested = Rect(L"page://2");
    YDKPtr<YOMObject> outside = Rect(L"page://40");
    YDKPtr<YOMObject> web = Rect(L"http://x");
    YDKPtr<YOMObject> group = Group({nested.Get()});
    YDKPtr<YOMPage> extra = Page({byName.Get(), byNumber.Get(), group.Get(), outside.Get(), web.Get()});
    // Added behind the fifteen pages, so indices 0 to 14 keep their meaning. With sixteen pages,
    // 40 is still out of range and that link must stay as written.
    document->InsertChild(extra, 15);
    const uint32_t quizId = PageId(4), twelveId = PageId(12), twoId = PageId(2);
    // Building the document may already have left something to undo, so the state is compared
    // before and after the conversion, not expected to be empty.
    const bool hadUndo = document->CanUndo();

    ConvertPageLinksToIds(document);

    YDKString expect;
    expect.Format(L"page://0x%X", quizId);
    EXPECT_EQ(std::wstring(expect.GetBuffer()), Link(byName));
    expect.Format(L"page://0x%X", twelveId);
    EXPECT_EQ(std::wstring(expect.GetBuffer()), Link(byNumber));
    expect.Format(L"page://0x%X", twoId);
    EXPECT_EQ(std::wstring(expect.GetBuffer()), Link(nested));
    EXPECT_EQ(L"page://40", Link(outside));
    EXPECT_EQ(L"http://x", Link(web));
    EXPECT_EQ(hadUndo, static_cast<bool>(document->CanUndo()));

    // The twelfth page moves to the front: the link follows it.
    YDKPtr<YOMObject> twelve;
    document->GetChild(12, &twelve);
    YDKPtr<YOMPage> twelvePage;
    twelve->QueryInterface(IID_YOMPage, twelvePage.Receive());
    // Old pages 0 to 11 shift up by one, so index 12 now holds what was page 11. A link still kept
    // as a number would lead there; the id leads to index 0.
    twelvePage->SetIndex(0);
    EXPECT_EQ(0, GetHyperlinkPageIndex(Link(byNumber).c_str(), document, true));
}

TEST_F(Hyperlinks, AttachmentsAreFoundByFileNameAndMerged)
{
    YDKPtr<YOMObject> holder = Rect();
    // Three entries, of which "bare" has no slash. The expected results below are positions in
    // this list.
    holder->SetMetadata(L"ATTACHMENT",
                        List({String(L"/tmp/a/notes.txt").Get(), String(L"bare").Get(), String(L"/x/b.png").Get()}),
                        0);
    YDKString path;
    EXPECT_EQ(0, FindHyperlinkAttachment(L"attach://notes.txt", holder, &path));
    EXPECT_EQ(L"/tmp/a/notes.txt", std::wstring(path.GetBuffer()));
    EXPECT_EQ(2, FindHyperlinkAttachment(L"page://1attach://b.png", holder, nullptr));
    // Only the part after a slash is compared, so an entry without one is not found even by its
    // exact text.
    EXPECT_EQ(-1, FindHyperlinkAttachment(L"attach://bare", holder, nullptr));
    EXPECT_EQ(-1, FindHyperlinkAttachment(L"attach://missing", holder, nullptr));
    // The path is in the list, but a file link is not an attachment link and is refused.
    EXPECT_EQ(-1, FindHyperlinkAttachment(L"file:///x/b.png", holder, nullptr));
    EXPECT_EQ(-1, FindHyperlinkAttachment(L"attach://b.png", Rect(), nullptr));

    // Returns "(none)" when the metadata is missing or is not a list, which keeps that case apart
    // from a list that is present but empty.
    auto attachments = [](YOMObject* object) {
        std::vector<std::wstring> names;
        YDKPtr<YOSObject> value;
        YDKPtr<YOSList> list;
        if (!object->GetMetadata(L"ATTACHMENT", &value) || !value->QueryInterface(IID_YOSList, list.Receive()))
            return std::vector<std::wstring>{L"(none)"};
        YDKPtr<YOSEnumeration> entries;
        list->CreateEnumeration(&entries);
        while (entries->HasMore())
        {
            YOSInterface* item = nullptr;
            entries->GetNext(&item);
            names.push_back(static_cast<YOSString*>(item)->GetBuffer());
        }
        return names;
    };
    // Into an object without attachments: the list is moved whole.
    YDKPtr<YOMObject> empty = Rect();
    MergeAttachments(empty, holder);
    // The source still shows its three entries after this first merge, and the next merge takes
    // them from it again.
    EXPECT_EQ(attachments(holder), attachments(empty));
    // Into one with attachments: entries appended, the source emptied.
    YDKPtr<YOMObject> target = Rect();
    target->SetMetadata(L"ATTACHMENT", List({String(L"/t/first").Get()}), 0);
    MergeAttachments(target, holder);
    EXPECT_EQ((std::vector<std::wstring>{L"/t/first", L"/tmp/a/notes.txt", L"bare", L"/x/b.png"}),
              attachments(target));
    // An empty result, not "(none)": the source keeps its metadata, now with an empty list.
    EXPECT_EQ(std::vector<std::wstring>{}, attachments(holder));
    // An empty source or none changes nothing.
    MergeAttachments(target, holder);
    MergeAttachments(target, nullptr);
    MergeAttachments(nullptr, target);
    // One entry of its own and three merged make 4. The calls with an empty source, no source and
    // no target neither add to these nor take any away.
    EXPECT_EQ(4u, attachments(target).size());
}

struct FileCase
{
    const wchar_t* link;
    const wchar_t* folder;
    bool toRelative;
    const wchar_t* result; // null: nothing converted
};

TEST_F(Hyperlinks, FileLinksConvertBetweenAbsoluteAndRelative)
{
    // Going relative, each folder not shared costs one "../": from /a/x/y to /a/b/c/d.png only /a
    // is shared, which gives ../../b/c/d.png. With nothing shared but the root, the link is left
    // alone. Going absolute, each "../" drops one folder; an absolute folder stops at the root,
    // while a relative one that runs out fails. A slash at the folder's end makes no difference,
    // and double slashes inside the link are kept.
    const FileCase cases[] = {
        {L"file:///home/u/lessons/media/a.png", L"/home/u/lessons", true, L"file://./media/a.png"},
        {L"file:///home/u/pics/a.png", L"/home/u/lessons", true, L"file://../pics/a.png"},
        {L"file:///etc/a.png", L"/home/u/lessons", true, nullptr},
        {L"file:///home/u/lessons/a.png", L"/home/u/lessons/", true, L"file://./a.png"},
        {L"file:///a/b/c/d.png", L"/a/x/y", true, L"file://../../b/c/d.png"},
        {L"file://./media/a.png", L"/home/u/lessons", true, nullptr},
        {L"page://3", L"/home/u/lessons", true, nullptr},
        {L"file://./media/a.png", L"/home/u/lessons", false, L"file:///home/u/lessons/media/a.png"},
        {L"file://../pics/a.png", L"/home/u/lessons", false, L"file:///home/u/pics/a.png"},
        {L"file://../../a.png", L"/home/u/lessons/", false, L"file:///home/a.png"},
        {L"file://../../a.png", L"/a/", false, L"file:///a.png"},
        {L"file://../../../../a.png", L"/a", false, L"file:///a.png"},
        {L"file://./././a.png", L"/a", false, L"file:///a/a.png"},
        {L"file://../a.png", L"rel/folder", false, L"file://rel/a.png"},
        {L"file://../../a.png", L"rel/folder", false, nullptr},
        {L"file:///home/u/a.png", L"/home/u", false, nullptr},
        {L"file://./a.png", L"", false, nullptr},
        {L"file://./a.png", nullptr, false, nullptr},
        {L"file://./x//y/", L"/d", false, L"file:///d/x//y/"},
    };
    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.link) + " in " + YDKToUTF8(c.folder != nullptr ? c.folder : L"(null)"));
        // Starts with text in it, so the rows without a result prove that a failed conversion
        // empties the output.
        YDKString out(L"stale");
        EXPECT_EQ(c.result != nullptr, ConvertFileHyperlink(c.link, c.folder, &out, c.toRelative));
        if (c.result != nullptr)
            EXPECT_EQ(std::wstring(c.result), std::wstring(out.GetBuffer()));
        else
            EXPECT_TRUE(out.IsEmpty());
    }
    YDKString path;
    EXPECT_TRUE(GetHyperlinkFilePath(L"file://../pics/a.png", L"/home/u/lessons", &path));
    EXPECT_EQ(L"/home/u/pics/a.png", std::wstring(path.GetBuffer()));
    EXPECT_TRUE(GetHyperlinkFilePath(L"file:///etc/x", L"/home", &path));
    EXPECT_EQ(L"/etc/x", std::wstring(path.GetBuffer()));
    EXPECT_TRUE(GetHyperlinkFilePath(L"ab", L"/home", &path));
    EXPECT_EQ(L"", std::wstring(path.GetBuffer()));
}

TEST_F(Hyperlinks, TreesConvertEveryFileLinkQuietly)
{
    YDKPtr<YOMObject> inGroup = Rect(L"file:///home/u/lessons/media/a.png");
    YDKPtr<YOMObject> onLayer = Rect(L"file:///home/u/pics/b.png");
    YDKPtr<YOMObject> page = Rect(L"page://1");
    YDKPtr<YOMDocument> document = Document({Page({Group({inGroup.Get()}).Get(), onLayer.Get(), page.Get()}).Get()});
    ASSERT_TRUE(MakeFileLinksRelative(document, L"/home/u/lessons"));
    EXPECT_EQ(L"file://./media/a.png", Link(inGroup));
    EXPECT_EQ(L"file://../pics/b.png", Link(onLayer));
    EXPECT_EQ(L"page://1", Link(page));
    // Saving or loading may rewrite links this way without the user having edited anything, so
    // neither an undo step nor the modified mark may appear.
    EXPECT_FALSE(document->CanUndo());
    EXPECT_FALSE(document->IsModified());
    // With the same folder the conversion back restores both original links exactly.
    ASSERT_TRUE(MakeFileLinksAbsolute(document, L"/home/u/lessons"));
    EXPECT_EQ(L"file:///home/u/lessons/media/a.png", Link(inGroup));
    EXPECT_EQ(L"file:///home/u/pics/b.png", Link(onLayer));
}

TEST_F(PageLinks, DisplayTextsOfEveryKind)
{
    YDKString byId;
    byId.Format(L"page://0x%X", PageId(7));
    // Indices count from 0 and shown pages from 1, so index 7 reads "Page 8". An unknown id reads
    // "No page", but an unknown name is still shown. The name with percent signs must come out
    // unchanged, which fails if it is ever used as a format string. A leading "./" is dropped and
    // "../" stays.
    const struct
    {
        std::wstring link;
        const wchar_t* shown;
    } cases[] = {
        {L"http://example.org", L"http://example.org"},
        {byId.GetBuffer(), L"Page 8"},
        {L"page://12", L"Page 13"},
        {L"page://0xFFFFFFF0", L"No page"},
        {L"page://", L"No page"},
        {L"page://\"Quiz\"", L"Page 5 (\"Quiz\")"},
        {L"page://\"Nowhere\"", L"Page \"Nowhere\""},
        {L"page://\"%d%ls%n\"", L"Page \"%d%ls%n\""},
        {L"page://first", L"First page"},
        {L"page://last", L"Last page"},
        {L"page://prev", L"Previous page"},
        {L"page://next", L"Next page"},
        {L"file://", L"No file"},
        {L"file://./media/a.png", L"media/a.png"},
        {L"file://../a.png", L"../a.png"},
        {L"file:///home/a.png", L"/home/a.png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.link.c_str()));
        YDKString shown;
        EXPECT_TRUE(FormatHyperlinkDisplayText(c.link.c_str(), document, &shown));
        EXPECT_EQ(std::wstring(c.shown), std::wstring(shown.GetBuffer()));
    }
    YDKString shown;
    EXPECT_FALSE(FormatHyperlinkDisplayText(L"attach://a.txt", document, &shown));
    // Far longer than a fixed buffer would usually be; the name must come through whole.
    const std::wstring longName(100000, L'x');
    EXPECT_TRUE(FormatHyperlinkDisplayText((L"page://\"" + longName + L"\"").c_str(), document, &shown));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 100,000
    // characters.
    EXPECT_TRUE(std::wstring(shown.GetBuffer()) == L"Page \"" + longName + L"\"");
}
} // namespace
