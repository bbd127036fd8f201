// The sending half over real documents: which changes travel, and what the
// message of each carries.
#include "SyncTestSupport.h"

using namespace synctest;

TEST_F(SyncTest, ShapeChangesTravelExceptInsideGroupsAndOfSelections)
{
    // The stroke starts at the origin, so after the move x and y equal the offset, 5 and 7, while
    // the size stays 16 by 32.
    ASSERT_TRUE(a->Offset(5, 7));
    YMPTabletSyncDataMsgPtr moved = TakeOne();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->GetEventType(), YMP_SYNC_SHAPE_CHANGE);
    YMPObjectElement* element = ElementAs<YMPObjectElement>(moved);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetObjectType(), YMP_OBJECT_STROKE);
    EXPECT_EQ(element->GetUUID(), IdText(a));
    EXPECT_FLOAT_EQ(element->GetX(), 5);
    EXPECT_FLOAT_EQ(element->GetY(), 7);
    EXPECT_FLOAT_EQ(element->GetWidth(), 16);
    EXPECT_FLOAT_EQ(element->GetHeight(), 32);
    // A shape change is identity and geometry only.
    EXPECT_EQ(ElementAs<YMPStrokeObjectElement>(moved), nullptr);

    // A stroke inside a group: the group's own move travels, the member's not.
    YDKPtr<YOMObject> inner = Stroke(4, 500);
    YDKPtr<YOMObject> group = Group({inner});
    ASSERT_TRUE(layer->AddChild(group));
    // Adding the group sent a message of its own. Without this clear the emptiness check after the
    // member's move would see that one.
    sent.clear();
    ASSERT_TRUE(inner->Offset(1, 1));
    EXPECT_TRUE(sent.empty());
    ASSERT_TRUE(group->Offset(1, 1));
    YMPTabletSyncDataMsgPtr groupMoved = TakeOne();
    ASSERT_TRUE(groupMoved);
    EXPECT_EQ(groupMoved->GetElement()->GetObjectType(), YMP_OBJECT_GROUP);

    // A page's parent is the document, so it travels; the document itself
    // has no parent and never does.
    ASSERT_TRUE(document->SetBounds(0, 0, 10, 10, 0));
    EXPECT_TRUE(sent.empty());

    // The selection's own frame never travels, dragged or not.
    YDKPtr<YOMObject> selection = Selection();
    ASSERT_TRUE(selection->AddChild(rect));
    sent.clear();
    selection->SetDragging(1);
    selection->Offset(3, 3);
    selection->SetDragging(0);
    selection->Offset(3, 3);
    // Messages about other objects may be in the list, as the rectangle belongs to the selection
    // being moved; the loop rejects those about the frame alone.
    for (const YMPTabletSyncDataMsgPtr& message : sent)
        EXPECT_NE(message->GetElement()->GetObjectType(), YMP_OBJECT_SELECTION);
}

TEST_F(SyncTest, NothingIsSentWithoutACallbackOrForQuietChanges)
{
    sync->SetSyncDataCallback(YMPSyncDataCallback());
    ASSERT_TRUE(a->Offset(1, 1));
    sync->SetSyncDataCallback([this](const YMPTabletSyncDataMsgPtr& message) { sent.push_back(message); });
    EXPECT_TRUE(sent.empty());

    YDKPtr<YOSData> data;
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(g_oObjectFactory->CreateData(bytes, 3, 1, &data));
    ASSERT_TRUE(rect->SetMetadata(L"NOTE", data, YOM_METADATA_QUIET));
    EXPECT_TRUE(sent.empty());
    // A remote change is quiet too: what a peer sent does not go back.
    document->BeginRemoteChange();
    a->Offset(1, 1);
    rect->SetMetadata(L"NOTE", data, 0);
    document->EndRemoteChange();
    EXPECT_TRUE(sent.empty());

    ASSERT_TRUE(rect->SetMetadata(L"NOTE", data, 0));
    YMPTabletSyncDataMsgPtr message = TakeOne();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetEventType(), YMP_SYNC_METADATA_CHANGE);
    EXPECT_EQ(message->GetMetadataName(), "NOTE");
    int32_t length = 0;
    const uint8_t* carried = message->GetMetadataObject(length);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(carried[2], 3);

    // A value that is not byte data travels as the name alone.
    ASSERT_TRUE(rect->SetMetadata(L"LOCKED", String(L"yes"), 0));
    message = TakeOne();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetMetadataName(), "LOCKED");
    // The length still holds 3 from the note, so the 0 checked next must have been written by this
    // call.
    message->GetMetadataObject(length);
    EXPECT_EQ(length, 0);
}

