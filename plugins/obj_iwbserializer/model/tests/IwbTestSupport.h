// What the interchange model's tests share: the kit's object and XML
// factories bound for the test, elements to write into (the core's, and one
// that refuses attributes after a number of them), and the written
// attributes as one canonical text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKString.h"
#include "YOSCoreGlobals.h"
#include "YOSXMLFactoryImpl.h"
#include "YOSValueObjects.h"

// Fixture that binds the global factories before each test and unbinds them afterwards. The static
// helpers build on that state: NewElement goes through the bound XML factory, so it works only
// between SetUp and TearDown.
class IwbModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
        g_oXMLFactory.Attach(new YOSXMLFactoryImpl());
        // The core's own XML nodes make their texts through the core's
        // factory.
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp.
        g_pYOSObjectFactory.Clear();
        g_oXMLFactory.Release();
        g_oObjectFactory.Release();
    }

    static YDKPtr<YOSXMLElement> NewElement(const wchar_t* tag)
    {
        YDKPtr<YOSXMLElement> element;
        g_oXMLFactory->CreateElement(tag, &element);
        return element;
    }

    // <tag name="value" ...> in the order the attributes were set.
    static std::string Canonical(YOSXMLElement* element)
    {
        // Example: tag "a" with x set to 1 and then y set to 2 gives <a x="1" y="2"/>. Values go
        // in without escaping, so an expected text must hold a quote or ampersand as it is.
        std::wstring text = L"<";
        YDKPtr<YOSString> tag;
        element->GetTagName(&tag);
        text += tag->GetBuffer();
        YDKPtr<YOSList> attributes;
        element->GetAttributes(&attributes);
        YDKPtr<YOSEnumeration> items;
        attributes->CreateEnumeration(&items);
        while (items->HasMore())
        {
            // Handed out without a reference.
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOSXMLAttribute> attribute;
            item->QueryInterface(IID_YOSXMLAttribute, reinterpret_cast<void**>(&attribute));
            YDKPtr<YOSString> name;
            YDKPtr<YOSString> value;
            attribute->GetName(&name);
            attribute->GetValue(&value);
            text += std::wstring(L" ") + name->GetBuffer() + L"=\"" + value->GetBuffer() + L"\"";
        }
        text += L"/>";
        // Narrowed one character at a time, so only ASCII names and values come through unchanged.
        return std::string(text.begin(), text.end());
    }

    // Elements and their attributes, nested; other nodes left out.
    static std::string Tree(YOSXMLNode* node)
    {
        // The cast is unchecked: the caller must pass an element. The recursion below keeps to
        // that by testing the node type first.
        auto* element = static_cast<YOSXMLElement*>(node);
        std::string text = Canonical(element);
        // Takes off the closing "/>" so that children can follow. For a holding b, "<a/>" becomes
        // "<a", and the end result is "<a><b/></a>".
        text.erase(text.size() - 2);
        YDKPtr<YOSXMLNode> child;
        node->GetFirstChild(&child);
        std::string inner;
        while (!child.IsNull())
        {
            if (child->GetNodeType() == YOS_XML_ELEMENT_NODE)
                inner += Tree(child.Get());
            YDKPtr<YOSXMLNode> next;
            child->GetNextSibling(&next);
            child = next;
        }
        // An element holding only text or comments also ends here and prints as if it were empty.
        if (inner.empty())
            return text + "/>";
        YDKPtr<YOSString> tag;
        element->GetTagName(&tag);
        const std::wstring name = tag->GetBuffer();
        return text + ">" + inner + "</" + std::string(name.begin(), name.end()) + ">";
    }
};

inline std::wstring IwbWide(const YDKString& text)
{
    // A string without a buffer gives empty text, since a std::wstring must not be built from
    // null.
    const wchar_t* buffer = text.GetBuffer();
    return buffer ? std::wstring(buffer, text.GetLength()) : std::wstring();
}

