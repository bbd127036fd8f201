// Model objects as values: clones, comparison, id texts, metadata,
// snapshots, the interface contract of every kind, and the serializer and
// recognizer managers.
#include <functional>
#include <set>

#include "ObjectModelTestSupport.h"
#include "YOMServicesImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
using yomtest::ModelTest;
using yomtest::TestBitmap;

// Fixture for the value tests. EveryKind supplies named samples to loop over, so a new kind added
// there is covered by both the interface and the clone test, and Ids flattens a tree so that two
// trees can be compared id by id.
class ObjectsTest : public ModelTest
{
protected:
    // One object of every kind the factory makes, with some metadata.
    std::vector<std::pair<std::string, YDKPtr<YOMObject>>> EveryKind()
    {
        std::vector<std::pair<std::string, YDKPtr<YOMObject>>> all;
        auto add = [&all](const char* name, YOMObject* object) {
            // The vector's own pointer is made inside the call because results such as Rect() are
            // passed in directly and last only until the call ends.
            all.emplace_back(name, YDKPtr<YOMObject>(object));
        };
        YDKPtr<YOMObject> line, ellipse, polygon, text;
        m_factory->CreateLine(nullptr, 1, 2, 30, 40, 2.0f, 0xFF0000FFu, 1, YOM_LINE_END_END, 200, &line);
        m_factory->CreateEllipse(nullptr, 0, 0, 20, 10, 30.0f, 1.0f, 0xFF000000u, 0, 0xFF808080u, 255, &ellipse);
        const YOSPOINT corners[] = {{0, 0}, {10, 0}, {5, 8}};
        m_factory->CreatePolygon(nullptr, 0, 0, 10, 8, 0.0f, corners, 3, 1.0f, 0xFF000000u, 2, 0xFFFF0000u, 128,
                                 &polygon);
        m_factory->CreateText(nullptr, 0, 0, 200, 50, 1.0f, 0, 0, 0xFFFFFFu, 255, L"{\\rtf1 hello}", &text);
        add("line", line);
        add("rectangle", Rect());
        add("ellipse", ellipse);
        add("polygon", polygon);
        add("text", text);
        add("image", Image(7));
        add("stroke", Stroke());
        add("group", Group({Rect(), Stroke()}));
        add("layer", Layer({Rect(), Group({Stroke()})}));
        YDKPtr<YOMPage> page = Page({Layer({Rect()})});
        // The background is set so that the clone and comparison checks also run on a page that
        // has one.
        page->SetBackground(Image(9), YOM_BACKGROUND_STRETCH);
        add("page", page);
        add("document", Document({Page(), Page({Layer({Text()})})}));
        // The clone test relies on this exact entry: it changes NAME on the clone, then puts back
        // "named" with flags 0 and expects equality again.
        for (auto& entry : all)
            entry.second->SetMetadata(L"NAME", String(L"named"), 0);
        return all;
    }
    YDKPtr<YOMObject> Text()
    {
        YDKPtr<YOMObject> text;
        m_factory->CreateText(nullptr, 0, 0, 10, 10, 0.0f, 1.0f, 0, 0, 0, 255, L"t", &text);
        return text;
    }

    // Every id of the tree, the root's first.
    static std::vector<uint32_t> Ids(YOMObject* root)
    {
        // Parents come before their children and siblings keep their order: a layer holding a
        // rectangle and a group with a stroke gives layer, rectangle, group, stroke. Equal vectors
        // therefore mean the same ids in the same order.
        std::vector<uint32_t> ids{root->GetId()};
        for (uint32_t i = 0; i < root->GetChildCount(); ++i)
            for (uint32_t id : Ids(Child(root, i)))
                ids.push_back(id);
        return ids;
    }
};

