// A core in a temporary installation with the kit bound to it, and small
// readers of documents for the kit's locale tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestInstallation.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKWalk.h"

class KitCoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore.reset(new yoreltest::TestCore());
        ASSERT_TRUE(YDKBindCoreServices(m_pCore->Root(), nullptr));
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        m_pCore.reset();
    }

    YOSRoot* Root() const { return m_pCore->Root(); }

    // A stream positioned at the start of the bytes.
    static YDKPtr<YOSIO> Memory(const std::string& bytes)
    {
        YDKPtr<YOSIO> stream;
        g_oIOFactory->CreateMemoryIO(&stream);
        stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
        uint32_t written = 0;
        stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written);
        stream->SetPosition(0);
        return stream;
    }

    // A compact picture of a tree: tag{attribute=value,...}(children),
    // 'text', [cdata], # for a comment.
    static std::wstring Describe(YOSXMLNode* node)
    {
        std::wstring text;
        std::wstring attributes;
        std::wstring children;
        for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(node))
        {
            const uint32_t kind = child->GetNodeType();
            if (kind == YOS_XML_ATTRIBUTE_NODE)
            {
                YDKPtr<YOSXMLAttribute> attribute;
                YDKPtr<YOSString> name;
                YDKPtr<YOSString> value;
                child->QueryInterface(IID_YOSXMLAttribute, attribute.Receive());
                attribute->GetName(&name);
                attribute->GetValue(&value);
                attributes += (attributes.empty() ? L"" : L",") + std::wstring(name->GetBuffer()) + L"=" +
                              value->GetBuffer();
                continue;
            }
            if (!children.empty())
                children += L",";
            if (kind == YOS_XML_ELEMENT_NODE)
            {
                children += Describe(child);
            }
            else if (kind == YOS_XML_TEXT_NODE || kind == YOS_XML_CDATA_SECTION_NODE)
            {
                YDKPtr<YOSXMLCharacterData> data;
                YDKPtr<YOSString> value;
                child->QueryInterface(IID_YOSXMLCharacterData, data.Receive());
                data->GetData(&value);
                children += (kind == YOS_XML_TEXT_NODE ? L"'" : L"[") + std::wstring(value->GetBuffer()) +
                            (kind == YOS_XML_TEXT_NODE ? L"'" : L"]");
            }
            else
            {
                children += L"#";
            }
        }
        if (node->GetNodeType() != YOS_XML_ELEMENT_NODE)
            return children;
        text = ydkwalk::TagOf(node);
        if (!attributes.empty())
            text += L"{" + attributes + L"}";
        return text + L"(" + children + L")";
    }

    std::unique_ptr<yoreltest::TestCore> m_pCore;
    yoreltest::TestInstallation m_install;
};