// An element that accepts a given number of attributes and refuses the
// rest, recording the names it was asked for.
class RefusingElement final : public YOSXMLElement
{
public:
    // With 2, the first two SetAttribute calls succeed and the third fails; with 0, the first one
    // already fails.
    explicit RefusingElement(size_t accepted) : m_accepted(accepted) {}

    // Names in call order, the refused ones included, so a test can see whether a writer went on
    // after a refusal.
    std::vector<std::wstring> asked;

    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The count is copied because the member is gone after the delete. The object must
        // therefore come from new and not live on the stack.
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (YOSIsEqualId(id, IID_YOSXMLElement) || YOSIsEqualId(id, IID_YOSXMLNode) ||
            YOSIsEqualId(id, IID_YOSInterface))
        {
            // The caller gets a reference of its own and has to release it.
            Retain();
            *out = this;
            return 1;
        }
        *out = nullptr;
        return 0;
    }
    YOSBOOL Clone(YOSObject** out) override { return *out = nullptr, 0; }
    int32_t Compare(YOSObject*) override { return 1; }
    const YOSIID* GetTypeId() override { return &IID_YOSXMLElement; }
    uint32_t GetNodeType() override { return YOS_XML_ELEMENT_NODE; }
    YOSBOOL GetParent(YOSXMLNode** out) override { return *out = nullptr, 0; }
    YOSBOOL GetChildNodes(YOSList** out, YOSBOOL) override { return *out = nullptr, 0; }
    // The out pointer is left untouched, so a walker has to start from a null pointer, as Tree
    // does with its child.
    YOSBOOL GetFirstChild(YOSXMLNode**) override { return 0; }
    YOSBOOL GetLastChild(YOSXMLNode**) override { return 0; }
    YOSBOOL GetPreviousSibling(YOSXMLNode**) override { return 0; }
    YOSBOOL GetNextSibling(YOSXMLNode**) override { return 0; }
    // No attribute list and, below, no tag name: Canonical and Tree use both without a null test,
    // so look at "asked" instead of printing this element.
    YOSBOOL GetAttributes(YOSList** out) override { return *out = nullptr, 0; }
    YOSBOOL AppendChild(YOSXMLNode*) override { return 0; }
    YOSBOOL HasChildNodes() override { return 0; }
    YOSBOOL InsertBefore(YOSXMLNode*, YOSXMLNode*) override { return 0; }
    YOSBOOL InsertAfter(YOSXMLNode*, YOSXMLNode*) override { return 0; }
    YOSBOOL RemoveChild(YOSXMLNode*) override { return 1; }
    YOSBOOL ReplaceChild(YOSXMLNode*, YOSXMLNode*) override { return 0; }
    YOSBOOL GetTagName(YOSString** out) override { return *out = nullptr, 0; }
    YOSBOOL GetAttribute(const wchar_t*, YOSString** out) override { return *out = nullptr, 0; }
    YOSBOOL GetAttributeNode(const wchar_t*, YOSXMLAttribute** out) override { return *out = nullptr, 0; }
    YOSBOOL SetAttribute(const wchar_t* name, const wchar_t*) override
    {
        // Recorded before the comparison, so the size already counts this call. A repeated name
        // counts again, and after the first refusal all later calls are refused too.
        asked.push_back(name);
        return asked.size() <= m_accepted ? 1 : 0;
    }
    YOSBOOL SetAttributeNode(YOSXMLAttribute*) override { return 0; }
    // Reports success but leaves "asked" alone, so removing an attribute does not make room for
    // another.
    YOSBOOL RemoveAttribute(const wchar_t*) override { return 1; }
    YOSBOOL RemoveAttributeNode(YOSXMLAttribute*) override { return 1; }

private:
    // Starts at one for the creator's own reference; a smart pointer should attach to a new
    // element, since retaining it again would keep it alive.
    int32_t m_count = 1;
    size_t m_accepted;
};
