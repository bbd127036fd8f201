// The receiving half: what each received message posts, what it makes, and
// what hostile messages leave alone.
#include <cmath>
#include <limits>

#include <boost/make_shared.hpp>

#include "SyncTestSupport.h"

using namespace synctest;

namespace
{
// The defaults put the right edge at 10 + 30 = 40 and the bottom at 20 + 40 = 60, the figures the
// first test reads back. The result is the base element whatever the type code says, so it brings
// kind, id and geometry but no points, colours or children.
YMPObjectElementPtr Plain(int32_t type, const std::string& uuid, float x = 10, float y = 20, float w = 30,
                          float h = 40)
{
    return boost::make_shared<YMPObjectElement>(type, uuid, x, y, w, h, 0.0f);
}

const std::string kUuid = "{6A1F0C1E-2B3D-4E5F-8091-A2B3C4D5E6F7}";

// The object's references besides the caller's one: 0 once nothing else
// holds it.
int32_t OtherHolders(YOMObject* object)
{
    // Retain gives the count after adding its own reference, so two are taken off: that one and
    // the caller's. With the caller as sole holder Retain gives 2 and the result is 0; a posted
    // event that also holds the object makes it 1 or more.
    const int32_t count = object->Retain();
    object->Release();
    return count - 2;
}
} // namespace

class ApplyTest : public SyncTest
{
protected:
    // Returns a borrowed pointer: the reference stays in target.events, so the next ApplyOne or
    // AppliesNothing, which clear that list first, may end the event and the objects read from it.
    // Null when the count is not exactly one, so callers assert on it before they read the event.
    YOSEvent* ApplyOne(const YMPTabletSyncDataMsgPtr& message)
    {
        target.events.clear();
        EXPECT_TRUE(sync->ApplySyncData(message, target.source));
        EXPECT_EQ(target.events.size(), 1u);
        return target.events.size() == 1 ? target.events[0].Get() : nullptr;
    }
    // ApplySyncData is expected to return true here as well, so its result does not tell a message
    // that posted an event from one that was dropped; the list does. The text names the failing
    // case, since many calls share these lines.
    void AppliesNothing(const YMPTabletSyncDataMsgPtr& message, const char* what)
    {
        target.events.clear();
        EXPECT_TRUE(sync->ApplySyncData(message, target.source));
        EXPECT_TRUE(target.events.empty()) << what;
    }
    RecordingTarget target;
};

