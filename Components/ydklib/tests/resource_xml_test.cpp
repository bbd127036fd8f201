// The kit's table lookups (against resource and table stand-ins) and its XML
// helpers (against the XML documents of a core made in the test process).
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "KitCoreTest.h"
#include "YDKModule.h"
#include "YDKResource.h"
#include "YDKXMLUtils.h"
#include "YorelCounted.h"
#include "YorelFacilityDouble.h"

namespace
{
std::wstring Text(YOSString* text)
{
    return text != nullptr ? std::wstring(text->GetBuffer()) : std::wstring(L"(null)");
}

using yoreltest::KitCoreTest;

// ---- XML helpers

class KitXMLTest : public KitCoreTest
{
protected:
    static YDKPtr<YOSXMLDocument> Parse(const wchar_t* text)
    {
        YDKPtr<YOSXMLDocument> document;
        EXPECT_TRUE(YDKStringToXML(text, &document)) << text;
        return document;
    }
    static YDKPtr<YOSXMLElement> Root(YOSXMLDocument* document)
    {
        YDKPtr<YOSXMLElement> root;
        if (document != nullptr)
            document->GetDocumentElement(&root);
        return root;
    }
    static std::wstring Attribute(YOSXMLElement* element, const wchar_t* name)
    {
        YDKPtr<YOSString> value;
        if (element == nullptr || !element->GetAttribute(name, &value))
            return L"(none)";
        return Text(value);
    }
    // Tag and "n" attribute of every element of the list, as "tag:n".
    static std::vector<std::wstring> Labels(YOSList* list)
    {
        std::vector<std::wstring> labels;
        YDKPtr<YOSEnumeration> elements;
        if (list == nullptr || !list->CreateEnumeration(&elements))
            return labels;
        while (elements->HasMore())
        {
            YOSInterface* item = nullptr;
            elements->GetNext(&item);
            YDKPtr<YOSXMLElement> element;
            item->QueryInterface(IID_YOSXMLElement, element.Receive());
            YDKPtr<YOSString> tag;
            if (element.IsNull() || !element->GetTagName(&tag))
                labels.push_back(L"(not an element)");
            else
                labels.push_back(Text(tag) + L":" + Attribute(element, L"n"));
        }
        return labels;
    }
    // The text a kit function hands out, or "(none)" when it answers false
    // (and then hands out nothing).
    template <class Node> static std::wstring HandedOut(bool (*give)(Node*, YOSString**), Node* node)
    {
        YDKPtr<YOSString> text;
        if (!give(node, &text))
        {
            EXPECT_EQ(nullptr, text.Get());
            return L"(none)";
        }
        return Text(text);
    }
    static std::wstring ElementText(YOSXMLNode* element) { return HandedOut(YDKGetElementText, element); }
    static std::wstring Saved(YOSXMLDocument* document) { return HandedOut(YDKXMLToString, document); }
};

TEST_F(KitXMLTest, ChildElementsByExactTag)
{
    YDKPtr<YOSXMLDocument> document = Parse(L"<r k='v'>text<a n='1'/><!--c--><b n='2'/><ab n='3'/>"
                                            L"<a n='4'><a n='5'/></a><A n='6'/><![CDATA[x]]><?p d?></r>");
    YDKPtr<YOSXMLElement> root = Root(document);
    ASSERT_FALSE(root.IsNull());
    const struct
    {
        const wchar_t* tag;
        std::vector<std::wstring> listed;
    } cases[] = {
        {L"a", {L"a:1", L"a:4"}},
        {L"A", {L"A:6"}},
        {nullptr, {L"a:1", L"b:2", L"ab:3", L"a:4", L"A:6"}},
        {L"ab", {L"ab:3"}},
        {L"", {}},
        {L"c", {}},
        {L"k", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag != nullptr ? c.tag : L"(null tag)");
        YDKPtr<YOSList> list;
        EXPECT_EQ(!c.listed.empty(), YDKGetChildElements(root, c.tag, &list));
        ASSERT_FALSE(list.IsNull()) << "the list is made even when nothing is listed";
        EXPECT_EQ(c.listed, Labels(list));

        YDKPtr<YOSXMLElement> first;
        first.Attach(YDKGetChildElement(root, c.tag));
        YDKPtr<YOSList> firstOnly;
        ASSERT_TRUE(g_oObjectFactory->CreateList(&firstOnly));
        if (!first.IsNull())
            firstOnly->AddTail(first);
        EXPECT_EQ(c.listed.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.listed.front()},
                  Labels(firstOnly));
    }

