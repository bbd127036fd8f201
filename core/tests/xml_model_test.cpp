// The XML node model: kinds, tree operations, attributes, character data,
// Clone and Compare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml_json_test_support.h"

using yoreltest::DocumentServices;
using yoreltest::ExpectInterfaceContract;

namespace
{
// Builds small node trees through the factory in m_services, changes them by one operation at a
// time and compares the result with an expected list of node pointers. Most tree tests go through
// Children, which reads the same parent by forward links, backward links and its child list, so a
// link left wrong by a move or removal shows even when the order looks right. Comparing pointers
// instead of names also proves that nodes are moved and not copied. Attribute and text values come
// back through small string helpers that turn a missing value into a visible marker.
class XmlModelTest : public ::testing::Test
{
protected:
    // The creating helpers return a value, so they can't use ASSERT, which needs a void function.
    // A failed creation is recorded as a test failure, and the test still goes on with whatever
    // the pointer holds.
    YDKPtr<YOSXMLElement> Element(const wchar_t* name)
    {
        YDKPtr<YOSXMLElement> e;
        EXPECT_TRUE(m_services.xml->CreateElement(name, &e));
        return e;
    }
    YDKPtr<YOSXMLCharacterData> Text(const wchar_t* data)
    {
        YDKPtr<YOSXMLCharacterData> t;
        EXPECT_TRUE(m_services.xml->CreateTextNode(data, &t));
        return t;
    }
    // Text, comment and CDATA nodes come back through the same interface, so the pointer type
    // doesn't tell them apart; GetNodeType does.
    YDKPtr<YOSXMLCharacterData> Comment(const wchar_t* data)
    {
        YDKPtr<YOSXMLCharacterData> c;
        EXPECT_TRUE(m_services.xml->CreateComment(data, &c));
        return c;
    }
    YDKPtr<YOSXMLCharacterData> CData(const wchar_t* data)
    {
        YDKPtr<YOSXMLCharacterData> c;
        EXPECT_TRUE(m_services.xml->CreateCDATASection(data, &c));
        return c;
    }
    YDKPtr<YOSXMLDocument> Document()
    {
        YDKPtr<YOSXMLDocument> d;
        EXPECT_TRUE(m_services.xml->CreateDocument(&d));
        return d;
    }
    YDKPtr<YOSXMLAttribute> Attribute(const wchar_t* name, const wchar_t* value)
    {
        YDKPtr<YOSXMLAttribute> a;
        EXPECT_TRUE(m_services.xml->CreateAttribute(name, value, &a));
        return a;
    }
    YDKPtr<YOSXMLProcessingInstruction> Instruction(const wchar_t* target, const wchar_t* data)
    {
        YDKPtr<YOSXMLProcessingInstruction> p;
        EXPECT_TRUE(m_services.xml->CreateProcessingInstruction(target, data, &p));
        return p;
    }