// The events differ in what their slots hold. A shape change has its object in slot 1; added and
// removed have the parent in 1 and the child in 2, and added has the index in 3; metadata has
// object and name, animation object and number. A slot number therefore means nothing without the
// event's key.
TEST_F(ApplyTest, EachEventKindPostsItsRecordWithTheTargetAndTheMadeObjects)
{
    // A shape change makes a placeholder of the default style.
    YOSEvent* event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE,
                                                                         Plain(YMP_OBJECT_STROKE, kUuid)));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(KeyOf(event), YOM_EVENT_OBJECT_CHANGED);
    EXPECT_EQ(YOSEventTypeNumber(event->GetCode()), sync->GetObjectEventType());
    EXPECT_EQ(YOSEventSender(event->GetData()), static_cast<void*>(target.source.Get()));
    YOMObject* stroke = ObjectOf(event, 1);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->GetType(), YOM_OBJECT_STROKE);
    EXPECT_EQ(IdText(stroke), kUuid);
    float left = 0, top = 0, right = 0, bottom = 0, angle = 1;
    ASSERT_TRUE(stroke->GetBounds(&left, &top, &right, &bottom, &angle));
    EXPECT_FLOAT_EQ(left, 10);
    EXPECT_FLOAT_EQ(bottom, 60);
    EXPECT_FLOAT_EQ(stroke->GetLineWidth(), 1.0f);
    EXPECT_EQ(stroke->GetLineColor(), 0xFF000000u);
    EXPECT_EQ(stroke->GetTransparency(), 255u);
    EXPECT_NE(stroke->GetAuxValue1(), YOM_STROKE_BRUSH);
    // Made without points, it gets the two corners.
    ASSERT_EQ(stroke->GetPointCount(), 2u);
    EXPECT_FLOAT_EQ(stroke->GetPoints()[1].x, 40);

    // A line's unknown style and caps are made plain.
    boost::shared_ptr<YMPLineObjectElement> odd = boost::make_shared<YMPLineObjectElement>(
        kUuid, 0, 0, 10, 10, 0.0f, 2.0f, 0xFF112233u, int16_t(9), 0u, 128u, int16_t(5));
    event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_OBJECT_ADDED, odd, IdText(page),
                                                              YMP_OBJECT_PAGE, 2u));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(KeyOf(event), YOM_EVENT_CHILD_ADDED);
    EXPECT_EQ(ObjectOf(event, 1), static_cast<YOMObject*>(page.Get()));
    YOMObject* made = ObjectOf(event, 2);
    ASSERT_NE(made, nullptr);
    // Style 9 and caps 5 both come out as 0, while the colour and transparency 128 of the same
    // element are kept: an unknown value costs its own field, not the object.
    EXPECT_EQ(made->GetLineStyle(), 0u);
    EXPECT_EQ(made->GetLineEnds(), 0u);
    EXPECT_EQ(made->GetLineColor(), 0xFF112233u);
    EXPECT_EQ(made->GetTransparency(), 128u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(YOMEventValue(event, 3)), 2u);

    // A parent of another kind, or one the document does not know, is left
    // empty; the event goes all the same.
    struct ParentCase
    {
        int32_t type;
        std::string uuid;
        YOMObject* parent;
    };
    // Kind and id must agree. The layer's id gives the layer under the layer code, but null under
    // the group and page codes; an unknown id gives null under the right code. In the last row the
    // document itself is found as a parent.
    const ParentCase parents[] = {{YMP_OBJECT_LAYER, IdText(layer), layer.Get()},
                                  {YMP_OBJECT_GROUP, IdText(layer), nullptr},
                                  {YMP_OBJECT_PAGE, IdText(layer), nullptr},
                                  {YMP_OBJECT_LAYER, kUuid, nullptr},
                                  {YMP_OBJECT_DOCUMENT, IdText(document), document.Get()}};
    for (const ParentCase& c : parents)
    {
        event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_OBJECT_REMOVED,
                                                                  Plain(YMP_OBJECT_RECTANGLE, kUuid), c.uuid, c.type));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(KeyOf(event), YOM_EVENT_CHILD_REMOVED);
        EXPECT_EQ(ObjectOf(event, 1), c.parent) << c.type;
        // The rectangle's id is unknown to the document, yet slot 2 is filled: the removed object
        // is made from the message, not looked up.
        ASSERT_NE(ObjectOf(event, 2), nullptr);
    }

    // Metadata without bytes: the event, and nothing stored.
    event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_METADATA_CHANGE,
                                                              Plain(YMP_OBJECT_RECTANGLE, IdText(rect)), "LOCKED",
                                                              nullptr, 0));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(KeyOf(event), YOM_EVENT_METADATA_CHANGED);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(YOMEventValue(event, 2))), L"LOCKED");
    YDKPtr<YOSObject> value;
    EXPECT_FALSE(ObjectOf(event, 1)->GetMetadata(L"LOCKED", &value));
    // With bytes, a copy of them.
    uint8_t* bytes = new uint8_t[2]{7, 8};
    event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(
        YMP_SYNC_METADATA_CHANGE, Plain(YMP_OBJECT_RECTANGLE, IdText(rect)), "LOCKED", bytes, 2));
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(ObjectOf(event, 1)->GetMetadata(L"LOCKED", &value));
    YDKPtr<YOSData> data;
    ASSERT_TRUE(value->QueryInterface(IID_YOSData, reinterpret_cast<void**>(&data)));
    ASSERT_EQ(data->GetSize(), 2u);
    EXPECT_EQ(data->GetData()[1], 8);

    event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_ANIMATION_STARTED,
                                                              Plain(YMP_OBJECT_ELLIPSE, kUuid), 3u));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(KeyOf(event), YOM_EVENT_ANIMATION_STARTED);
    EXPECT_EQ(ObjectOf(event, 1)->GetType(), YOM_OBJECT_ELLIPSE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(YOMEventValue(event, 2)), 3u);
}