TEST_F(ObjectsTest, EveryKindAnswersItsInterfacesByTheContract)
{
    // Kinds missing here, such as line or stroke, are expected to answer only the two common
    // interfaces. A kind with a face of its own needs an entry.
    const std::map<std::string, std::vector<YOSIID>> faces = {
        {"text", {IID_YOMTextObject}},    {"image", {IID_YOMImageObject}}, {"group", {IID_YOMObjectContainer}},
        {"layer", {IID_YOMObjectContainer}}, {"page", {IID_YOMPage}},       {"document", {IID_YOMDocument}},
    };
    for (auto& entry : EveryKind())
    {
        SCOPED_TRACE(entry.first);
        auto face = faces.find(entry.first);
        if (face == faces.end())
            yoreltest::ExpectInterfaceContract(entry.second, {IID_YOMObject, IID_YOSObject});
        else
            yoreltest::ExpectInterfaceContract(entry.second, {face->second[0], IID_YOMObject, IID_YOSObject});
        // A kind answers no other kind's face.
        for (const auto& other : faces)
            if (other.first != entry.first && !YOSIsEqualId(other.second[0], IID_YOMObjectContainer))
            {
                YDKPtr<YOSInterface> wrong;
                EXPECT_FALSE(entry.second->QueryInterface(other.second[0], wrong.Receive())) << other.first;
            }
    }
    yoreltest::ExpectInterfaceContract(m_factory, {IID_YOMObjectFactory});
    YDKPtr<YOMSerializerManager> serializers;
    serializers.Attach(new YOMSerializerManagerImpl());
    yoreltest::ExpectInterfaceContract(serializers, {IID_YOMSerializerManager});
    YDKPtr<YOMRecognizerManager> recognizers;
    recognizers.Attach(new YOMRecognizerManagerImpl());
    // One recognizer manager has to answer both names, the general one and the ink one.
    yoreltest::ExpectInterfaceContract(recognizers, {IID_YOMRecognizerManager, IID_YOMInkRecognizerManager});
    YDKPtr<YOSList> none;
    // With nothing registered the call still succeeds and hands out an empty list, so callers need
    // not treat that as a failure.
    EXPECT_TRUE(recognizers->GetRecognizers(YOM_RECOGNIZER_HANDWRITING, &none));
    EXPECT_TRUE(none->IsEmpty());
}

TEST_F(ObjectsTest, ClonesCompareEqualWithNewIdsAndNoIdTextAndChangeAlone)
{
    for (auto& entry : EveryKind())
    {
        SCOPED_TRACE(entry.first);
        YOMObject* original = entry.second;
        // Asked for before cloning, so the original already has an id text when it is copied. Only
        // then does the inequality below show that a clone does not take the text over.
        const std::string originalText = IdText(original);
        YDKPtr<YOSObject> copied;
        ASSERT_TRUE(original->Clone(&copied));
        YDKPtr<YOMObject> clone;
        ASSERT_TRUE(copied.QueryInterface(clone));
        EXPECT_EQ(0, original->Compare(clone));
        EXPECT_EQ(0, clone->Compare(original));
        EXPECT_EQ(YOMStructuralDump(original), YOMStructuralDump(clone));
        const std::vector<uint32_t> before = Ids(original);
        // Starts with the original's ids. An insert then fails both when the clone shares an id
        // with the original and when it uses one of its own twice.
        std::set<uint32_t> all(before.begin(), before.end());
        for (uint32_t id : Ids(clone))
            EXPECT_TRUE(all.insert(id).second) << id;
        const std::string cloneText = IdText(clone);
        EXPECT_FALSE(cloneText.empty());
        EXPECT_NE(originalText, cloneText);

        // The state to which the original is held at the end, after everything done to the clone.
        const std::string dump = YOMStructuralDump(original);
        clone->SetMetadata(L"NAME", String(L"changed"), 0);
        EXPECT_NE(0, original->Compare(clone));
        // Putting an equal string back restores equality, so metadata is compared by value and not
        // by which string object is stored.
        clone->SetMetadata(L"NAME", String(L"named"), 0);
        EXPECT_EQ(0, original->Compare(clone));
        clone->SetSelected(1);
        EXPECT_EQ(0, original->Compare(clone)) << "the selected mark is no part of the value";
        clone->SetLineColor(0xFF010203u);
        // Kinds with children lose one as well, so for them a change in the tree is tested along
        // with the line colour. Neither call's result is checked; the inequality below is what
        // counts.
        if (clone->GetChildCount() > 0)
            clone->RemoveChildAt(0);
        EXPECT_NE(0, original->Compare(clone));
        EXPECT_EQ(dump, YOMStructuralDump(original));
        // The ids need a check of their own because the dump leaves them out: above, the clone's
        // dump equals the original's although all its ids are new.
        EXPECT_EQ(before, Ids(original));
    }
}