    // The children by the sibling links, checked against the children list
    // and walked backwards too.
    std::vector<YOSXMLNode*> Children(YOSXMLNode* parent)
    {
        // The vectors hold plain pointers and own nothing. They stay valid because a parent keeps
        // its children alive, so use a result only while the tree still holds those nodes.
        std::vector<YOSXMLNode*> forward;
        YDKPtr<YOSXMLNode> node;
        // With no children the call returns false and node stays null, so the walk is skipped and
        // forward stays empty.
        if (parent->GetFirstChild(&node))
        {
            while (node != nullptr)
            {
                forward.push_back(node);
                YDKPtr<YOSXMLNode> up;
                // Checked for each child, since a move that relinks the siblings but forgets the
                // parent would pass a test of the order alone.
                EXPECT_TRUE(node->GetParent(&up));
                EXPECT_EQ(up.Get(), parent);
                // A new pointer in each round starts out null. After the last child it is
                // therefore null whether the call clears it or leaves it alone, and the return
                // value isn't needed to end the loop.
                YDKPtr<YOSXMLNode> next;
                node->GetNextSibling(&next);
                node = next;
            }
        }
        std::vector<YOSXMLNode*> backward;
        // The forward walk ran until node was null, so the pointer can be used again for the way
        // back.
        if (parent->GetLastChild(&node))
        {
            while (node != nullptr)
            {
                // Inserting at the front turns the backward walk into document order, so the two
                // vectors can be compared directly.
                backward.insert(backward.begin(), node.Get());
                YDKPtr<YOSXMLNode> previous;
                node->GetPreviousSibling(&previous);
                node = previous;
            }
        }
        EXPECT_EQ(forward, backward);
        YDKPtr<YOSList> list;
        EXPECT_TRUE(parent->GetChildNodes(&list, 1));
        std::vector<YOSXMLNode*> listed;
        YDKPtr<YOSEnumeration> e;
        list->CreateEnumeration(&e);
        while (e->HasMore())
        {
            YOSInterface* item = nullptr;
            e->GetNext(&item);
            // The cast isn't checked at run time. It relies on the list holding its items as
            // nodes, and the comparison of pointers below relies on it too.
            listed.push_back(static_cast<YOSXMLNode*>(item));
        }
        EXPECT_EQ(forward, listed);
        // The result is an integer type, so it is compared with 0 first to get a bool that can
        // equal the other side.
        EXPECT_EQ(parent->HasChildNodes() != 0, !forward.empty());
        return forward;
    }

    // A null string gets a text of its own, so that a failed comparison tells null from empty.
    static std::wstring TextOf(YOSString* s) { return s != nullptr ? s->GetBuffer() : L"<null>"; }
    std::wstring AttributeOf(YOSXMLElement* e, const wchar_t* name)
    {
        YDKPtr<YOSString> value;
        return e->GetAttribute(name, &value) ? TextOf(value) : L"<none>";
    }
    std::wstring DataOf(YOSXMLCharacterData* c)
    {
        YDKPtr<YOSString> data;
        EXPECT_TRUE(c->GetData(&data));
        return TextOf(data);
    }

    // GoogleTest makes a new fixture object for each test, so tests don't share a factory. As a
    // member it also outlives the node pointers local to a test body.
    DocumentServices m_services;
};
} // namespace

TEST_F(XmlModelTest, EveryKindKeepsTheInterfaceContract)
{
    ExpectInterfaceContract(m_services.xml, {IID_YOSXMLFactory});
    YDKPtr<YOSXMLParser> parser;
    ASSERT_TRUE(m_services.xml->CreateParser(&parser));
    ExpectInterfaceContract(parser, {IID_YOSXMLParser});
    YDKPtr<YOSXMLDocument> document = Document();
    ExpectInterfaceContract(document, {IID_YOSXMLDocument, IID_YOSXMLNode, IID_YOSObject});
    ExpectInterfaceContract(Element(L"e"), {IID_YOSXMLElement, IID_YOSXMLNode, IID_YOSObject});
    YDKPtr<YOSXMLAttribute> attribute = Attribute(L"n", L"v");
    ExpectInterfaceContract(attribute, {IID_YOSXMLAttribute, IID_YOSXMLNode, IID_YOSObject});
    YDKPtr<YOSXMLProcessingInstruction> instruction = Instruction(L"t", L"d");
    ExpectInterfaceContract(instruction, {IID_YOSXMLProcessingInstruction, IID_YOSXMLNode, IID_YOSObject});
    YDKPtr<YOSXMLCharacterData> cdata = CData(L"c");
    YDKPtr<YOSXMLCharacterData> text = Text(L"x");
    YDKPtr<YOSXMLCharacterData> comment = Comment(L"x");
    // The list holds plain pointers, so the nodes need the named owners above; calling Get on
    // temporaries would leave dangling pointers in the loop.
    for (YOSXMLCharacterData* data : {text.Get(), comment.Get(), cdata.Get()})
        ExpectInterfaceContract(data, {IID_YOSXMLCharacterData, IID_YOSXMLNode, IID_YOSObject});
}