TEST_F(ApplyTest, SelectionsAndGroupsHoldWhatTheirMembersMake)
{
    boost::shared_ptr<YMPSelectionGroupObjectElement> strokes =
        boost::make_shared<YMPSelectionGroupObjectElement>(kUuid, 0, 0, 100, 100, 0.0f);
    for (int32_t type : {YMP_OBJECT_STROKE, YMP_OBJECT_STROKE, YMP_OBJECT_RECTANGLE})
        strokes->AddChild(Plain(type, ""));
    YOSEvent* event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SELECTION, strokes, 5u));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(KeyOf(event), YOM_EVENT_SELECTION_SYNC);
    YOMObject* group = ObjectOf(event, 1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetType(), YOM_OBJECT_GROUP);
    EXPECT_EQ(group->GetChildCount(), 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(YOMEventValue(event, 2)), 5u);

    // Read off the wire, a selection inside a selection group is a plain
    // element: it makes nothing, and its group holds the rest.
    strokes->AddChild(Plain(YMP_OBJECT_SELECTION, kUuid));
    boost::shared_ptr<YMPSelectionObjectElement> selection =
        boost::make_shared<YMPSelectionObjectElement>(kUuid, 0, 0, 100, 100, 0.0f);
    selection->AddChild(strokes);
    selection->AddChild(Plain(YMP_OBJECT_LINE, ""));
    YMPTabletSyncDataMsgPtr received =
        OverTheWire(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SELECTION, selection, 0u));
    ASSERT_TRUE(received);
    event = ApplyOne(received);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(ObjectOf(event, 1)->GetChildCount(), 2u);
    YDKPtr<YOMObject> inner;
    ASSERT_TRUE(ObjectOf(event, 1)->GetChild(0, &inner));
    EXPECT_EQ(inner->GetType(), YOM_OBJECT_GROUP);
    EXPECT_EQ(inner->GetChildCount(), 3u);

    // A group of a text and a multimedia object holds the text alone.
    boost::shared_ptr<YMPGroupObjectElement> mixed =
        boost::make_shared<YMPGroupObjectElement>(kUuid, 0, 0, 100, 100, 0.0f);
    // The multimedia member is left out without costing the group: the event still goes. As the
    // message's own element the same kind posts nothing at all, which the next test checks.
    mixed->AddChild(Plain(YMP_OBJECT_TEXT, ""));
    mixed->AddChild(Plain(YMP_OBJECT_MULTIMEDIA, ""));
    event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_OBJECT_ADDED, mixed, IdText(layer),
                                                              YMP_OBJECT_LAYER, 0u));
    ASSERT_NE(event, nullptr);
    group = ObjectOf(event, 2);
    ASSERT_EQ(group->GetChildCount(), 1u);
    YDKPtr<YOMObject> text;
    ASSERT_TRUE(group->GetChild(0, &text));
    EXPECT_EQ(text->GetType(), YOM_OBJECT_TEXT);

    // A selection group outside a selection is an empty stroke collection.
    event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE,
                                                              Plain(YMP_OBJECT_SELECTION_GROUP, kUuid)));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ObjectOf(event, 1)->GetType(), YOM_OBJECT_STROKE_COLLECTION);
}