TEST_F(ObjectsTest, ImagesComparedByPixelsAndObjectsOfOtherKindsByTypeId)
{
    YDKPtr<YOMObject> one = Image(7), same = Image(7), other = Image(8);
    EXPECT_EQ(0, one->Compare(same));
    EXPECT_NE(0, one->Compare(other));
    // Swapping the two sides must flip the sign and keep the amount, which gives images a
    // consistent order as well as equality.
    EXPECT_EQ(-other->Compare(one), one->Compare(other));
    // A foreign type and null both count as different; neither is an error.
    EXPECT_NE(0, one->Compare(String(L"x")));
    EXPECT_NE(0, one->Compare(nullptr));
}

TEST_F(ObjectsTest, IdTextsAreMadeOnceUniqueAndFoundInTheirOwnDocument)
{
    std::set<std::string> texts;
    std::vector<YDKPtr<YOMObject>> objects;
    // Each stroke but the first ten is gone at the end of its round, so the texts must stay unique
    // even when objects are freed and their memory is used again.
    for (int i = 0; i < 100000; ++i)
    {
        YDKPtr<YOMObject> object = Stroke(1);
        const std::string text = IdText(object);
        // 36 characters is the length of a UUID in text form, 32 hex digits and 4 hyphens. ASSERT
        // stops at the first bad text instead of reporting up to 100000 of them.
        ASSERT_EQ(36u, text.size());
        ASSERT_TRUE(texts.insert(text).second) << text;
        if (i < 10)
        {
            EXPECT_EQ(text, IdText(object)) << "stable";
            objects.push_back(object);
        }
    }

    // objects[0] got its text in the loop above, before it had a document, so the index has to
    // pick up existing texts when a tree is put into a document.
    YDKPtr<YOMObject> layer = Layer({objects[0]});
    YDKPtr<YOMDocument> first = Document({Page({layer})});
    YDKPtr<YOMDocument> second = Document({Page()});
    const std::wstring known = YDKFromUTF8(IdText(objects[0]).c_str());
    EXPECT_EQ(objects[0]->GetId(), first->FindObjectByIdText(known.c_str()));
    // The lookup covers one document only. An id of 0 means not found, and a malformed or null
    // text gets the same answer.
    EXPECT_EQ(0u, second->FindObjectByIdText(known.c_str()));
    EXPECT_EQ(0u, first->FindObjectByIdText(L"not-an-id-text"));
    EXPECT_EQ(0u, first->FindObjectByIdText(nullptr));

    // Made while inside the document: found at once.
    layer->AppendChild(objects[1]);
    // This returns the text made in the loop above. What is tested is that appending to a layer
    // already inside a document enters the object in that document's index.
    const std::wstring late = YDKFromUTF8(IdText(objects[1]).c_str());
    EXPECT_EQ(objects[1]->GetId(), first->FindObjectByIdText(late.c_str()));

    // A mirrored copy carries the remote text into the other document.
    YDKPtr<YOSObject> copied;
    objects[0]->Clone(&copied);
    YDKPtr<YOMObject> mirror;
    copied.QueryInterface(mirror);
    // The clone starts with its own text, which this replaces. Text and id are independent: the
    // two objects now share a text but keep different ids, and each document answers with the id
    // of its own object.
    EXPECT_TRUE(mirror->SetIdText(known.c_str()));
    EXPECT_EQ(IdText(objects[0]), IdText(mirror));
    YDKPtr<YOMObject> secondLayer = Child(Child(second, 0), 0);
    ASSERT_TRUE(secondLayer->AppendChild(mirror));
    EXPECT_EQ(mirror->GetId(), second->FindObjectByIdText(known.c_str()));
    EXPECT_EQ(objects[0]->GetId(), first->FindObjectByIdText(known.c_str()));

    // Leaving the document leaves its index.
    layer->RemoveChild(objects[0]);
    // The objects vector still holds the stroke, so it is removed from the document but not
    // destroyed. The index must drop it on removal rather than wait for its end.
    EXPECT_EQ(0u, first->FindObjectByIdText(known.c_str()));

    // Kept from the creator.
    YDKPtr<YOMObject> kept;
    // A text given to the factory is kept as it stands, where the null passed elsewhere leaves the
    // object to get one made.
    m_factory->CreateRectangle(L"0b4d7f5e-0000-4000-8000-000000000001", 0, 0, 1, 1, 0, 1, 0, 0, 0, 255, &kept);
    EXPECT_EQ("0b4d7f5e-0000-4000-8000-000000000001", IdText(kept));
}