TEST_F(XmlModelTest, KindsAndTypeIds)
{
    YDKPtr<YOSXMLDocument> document = Document();
    YDKPtr<YOSXMLAttribute> attribute = Attribute(L"n", L"v");
    YDKPtr<YOSXMLProcessingInstruction> instruction = Instruction(L"t", L"d");
    YDKPtr<YOSXMLCharacterData> cdata = CData(L"c");
    YDKPtr<YOSXMLElement> element = Element(L"e");
    YDKPtr<YOSXMLCharacterData> comment = Comment(L"c");
    YDKPtr<YOSXMLCharacterData> text = Text(L"t");
    const struct
    {
        // Not owned: the pointers declared above the table keep the nodes alive while the cases
        // run.
        YOSXMLNode* node;
        uint32_t kind;
        const YOSIID* type;
    } cases[] = {
        {document, YOS_XML_DOCUMENT_NODE, &IID_YOSXMLDocument},
        {element, YOS_XML_ELEMENT_NODE, &IID_YOSXMLElement},
        {attribute, YOS_XML_ATTRIBUTE_NODE, &IID_YOSXMLAttribute},
        {instruction, YOS_XML_PROCESSING_INSTRUCTION_NODE, &IID_YOSXMLProcessingInstruction},
        {comment, YOS_XML_COMMENT_NODE, &IID_YOSXMLCharacterData},
        {text, YOS_XML_TEXT_NODE, &IID_YOSXMLCharacterData},
        {cdata, YOS_XML_CDATA_SECTION_NODE, &IID_YOSXMLCharacterData},
    };
    // The kind is what separates the last three cases. Comment, text and CDATA report the same
    // type id, so code that goes by the id alone can't tell them apart.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.node->GetNodeType(), c.kind);
        EXPECT_TRUE(YOSIsEqualId(*c.node->GetTypeId(), *c.type));
    }
}