TEST_F(SyncTest, AddedObjectsCarryTheirParentAndPlace)
{
    YDKPtr<YOMObject> stroke = Stroke(8, 50);
    ASSERT_TRUE(layer->InsertChild(stroke, 1));
    YMPTabletSyncDataMsgPtr added = TakeOne();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetEventType(), YMP_SYNC_OBJECT_ADDED);
    EXPECT_EQ(added->GetParentObjectType(), YMP_OBJECT_LAYER);
    EXPECT_EQ(added->GetParentUUID(), IdText(layer));
    EXPECT_EQ(added->GetIndex(), 1u);
    // Eight points and width 3: an added object travels in full, unlike a moved or removed one,
    // because the other side has nothing yet that the change could be applied to.
    YMPStrokeObjectElement* element = ElementAs<YMPStrokeObjectElement>(added);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetPoints().size(), 8u);
    EXPECT_FLOAT_EQ(element->GetLineWidth(), 3.0f);

    YDKPtr<YOMObject> second = Layer({Stroke(2)});
    ASSERT_TRUE(page->AddChild(second));
    added = TakeOne();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetParentObjectType(), YMP_OBJECT_PAGE);
    EXPECT_EQ(added->GetParentUUID(), IdText(page));
    // The page has one layer at index 0, so the new one is appended at 1. Its parent is now the
    // page, with kind and id taken from there.
    EXPECT_EQ(added->GetIndex(), 1u);

    ASSERT_TRUE(layer->RemoveChild(stroke));
    YMPTabletSyncDataMsgPtr removed = TakeOne();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetEventType(), YMP_SYNC_OBJECT_REMOVED);
    EXPECT_EQ(removed->GetParentUUID(), IdText(layer));
    // A removal needs the object's identity and its parent; the stroke class with its points is
    // not sent.
    EXPECT_EQ(ElementAs<YMPStrokeObjectElement>(removed), nullptr);

    // What joins a selection stays on this side.
    YDKPtr<YOMObject> selection = Selection();
    ASSERT_TRUE(selection->AddChild(rect));
    for (const YMPTabletSyncDataMsgPtr& message : sent)
        EXPECT_NE(message->GetEventType(), YMP_SYNC_OBJECT_ADDED);
}