TEST_F(ObjectsTest, MetadataKeepsCopiesOfEveryValueKindInKeyOrder)
{
    YDKPtr<YOSData> data;
    // The zero in the middle would cut the data short if a copy treated it as text instead of
    // going by its length.
    const uint8_t bytes[] = {1, 2, 3, 0, 255};
    g_oObjectFactory->CreateData(bytes, sizeof(bytes), 0, &data);
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    array->Add(String(L"first"));
    YDKPtr<YOSList> list = List({Rect()});
    YDKPtr<YOSRectShape> shape;
    g_oGeometryFactory->CreateRectShape(1, 2, 3, 4, nullptr, &shape);
    YDKPtr<YOMObject> object = Group({Stroke()});
    YDKPtr<YOSString> text = String(L"name");
    // Raw pointers, valid because the variables above hold the objects. The keys are not in
    // alphabetical order, so the check below shows that they come back in the order they were set.
    const std::vector<std::pair<const wchar_t*, YOSObject*>> values = {
        {L"OBJECT_NAME", text}, {L"ANIMATION_DATA", data}, {L"YM_PROPERTIES", array},
        {L"ATTACHMENTS", list},           {L"AREA", shape},          {L"SAVED_ACTIVITY_DATA", object},
    };
    YDKPtr<YOMObject> holder = Rect();
    uint32_t flags = 0;
    for (const auto& entry : values)
        EXPECT_TRUE(holder->SetMetadata(entry.first, entry.second, flags++));
    YDKPtr<YOSList> keys;
    ASSERT_TRUE(holder->GetMetadataKeys(&keys));
    ASSERT_EQ(values.size(), keys->GetCount());
    flags = 0;
    for (const auto& entry : values)
    {
        SCOPED_TRACE(YDKToUTF8(entry.first));
        YDKPtr<YOSInterface> key;
        // Popping walks the keys in step with the values and empties this list, so it is fetched
        // anew further down.
        keys->PopHead(&key);
        EXPECT_TRUE(static_cast<YOSString*>(key.Get())->IsEqual(entry.first));
        YDKPtr<YOSObject> got;
        ASSERT_TRUE(holder->GetMetadata(entry.first, &got));
        EXPECT_NE(entry.second, got.Get()) << "a copy, not the value given";
        EXPECT_EQ(0, got->Compare(entry.second));
        YDKPtr<YOSObject> again;
        holder->GetMetadata(entry.first, &again);
        // The first copy is still held here, so a different address really means a second object
        // and not reused memory.
        EXPECT_NE(got.Get(), again.Get()) << "a new copy every time";
        // A value that no entry was stored with, so a call that succeeds without writing the flags
        // is caught.
        uint32_t stored = 99;
        EXPECT_TRUE(holder->GetMetadataFlags(entry.first, &stored));
        EXPECT_EQ(flags++, stored);
    }
    // Changing what was handed out changes nothing stored.
    YDKPtr<YOSObject> name;
    holder->GetMetadata(L"OBJECT_NAME", &name);
    static_cast<YOSString*>(name.Get())->Assign(L"other");
    holder->GetMetadata(L"OBJECT_NAME", &name);
    EXPECT_TRUE(static_cast<YOSString*>(name.Get())->IsEqual(L"name"));

    // Replacing keeps the key's place; null removes; unknown keys answer false.
    EXPECT_TRUE(holder->SetMetadata(L"OBJECT_NAME", String(L"renamed"), 0));
    EXPECT_TRUE(holder->SetMetadata(L"ANIMATION_DATA", nullptr, 0));
    // The second removal answers false because the key is already gone.
    EXPECT_FALSE(holder->SetMetadata(L"ANIMATION_DATA", nullptr, 0));
    YDKPtr<YOSObject> missing;
    EXPECT_FALSE(holder->GetMetadata(L"ANIMATION_DATA", &missing));
    EXPECT_TRUE(missing.IsNull());
    EXPECT_FALSE(holder->SetMetadata(nullptr, String(L"x"), 0));
    EXPECT_FALSE(holder->SetMetadata(L"", String(L"x"), 0));
    holder->GetMetadataKeys(&keys);
    YOSInterface* head = nullptr; // not retained by the list
    keys->GetHead(&head);
    EXPECT_TRUE(static_cast<YOSString*>(head)->IsEqual(L"OBJECT_NAME"));
    // Six keys less the removed one. OBJECT_NAME is still at the head, so setting an existing key
    // again did not move it to the end.
    EXPECT_EQ(values.size() - 1, keys->GetCount());
}