TEST_F(XmlModelTest, NewElementAndItsAttributes)
{
    YDKPtr<YOSXMLElement> e = Element(L"e");
    YDKPtr<YOSXMLNode> parent;
    EXPECT_FALSE(e->GetParent(&parent));
    EXPECT_EQ(parent.Get(), nullptr);
    EXPECT_FALSE(e->HasChildNodes());
    // Without children the out-parameter is left as it was.
    YOSXMLNode* untouched = reinterpret_cast<YOSXMLNode*>(0x1);
    EXPECT_FALSE(e->GetFirstChild(&untouched));
    EXPECT_FALSE(e->GetLastChild(&untouched));
    // The marker is never dereferenced. Starting from null would prove nothing, since a cleared
    // out-parameter would look the same as an untouched one.
    EXPECT_EQ(untouched, reinterpret_cast<YOSXMLNode*>(0x1));

    ASSERT_TRUE(e->SetAttribute(L"a", L"1"));
    EXPECT_TRUE(e->HasChildNodes()) << "attributes are children";
    ASSERT_TRUE(e->SetAttribute(L"b", L"2"));
    ASSERT_TRUE(e->AppendChild(Text(L"t")));
    // Two attributes and one text node make three. The attributes come first here because they
    // were set before the text was appended.
    EXPECT_EQ(Children(e).size(), 3u);
    EXPECT_EQ(Children(e)[0]->GetNodeType(), YOS_XML_ATTRIBUTE_NODE);
    YDKPtr<YOSList> attributes;
    ASSERT_TRUE(e->GetAttributes(&attributes));
    // The text node is a child too but isn't counted here, so this list is a selection from the
    // children.
    EXPECT_EQ(attributes->GetCount(), 2u);

    // A repeated name leaves both; lookups see the last one.
    ASSERT_TRUE(e->SetAttribute(L"a", L"3"));
    // Fetched again, so the test doesn't depend on whether a list handed out earlier follows later
    // changes.
    ASSERT_TRUE(e->GetAttributes(&attributes));
    EXPECT_EQ(attributes->GetCount(), 3u);
    EXPECT_EQ(AttributeOf(e, L"a"), L"3");
    YDKPtr<YOSXMLAttribute> node;
    ASSERT_TRUE(e->GetAttributeNode(L"a", &node));
    YDKPtr<YOSString> value;
    node->GetValue(&value);
    EXPECT_EQ(TextOf(value), L"3");
    // Removal takes the last match, just as lookup does. With a set to 1 and then to 3, the first
    // call takes away 3 and uncovers 1, the second takes away 1, and the third finds nothing and
    // still returns true.
    EXPECT_TRUE(e->RemoveAttribute(L"a"));
    EXPECT_EQ(AttributeOf(e, L"a"), L"1");
    EXPECT_TRUE(e->RemoveAttribute(L"a"));
    EXPECT_EQ(AttributeOf(e, L"a"), L"<none>");
    EXPECT_TRUE(e->RemoveAttribute(L"a")) << "true also when there is none";
    EXPECT_FALSE(e->GetAttributeNode(L"zz", &node));
    // The pointer still held the attribute found earlier, so null shows that a failed lookup
    // doesn't leave the old node behind.
    EXPECT_EQ(node.Get(), nullptr);

    YDKPtr<YOSXMLAttribute> own = Attribute(L"c", L"x");
    ASSERT_TRUE(e->SetAttributeNode(own));
    EXPECT_EQ(AttributeOf(e, L"c"), L"x");
    // The element took in this very node and not a copy, so a value set through the caller's
    // pointer shows in the element's own lookup.
    ASSERT_TRUE(own->SetValue(L"y"));
    EXPECT_EQ(AttributeOf(e, L"c"), L"y");
    EXPECT_TRUE(e->RemoveAttributeNode(own));
    EXPECT_EQ(AttributeOf(e, L"c"), L"<none>");
}

TEST_F(XmlModelTest, WhatEachKindAccepts)
{
    YDKPtr<YOSXMLDocument> document = Document();
    YDKPtr<YOSXMLAttribute> attribute = Attribute(L"n", L"v");
    YDKPtr<YOSXMLProcessingInstruction> instruction = Instruction(L"t", L"d");
    // The same instruction is accepted by an element further down, so it is the parent's kind that
    // decides here and not the state of the node.
    EXPECT_FALSE(document->AppendChild(instruction));
    EXPECT_FALSE(document->AppendChild(Text(L"x")));
    EXPECT_FALSE(document->AppendChild(attribute));
    EXPECT_FALSE(document->AppendChild(nullptr));
    EXPECT_TRUE(document->AppendChild(Comment(L"c")));
    EXPECT_TRUE(document->AppendChild(Element(L"first")));
    // A second element is accepted as well; the document doesn't limit itself to one root.
    EXPECT_TRUE(document->AppendChild(Element(L"second")));
    // One comment and two elements: the four refused calls above left nothing behind.
    EXPECT_EQ(Children(document).size(), 3u);
    YDKPtr<YOSXMLElement> root;
    // Gives the first child that is an element. The comment in front of it is passed over, and the
    // second element is ignored.
    ASSERT_TRUE(document->GetDocumentElement(&root));
    YDKPtr<YOSString> name;
    root->GetTagName(&name);
    EXPECT_EQ(TextOf(name), L"first");

    YDKPtr<YOSXMLDocument> other = Document();
    YDKPtr<YOSXMLElement> e = Element(L"e");
    EXPECT_FALSE(e->AppendChild(other)) << "a document is never a child";
    EXPECT_TRUE(e->AppendChild(instruction));
    YDKPtr<YOSXMLCharacterData> cdata = CData(L"c");
    // The section is a leaf but can itself be a child; the next call shows that it takes no
    // children of its own.
    EXPECT_TRUE(e->AppendChild(cdata));
    EXPECT_FALSE(cdata->AppendChild(Text(L"x"))) << "leaves hold nothing";
    EXPECT_FALSE(attribute->AppendChild(Text(L"x")));
    YDKPtr<YOSXMLElement> none;
    // An empty document has no root, which is reported by false and a null pointer.
    EXPECT_FALSE(other->GetDocumentElement(&none));
    EXPECT_EQ(none.Get(), nullptr);
}