// A case spoils one thing and leaves the rest valid where it can, so that a refusal points at one
// check: type 7 comes with a good stroke, the bare code with a known kind, the odd kinds with good
// geometry. The layer sent with its real id is the counterpart that must pass.
TEST_F(ApplyTest, MessagesThatDescribeNoObjectChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(7, Plain(YMP_OBJECT_STROKE, kUuid)), "type 7");
    AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(), "type 0 without element");
    AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE, YMPObjectTypeElementPtr()),
                   "no element");
    AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(
                       YMP_SYNC_SHAPE_CHANGE, boost::make_shared<YMPObjectTypeElement>(YMP_OBJECT_STROKE)),
                   "a bare type code");
    for (int32_t type : {YMP_OBJECT_MULTIMEDIA, YMP_OBJECT_PAGE, YMP_OBJECT_DOCUMENT, YMP_OBJECT_SELECTION, 15})
        AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE, Plain(type, kUuid)),
                       "kind without object");
    // A layer is the document's own, found by its id text.
    AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE, Plain(YMP_OBJECT_LAYER, kUuid)),
                   "unknown layer");
    YOSEvent* event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE,
                                                                        Plain(YMP_OBJECT_LAYER, IdText(layer))));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ObjectOf(event, 1), layer.Get());

    struct Geometry
    {
        float x, y, w, h;
        const char* what;
    };
    // One bad number to a row, with the height left at 10. The values 1e30 and 2e6 are finite, so
    // a test for infinity and NaN alone would let them through; NaN compares false with every
    // number, so a plain value > limit would let that one through. With the three kinds below this
    // makes twelve messages.
    const Geometry bad[] = {{1e30f, 0, 10, 10, "1e30"},
                            {0, nan, 10, 10, "NaN"},
                            {0, 0, 2e6f, 10, "beyond the limit"},
                            {0, 0, std::numeric_limits<float>::infinity(), 10, "infinite"}};
    for (const Geometry& g : bad)
        for (int32_t type : {YMP_OBJECT_STROKE, YMP_OBJECT_RECTANGLE, YMP_OBJECT_GROUP})
            AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE,
                                                                    Plain(type, kUuid, g.x, g.y, g.w, g.h)),
                           g.what);
    // Points are geometry too.
    YMPPointList points = {YMPPoint{0, 0}, YMPPoint{nan, 1}};
    AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(
                       YMP_SYNC_OBJECT_ADDED,
                       boost::make_shared<YMPStrokeObjectElement>(kUuid, 0, 0, 1, 1, 0.0f, points, 1.0f, 0u, 255u,
                                                                  int16_t(0), std::vector<uint32_t>()),
                       IdText(layer), YMP_OBJECT_LAYER, 0u),
                   "NaN point");
    // Picture bytes that do not decode give no picture of them; without a
    // graphics service to make the placeholder pixel, no object at all.
    ASSERT_TRUE(g_oGraphicsFactory.IsNull());
    uint8_t* junk = new uint8_t[4]{1, 2, 3, 4};
    AppliesNothing(boost::make_shared<YMPTabletSyncDataMsg>(
                       YMP_SYNC_OBJECT_ADDED,
                       boost::make_shared<YMPImageObjectElement>(kUuid, 0, 0, 10, 10, 0.0f, junk, 4, 77u),
                       IdText(layer), YMP_OBJECT_LAYER, 0u),
                   "undecodable picture");
}

