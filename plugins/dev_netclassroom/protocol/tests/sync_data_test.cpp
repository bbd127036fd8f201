// Message 520: its fields, the element class a receiver chooses by event type
// and type code, constructors, text form and hostile nesting.
#include <typeinfo>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "ObjectTestSupport.h"
#include "YMPTabletMessages.h"
#include "YMPTabletSyncDataMsg.h"

using namespace codectest;

namespace
{
// A message of `eventType` whose element is a full element of `type`,
// written by the element's own class.
Bytes SyncBytes(int16_t eventType, const YMPObjectTypeElementPtr& element)
{
    YMPTabletSyncDataMsg message(YMP_SYNC_OBJECT_ADDED, element, "parent", YMP_OBJECT_PAGE, 4);
    message.SetProtocolID(YMP_PROTOCOL_TABLET);
    // Only OBJECT_ADDED keeps its event type in that constructor; the bytes
    // need the type under test.
    Bytes bytes = Written(message);
    // The header takes nine bytes: one for the protocol, two for the message number and six for a
    // counted string. The event type therefore sits at offsets 9 and 10, high byte first; event 99
    // is 0x0063 and becomes 00 63. A header of another length would move these offsets. The fields
    // that follow keep one layout whatever the event, so patching two bytes is enough.
    bytes[9] = static_cast<uint8_t>(static_cast<uint16_t>(eventType) >> 8);
    bytes[10] = static_cast<uint8_t>(eventType);
    return bytes;
}

// Types without a case, such as text, fall back to the plain element. The class test calls this
// where it expects a specialised class, because that class reads its own fields after the
// geometry.
YMPObjectTypeElementPtr Full(int32_t type)
{
    switch (type)
    {
    case YMP_OBJECT_STROKE:
        return boost::make_shared<YMPStrokeObjectElement>("o", 1, 2, 3, 4, 0, YMPPointList{{1, 1}}, 1, 2, 3, 1,
                                                          std::vector<uint32_t>());
    case YMP_OBJECT_LINE: return boost::make_shared<YMPLineObjectElement>("o", 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 1);
    case YMP_OBJECT_RECTANGLE:
    case YMP_OBJECT_ELLIPSE:
    case YMP_OBJECT_POLYGON:
        return boost::make_shared<YMPShapesObjectElement>(type, "o", 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, YMPPointList());
    case YMP_OBJECT_IMAGE:
        return boost::make_shared<YMPImageObjectElement>("o", 1, 2, 3, 4, 0, new uint8_t[1]{7}, 1, 0);
    case YMP_OBJECT_GROUP: return boost::make_shared<YMPGroupObjectElement>("o", 1, 2, 3, 4, 0);
    case YMP_OBJECT_SELECTION: return boost::make_shared<YMPSelectionObjectElement>("o", 1, 2, 3, 4, 0);
    case YMP_OBJECT_SELECTION_GROUP: return boost::make_shared<YMPSelectionGroupObjectElement>("o", 1, 2, 3, 4, 0);
    default: return boost::make_shared<YMPObjectElement>(type, "o", 1, 2, 3, 4, 0);
    }
}
} // namespace