TEST_F(XmlModelTest, AppendMovesNodes)
{
    YDKPtr<YOSXMLElement> a = Element(L"a");
    YDKPtr<YOSXMLElement> b = Element(L"b");
    YDKPtr<YOSXMLElement> x = Element(L"x"), y = Element(L"y"), z = Element(L"z");
    a->AppendChild(x);
    a->AppendChild(y);
    a->AppendChild(z);

    // From another parent: the old neighbours close up.
    ASSERT_TRUE(b->AppendChild(y));
    // Children also checks the links of x and z, which became neighbours when y left from between
    // them.
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{x, z}));
    EXPECT_EQ(Children(b), (std::vector<YOSXMLNode*>{y}));

    // Within one parent: the first child moves to the end; the last stays.
    a->AppendChild(y);
    // With y back the order is x, z, y, so moving x to the end gives z, y, x. The second call
    // finds x already last and must neither lose nor repeat it.
    ASSERT_TRUE(a->AppendChild(x));
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{z, y, x}));
    ASSERT_TRUE(a->AppendChild(x));
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{z, y, x}));
    // Shows that y left b when it went back to a; a node is in one child list at a time.
    EXPECT_TRUE(Children(b).empty());
}

TEST_F(XmlModelTest, InsertRemoveAndReplace)
{
    YDKPtr<YOSXMLElement> a = Element(L"a");
    YDKPtr<YOSXMLElement> b = Element(L"b");
    YDKPtr<YOSXMLElement> x = Element(L"x"), y = Element(L"y"), n = Element(L"n"), stranger = Element(L"s");
    a->AppendChild(x);
    a->AppendChild(y);
    b->AppendChild(n);

    // A reference that is no child: false, and the new node stays put.
    EXPECT_FALSE(a->InsertBefore(n, stranger));
    EXPECT_FALSE(a->InsertAfter(n, nullptr));
    EXPECT_EQ(Children(b), (std::vector<YOSXMLNode*>{n}));

    // The new node comes first and the reference second. n leaves b and lands between x and y.
    ASSERT_TRUE(a->InsertBefore(n, y));
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{x, n, y}));
    EXPECT_TRUE(Children(b).empty());
    // x is taken from the front of x, n, y and put behind y, giving n, y, x. The reference is the
    // last child, so there is no next sibling to insert before.
    ASSERT_TRUE(a->InsertAfter(x, y)) << "after the last child appends";
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{n, y, x}));
    ASSERT_TRUE(a->InsertBefore(y, y)) << "before itself: no change";
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{n, y, x}));

    EXPECT_TRUE(a->RemoveChild(stranger)) << "true for a node that is no child";
    EXPECT_EQ(Children(a).size(), 3u);
    // Unlike a node that merely isn't a child, null is refused.
    EXPECT_FALSE(a->RemoveChild(nullptr));

    // The new node is the first argument and the one that gives way is the second. stranger takes
    // the exact place of y.
    ASSERT_TRUE(a->ReplaceChild(stranger, y));
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{n, stranger, x}));
    YDKPtr<YOSXMLNode> parent;
    // The replaced node lives on through the test's pointer, so its links to the parent and to
    // both siblings must have been cleared.
    EXPECT_FALSE(y->GetParent(&parent));
    YDKPtr<YOSXMLNode> sibling;
    EXPECT_FALSE(y->GetNextSibling(&sibling));
    EXPECT_EQ(sibling.Get(), nullptr);
    EXPECT_FALSE(y->GetPreviousSibling(&sibling));
    // Replacing a node by itself keeps the list as it is. Unlinking the new node first would lose
    // the place it is meant to take.
    ASSERT_TRUE(a->ReplaceChild(x, x));
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{n, stranger, x}));
    EXPECT_FALSE(a->ReplaceChild(y, nullptr));
    // A node that isn't a child can't be replaced, so y stays outside the tree, as the next list
    // shows.
    EXPECT_FALSE(a->ReplaceChild(y, Element(L"elsewhere")));

    EXPECT_TRUE(a->RemoveChild(stranger));
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{n, x}));
}