    // A document's child is its document element; no node, no children.
    YDKPtr<YOSXMLElement> found;
    found.Attach(YDKGetChildElement(document, L"r"));
    EXPECT_EQ(root.Get(), found.Get());
    YDKPtr<YOSList> list;
    EXPECT_FALSE(YDKGetChildElements(nullptr, nullptr, &list));
    EXPECT_FALSE(list.IsNull());
    EXPECT_EQ(nullptr, YDKGetChildElement(nullptr, L"r"));
}

TEST_F(KitXMLTest, ElementTextIsTheFirstTextNode)
{
    YDKPtr<YOSXMLDocument> document =
        Parse(L"<r><s>hello</s><c><![CDATA[cd]]></c><m><!--x-->first<b>inner</b>second</m><e/><w k='v'/></r>");
    YDKPtr<YOSXMLElement> root = Root(document);
    const struct
    {
        const wchar_t* tag;
        const wchar_t* text;
    } cases[] = {{L"s", L"hello"}, {L"c", L"(none)"}, {L"m", L"first"}, {L"e", L"(none)"}, {L"w", L"(none)"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        YDKPtr<YOSXMLElement> element;
        element.Attach(YDKGetChildElement(root, c.tag));
        ASSERT_FALSE(element.IsNull());
        EXPECT_EQ(c.text, ElementText(element));
    }
    EXPECT_EQ(L"(none)", ElementText(nullptr));

    // Setting replaces the first text node's data or appends a text node.
    for (const wchar_t* tag : {L"s", L"c", L"m", L"e"})
    {
        YDKPtr<YOSXMLElement> element;
        element.Attach(YDKGetChildElement(root, tag));
        YDKSetElementText(element, L"new & <set>");
        EXPECT_EQ(L"new & <set>", ElementText(element)) << tag;
    }
    YDKSetElementText(nullptr, L"ignored");
    EXPECT_EQ(L"<r>\r\n  <s>new &amp; &lt;set&gt;</s>\r\n  <c><![CDATA[cd]]>new &amp; &lt;set&gt;</c>\r\n"
              L"  <m><!--x-->new &amp; &lt;set&gt;<b>inner</b>second</m>\r\n  <e>new &amp; &lt;set&gt;</e>\r\n"
              L"  <w k=\"v\" />\r\n</r>",
              Saved(document));
}

TEST_F(KitXMLTest, AppendedElementsGoLastAndBelongToTheCaller)
{
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&document));
    YDKPtr<YOSXMLElement> root;
    root.Attach(YDKAppendElement(document, L"root"));
    ASSERT_FALSE(root.IsNull());
    YDKPtr<YOSXMLElement> first;
    first.Attach(YDKAppendElement(root, L"child"));
    YDKPtr<YOSXMLElement> second;
    second.Attach(YDKAppendElement(root, L"child"));
    ASSERT_FALSE(second.IsNull());
    second->SetAttribute(L"n", L"2");
    EXPECT_EQ(L"<root>\r\n  <child />\r\n  <child n=\"2\" />\r\n</root>", Saved(document));

    // A parent that cannot hold an element gets none, and none is handed out.
    YDKPtr<YOSXMLCharacterData> text;
    ASSERT_TRUE(g_oXMLFactory->CreateTextNode(L"t", &text));
    EXPECT_EQ(nullptr, YDKAppendElement(text, L"x"));
    EXPECT_EQ(nullptr, YDKAppendElement(nullptr, L"x"));
}

