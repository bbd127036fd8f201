// The descriptive entries of multimedia properties and their values as text.
#include "DocumentTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOMMediaProperties.h"
#include "YOSXML.h"

namespace
{
using doctest::DocumentTest;
using MediaProperties = DocumentTest;

// Wraps a single byte as data, the kind the read-only and serialize entries need. The type entry
// needs a string instead.
YDKPtr<YOSData> Byte(uint8_t value)
{
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(&value, 1, 1, &data);
    return data;
}

TEST_F(MediaProperties, DescriptiveEntriesAndTheirDefaults)
{
    // Before an entry is set, a property is writable, not serialized and of type STRING.
    YDKPtr<YOMObject> object = Rect();
    EXPECT_FALSE(IsMultimediaPropertyReadOnly(object, L"VOLUME"));
    EXPECT_FALSE(IsMultimediaPropertySerialized(object, L"VOLUME"));
    EXPECT_EQ(L"STRING", std::wstring(GetMultimediaPropertyType(object, L"VOLUME").GetBuffer()));

    object->SetMetadata(L"_READ_ONLY_VOLUME", Byte(1), 0);
    // A nonzero byte counts as true, not just 1: the 7 here reads as serialized, while the 0
    // stored for LOOP reads as not read-only.
    object->SetMetadata(L"_SERIALIZE_VOLUME", Byte(7), 0);
    object->SetMetadata(L"_TYPE_VOLUME", String(L"XML"), 0);
    object->SetMetadata(L"_READ_ONLY_LOOP", Byte(0), 0);
    // Entries of the wrong kind read as missing.
    object->SetMetadata(L"_SERIALIZE_LOOP", String(L"1"), 0);
    object->SetMetadata(L"_TYPE_LOOP", Byte(1), 0);
    EXPECT_TRUE(IsMultimediaPropertyReadOnly(object, L"VOLUME"));
    EXPECT_TRUE(IsMultimediaPropertySerialized(object, L"VOLUME"));
    EXPECT_EQ(L"XML", std::wstring(GetMultimediaPropertyType(object, L"VOLUME").GetBuffer()));
    EXPECT_FALSE(IsMultimediaPropertyReadOnly(object, L"LOOP"));
    EXPECT_FALSE(IsMultimediaPropertySerialized(object, L"LOOP"));
    EXPECT_EQ(L"STRING", std::wstring(GetMultimediaPropertyType(object, L"LOOP").GetBuffer()));
    // A null object or a null name gives false, the same answer as a missing entry.
    EXPECT_FALSE(IsMultimediaPropertyReadOnly(nullptr, L"VOLUME"));
    EXPECT_FALSE(IsMultimediaPropertyReadOnly(object, nullptr));
}

TEST_F(MediaProperties, ValuesConvertToTextAndBack)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    // Strings are copied both ways.
    ASSERT_TRUE(SetPropertyValueFromString(L"STRING", String(L"a\fb"), &value));
    EXPECT_EQ(0, value->Compare(String(L"a\fb")));
    GetPropertyValueAsString(L"STRING", value, &text);
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(L"a\fb", std::wstring(text->GetBuffer()));

    // XML: element -> text -> element compares equal; control characters
    // other than tab, line feed and carriage return read as spaces.
    ASSERT_TRUE(SetPropertyValueFromString(L"XML", String(L"<clip a=\"1\">\x0C<b>x\x01y</b>\t\r\n</clip>"), &value));
    YDKPtr<YOSXMLElement> element;
    // Kept beyond this block: the element serves further down as a value that is not a string.
    ASSERT_TRUE(value->QueryInterface(IID_YOSXMLElement, element.Receive()));
    YDKPtr<YOSXMLNode> parent;
    element->GetParent(&parent);
    // The element comes back detached, with no parent node that still holds it.
    EXPECT_TRUE(parent.IsNull());
    GetPropertyValueAsString(L"XML", value, &text);
    ASSERT_FALSE(text.IsNull());
    // The \x01 between x and y has become a space, so the text holds "x y".
    EXPECT_NE(std::wstring::npos, std::wstring(text->GetBuffer()).find(L"x y"));
    YDKPtr<YOSObject> again;
    ASSERT_TRUE(SetPropertyValueFromString(L"XML", text, &again));
    EXPECT_EQ(0, value->Compare(again));

    // What cannot be made gives false and nothing.
    const struct
    {
        const wchar_t* type;
        // Detach gives the string's reference to this raw pointer, so the loop below has to
        // release each one that is not null.
        YOSString* text;
    } refused[] = {
        {L"XML", String(L"not xml <").Detach()},
        {L"XML", String(L"<a>\x0B</b>").Detach()},
        {L"XML", String(L"").Detach()},
        {L"NUMBER", String(L"1").Detach()},
        {L"xml", String(L"<a/>").Detach()},
        {L"XML", nullptr},
        {nullptr, String(L"<a/>").Detach()},
    };
    // Type names match by exact case, so "xml" is refused although its text is well formed. Empty
    // text is no XML either.
    for (const auto& c : refused)
    {
        YDKPtr<YOSObject> none;
        EXPECT_FALSE(SetPropertyValueFromString(c.type, c.text, &none));
        EXPECT_TRUE(none.IsNull());
        if (c.text != nullptr)
            c.text->Release();
    }
    // A value of another kind than the type says, or of an unknown type.
    GetPropertyValueAsString(L"XML", String(L"<a/>"), &text);
    // The round trip left XML in text, so null here also shows that a refused call leaves no
    // earlier value behind.
    EXPECT_TRUE(text.IsNull());
    // The type decides, not the value: the element converts under XML but gives nothing under
    // STRING.
    GetPropertyValueAsString(L"STRING", element, &text);
    EXPECT_TRUE(text.IsNull());
    GetPropertyValueAsString(L"OTHER", String(L"x"), &text);
    EXPECT_TRUE(text.IsNull());
    GetPropertyValueAsString(L"STRING", nullptr, &text);
    EXPECT_TRUE(text.IsNull());
}
} // namespace