TEST_F(XmlModelTest, ANodeNeverGoesUnderItself)
{
    YDKPtr<YOSXMLElement> a = Element(L"a");
    YDKPtr<YOSXMLElement> b = Element(L"b");
    YDKPtr<YOSXMLElement> c = Element(L"c");
    a->AppendChild(b);
    b->AppendChild(c);
    // The chain is a, b, c from the top. The three calls try the node itself, an ancestor two
    // levels up and the direct parent, so a check of only one level would not pass.
    EXPECT_FALSE(a->AppendChild(a));
    EXPECT_FALSE(c->AppendChild(a));
    EXPECT_FALSE(c->AppendChild(b));
    YDKPtr<YOSXMLElement> d = Element(L"d");
    c->AppendChild(d);
    // d really is a child of c, so the reference is good and the refusal can only come from a
    // being an ancestor of c. The same holds for replacing d by b.
    EXPECT_FALSE(c->InsertBefore(a, d));
    EXPECT_FALSE(c->ReplaceChild(b, d));
    // Refused calls must not have unlinked anything on the way, so each level still has its one
    // child.
    EXPECT_EQ(Children(a), (std::vector<YOSXMLNode*>{b}));
    EXPECT_EQ(Children(b), (std::vector<YOSXMLNode*>{c}));
    EXPECT_EQ(Children(c), (std::vector<YOSXMLNode*>{d}));
}

TEST_F(XmlModelTest, ChildrenOutlivingTheirParentAreDetached)
{
    YDKPtr<YOSXMLElement> child = Element(L"child");
    {
        YDKPtr<YOSXMLElement> parent = Element(L"parent");
        parent->AppendChild(Element(L"before"));
        // The parent is released at the end of this block while child is still held. The link from
        // a child to its parent therefore can't keep the parent alive, and it has to be cleared
        // when the parent goes.
        parent->AppendChild(child);
    }
    YDKPtr<YOSXMLNode> node;
    EXPECT_FALSE(child->GetParent(&node));
    // The sibling in front was held by the parent alone, so this link has to be cleared as well or
    // it would point to a freed node.
    EXPECT_FALSE(child->GetPreviousSibling(&node));
}