// The rectangle gets a link as a string value and a note as byte data before the messages come, so
// both kinds of present value are tried. The link is read back at the end, as an empty event list
// alone would not show that it is unchanged.
TEST_F(ApplyTest, MetadataADeviceMayNotWriteIsRefused)
{
    ASSERT_TRUE(rect->SetMetadata(L"HYPERLINK", String(L"https://example.org/"), 0));
    YDKPtr<YOSData> old;
    const uint8_t mine[] = {1};
    ASSERT_TRUE(g_oObjectFactory->CreateData(mine, 1, 1, &old));
    ASSERT_TRUE(rect->SetMetadata(L"NOTE", old, 0));
    // Size 0 gives a null pointer and length 0, the form a removal takes; other sizes give zeroed
    // bytes, as the content plays no part.
    auto change = [&](const std::string& key, size_t size) {
        uint8_t* bytes = size > 0 ? new uint8_t[size]() : nullptr;
        return boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_METADATA_CHANGE,
                                                        Plain(YMP_OBJECT_RECTANGLE, IdText(rect)), key, bytes,
                                                        int32_t(size));
    };
    AppliesNothing(change("HYPERLINK", 8), "a link");
    AppliesNothing(change("HYPERLINK", 0), "a link removed");
    AppliesNothing(change(std::string(65, 'K'), 8), "a 65-character key");
    // 5 * 1024 is 5120 bytes, above the 4096 that passes below. NOTE itself may be written, as the
    // 3-byte change shows, so the size alone decides here. In the same way 65 characters fail
    // where 64 pass.
    AppliesNothing(change("NOTE", 5 * 1024), "a 5 KiB value");
    AppliesNothing(change("", 8), "no key");
    // The limits themselves pass, and a data value may be replaced.
    EXPECT_NE(ApplyOne(change(std::string(64, 'K'), 4096)), nullptr);
    EXPECT_NE(ApplyOne(change("NOTE", 3)), nullptr);

    YDKPtr<YOSObject> link;
    ASSERT_TRUE(rect->GetMetadata(L"HYPERLINK", &link));
    EXPECT_EQ(link->Compare(String(L"https://example.org/")), 0);
}

TEST_F(ApplyTest, PostedObjectsGoWithTheirEvents)
{
    YOSEvent* event = ApplyOne(boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE,
                                                                        Plain(YMP_OBJECT_RECTANGLE, kUuid)));
    ASSERT_NE(event, nullptr);
    // This takes a reference of its own, so the rectangle outlives the cleared list and its count
    // can still be read. Before the clear the event shows as another holder; after it none is
    // left.
    YDKPtr<YOMObject> kept(ObjectOf(event, 1));
    EXPECT_GT(OtherHolders(kept), 0);
    target.events.clear();
    EXPECT_EQ(OtherHolders(kept), 0);

    // Many messages in a row: each event holds its objects until it goes.
    boost::shared_ptr<YMPSelectionGroupObjectElement> strokes =
        boost::make_shared<YMPSelectionGroupObjectElement>(kUuid, 0, 0, 100, 100, 0.0f);
    strokes->AddChild(Plain(YMP_OBJECT_STROKE, ""));
    // Four messages built once and applied 2,500 times each, so applying must leave a message fit
    // for use again. The four are different event kinds, each with its own set of held objects.
    const YMPTabletSyncDataMsgPtr kinds[] = {
        boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE, Plain(YMP_OBJECT_STROKE, kUuid)),
        boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_METADATA_CHANGE, Plain(YMP_OBJECT_LINE, kUuid), "K",
                                                 new uint8_t[1]{1}, 1),
        boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_OBJECT_ADDED, Plain(YMP_OBJECT_TEXT, kUuid), IdText(layer),
                                                 YMP_OBJECT_LAYER, 0u),
        boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SELECTION, strokes, 0u)};
    std::vector<YDKPtr<YOMObject>> sample;
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_TRUE(sync->ApplySyncData(kinds[i % 4], target.source));
        if (i % 1000 == 0)
            sample.emplace_back(ObjectOf(target.events.back(), KeyOf(target.events.back()) == YOM_EVENT_CHILD_ADDED
                                                                   ? 2
                                                                   : 1));
        if (target.events.size() >= 100)
            target.events.clear();
    }
    target.events.clear();
    for (const YDKPtr<YOMObject>& object : sample)
        EXPECT_EQ(OtherHolders(object), 0);
    // The layer named as a parent is held no longer than its event.
    EXPECT_EQ(OtherHolders(layer), 1);
}