TEST(SyncDataTest, TheFieldsAndTheirBytes)
{
    auto element = boost::make_shared<YMPObjectElement>(YMP_OBJECT_TEXT, "t-1", 1, 2, 3, 4, 0);
    YMPTabletSyncDataMsg added(YMP_SYNC_OBJECT_ADDED, element, "page-1", YMP_OBJECT_PAGE, 3);
    added.SetProtocolID(YMP_PROTOCOL_TABLET);
    const Bytes bytes = Written(added);
    // After the header come event 3, the parent UUID with a count of 7 that includes its closing
    // zero byte, parent type 0x000B, index 3, an empty metadata name (count 1, one zero byte) and
    // metadata length 0. The metadata fields travel even though this event does not use them, and
    // the element comes last.
    EXPECT_EQ(Header(3, 520) + Hex("00 03 00 07 70 61 67 65 2D 31 00 00 0B 00 00 00 03 00 01 00 00 00 00 00") +
                  ObjectBytes(5, "t-1", 1, 2, 3, 4, 0),
              bytes);
    const auto read = ReadMessage<YMPTabletSyncDataMsg>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(YMP_SYNC_OBJECT_ADDED, read->GetEventType());
    EXPECT_EQ("page-1", read->GetParentUUID());
    EXPECT_EQ(YMP_OBJECT_PAGE, read->GetParentObjectType());
    EXPECT_EQ(3u, read->GetIndex());
    EXPECT_EQ("t-1", boost::dynamic_pointer_cast<YMPObjectElement>(read->GetElement())->GetUUID());

    // The trailing zero byte must survive, so the value has to travel by its length and not as a
    // terminated string.
    uint8_t* value = new uint8_t[3]{0x0A, 0xFF, 0x00};
    YMPTabletSyncDataMsg metadata(YMP_SYNC_METADATA_CHANGE, element, "key", value, 3);
    const auto metadataRead = ReadMessage<YMPTabletSyncDataMsg>(Written(metadata));
    ASSERT_TRUE(metadataRead);
    int32_t length = 0;
    const uint8_t* data = metadataRead->GetMetadataObject(length);
    ASSERT_EQ(3, length);
    EXPECT_EQ(Hex("0A FF 00"), Bytes(data, data + 3));
    EXPECT_EQ("key", metadataRead->GetMetadataName());
    EXPECT_NE(std::string::npos,
              BodyOf(*metadataRead).find(" EventType = METADATA_CHANGE\n MetadataName = key\n"
                                         " MetadataObject = \"0A FF 00\"\n BEGIN_OBJECT\n"));

    // No element: the code 0 in its place, read back as none.
    YMPTabletSyncDataMsg none(YMP_SYNC_SHAPE_CHANGE, YMPObjectTypeElementPtr());
    const Bytes noneBytes = Written(none);
    EXPECT_EQ(Hex("00 00"), Bytes(noneBytes.end() - 2, noneBytes.end()));
    YMPTabletSyncDataMsg noneRead;
    // Starts at 1 so that the check for 0 below fails if the helper never sets it.
    size_t left = 1;
    ASSERT_TRUE(ReadsMessage(noneRead, noneBytes, &left));
    EXPECT_EQ(0u, left);
    EXPECT_FALSE(noneRead.GetElement());
    // A default-constructed element has no type and writes the same bytes as no element, so a
    // receiver cannot tell the two apart.
    YMPTabletSyncDataMsg untyped(YMP_SYNC_SHAPE_CHANGE, boost::make_shared<YMPObjectElement>());
    EXPECT_EQ(noneBytes, Written(untyped));
}