TEST_F(XmlModelTest, CharacterDataEditing)
{
    // Ranges past the end are cut to the text and not refused. Deleting 10 characters at 4 from
    // abcdef takes two and leaves abcd, deleting at 9 changes nothing, and inserting at 10
    // appends. Fields an operation doesn't use hold 0 or null.
    const struct
    {
        const char* operation;
        uint32_t offset;
        uint32_t count;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {"delete", 2, 2, nullptr, L"abef"},     {"delete", 4, 10, nullptr, L"abcd"},
        {"delete", 9, 1, nullptr, L"abcdef"},   {"insert", 3, 0, L"X", L"abcXdef"},
        {"insert", 10, 0, L"X", L"abcdefX"},    {"insert", 0, 0, L"X", L"Xabcdef"},
        {"replace", 1, 2, L"Z", L"aZdef"},      {"replace", 5, 9, L"Z", L"abcdeZ"},
        {"append", 0, 0, L"gh", L"abcdefgh"},   {"set", 0, 0, L"new", L"new"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.offset));
        YDKPtr<YOSXMLCharacterData> data = Text(L"abcdef");
        // As a std::string the name is compared by content; comparing the plain pointers would
        // compare addresses.
        const std::string op = c.operation;
        if (op == "delete")
            EXPECT_TRUE(data->DeleteData(c.offset, c.count));
        else if (op == "insert")
            EXPECT_TRUE(data->InsertData(c.offset, c.text));
        else if (op == "replace")
            EXPECT_TRUE(data->ReplaceData(c.offset, c.count, c.text));
        else if (op == "append")
            EXPECT_TRUE(data->AppendData(c.text));
        else
            EXPECT_TRUE(data->SetData(c.text));
        EXPECT_EQ(DataOf(data), c.expected);
        EXPECT_EQ(data->GetLength(), std::wcslen(c.expected));
    }

    YDKPtr<YOSXMLCharacterData> data = Text(L"abcdef");
    YDKPtr<YOSString> piece;
    // The count is cut to what is left. The offset may equal the length, 6, and gives an empty
    // text, but 7 is refused, which is stricter than DeleteData with its offset of 9.
    ASSERT_TRUE(data->SubstringData(2, 100, &piece));
    EXPECT_EQ(TextOf(piece), L"cdef");
    ASSERT_TRUE(data->SubstringData(6, 1, &piece));
    EXPECT_EQ(TextOf(piece), L"");
    EXPECT_FALSE(data->SubstringData(7, 1, &piece));
    // The pointer held the empty string from the call before, so a refused call doesn't leave an
    // old result in place.
    EXPECT_EQ(piece.Get(), nullptr);

    // A copy handed out is the caller's own.
    YDKPtr<YOSString> copy;
    data->GetData(&copy);
    copy->Assign(L"changed");
    EXPECT_EQ(DataOf(data), L"abcdef");
}

TEST_F(XmlModelTest, CompareAndClone)
{
    YDKPtr<YOSXMLCharacterData> t1 = Text(L"same"), t2 = Text(L"same"), t3 = Text(L"other");
    EXPECT_EQ(t1->Compare(t2), 0);
    EXPECT_NE(t1->Compare(t3), 0);
    EXPECT_EQ(t1->Compare(Comment(L"same")), 0) << "the kind of character data takes no part";
    // Named like the text, so that a result other than 0 must come from the type of node and not
    // from the strings.
    YDKPtr<YOSXMLElement> e = Element(L"same");
    EXPECT_NE(t1->Compare(e), 0);
    // The test doesn't say which of the two sorts first, only that swapping the sides swaps the
    // sign.
    EXPECT_EQ(t1->Compare(e) < 0, e->Compare(t1) > 0);

    YDKPtr<YOSXMLElement> root = Element(L"root");
    root->SetAttribute(L"a", L"1");
    YDKPtr<YOSXMLElement> child = Element(L"child");
    child->SetAttribute(L"b", L"2");
    child->AppendChild(Text(L"text"));
    root->AppendChild(child);
    YDKPtr<YOSXMLProcessingInstruction> instruction = Instruction(L"t", L"d");
    root->AppendChild(instruction);
    root->AppendChild(Comment(L"c"));

    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(root->Clone(&copy));
    EXPECT_EQ(root->Compare(copy), 0);
    EXPECT_EQ(copy->Compare(root), 0);
    YDKPtr<YOSXMLElement> copied;
    // Clone hands out the general object interface, so the copy is asked for its element interface
    // before its children can be read.
    ASSERT_TRUE(copy.QueryInterface(copied));
    YDKPtr<YOSXMLNode> parent;
    EXPECT_FALSE(copied->GetParent(&parent));
    // No node is shared.
    std::vector<YOSXMLNode*> original = Children(root);
    std::vector<YOSXMLNode*> cloned = Children(copied);
    ASSERT_EQ(original.size(), cloned.size());
    for (size_t i = 0; i < original.size(); ++i)
    {
        EXPECT_NE(original[i], cloned[i]);
        EXPECT_EQ(original[i]->GetNodeType(), cloned[i]->GetNodeType());
    }

    // Any difference in a text or a child shows.
    YDKPtr<YOSXMLElement> clonedChild;
    // Attributes count as children, so index 0 is the attribute a and index 1 is the element
    // child.
    ASSERT_TRUE(cloned[1]->QueryInterface(IID_YOSXMLElement, clonedChild.Receive()));
    // Setting a name that is already there adds a second attribute, so the copied child now has
    // one child more than the original.
    clonedChild->SetAttribute(L"b", L"3");
    EXPECT_NE(root->Compare(copy), 0);

    YDKPtr<YOSXMLDocument> document = Document();
    document->AppendChild(Comment(L"top"));
    document->AppendChild(root);
    YDKPtr<YOSObject> documentCopy;
    ASSERT_TRUE(document->Clone(&documentCopy));
    EXPECT_EQ(document->Compare(documentCopy), 0);
}