TEST_F(KitXMLTest, FindChildElementSearchesInDocumentOrder)
{
    YDKPtr<YOSXMLDocument> document = Parse(L"<r><a n='a'><p n='p'/><x n='deep'/></a><x n='later'/>"
                                            L"<b><c><d/></c><e n='e'><f n='f'/></e></b></r>");
    YDKPtr<YOSXMLElement> root = Root(document);
    const struct
    {
        const wchar_t* name;
        const wchar_t* found;
    } cases[] = {{L"x", L"deep"}, {L"a", L"a"}, {L"p", L"p"}, {L"e", L"e"}, {L"f", L"f"}, {L"r", nullptr},
                 {L"missing", nullptr}, {L"n", nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        YDKPtr<YOSXMLElement> element;
        EXPECT_EQ(c.found != nullptr, YDKFindChildElement(root, c.name, &element));
        if (c.found != nullptr)
            EXPECT_EQ(c.found, Attribute(element, L"n"));
        else
            EXPECT_EQ(nullptr, element.Get());
    }

    // From a document its element counts; the search stays below the node
    // it starts from.
    YDKPtr<YOSXMLElement> element;
    EXPECT_TRUE(YDKFindChildElement(document, L"r", &element));
    EXPECT_EQ(root.Get(), element.Get());
    YDKPtr<YOSXMLElement> a;
    a.Attach(YDKGetChildElement(root, L"a"));
    EXPECT_FALSE(YDKFindChildElement(a, L"e", &element));
    EXPECT_EQ(nullptr, element.Get());
    EXPECT_FALSE(YDKFindChildElement(nullptr, L"r", &element));
}

TEST_F(KitXMLTest, FindChildElementInATreeDeeperThanAnyParse)
{
    // Built from the leaf up, so that no append walks a long chain of parents.
    YDKPtr<YOSXMLElement> leaf;
    ASSERT_TRUE(g_oXMLFactory->CreateElement(L"leaf", &leaf));
    YDKPtr<YOSXMLElement> top(leaf.Get());
    for (int level = 0; level < 100000; ++level)
    {
        YDKPtr<YOSXMLElement> parent;
        ASSERT_TRUE(g_oXMLFactory->CreateElement(L"level", &parent));
        ASSERT_TRUE(parent->AppendChild(top));
        top = std::move(parent);
    }
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&document));
    ASSERT_TRUE(document->AppendChild(top));
    top.Release();

    YDKPtr<YOSXMLElement> found;
    EXPECT_TRUE(YDKFindChildElement(document, L"leaf", &found));
    EXPECT_EQ(leaf.Get(), found.Get());
    EXPECT_FALSE(YDKFindChildElement(document, L"nowhere", &found));

    // Taken apart from the top, so that releasing it stays flat as well.
    for (;;)
    {
        YDKPtr<YOSXMLNode> child;
        YDKPtr<YOSXMLNode> grandchild;
        if (!document->GetFirstChild(&child) || !child->GetFirstChild(&grandchild))
            break;
        child->RemoveChild(grandchild);
        document->ReplaceChild(grandchild, child);
    }
}

TEST_F(KitXMLTest, DocumentToTextAndBack)
{
    YDKPtr<YOSXMLDocument> only = Parse(L"<only/>");
    EXPECT_EQ(L"<only />", Saved(only)) << "starts at the element, declaration and breaks skipped";

    YDKPtr<YOSXMLDocument> document = Parse(L"<r a=\"1\"><!--note--><t>x &amp; y</t><![CDATA[raw]]></r>");
    const std::wstring text = Saved(document);
    YDKPtr<YOSXMLDocument> again = Parse(text.c_str());
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(0, again->Compare(document)) << "the text loads back into the same tree";

    YDKPtr<YOSXMLDocument> empty;
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&empty));
    EXPECT_EQ(L"(none)", Saved(empty));
    EXPECT_EQ(L"(none)", Saved(nullptr));
}