TEST(SyncDataTest, TheReceiverChoosesTheClassByEventAndType)
{
    struct ClassCase
    {
        int16_t event;
        int32_t type;
        // A reference, because std::type_info cannot be copied; the objects typeid yields live
        // until the program ends.
        const std::type_info& made;
    };
    // The event decides first. OBJECT_ADDED gives lines, shapes, images, strokes and groups their
    // own class but leaves text and selections plain; SELECTION does so just for the two selection
    // types. The other events listed, including the unknown 99, give a plain element whatever the
    // type. A new specialised class needs a row here for its own event and one for an event that
    // must still yield the plain element.
    const ClassCase cases[] = {
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_LINE, typeid(YMPLineObjectElement)},
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_RECTANGLE, typeid(YMPShapesObjectElement)},
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_ELLIPSE, typeid(YMPShapesObjectElement)},
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_POLYGON, typeid(YMPShapesObjectElement)},
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_IMAGE, typeid(YMPImageObjectElement)},
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_STROKE, typeid(YMPStrokeObjectElement)},
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_GROUP, typeid(YMPGroupObjectElement)},
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_TEXT, typeid(YMPObjectElement)},
        {YMP_SYNC_OBJECT_ADDED, YMP_OBJECT_SELECTION, typeid(YMPObjectElement)},
        {YMP_SYNC_SELECTION, YMP_OBJECT_SELECTION, typeid(YMPSelectionObjectElement)},
        {YMP_SYNC_SELECTION, YMP_OBJECT_SELECTION_GROUP, typeid(YMPSelectionGroupObjectElement)},
        {YMP_SYNC_SELECTION, YMP_OBJECT_STROKE, typeid(YMPObjectElement)},
        {YMP_SYNC_SHAPE_CHANGE, YMP_OBJECT_STROKE, typeid(YMPObjectElement)},
        {YMP_SYNC_METADATA_CHANGE, YMP_OBJECT_GROUP, typeid(YMPObjectElement)},
        {YMP_SYNC_OBJECT_REMOVED, YMP_OBJECT_LINE, typeid(YMPObjectElement)},
        {YMP_SYNC_ANIMATION_STARTED, YMP_OBJECT_IMAGE, typeid(YMPObjectElement)},
        {YMP_SYNC_NONE, YMP_OBJECT_SELECTION, typeid(YMPObjectElement)},
        {99, YMP_OBJECT_TEXT, typeid(YMPObjectElement)},
    };
    for (const ClassCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.event) + " " + GetObjectTypeName(c.type));
        // A receiver reading a plain element reads the identity and geometry
        // and leaves the rest, so only the full class consumes everything.
        const Bytes bytes = SyncBytes(c.event, typeid(YMPObjectElement) == c.made
                                                   ? boost::make_shared<YMPObjectElement>(c.type, "o", 1, 2, 3, 4, 0)
                                                   : Full(c.type));
        YMPTabletSyncDataMsg read;
        size_t left = 1;
        ASSERT_TRUE(ReadsMessage(read, bytes, &left));
        EXPECT_EQ(0u, left);
        ASSERT_TRUE(read.GetElement());
        // Compares the exact dynamic class, since a cast would also accept a derived one. The
        // assertion above must come first: there is no object to inspect behind a null pointer.
        EXPECT_EQ(c.made, typeid(*read.GetElement()));
        EXPECT_EQ(c.type, read.GetElement()->GetObjectType());
    }

    // A stroke in a selection message: its points are not read.
    const Bytes stroke = SyncBytes(YMP_SYNC_SELECTION, Full(YMP_OBJECT_STROKE));
    YMPTabletSyncDataMsg selection;
    // Starts at 0, the reverse of the loop above, because here the check wants bytes left over.
    // The read still succeeds: unread bytes are reported through this count and do not make the
    // message fail.
    size_t left = 0;
    ASSERT_TRUE(ReadsMessage(selection, stroke, &left));
    EXPECT_GT(left, 0u);
}

TEST(SyncDataTest, ConstructorsKeepOnlyTheirEventTypes)
{
    auto element = boost::make_shared<YMPObjectElement>(YMP_OBJECT_TEXT, "t", 0, 0, 1, 1, 0);
    // Each constructor accepts its own events and turns others into NONE. The argument types
    // select the constructor: nullptr can only match the metadata pointer, 11 only a parent type,
    // and a lone unsigned value is an index. So OBJECT_ADDED is kept with parent and index, but
    // becomes NONE with the element alone or with a parent and no index.
    EXPECT_EQ(YMP_SYNC_SHAPE_CHANGE, YMPTabletSyncDataMsg(YMP_SYNC_SHAPE_CHANGE, element).GetEventType());
    EXPECT_EQ(YMP_SYNC_NONE, YMPTabletSyncDataMsg(YMP_SYNC_OBJECT_ADDED, element).GetEventType());
    EXPECT_EQ(YMP_SYNC_METADATA_CHANGE,
              YMPTabletSyncDataMsg(YMP_SYNC_METADATA_CHANGE, element, "k", nullptr, 0).GetEventType());
    EXPECT_EQ(YMP_SYNC_NONE, YMPTabletSyncDataMsg(YMP_SYNC_SHAPE_CHANGE, element, "k", nullptr, 0).GetEventType());
    EXPECT_EQ(YMP_SYNC_OBJECT_ADDED, YMPTabletSyncDataMsg(YMP_SYNC_OBJECT_ADDED, element, "p", 11, 2u).GetEventType());
    EXPECT_EQ(YMP_SYNC_OBJECT_REMOVED,
              YMPTabletSyncDataMsg(YMP_SYNC_OBJECT_REMOVED, element, std::string("p"), 11).GetEventType());
    EXPECT_EQ(YMP_SYNC_NONE, YMPTabletSyncDataMsg(YMP_SYNC_OBJECT_ADDED, element, std::string("p"), 11).GetEventType());
    EXPECT_EQ(YMP_SYNC_ANIMATION_STARTED,
              YMPTabletSyncDataMsg(YMP_SYNC_ANIMATION_STARTED, element, 5u).GetEventType());
    EXPECT_EQ(YMP_SYNC_SELECTION, YMPTabletSyncDataMsg(YMP_SYNC_SELECTION, element, 5u).GetEventType());

    // A refused event does not discard the other arguments: index and element are still stored.
    // The text form goes by the event, so under NONE it leaves out the index of 5 and goes
    // straight to the object.
    YMPTabletSyncDataMsg wrong(YMP_SYNC_OBJECT_ADDED, element, 5u);
    EXPECT_EQ(YMP_SYNC_NONE, wrong.GetEventType());
    EXPECT_EQ(5u, wrong.GetIndex());
    EXPECT_EQ(element, wrong.GetElement());
    EXPECT_EQ(0u, BodyOf(wrong).find(" EventType = NONE\n BEGIN_OBJECT\n"));
}