TEST_F(ObjectsTest, SnapshotsKeepIdsAndTextsShareThePointsAndRefuseChanges)
{
    YDKPtr<YOMObject> stroke = Stroke(16);
    const std::string text = IdText(stroke);
    YDKPtr<YOMDocument> document = Document({Page({Layer({stroke, Rect()})})});
    YDKPtr<YOMDocument> snapshot;
    document->Lock();
    ASSERT_TRUE(document->Snapshot(&snapshot));
    document->Unlock();
    EXPECT_EQ(0, document->Compare(snapshot));
    EXPECT_EQ(YOMStructuralDump(document), YOMStructuralDump(snapshot));
    // Unlike a clone, a snapshot keeps the ids, so an id taken from the document finds the
    // matching object in the snapshot.
    EXPECT_EQ(Ids(document), Ids(snapshot));
    YDKPtr<YOMObject> copy;
    ASSERT_TRUE(snapshot->FindChild(stroke->GetId(), &copy));
    // Equal addresses, not just equal values: the points are shared and taking a snapshot does not
    // copy them.
    EXPECT_EQ(stroke->GetPoints(), copy->GetPoints());
    EXPECT_EQ(text, IdText(copy));
    EXPECT_EQ(stroke->GetId(), snapshot->FindObjectByIdText(YDKFromUTF8(text.c_str()).c_str()));
    EXPECT_FALSE(copy->SetLineColor(1));
    EXPECT_FALSE(copy->SetMetadata(L"NAME", String(L"x"), 0));
    YDKPtr<YOMObject> parent;
    copy->GetParent(&parent);
    // The refusal covers the whole tree, including a parent reached through one of its children.
    EXPECT_FALSE(parent->RemoveAllChildren());
    // The original goes on changing alone.
    const YOSPOINT moved[] = {{1, 1}};
    // Because the points are shared, setting new ones must give the stroke other storage. Written
    // in place, they would change the snapshot too, which has to keep its 16 points.
    EXPECT_TRUE(stroke->SetPoints(moved, 1, nullptr));
    EXPECT_EQ(16u, copy->GetPointCount());
}