TEST_F(KitXMLTest, TextToDocument)
{
    // rootTag: the document element's tag; "" for a document without one;
    // null when the text must not parse.
    const struct
    {
        const wchar_t* text;
        const wchar_t* rootTag;
        const wchar_t* rootText;
    } cases[] = {
        {L"<a/>", L"a", L"(none)"},
        {L"<?xml version=\"1.0\" ?><b>x</b>", L"b", L"x"},
        {L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<c>\u00e9\u4e2d\U0001F600</c>", L"c",
         L"\u00e9\u4e2d\U0001F600"},
        {L"<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?><d>\u00fc</d>", L"d", L"\u00fc"},
        {L"\uFEFF<?xml version=\"1.0\"?><e/>", L"e", L"(none)"},
        {L"  \r\n<f/>", L"f", L"(none)"},
        // "<?xml" inside the text is no declaration of its own.
        {L"<g>&lt;?xml version=\"1.0\"?&gt;</g>", L"g", L"<?xml version=\"1.0\"?>"},
        // External entities are never fetched.
        {L"<!DOCTYPE h [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><h>&e;</h>", L"h", L"(none)"},
        // The core's documents load text without an element as empty.
        {L"", L"", nullptr},
        {L"<?xml version=\"1.0\"?><!--only a comment-->", L"", nullptr},
        {L"<a>", nullptr, nullptr},
        {L"<a></b>", nullptr, nullptr},
        {L"<a/><b/>", nullptr, nullptr},
        {L"plain words", nullptr, nullptr},
        {L"<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        YDKPtr<YOSXMLDocument> document;
        EXPECT_EQ(c.rootTag != nullptr, YDKStringToXML(c.text, &document));
        if (c.rootTag == nullptr)
        {
            EXPECT_EQ(nullptr, document.Get());
            continue;
        }
        ASSERT_FALSE(document.IsNull());
        YDKPtr<YOSXMLElement> root = Root(document);
        YDKPtr<YOSString> tag;
        EXPECT_EQ(c.rootTag, root.IsNull() || !root->GetTagName(&tag) ? std::wstring() : Text(tag));
        if (c.rootText != nullptr)
        {
            EXPECT_EQ(c.rootText, ElementText(root));
        }
    }
    YDKPtr<YOSXMLDocument> document;
    EXPECT_FALSE(YDKStringToXML(nullptr, &document));
    EXPECT_EQ(nullptr, document.Get());
}

TEST_F(KitXMLTest, ResourceStringsInTheStringTableLayout)
{
    YDKPtr<YOSXMLDocument> document = Parse(
        L"<RESOURCE><IMAGETABLE><STRING NAME='STR_IMAGE'>not here</STRING></IMAGETABLE><STRINGTABLE>"
        L"<STRING NAME='STR_A'>Alpha</STRING><STRING NAME='STR_A'>Second</STRING>"
        L"<STRING NAME='STR_CDATA'><![CDATA[cdata]]></STRING><STRING NAME='STR_EMPTY'/>"
        L"<STRING NAME='STR_SPLIT'>one<!--c-->two</STRING><STRING>nameless</STRING>"
        L"<OTHER NAME='STR_OTHER'>other</OTHER><STRING NAME='str_a'>lower</STRING>"
        L"<STRING NAME=''>empty name</STRING><STRING NAME='STR_BLANK'>   </STRING>"
        L"</STRINGTABLE><STRINGTABLE><STRING NAME='STR_LATER'>later table</STRING></STRINGTABLE></RESOURCE>");
    const struct
    {
        const wchar_t* key;
        const wchar_t* text; // null when not found
    } cases[] = {
        {L"STR_A", L"Alpha"},       {L"str_a", L"lower"},    {L"STR_CDATA", L""},  {L"STR_EMPTY", L""},
        {L"STR_SPLIT", L"one"},     {L"", L"empty name"},    {L"STR_BLANK", L""},  {L"STR_OTHER", nullptr},
        {L"STR_IMAGE", nullptr},    {L"STR_LATER", nullptr}, {L"STR_", nullptr},   {L"STR_MISSING", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        YDKPtr<YOSString> text;
        EXPECT_EQ(c.text != nullptr, YDKFindResourceString(document, c.key, &text));
        if (c.text != nullptr)
            EXPECT_EQ(c.text, Text(text));
        else
            EXPECT_EQ(nullptr, text.Get());
    }

    // An element holding the layout works as a document does.
    YDKPtr<YOSXMLDocument> question = Parse(
        L"<QUESTION><TEXT>STR_Q</TEXT><RESOURCE><STRINGTABLE><STRING NAME='STR_Q'>Why?</STRING>"
        L"</STRINGTABLE></RESOURCE></QUESTION>");
    YDKPtr<YOSString> text;
    EXPECT_TRUE(YDKFindResourceString(Root(question), L"STR_Q", &text));
    EXPECT_EQ(L"Why?", Text(text));
    EXPECT_FALSE(YDKFindResourceString(question, L"STR_Q", &text)) << "RESOURCE is a child, not any descendant";
    EXPECT_FALSE(YDKFindResourceString(document, nullptr, &text));
    EXPECT_FALSE(YDKFindResourceString(nullptr, L"STR_A", &text));
    for (const wchar_t* layout : {L"<RESOURCE/>", L"<RESOURCE><STRING NAME='STR_A'>a</STRING></RESOURCE>",
                                  L"<OTHER><STRINGTABLE><STRING NAME='STR_A'>a</STRING></STRINGTABLE></OTHER>"})
    {
        YDKPtr<YOSXMLDocument> broken = Parse(layout);
        EXPECT_FALSE(YDKFindResourceString(broken, L"STR_A", &text)) << layout;
        EXPECT_EQ(nullptr, text.Get());
    }
}

// ---- table lookups

class FakeClip final : public yoreldouble::Counted<YMSAudioClip, YOSObject>
{
public:
    explicit FakeClip(std::wstring name) : name(std::move(name)) {}
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new FakeClip(name);
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSAudioClip; }

    const std::wstring name;
};

// Hands out a clip for each of its names; a name mapped to false makes the
// lookup answer true with nothing, as a faulty table might.
class FakeClipTable final : public yoreldouble::Counted<YMSAudioClipTable, YOSResourceProperty>
{
public:
    explicit FakeClipTable(std::map<std::wstring, bool> clips) : m_clips(std::move(clips)) {}
    YOSBOOL GetPropertyName(YOSString** out) override { return g_oObjectFactory->CreateString(L"AUDIOTABLE", out); }
    YOSBOOL GetClip(const wchar_t* name, YMSAudioClip** out) override
    {
        *out = nullptr;
        const auto clip = m_clips.find(name);
        if (clip == m_clips.end())
            return 0;
        if (clip->second)
            *out = new FakeClip(name);
        return 1;
    }

private:
    const std::map<std::wstring, bool> m_clips;
};

class FakeStringTable final : public yoreldouble::Counted<YOSStringTable, YOSResourceProperty>
{
public:
    YOSBOOL GetPropertyName(YOSString** out) override { return g_oObjectFactory->CreateString(L"STRINGTABLE", out); }
    const wchar_t* GetString(const wchar_t* key) override
    {
        return std::wcscmp(key, L"STR_TITLE") == 0 ? L"Title" : nullptr;
    }
};

// An archive whose index holds the tables it was given.
class FakeResource final : public yoreldouble::Counted<YOSResource>
{
public:
    explicit FakeResource(std::map<std::wstring, YOSResourceProperty*> tables) : m_tables(std::move(tables)) {}
    ~FakeResource() override
    {
        for (auto& table : m_tables)
            table.second->Release();
    }
    YOSBOOL GetProperty(const wchar_t* name, YOSResourceProperty** out) override
    {
        *out = nullptr;
        const auto table = m_tables.find(name);
        if (table == m_tables.end())
            return 0;
        table->second->Retain();
        *out = table->second;
        return 1;
    }
    YOSBOOL GetDocument(YOSXMLDocument** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL OpenStream(const wchar_t*, YOSIO** out) override
    {
        *out = nullptr;
        return 0;
    }

private:
    std::map<std::wstring, YOSResourceProperty*> m_tables;
};

// Opens "tables.yrf" (string and audio tables) and "strings.yrf" (the string
// table only).
class FakeResourceFactory final : public yoreldouble::Counted<YOSResourceFactory>
{
public:
    YOSBOOL OpenResource(const wchar_t* archive, const wchar_t* entry, YOSResource** out) override
    {
        *out = nullptr;
        if (std::wcscmp(entry, L"resource.xml") != 0)
            return 0;
        std::map<std::wstring, YOSResourceProperty*> tables;
        if (std::wcscmp(archive, L"tables.yrf") == 0)
            tables = {{L"STRINGTABLE", new FakeStringTable()},
                      {L"AUDIOTABLE", new FakeClipTable({{L"SND_CLICK", true}})}};
        else if (std::wcscmp(archive, L"strings.yrf") == 0)
            tables = {{L"STRINGTABLE", new FakeStringTable()}};
        else
            return 0;
        *out = new FakeResource(std::move(tables));
        return 1;
    }
};

using KitTableTest = KitCoreTest;

TEST_F(KitTableTest, TableItemsByKey)
{
    YDKPtr<YMSAudioClipTable> table;
    table.Attach(new FakeClipTable({{L"SND_CLICK", true}, {L"SND_BROKEN", false}}));
    const struct
    {
        const wchar_t* key;
        bool found;
    } cases[] = {{L"SND_CLICK", true}, {L"SND_BROKEN", false}, {L"SND_MISSING", false}, {L"snd_click", false},
                 {nullptr, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key != nullptr ? c.key : L"(null key)");
        YDKPtr<YMSAudioClip> clip;
        EXPECT_EQ(c.found, YDKGetTableItem<&YMSAudioClipTable::GetClip>(c.key, table, &clip));
        EXPECT_EQ(c.found, !clip.IsNull());
        if (c.found)
        {
            EXPECT_EQ(c.key, static_cast<FakeClip*>(clip.Get())->name);
        }
    }

    // A null table clears what the out-parameter held.
    YMSAudioClip* stale = reinterpret_cast<YMSAudioClip*>(&table);
    EXPECT_FALSE(YDKGetTableItem<&YMSAudioClipTable::GetClip>(L"SND_CLICK", nullptr, &stale));
    EXPECT_EQ(nullptr, stale);
    EXPECT_FALSE(YDKGetAudioClip(L"SND_CLICK", &stale)) << "no audio table is loaded";
    EXPECT_EQ(nullptr, stale);
}

// The module's tables come from its archive: the string table when the
// archive opens, the audio table when the multimedia facility loads.
TEST_F(KitTableTest, ModuleTablesFromItsArchive)
{
    YDKReleaseCoreServices();
    YDKPtr<YOSInterface> real;
    m_pRoot->GetInterface(IID_YOSResourceFactory, real.Receive());
    m_pRoot->UnregisterInterface(IID_YOSResourceFactory);
    YDKPtr<YOSResourceFactory> fake;
    fake.Attach(new FakeResourceFactory());
    m_pRoot->RegisterInterface(IID_YOSResourceFactory, fake);
    const std::vector<YOSIID> doubles = yoreldouble::RegisterFacilities(m_pRoot, YDK_FACILITY_MULTIMEDIA);

    for (const wchar_t* archive : {L"tables.yrf", L"strings.yrf"})
    {
        SCOPED_TRACE(archive);
        const bool withAudio = std::wcscmp(archive, L"tables.yrf") == 0;
        {
            YDKModule module(m_pRoot, archive);
            module.Configure(nullptr, 0, YDK_FACILITY_MULTIMEDIA);
            ASSERT_TRUE(module.InitializeImpl(nullptr));
            EXPECT_STREQ(L"Title", YDKGetModuleString(L"STR_TITLE"));
            EXPECT_EQ(nullptr, YDKGetModuleString(L"STR_NONE"));
            YDKPtr<YMSAudioClip> clip;
            EXPECT_EQ(withAudio, YDKGetAudioClip(L"SND_CLICK", &clip));
            EXPECT_EQ(withAudio, !clip.IsNull());
            EXPECT_FALSE(YDKGetAudioClip(L"SND_NONE", &clip));
            EXPECT_EQ(nullptr, clip.Get());
            module.UninitializeImpl();
        }
        YDKPtr<YMSAudioClip> clip;
        EXPECT_FALSE(YDKGetAudioClip(L"SND_CLICK", &clip)) << "the table goes with its module";
        EXPECT_EQ(nullptr, YDKGetModuleString(L"STR_TITLE"));
    }

    yoreldouble::UnregisterFacilities(m_pRoot, doubles);
    m_pRoot->UnregisterInterface(IID_YOSResourceFactory);
    m_pRoot->RegisterInterface(IID_YOSResourceFactory, real);
    ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
}
} // namespace
