// Lessons whose opening costs what they hold, not what they claim
// (InkCostLessons.h): a point entry declaring 1 GiB is refused without room
// for it ever being taken, one inflating far past what its strokes use is
// read only as far as they go, a stroke of ten million points comes back with
// every point and saves them all again, and a 50 MB attribute no reader
// knows is left out while the rest of the lesson opens.
#include <cstring>

#include "AllocationWatch.h"
#include "InkCostLessons.h"
#include "InkTestFixtures.h"
#include "LogRingReader.h"
#include "YOMNode.h"

namespace
{
class InkCostTest : public yomtest::ModelTest
{
protected:
    InkCostTest()
    {
        m_serializer.Attach(new YOMInkSerializer(&m_codec));
        m_dir = inktest::NewFolder("ink-cost");
    }

    uint32_t Load(const std::string& path, YOMDocument** out = nullptr)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        const uint32_t code = m_serializer->Load(list, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr, 0);
        YOSInterface* head = nullptr; // borrowed
        if (code == YOM_SERIALIZER_OK && out != nullptr && list->GetHead(&head))
            head->QueryInterface(IID_YOMDocument, reinterpret_cast<void**>(out));
        return code;
    }
    // The first object of the first layer of the first page.
    static YOMNode* FirstObject(YOMDocument* document)
    {
        YOMNode* node = YOMNode::Of(document);
        for (int level = 0; level < 3 && node != nullptr; ++level)
            node = node->GetChildCount() > 0 ? (*node->Children())[0] : nullptr;
        return node;
    }
    static std::vector<std::string> Logged(const char* function)
    {
        return yoreltest::TextsFrom(yoreltest::ReadLogRing(), function);
    }
    std::string Path(const char* name) const { return m_dir + "/" + name; }
    // The lesson opens without one allocation of `most` bytes, its first
    // object the scribble of `count` points.
    void ExpectOpensWithScribble(const char* name, size_t most, uint32_t count)
    {
        YDKPtr<YOMDocument> document;
        {
            yoreltest::AllocationWatch watch;
            ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path(name), &document));
            EXPECT_LT(watch.LargestBytes(), most);
        }
        YOMNode* stroke = FirstObject(document);
        ASSERT_NE(stroke, nullptr);
        const std::vector<YOSPOINT> points = inkcost::ScribblePoints(count);
        ASSERT_EQ(stroke->GetPointCount(), count);
        EXPECT_EQ(std::memcmp(stroke->GetPoints(), points.data(), points.size() * sizeof(YOSPOINT)), 0);
    }

    inktest::PngCodec m_codec;
    YDKPtr<YOMSerializer> m_serializer;
    std::string m_dir;
};

TEST_F(InkCostTest, APointEntryDeclaringAGibibyteIsRefusedWithoutTakingRoomForIt)
{
    ASSERT_TRUE(inkcost::WriteDeclaredLesson(m_factory, m_serializer, Path("declared.ink")));
    {
        yoreltest::AllocationWatch watch;
        EXPECT_EQ(YOM_SERIALIZER_INVALID_FORMAT, Load(Path("declared.ink")));
        EXPECT_LT(watch.LargestBytes(), size_t(16) << 20);
    }
    const auto logged = Logged("_FillPoints");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "The lesson's entry 'pages/p0001.bin' declares 1073741824 bytes but holds 1048576");
}

// A point entry of a few kilobytes' worth of points that inflates to
// 256 MiB: only what the strokes name is read, and no room is taken for the
// rest. Its stroke comes back whole.
TEST_F(InkCostTest, APointEntryInflatingPastWhatItsStrokesUseCostsWhatTheyUse)
{
    ASSERT_TRUE(inkcost::WriteInflatingLesson(m_factory, m_serializer, Path("inflating.ink"), uint64_t(256) << 20));
    ExpectOpensWithScribble("inflating.ink", size_t(4) << 20, inkcost::kInflatingPoints);
    const auto logged = Logged("_FillPoints");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(),
              "The lesson's entry 'pages/p0001.bin' holds more than its objects' 8000 bytes: the rest is left unread");
}