// A tree far deeper than any load, built through the API: cloning,
// comparing, saving and releasing it must not recurse once per level.
TEST_F(XmlModelTest, DeepTreesNeedNoDeepStack)
{
    // One element before the loop and 99999 made in it give 100000 levels, with the text one level
    // further down.
    constexpr int kDepth = 100000;
    // Built from the leaf up, so each append has no ancestors to look at.
    YDKPtr<YOSXMLElement> top = Element(L"e");
    top->AppendChild(Text(L"leaf"));
    for (int i = 1; i < kDepth; ++i)
    {
        YDKPtr<YOSXMLElement> parent = Element(L"e");
        // Set before the child is appended, so the element is the last child of its parent. The
        // walk to the bottom further down depends on that order.
        parent->SetAttribute(L"n", L"v");
        parent->AppendChild(top);
        // The new parent already holds the old top, so overwriting the pointer gives up only this
        // test's own reference.
        top = parent;
    }
    YDKPtr<YOSXMLDocument> document = Document();
    document->AppendChild(top);

    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(document->Clone(&copy));
    EXPECT_EQ(document->Compare(copy), 0);
    // A difference at the very bottom shows, in both directions.
    YDKPtr<YOSXMLDocument> copied;
    ASSERT_TRUE(copy.QueryInterface(copied));
    YDKPtr<YOSXMLNode> node;
    ASSERT_TRUE(copied->GetFirstChild(&node));
    // The last child leads from the document through every element to the text. A text has no
    // children, so the call returns false there and node stays on the leaf.
    for (YDKPtr<YOSXMLNode> next; node->GetLastChild(&next);)
        node = next;
    YDKPtr<YOSXMLCharacterData> leaf;
    ASSERT_TRUE(node.QueryInterface(leaf));
    leaf->SetData(L"lead");
    // leaf and lead differ in the last letter only, and f sorts after d, so the original is the
    // greater one.
    EXPECT_GT(document->Compare(copy), 0);
    EXPECT_LT(copy->Compare(document), 0);

    YDKPtr<YOSIO> stream = yoreltest::MemoryStream();
    ASSERT_TRUE(document->Save(stream));
    uint32_t size = 0;
    ASSERT_TRUE(stream->GetSize(&size));
    // Two lines per level, their indentation bounded.
    EXPECT_LT(size, static_cast<uint32_t>(kDepth) * 2 * 2 * (2 + 64 + 12));

    // A node held from outside outlives the tree it was in, detached.
    YDKPtr<YOSXMLNode> held = node;
    // copy and copied hold the same document, so the cloned tree goes with the second of them. The
    // original chain survives its document, because top still holds it, and is released when top
    // is cleared.
    copy = nullptr;
    copied = nullptr;
    document = nullptr;
    top = nullptr;
    YDKPtr<YOSXMLNode> parent;
    EXPECT_FALSE(held->GetParent(&parent));
}