TEST(SyncDataTest, TextForm)
{
    auto element = boost::make_shared<YMPObjectElement>(YMP_OBJECT_TEXT, "t", 0, 0, 1, 1, 0);
    YMPTabletSyncDataMsg added(YMP_SYNC_OBJECT_ADDED, element, "page-1", YMP_OBJECT_PAGE, 3);
    EXPECT_EQ(" EventType = OBJECT_ADDED\n ParentUUID = page-1\n ParentObjectType = PAGE\n Index = 3\n"
              " BEGIN_OBJECT\n  ObjectType = TEXT\n  UUID = t\n  X = 0\n  Y = 0\n  Width = 1\n  Height = 1\n"
              "  Theta = 0\n END_OBJECT\n",
              BodyOf(added));
    // An empty parent UUID drops the ParentObjectType line too, although a type was given.
    YMPTabletSyncDataMsg noParent(YMP_SYNC_OBJECT_ADDED, YMPObjectTypeElementPtr(), "", YMP_OBJECT_PAGE, 3);
    EXPECT_EQ(" EventType = OBJECT_ADDED\n Index = 3\n", BodyOf(noParent));
    YMPTabletSyncDataMsg shape(YMP_SYNC_SHAPE_CHANGE, YMPObjectTypeElementPtr());
    EXPECT_EQ(" EventType = SHAPE_CHANGE\n", BodyOf(shape));
    YMPTabletSyncDataMsg emptyValue(YMP_SYNC_METADATA_CHANGE, YMPObjectTypeElementPtr(), "key", nullptr, 0);
    EXPECT_EQ(" EventType = METADATA_CHANGE\n MetadataName = key\n", BodyOf(emptyValue));
    YMPTabletSyncDataMsg selection(YMP_SYNC_SELECTION, YMPObjectTypeElementPtr(), 9u);
    EXPECT_EQ(" EventType = SELECTION\n Index = 9\n", BodyOf(selection));
}

TEST(SyncDataTest, HostileMessagesFailSafely)
{
    LogCapture log;
    // Event 3, empty parent UUID, parent type 0, index 0 and an empty metadata name. It stops just
    // before the metadata length, so each case below supplies its own length and what follows.
    const Bytes fields = Header(3, 520) + Hex("00 03 00 01 00 00 00 00 00 00 00 00 01 00");
    struct HostileCase
    {
        const char* name;
        Bytes bytes;
    };
    // The blob claims 2147483647 bytes while 16 follow, so its length has to be checked against
    // what is left. A message must hold an element code even when it has no element, hence the
    // failure when it ends after the metadata length. The last case has identity and geometry but
    // lacks the further fields that its class reads for OBJECT_ADDED.
    const HostileCase cases[] = {
        {"10,000 nested groups", fields + Hex("00 00 00 00") + NestedGroupBytes(10000)},
        {"33 nested groups", fields + Hex("00 00 00 00") + NestedGroupBytes(33)},
        {"a metadata blob of 0x7FFFFFFF", fields + Hex("7F FF FF FF") + Bytes(16, 0)},
        {"no element code", fields + Hex("00 00 00 00")},
        {"an element cut short", fields + Hex("00 00 00 00") + ObjectBytes(7, "s", 0, 0, 1, 1, 0)},
    };
    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadMessage<YMPTabletSyncDataMsg>(c.bytes));
    }
    // One level fewer than the failing case of 33, with the same prefix. This fixes the limit at
    // 32 and shows that depth, not malformed bytes, makes 33 fail.
    EXPECT_TRUE(ReadMessage<YMPTabletSyncDataMsg>(fields + Hex("00 00 00 00") + NestedGroupBytes(32)));
}