TEST_F(SyncTest, StrokeStylesLineCapsAndPictures)
{
    struct Case
    {
        bool brush;
        bool times;
        int16_t style;
        size_t sentTimes;
    };
    // Style 1 goes with the brush mark, whether or not there are times. Times are sent for a brush
    // that has them, 4 for 4 points; the plain stroke in the last row has times set and still
    // sends 0.
    const Case cases[] = {{true, true, 1, 4}, {true, false, 1, 0}, {false, true, 0, 0}};
    for (const Case& c : cases)
    {
        YDKPtr<YOMObject> stroke = Stroke(4, 20);
        const uint32_t times[] = {0, 10, 20, 30};
        if (c.times)
        {
            // The points are set again unchanged to give each a time. Times and brush mark go on
            // before the stroke joins the layer, as the added message is expected to carry the
            // state it has at that moment.
            ASSERT_TRUE(stroke->SetPoints(stroke->GetPoints(), 4, times));
        }
        if (c.brush)
        {
            ASSERT_TRUE(stroke->SetAuxValues(YOM_STROKE_BRUSH, 0));
        }
        ASSERT_TRUE(layer->AddChild(stroke));
        YMPTabletSyncDataMsgPtr added = TakeOne();
        YMPStrokeObjectElement* element = ElementAs<YMPStrokeObjectElement>(added);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetStyle(), c.style) << c.brush << c.times;
        EXPECT_EQ(element->GetTimes().size(), c.sentTimes) << c.brush << c.times;
    }

    struct LineCase
    {
        uint32_t ends;
        uint32_t style;
        int16_t caps;
        int16_t sentStyle;
    };
    // The caps value adds 1 for a start and 2 for an end: both give 3, neither gives 0. The line
    // style passes through as it is, such as 4 to 4.
    const LineCase lines[] = {{YOM_LINE_END_START | YOM_LINE_END_END, 2, 3, 2},
                              {YOM_LINE_END_START, 4, 1, 4},
                              {YOM_LINE_END_END, 0, 2, 0},
                              {0, 0, 0, 0}};
    for (const LineCase& c : lines)
    {
        YDKPtr<YOMObject> made;
        ASSERT_TRUE(Factory()->CreateLine(nullptr, 0, 0, 10, 10, 1.0f, 0xFF000000u, c.style, c.ends, 200, &made));
        ASSERT_TRUE(layer->AddChild(made));
        YMPTabletSyncDataMsgPtr added = TakeOne();
        YMPLineObjectElement* element = ElementAs<YMPLineObjectElement>(added);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetLineCaps(), c.caps);
        EXPECT_EQ(element->GetLineStyle(), c.sentStyle);
        EXPECT_EQ(element->GetTransparency(), 200u);
    }

    // The test bitmap cannot be saved as PNG: the picture travels without
    // bytes.
    YDKPtr<YOMObject> picture = Image(9);
    ASSERT_TRUE(layer->AddChild(picture));
    YMPTabletSyncDataMsgPtr added = TakeOne();
    YMPImageObjectElement* element = ElementAs<YMPImageObjectElement>(added);
    ASSERT_NE(element, nullptr);
    // Starts at -1 so that the 0 below can come from GetImageData alone.
    int32_t length = -1;
    EXPECT_EQ(element->GetImageData(length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(SyncTest, SelectionGroupMembersAreQuietUntilTheNextSelection)
{
    YDKPtr<YOMObject> collection;
    // The two strokes enter the selection by way of the collection, the line directly. In the
    // message the collection becomes a selection group with two children in place 0, and the line
    // is a child of its own in place 1.
    ASSERT_TRUE(Factory()->CreateStrokeCollection(nullptr, List({a, b}), &collection));
    YDKPtr<YOMObject> selection = Selection();
    ASSERT_TRUE(selection->AddChild(collection));
    ASSERT_TRUE(selection->AddChild(line));
    sent.clear();
    ASSERT_TRUE(selection->UpdateSelectionProperties(7));
    YMPTabletSyncDataMsgPtr selected = TakeOne();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->GetEventType(), YMP_SYNC_SELECTION);
    EXPECT_EQ(selected->GetIndex(), 7u);
    YMPSelectionObjectElement* element = ElementAs<YMPSelectionObjectElement>(selected);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->GetChildren().size(), 2u);
    YMPSelectionGroupObjectElement* group =
        dynamic_cast<YMPSelectionGroupObjectElement*>(element->GetChildren()[0].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetChildren().size(), 2u);
    EXPECT_EQ(element->GetChildren()[1]->GetUUID(), IdText(line));

    // Membership in the group silences this stroke; the line, selected without one, still reports
    // its moves.
    ASSERT_TRUE(a->Offset(2, 2));
    EXPECT_TRUE(sent.empty());
    ASSERT_TRUE(line->Offset(2, 2));
    EXPECT_TRUE(TakeOne());

    // A collection's own change travels only while it is dragged (the
    // model moves its strokes instead, so the event is made here).
    Cast(YOM_EVENT_OBJECT_CHANGED, collection, false);
    EXPECT_TRUE(sent.empty());
    collection->SetDragging(1);
    // Dragging alone is not enough: with the last argument true the dragged collection's event is
    // held back, and with false the same event travels.
    Cast(YOM_EVENT_OBJECT_CHANGED, collection, true);
    EXPECT_TRUE(sent.empty());
    Cast(YOM_EVENT_OBJECT_CHANGED, collection, false);
    YMPTabletSyncDataMsgPtr dragged = TakeOne();
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->GetElement()->GetObjectType(), YMP_OBJECT_SELECTION_GROUP);
    // Dragged or not, the selection's own frame never travels.
    selection->SetDragging(1);
    Cast(YOM_EVENT_OBJECT_CHANGED, selection, false);
    selection->SetDragging(0);
    Cast(YOM_EVENT_OBJECT_CHANGED, selection, false);
    EXPECT_TRUE(sent.empty());
    collection->SetDragging(0);

    // Taking the collection out is followed by a new selection update, and what these two steps
    // sent is cleared away, before the stroke is expected to travel again.
    ASSERT_TRUE(selection->RemoveChild(collection));
    ASSERT_TRUE(selection->UpdateSelectionProperties(0));
    sent.clear();
    ASSERT_TRUE(a->Offset(2, 2));
    EXPECT_TRUE(TakeOne());
}

// The member set keeps whole ids: a stroke whose id agrees with a member's
// in the low 16 bits still travels.
TEST_F(SyncTest, AStrokeSharingAMembersLowIdBitsStillTravels)
{
    YDKPtr<YOMObject> twin;
    // The low 16 bits have 65,536 values. If ids are handed out in sequence, the wanted pattern
    // comes round once in that many objects, and 140,000 tries leave room for two rounds
    // (131,072). The assertion after the loop catches the case that none was found.
    for (int i = 0; i < 140000 && twin.IsNull(); ++i)
    {
        YDKPtr<YOMObject> candidate = Stroke(2, 700);
        if ((candidate->GetId() & 0xFFFF) == (a->GetId() & 0xFFFF))
            twin = candidate;
    }
    ASSERT_FALSE(twin.IsNull());
    ASSERT_EQ(twin->GetId() & 0xFFFF, a->GetId() & 0xFFFF);
    ASSERT_TRUE(layer->AddChild(twin));
    YDKPtr<YOMObject> collection;
    ASSERT_TRUE(Factory()->CreateStrokeCollection(nullptr, List({a}), &collection));
    YDKPtr<YOMObject> selection = Selection();
    ASSERT_TRUE(selection->AddChild(collection));
    ASSERT_TRUE(selection->UpdateSelectionProperties(0));
    sent.clear();
    // Both halves matter: the member must stay quiet, and the twin, which is no member, must
    // travel. A set keyed by 16 bits would pass the first check and fail the second.
    ASSERT_TRUE(a->Offset(1, 1));
    EXPECT_TRUE(sent.empty());
    ASSERT_TRUE(twin->Offset(1, 1));
    EXPECT_TRUE(TakeOne());
}