TEST_F(InkCostTest, AStrokeOfTenMillionPointsComesBackWithEveryPointAndSavesThemAll)
{
    const std::vector<YOSPOINT> points = inkcost::ScribblePoints(inkcost::kLongStrokePoints);
    ASSERT_TRUE(inkcost::WriteLongStrokeLesson(m_factory, m_serializer, Path("long.ink")));
    for (const char* name : {"long.ink", "again.ink"})
    {
        SCOPED_TRACE(name);
        YDKPtr<YOMDocument> document;
        ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path(name), &document));
        YOMNode* stroke = FirstObject(document);
        ASSERT_NE(stroke, nullptr);
        ASSERT_EQ(stroke->GetPointCount(), inkcost::kLongStrokePoints);
        EXPECT_EQ(std::memcmp(stroke->GetPoints(), points.data(), points.size() * sizeof(YOSPOINT)), 0);
        if (std::string(name) == "long.ink")
        {
            ASSERT_EQ(YOM_SERIALIZER_OK,
                      m_serializer->Save(inkcost::ListOf(static_cast<YOMObject*>(document.Get())),
                                         YDKFromUTF8(Path("again.ink").c_str()).c_str(), 0, 0, nullptr, nullptr, 0));
        }
    }
}

TEST_F(InkCostTest, AFiftyMegabyteAttributeNoReaderKnowsIsLeftOutAndTheRestOpens)
{
    ASSERT_TRUE(inkcost::WriteAttributeLesson(m_factory, m_serializer, Path("attribute.ink")));
    // Nothing bigger than the entry itself: the parser never sees the value,
    // and it is never widened.
    ExpectOpensWithScribble("attribute.ink", size_t(64) << 20, 64);
    const auto logged = Logged("_Parse");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "The lesson's entry 'pages/p0001.xml' holds a value of 52428800 bytes for the attribute "
                             "'NOTE', which this reader does not read: left out");
}

// Long values the reader does read, or keeps as data, stay: a polygon
// shape's points, and any attribute inside an XML value; short unknown ones
// cost nothing to parse anyway.
TEST_F(InkCostTest, LongValuesTheReaderReadsOrKeepsStay)
{
    YDKPtr<YOMDocument> lesson = inktest::SmallLesson(m_factory, 1);
    ASSERT_EQ(YOM_SERIALIZER_OK,
              m_serializer->Save(inkcost::ListOf(static_cast<YOMObject*>(lesson.Get())),
                                 YDKFromUTF8(Path("small.ink").c_str()).c_str(), 0, 0, nullptr, nullptr, 0));
    inktest::Entries entries = inktest::ReadEntries(Path("small.ink"));
    std::string* page = inktest::Find(entries, "pages/p0001.xml");
    ASSERT_NE(page, nullptr);
    std::string polygon = "1 2";
    for (int i = 1; i < 200000; ++i)
        polygon += " 1 2";
    const std::string data(2u << 20, 'd');
    inktest::ReplaceText(*page, "<LAYER",
                         "<META K=\"shape\" F=\"0\"><SHAPE K=\"2\" P=\"" + polygon +
                             "\"/></META><META K=\"xml\" F=\"0\"><X><e a=\"" + data + "\"/></X></META><LAYER");
    ASSERT_TRUE(inktest::WriteEntries(Path("long-values.ink"), entries));
    YDKPtr<YOMDocument> document;
    ASSERT_EQ(YOM_SERIALIZER_OK, Load(Path("long-values.ink"), &document));
    YOMNode* page1 = (*YOMNode::Of(document)->Children())[0];
    YDKPtr<YOSObject> shape, xml;
    ASSERT_TRUE(page1->GetMetadata(L"shape", &shape));
    YDKPtr<YOSPolygonShape> polygonShape;
    ASSERT_TRUE(shape->QueryInterface(IID_YOSPolygonShape, polygonShape.Receive()));
    EXPECT_EQ(polygonShape->GetPoints(nullptr, 0, 0), 200000u);
    ASSERT_TRUE(page1->GetMetadata(L"xml", &xml));
    YDKPtr<YOSXMLElement> element;
    ASSERT_TRUE(xml->QueryInterface(IID_YOSXMLElement, element.Receive()));
    YDKPtr<YOSString> value;
    ASSERT_TRUE(element->GetAttribute(L"a", &value));
    EXPECT_EQ(std::wcslen(value->GetBuffer()), data.size());
}
} // namespace