TEST_F(ObjectsTest, ACopyForSaveKeepsIdsAndChangesAloneEvenFromASnapshot)
{
    YDKPtr<YOMObject> stroke = Stroke(16);
    const std::string text = IdText(stroke);
    YDKPtr<YOMDocument> document = Document({Page({Layer({stroke, Rect()})})});
    YDKPtr<YOMDocument> snapshot, copy;
    ASSERT_TRUE(document->Snapshot(&snapshot));
    // The copy is made from a snapshot, which refuses changes itself, and must still accept them:
    // the metadata and points set below succeed.
    ASSERT_TRUE(snapshot->CopyForSave(&copy));
    EXPECT_FALSE(snapshot->CopyForSave(nullptr));
    EXPECT_EQ(Ids(document), Ids(copy));
    EXPECT_EQ(0, document->Compare(copy));
    YDKPtr<YOMObject> copied;
    ASSERT_TRUE(copy->FindChild(stroke->GetId(), &copied));
    EXPECT_EQ(text, IdText(copied));
    EXPECT_TRUE(copied->SetMetadata(L"NAME", String(L"x"), 0));
    const YOSPOINT moved[] = {{1, 1}};
    EXPECT_TRUE(copied->SetPoints(moved, 1, nullptr));
    EXPECT_EQ(16u, stroke->GetPointCount());
    EXPECT_NE(0, document->Compare(copy));
    // The edits to the copy reach neither the document nor the snapshot it came from, so these two
    // stay equal.
    EXPECT_EQ(0, document->Compare(snapshot));
    // Taking a snapshot, copying it and editing the copy must not mark the document as changed.
    EXPECT_FALSE(document->IsModified());
}

// A serializer of one extension and capabilities.
class TestSerializer final : public yoreldouble::Counted<YOMSerializer>
{
public:
    // As the tests below use them, capabilities of 1 mean reading, 2 writing and 3 both, while
    // kinds is a set of bits answered alike for every direction.
    TestSerializer(const wchar_t* extension, uint32_t capabilities, uint32_t kinds)
        : m_extension(extension), m_nCapabilities(capabilities), m_nKinds(kinds)
    {
    }
    const wchar_t* GetExtension() override { return m_extension.c_str(); }
    const wchar_t* GetDescription() override { return L"test"; }
    uint32_t GetCapabilities() override { return m_nCapabilities; }
    uint32_t GetFlags(uint32_t) override { return m_nKinds; }
    // Load and Save do nothing and return a fixed number; the manager is tested only on what a
    // serializer says about itself.
    uint32_t Load(YOSList*, const wchar_t*, YOSInterface*, YOMProgressReceiver*, uint32_t) override { return 2; }
    uint32_t Save(YOSList*, const wchar_t*, float, float, YOSInterface*, YOMProgressReceiver*, uint32_t) override
    {
        return 2;
    }

private:
    std::wstring m_extension;
    uint32_t m_nCapabilities;
    uint32_t m_nKinds;
};

