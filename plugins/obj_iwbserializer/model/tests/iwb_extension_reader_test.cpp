// The extension pass of content.xml: names resolved through the namespaces
// in scope, records into the document, repeated ids merged without ending
// the pass.
#include <string>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSIWBExtensionReader.h"
#include "YOSIWBNames.h"

namespace
{
// Feeds short XML texts to the name resolver and the extension reader and checks what reaches a
// YOSIWBDocument. Parse turns a text into its root element and leaves the owning document in the
// fixture; the tests then walk or read from that root. One test looks at resolved names alone, one
// reads a mix of good, repeated and refused records and compares the report's counts, and the last
// writes a document, saves it as text and reads that text into a second one.
class IwbExtensionReaderTest : public IwbModelTest
{
protected:
    // Gives a null pointer when the text does not parse, so each test asserts on the root before
    // using it.
    YDKPtr<YOSXMLElement> Parse(const wchar_t* xml)
    {
        YDKPtr<YOSXMLElement> root;
        if (YDKStringToXML(xml, &m_document) && !m_document.IsNull())
            m_document->GetDocumentElement(&root);
        return root;
    }
    // Kept in the fixture and not inside Parse, so the document is still held while a test works
    // on its nodes.
    YDKPtr<YOSXMLDocument> m_document;
};

TEST_F(IwbExtensionReaderTest, NamesResolveThroughTheirNamespaces)
{
    YDKPtr<YOSXMLElement> root = Parse(
        L"<iwb xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\" xmlns:s=\"http://www.w3.org/2000/svg\">"
        L"<element/><s:svg/><iwb:group/><x:page xmlns:x=\"http://www.becta.org.uk/iwb\"/>"
        L"<svg:rect/><plain xmlns=\"\"/><other xmlns=\"urn:other\"/></iwb>");
    ASSERT_FALSE(root.IsNull());
    YOSIWBNames names;
    // The root's declarations must be in scope before any name is resolved. Enter and Leave of
    // each child nest inside this one, which stays open to the end of the test.
    names.Enter(root.Get());
    EXPECT_EQ(L"iwb:iwb", names.Resolve(root.Get()));
    std::wstring resolved;
    YDKPtr<YOSXMLNode> child;
    root->GetFirstChild(&child);
    while (!child.IsNull())
    {
        // Only elements may pass, as the cast below is unchecked.
        if (child->GetNodeType() == YOS_XML_ELEMENT_NODE)
        {
            auto* element = static_cast<YOSXMLElement*>(child.Get());
            // A child's own declarations count for its own name: x:page declares x on itself, so
            // Enter has to come before Resolve. Leave drops them again before the next sibling.
            names.Enter(element);
            // The prefix follows the namespace and not the text: s:svg gives svg:svg and x:page
            // gives iwb:page, while names in no namespace or in urn:other come out bare.
            resolved += names.Resolve(element) + L" ";
            names.Leave();
        }
        // A separate pointer takes the sibling, so child still holds the current node while it is
        // being asked for the next.
        YDKPtr<YOSXMLNode> next;
        child->GetNextSibling(&next);
        child = next;
    }
    // Undeclared prefixes keep their text, as our own files write them.
    EXPECT_EQ(L"iwb:element svg:svg iwb:group iwb:page svg:rect plain other ", resolved);
}

TEST_F(IwbExtensionReaderTest, RecordsOfOtherWritersAreAllRead)
{
    // Default namespace, unprefixed records, the same id on every page.
    YDKPtr<YOSXMLElement> root = Parse(
        L"<iwb xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\" xmlns:svg=\"http://www.w3.org/2000/svg\">"
        L"<svg:svg/>"
        L"<element ref=\"backgroundColor0_0\" background=\"true\" background-fill=\"#ff0000\"/>"
        L"<element ref=\"backgroundColor0_0\" background=\"true\" locked=\"true\"/>"
        L"<group><element ref=\"a\"/><element ref=\"b\" locked=\"true\"/></group>"
        L"<group><element ref=\"c\"/><element ref=\"\"/><element ref=\"d\"/></group>"
        L"<tspan ref=\"t1\" type=\"list\" list-style-type=\"square\"/><tspan ref=\"t1\"/>"
        L"<link ref=\"l1\" file=\"external\"/>"
        L"<element ref=\"last\" revealer=\"true\" flip=\"horizontal\"/></iwb>");
    ASSERT_FALSE(root.IsNull());
    YDKPtr<YOSIWBDocument> document;
    document.Attach(new YOSIWBDocument());
    YOSIWBExtensionReport report;
    // Refused records are only counted: the read still returns true with two of them in the text.
    ASSERT_TRUE(YOSIWBReadExtensions(root.Get(), *document, &report));
    // The second backgroundColor0_0 record adds its lock to the first one's background. The
    // repeated t1 does not raise this count.
    EXPECT_EQ(1, report.merged);
    EXPECT_EQ(2, report.refused);

    auto element = [&](const wchar_t* id) {
        // The raw pointer returned carries no reference, as found lets go on return; it stays good
        // because document holds the record. An unknown id comes back as null.
        YDKPtr<YOSIWBSvgExtension> found = document->FindExtension(YOSIWBDocument::kElement, YDKString(id));
        return static_cast<YOSIWBElementExt*>(found.Get());
    };
    ASSERT_NE(nullptr, element(L"backgroundColor0_0"));
    EXPECT_EQ(1, element(L"backgroundColor0_0")->background);
    EXPECT_EQ(1, element(L"backgroundColor0_0")->locked);
    ASSERT_NE(nullptr, element(L"backgroundColor0_0")->backgroundFill.Get());
    EXPECT_EQ(255, element(L"backgroundColor0_0")->backgroundFill->GetRed());
    ASSERT_NE(nullptr, element(L"b"));
    EXPECT_EQ(1, element(L"b")->locked);
    ASSERT_NE(nullptr, element(L"last"));
    EXPECT_EQ(1, element(L"last")->revealer);
    // d stands behind the record with the empty ref. Its group ends there with c as the one
    // member, yet the records after that group are still read, as t1, l1 and last show.
    EXPECT_EQ(nullptr, element(L"d"));

    ASSERT_EQ(2u, document->GetGroups().size());
    EXPECT_EQ(2u, document->GetGroups()[0]->GetMemberCount());
    EXPECT_EQ(1u, document->GetGroups()[1]->GetMemberCount());
    EXPECT_TRUE(document->IsInGroup(L"c"));
    YDKPtr<YOSIWBSvgExtension> span = document->FindExtension(YOSIWBDocument::kTSpan, L"t1");
    ASSERT_FALSE(span.IsNull());
    EXPECT_EQ(L"list", std::wstring(static_cast<YOSIWBTSpanExt*>(span.Get())->GetType().GetBuffer()));
    YDKPtr<YOSIWBSvgExtension> link = document->FindExtension(YOSIWBDocument::kLink, L"l1");
    ASSERT_FALSE(link.IsNull());
    EXPECT_EQ(2, static_cast<YOSIWBLinkExt*>(link.Get())->GetFile());
    // A missing root is refused with false, and the report pointer may be null as well.
    EXPECT_FALSE(YOSIWBReadExtensions(nullptr, *document, nullptr));
}

TEST_F(IwbExtensionReaderTest, OwnDocumentsReadBackTheirRecords)
{
    YDKPtr<YOSIWBDocument> written;
    written.Attach(new YOSIWBDocument());
    YDKPtr<YOSIWBElementExt> locked;
    locked.Attach(new YOSIWBElementExt());
    locked->SetRef(L"rect0");
    locked->SetLocked(L"true");
    written->AddExtension(YOSIWBDocument::kElement, L"rect0", locked.Get());
    YDKPtr<YOSIWBGroup> group;
    group.Attach(new YOSIWBGroup());
    group->AddMember(L"rect0");
    // text0 gets no extension record: a group keeps members by id alone.
    group->AddMember(L"text0");
    written->AddGroup(group.Get());
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&document));
    YDKPtr<YOSXMLElement> root = NewElement(L"iwb");
    ASSERT_TRUE(document->AppendChild(root.Get()));
    ASSERT_EQ(1, written->Serialize(root.Get()));
    YDKPtr<YOSString> xml;
    ASSERT_TRUE(document->SaveToString(&xml));

    // Reading starts from the saved text and not from the element just filled, so the names are
    // checked in the form a file holds them.
    YDKPtr<YOSXMLElement> parsed = Parse(xml->GetBuffer());
    ASSERT_FALSE(parsed.IsNull());
    YDKPtr<YOSIWBDocument> read;
    read.Attach(new YOSIWBDocument());
    ASSERT_TRUE(YOSIWBReadExtensions(parsed.Get(), *read, nullptr));
    ASSERT_EQ(1u, read->GetGroups().size());
    EXPECT_TRUE(read->IsInGroup(L"text0"));
    YDKPtr<YOSIWBSvgExtension> found = read->FindExtension(YOSIWBDocument::kElement, L"rect0");
    ASSERT_FALSE(found.IsNull());
    EXPECT_EQ(1, static_cast<YOSIWBElementExt*>(found.Get())->locked);
}
} // namespace