TEST_F(ObjectsTest, SerializersAreKeptByExtensionAndFoundByDirectionAndKinds)
{
    YDKPtr<YOMSerializerManager> manager;
    manager.Attach(new YOMSerializerManagerImpl());
    YDKPtr<YOMSerializer> ink, iwb, pdf, newer;
    // 0xC00 is 0x800 and 0x400 together, so iwb handles just one of the two kinds the others do.
    // The extensions differ in case and leading dot on purpose.
    ink.Attach(new TestSerializer(L"ink", 3, 0xC00));
    iwb.Attach(new TestSerializer(L"IWB", 3, 0x800));
    pdf.Attach(new TestSerializer(L".pdf", 2, 0xC00));
    newer.Attach(new TestSerializer(L"INK", 1, 0xC00));
    EXPECT_TRUE(manager->RegisterSerializer(ink));
    EXPECT_TRUE(manager->AddSerializer(iwb));
    EXPECT_TRUE(manager->AddSerializer(pdf));
    EXPECT_FALSE(manager->AddSerializer(nullptr));

    for (const wchar_t* name : {L"ink", L".ink", L".INK", L"Ink"})
    {
        YDKPtr<YOMSerializer> found;
        EXPECT_TRUE(manager->FindSerializer(name, &found));
        // Case and a leading dot play no part in the lookup, yet the serializer keeps its
        // extension as given, as the names listed below show.
        EXPECT_EQ(ink.Get(), found.Get());
    }
    YDKPtr<YOMSerializer> found;
    EXPECT_FALSE(manager->FindSerializer(L"doc", &found));
    EXPECT_FALSE(manager->FindSerializer(nullptr, &found));
    EXPECT_TRUE(found.IsNull());
    EXPECT_TRUE(manager->FindSerializerFor(L"iwb", YOM_SERIALIZER_READ, 0x800, &found));
    // This lookup wants every kind asked for: iwb has 0x800 but lacks 0x400, so 0xC00 fails where
    // 0x800 alone succeeded.
    EXPECT_FALSE(manager->FindSerializerFor(L"iwb", YOM_SERIALIZER_READ, 0xC00, &found)) << "pages not handled";
    EXPECT_FALSE(manager->FindSerializerFor(L"pdf", YOM_SERIALIZER_READ, 0x800, &found)) << "write only";
    EXPECT_TRUE(manager->IsImportable(L".IWB"));
    EXPECT_FALSE(manager->IsImportable(L"pdf"));

    auto extensions = [&manager](uint32_t direction, uint32_t kinds) {
        std::vector<std::string> names;
        YDKPtr<YOSList> list;
        EXPECT_TRUE(manager->GetSerializers(direction, 0, kinds, &list, 1));
        YOSInterface* element = nullptr;
        while (list->PopHead(&element))
        {
            names.push_back(YDKToUTF8(static_cast<YOMSerializer*>(element)->GetExtension()));
            // PopHead hands over a reference, and a raw pointer does not give it back by itself.
            element->Release();
        }
        return names;
    };
    EXPECT_EQ((std::vector<std::string>{"ink", "IWB"}), extensions(YOM_SERIALIZER_READ, 0x800));
    // A list, unlike FindSerializerFor, takes a serializer that handles any of the kinds asked
    // for: IWB appears for 0xC00 with only 0x800 and is missing below for 0x400. The order is that
    // of registration.
    EXPECT_EQ((std::vector<std::string>{"ink", "IWB", ".pdf"}), extensions(YOM_SERIALIZER_WRITE, 0xC00));
    EXPECT_EQ((std::vector<std::string>{"ink", ".pdf"}), extensions(YOM_SERIALIZER_WRITE, 0x400));

    // A newer one of the same extension takes the older one's place.
    EXPECT_TRUE(manager->AddSerializer(newer));
    EXPECT_TRUE(manager->FindSerializer(L"ink", &found));
    EXPECT_EQ(newer.Get(), found.Get());
    // INK stands first, where ink was, and not at the end. Its capabilities are 1, so it is listed
    // for reading.
    EXPECT_EQ((std::vector<std::string>{"INK", "IWB"}), extensions(YOM_SERIALIZER_READ, 0xC00));
    EXPECT_TRUE(manager->UnregisterSerializer(L".Ink"));
    EXPECT_FALSE(manager->RemoveSerializer(L"ink"));
    // The replaced serializer does not come back once the newer one is removed; an extension has
    // one entry at a time.
    EXPECT_FALSE(manager->FindSerializer(L"ink", &found));
}
} // namespace
