// Template descriptions in packages the test writes: what each element
// gives, what templates leave out, packages that must not load, and the
// matching of a template page's objects to the choice pool, the categories
// and their areas.
#include <functional>
#include <vector>

#include "TemplateTestSupport.h"
#include "YorelTestSupport.h"

namespace wizardtest
{
namespace
{
// STR_KINDS and STR_TOPIC_CAPTION are left out on purpose: a caption that shows their text can
// only come from the module's table. IMAGE_SHOWN is the only picture, so the default keys find
// none.
const char kStrings[] = "<STRINGTABLE>"
                        "<STRING NAME=\"STR_NAME\">Sort them</STRING>"
                        "<STRING NAME=\"STR_TYPE\">Sorting</STRING>"
                        "<STRING NAME=\"STR_DESCRIPTION\">Drag each item.</STRING>"
                        "<STRING NAME=\"STR_OBJECTIVE\">Sort the items.</STRING>"
                        "</STRINGTABLE>"
                        "<IMAGETABLE><IMAGE NAME=\"IMAGE_SHOWN\" FILE=\"images/shown.png\"/></IMAGETABLE>";

// Gives each test the module's string table in g_oStringTable and a real picture to pack. Load
// builds a package from a few elements, so a case spells out only what it is about.
class TemplateInfoTest : public TemplateCoreTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base's own function. It has to be
        // asked for here, or the steps below would run on a half-built core.
        TemplateCoreTest::SetUp();
        if (HasFatalFailure())
            return;
        // The wizard module's own texts, as its archive gives them.
        const std::string module = Package("module.yrf", {{L"resource.xml", yoreltest::ResourceIndex(
                                                                                  "<STRINGTABLE>"
                                                                                  "<STRING NAME=\"STR_TOPIC_CAPTION\">"
                                                                                  "Topic</STRING>"
                                                                                  "<STRING NAME=\"STR_KINDS\">Kinds"
                                                                                  "</STRING></STRINGTABLE>")}});
        YDKPtr<YOSResource> resource;
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResourceFactory->OpenResource(YDKFromUTF8(module.c_str()).c_str(), L"resource.xml", &resource));
        ASSERT_TRUE(resource->GetProperty(L"STRINGTABLE", &table));
        // The global takes its own reference to the table, since the resource and the property are
        // local and go at the end of this function.
        ASSERT_TRUE(table->QueryInterface(IID_YOSStringTable, g_oStringTable.Receive()));
        // The first test recognises this picture by its width of 96.
        m_picture = EntryOf(ShippedTemplate("two_groups"), "images/preview.png");
        ASSERT_FALSE(m_picture.empty());
    }
    void TearDown() override
    {
        // The global outlives the test object, so it is cleared here, before the base takes down
        // what it set up.
        g_oStringTable.Release();
        TemplateCoreTest::TearDown();
    }

    // A package of the description with the test's texts and picture.
    YDKPtr<YICTemplateInfo> Load(const std::string& elements, bool withResources = true)
    {
        yoreltest::ZipEntries entries = {{L"template.xml", TemplateXML(elements)}};
        if (withResources)
        {
            // Both entries come together: the index names images/shown.png, and without the file
            // IMAGE_SHOWN would have nothing to decode.
            entries.push_back({L"resource.xml", yoreltest::ResourceIndex(kStrings)});
            entries.push_back({L"images/shown.png", m_picture});
        }
        return LoadPackage(Package("case.ywt", entries));
    }

    std::string m_picture;
};

// Returns copies of the records as they are now. A later SetObject does not show in them, so call
// it again after each change. A topic out of range gives an empty vector, which the callers catch
// by checking the size before they index.
std::vector<YIC_CATEGORY_DATA> CategoriesOf(YICTemplateInfo* info, size_t topic)
{
    std::vector<YIC_CATEGORY_DATA> categories;
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(info->topics);
    if (topic < topics.size())
        for (YDKObject<YIC_CATEGORY_DATA>* box : YICCategoriesOf(topics[topic]->GetValue().categories))
            categories.push_back(box->GetValue());
    return categories;
}

// The marker keeps a missing topic apart from a topic with an empty caption, and the comparison
// fails instead of reading past the end.
std::wstring CaptionOf(YICTemplateInfo* info, size_t topic)
{
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(info->topics);
    return topic < topics.size() ? topics[topic]->GetValue().caption.GetBuffer() : L"<none>";
}

// As a std::wstring, the text is compared by its characters and printed when an expectation fails.
std::wstring Text(const YDKString& text)
{
    return text.GetBuffer();
}

// Each case loads one description and hands the result to its own check. In the lower-case case
// FULL comes first, so that an unknown word which leaves the value alone can be told from one that
// resets it to none.
TEST_F(TemplateInfoTest, EachElementGivesItsFieldAndOmissionsNameNothing)
{
    const struct
    {
        const char* what;
        std::string elements;
        std::function<void(YICTemplateInfo*)> check;
    } cases[] = {
        {"only NAME and TOPIC", "<NAME>STR_NAME</NAME><TOPIC NAME=\"STR_KINDS\"><CATEGORY OBJECT_INDEX=\"1\"/></TOPIC>",
         [](YICTemplateInfo* info) {
             EXPECT_EQ(Text(info->name), L"Sort them");
             // The keys have defaults even when the elements are omitted. The pictures stay null
             // because the image table has no such names.
             EXPECT_EQ(Text(info->previewImageKey), L"IMAGE_PREVIEW");
             EXPECT_EQ(Text(info->disabledImageKey), L"IMAGE_DISABLED");
             EXPECT_TRUE(info->previewImage.IsNull());
             EXPECT_TRUE(info->disabledImage.IsNull());
             EXPECT_EQ(info->intersectType, YIC_INTERSECT_NONE);
             EXPECT_EQ(CaptionOf(info, 0), L"Kinds");
             EXPECT_EQ(Text(info->version), L"2,1");
             // Omitted: no area, no flags; the choice pool stays object 0.
             ASSERT_EQ(CategoriesOf(info, 0).size(), 1u);
             EXPECT_EQ(CategoriesOf(info, 0)[0].categoryIndex, 1);
             EXPECT_EQ(CategoriesOf(info, 0)[0].areaIndex, YIC_TEMPLATE_NO_OBJECT);
             EXPECT_EQ(CategoriesOf(info, 0)[0].areaFlags, 0u);
             EXPECT_EQ(info->choicePoolIndex, 0);
         }},
        {"texts, pictures and the intersection",
         "<ID>SORT</ID><TYPE>STR_TYPE</TYPE><DESCRIPTION>STR_DESCRIPTION</DESCRIPTION>"
         "<OBJECTIVE>STR_OBJECTIVE</OBJECTIVE><INTERSECTION>FULL</INTERSECTION>"
         "<PREVIEW_IMAGE>IMAGE_SHOWN</PREVIEW_IMAGE><DISABLED_IMAGE>IMAGE_GONE</DISABLED_IMAGE>",
         [](YICTemplateInfo* info) {
             // The ID is taken literally, whereas the type, description and objective below are
             // keys looked up in the package's string table.
             EXPECT_EQ(Text(info->id), L"SORT");
             EXPECT_EQ(Text(info->type), L"Sorting");
             EXPECT_EQ(Text(info->description), L"Drag each item.");
             EXPECT_EQ(Text(info->objective), L"Sort the items.");
             EXPECT_EQ(info->intersectType, YIC_INTERSECT_FULL);
             ASSERT_FALSE(info->previewImage.IsNull());
             EXPECT_EQ(info->previewImage->GetWidth(), 96u);
             EXPECT_EQ(Text(info->disabledImageKey), L"IMAGE_GONE");
             EXPECT_TRUE(info->disabledImage.IsNull()) << "a name the image table lacks";
         }},
        {"lower-case partial", "<INTERSECTION>FULL</INTERSECTION><INTERSECTION>partial</INTERSECTION>",
         [](YICTemplateInfo* info) { EXPECT_EQ(info->intersectType, YIC_INTERSECT_FULL); }},
        {"keys the tables lack", "<NAME>STR_MISSING</NAME><TYPE></TYPE><DESCRIPTION/>"
                                 "<TOPIC/><TOPIC NAME=\"\"/><TOPIC NAME=\"STR_NOT_IN_MODULE\"/>",
         [](YICTemplateInfo* info) {
             EXPECT_EQ(Text(info->name), L"STR_MISSING") << "the key is its own text";
             EXPECT_EQ(Text(info->type), L"");
             EXPECT_EQ(Text(info->description), L"");
             EXPECT_EQ(CaptionOf(info, 0), L"Topic") << "a topic without NAME";
             EXPECT_EQ(CaptionOf(info, 1), L"Topic");
             EXPECT_EQ(CaptionOf(info, 2), L"STR_NOT_IN_MODULE");
         }},
        {"flags and indexes",
         "<CHOICEPOOL OBJECT_INDEX=\"70000\"/><TOPIC>"
         "<CATEGORY OBJECT_INDEX=\"3\"><AREA OBJECT_INDEX=\"4\" FLAGS=\"12\"/></CATEGORY>"
         "<CATEGORY OBJECT_INDEX=\"-1\"><AREA OBJECT_INDEX=\"x7\" FLAGS=\"0x12\"/></CATEGORY>"
         "<CATEGORY OBJECT_INDEX=\"\"><AREA OBJECT_INDEX=\"9\" FLAGS=\"0x1\"/><AREA OBJECT_INDEX=\" 65535\" "
         "FLAGS=\"0xFFFFFFFFF\"/></CATEGORY></TOPIC>",
         [](YICTemplateInfo* info) {
             // 70000 does not fit in 16 bits. It has to become the index of none and not wrap to
             // 70000 - 65536 = 4464, which could name a real object. The text keeps what was
             // written.
             EXPECT_EQ(info->choicePoolIndex, YIC_TEMPLATE_NO_OBJECT);
             EXPECT_EQ(Text(info->choicePoolIndexText), L"70000");
             const std::vector<YIC_CATEGORY_DATA> categories = CategoriesOf(info, 0);
             ASSERT_EQ(categories.size(), 3u);
             EXPECT_EQ(categories[0].areaFlags, 0u) << "12 without the prefix";
             EXPECT_EQ(categories[0].areaIndex, 4);
             // Read as hexadecimal, so this is 18 and not 12.
             EXPECT_EQ(categories[1].areaFlags, 0x12u);
             EXPECT_EQ(categories[1].categoryIndex, YIC_TEMPLATE_NO_OBJECT) << "negative";
             // Text that is no number gives 0, which is a usable object number, unlike the
             // negative and the empty index around it.
             EXPECT_EQ(categories[1].areaIndex, 0) << "no number";
             EXPECT_EQ(categories[2].categoryIndex, YIC_TEMPLATE_NO_OBJECT) << "empty";
             // The second AREA replaces the first one's 9 and 0x1. Its 65535, read despite the
             // leading blank, is the index of none.
             EXPECT_EQ(categories[2].areaIndex, YIC_TEMPLATE_NO_OBJECT) << "the last area counts";
             // Nine digits are 36 bits. The result has all 32 bits set, which clamping and cutting
             // off the top would both give, so this does not tell the two apart.
             EXPECT_EQ(categories[2].areaFlags, 0xFFFFFFFFu);
         }},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        // The count of log lines below must be that of this load alone.
        m_log.Clear();
        const YDKPtr<YICTemplateInfo> info = Load(item.elements);
        ASSERT_FALSE(info.IsNull());
        // An ASSERT inside a check leaves only that lambda, so the log is still examined and the
        // remaining cases still run.
        item.check(info);
        // The line is logged once when the element is absent. An element whose index is unusable,
        // such as 70000, still counts as a choice pool and logs nothing.
        EXPECT_EQ(Logged(L"has no choice pool"), item.elements.find("CHOICEPOOL") == std::string::npos ? 1u : 0u);
    }
    yoreltest::ExpectInterfaceContract(Load("<NAME>STR_NAME</NAME>").Get(), {});

    // Without "resource.xml" the texts are empty and the load still holds.
    const YDKPtr<YICTemplateInfo> bare = Load("<NAME>STR_NAME</NAME><TOPIC NAME=\"STR_KINDS\"/>", false);
    ASSERT_FALSE(bare.IsNull());
    // With no table at all the name is empty, while a key missing from an existing table is shown
    // as its own text. The caption still resolves, since it comes from the module's table.
    EXPECT_EQ(Text(bare->name), L"");
    EXPECT_EQ(CaptionOf(bare, 0), L"Kinds");
}

TEST_F(TemplateInfoTest, PackagesThatDoNotHoldATemplateAreRefused)
{
    // One more than each limit: 17 topics against 16, and 65 categories in a single topic against
    // 64.
    std::string topics, categories;
    for (int i = 0; i < 17; ++i)
        topics += "<TOPIC/>";
    for (int i = 0; i < 65; ++i)
        categories += "<CATEGORY OBJECT_INDEX=\"" + std::to_string(i) + "\"/>";
    // The name alone is as long as the limit, so the tags around it push the description over,
    // whatever TemplateXML adds.
    const std::string large = TemplateXML("<NAME>" + std::string(YIC_TEMPLATE_MAX_DESCRIPTION, 'n') + "</NAME>");
    const struct
    {
        const char* what;
        yoreltest::ZipEntries entries;
    } cases[] = {
        {"no template.xml", {{L"resource.xml", yoreltest::ResourceIndex(kStrings)}}},
        {"garbled XML",
         {{L"template.xml", "<TEMPLATE><NAME>x</TEMPLATE>"}, {L"resource.xml", yoreltest::ResourceIndex(kStrings)}}},
        {"an empty description", {{L"template.xml", ""}}},
        {"a root without children", {{L"template.xml", "<TEMPLATE VERSION=\"1\" ID=\"x\"/>"}}},
        {"17 topics", {{L"template.xml", TemplateXML(topics)}}},
        {"65 categories", {{L"template.xml", TemplateXML("<TOPIC>" + categories + "</TOPIC>")}}},
        {"over 1 MiB", {{L"template.xml", large}}},
        {"over 1 MiB beside its resources",
         {{L"template.xml", large}, {L"resource.xml", yoreltest::ResourceIndex(kStrings)}}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        // Refusal means a null pointer from LoadPackage, not a template with empty fields.
        EXPECT_TRUE(LoadPackage(Package("bad.ywt", item.entries)).IsNull());
    }
    yoreltest::WriteFile(std::string(std::getenv("HOME")) + "/text.ywt", "no zip at all");
    EXPECT_TRUE(LoadPackage(std::string(std::getenv("HOME")) + "/text.ywt").IsNull());
    EXPECT_TRUE(LoadPackage(std::string(std::getenv("HOME")) + "/missing.ywt").IsNull());
    // Sixteen topics of four categories are the most a template holds.
    std::string most;
    // 16 times 4 is 64 categories, so both limits are reached at once and a check that is off by
    // one would refuse this package. A CATEGORY without an index counts too.
    for (int i = 0; i < 16; ++i)
        most += "<TOPIC><CATEGORY/><CATEGORY/><CATEGORY/><CATEGORY/></TOPIC>";
    const YDKPtr<YICTemplateInfo> full = Load(most);
    ASSERT_FALSE(full.IsNull());
    EXPECT_EQ(full->GetTopicCount(), 16u);
}

TEST_F(TemplateInfoTest, PageObjectsMatchTheChoicePoolCategoriesAndAreas)
{
    // The indexes overlap deliberately: 3 is both the pool and the first category, 5 is the area
    // of two categories, and the last category names nothing.
    const YDKPtr<YICTemplateInfo> info =
        Load("<CHOICEPOOL OBJECT_INDEX=\"3\"/><TOPIC>"
             "<CATEGORY OBJECT_INDEX=\"3\"><AREA OBJECT_INDEX=\"5\" FLAGS=\"0x10000000\"/></CATEGORY>"
             "<CATEGORY OBJECT_INDEX=\"4\"><AREA OBJECT_INDEX=\"5\" FLAGS=\"0x0\"/></CATEGORY>"
             "<CATEGORY/></TOPIC>");
    ASSERT_FALSE(info.IsNull());
    YDKPtr<YOMObject> pool, box, area;
    // Rectangles are created from their corners, but SetObject takes a width and a height: 100,50
    // to 300,130 becomes 200 by 80 below.
    ASSERT_TRUE(m_objects->CreateRectangle(nullptr, 100, 50, 300, 130, 0, 1, 0xFF000000, 0, 0xFFEEEEEE, 255, &pool));
    ASSERT_TRUE(m_objects->CreateRectangle(nullptr, 10, 10, 60, 40, 0, 1, 0xFF000000, 0, 0xFFEEEEEE, 255, &box));
    ASSERT_TRUE(m_objects->CreateRectangle(nullptr, 0, 200, 500, 400, 0, 1, 0xFF000000, 0, 0xFFEEEEEE, 255, &area));
    // Holders of the topics from before keep what they had.
    YDKPtr<YOSObject> before;
    // Must be taken before the first SetObject, or the comparison at the end would prove nothing.
    ASSERT_TRUE(info->topics->Clone(&before));

    // Object 3 is the choice pool and the first category: only the pool.
    EXPECT_TRUE(info->SetObject(3, 100, 50, 200, 80, pool));
    // The pool's rectangle is moved in by 5 on each side: x is 100 + 5, the width 200 - 10 and the
    // height 80 - 10.
    EXPECT_FLOAT_EQ(info->choicePoolRect.x, 105);
    EXPECT_FLOAT_EQ(info->choicePoolRect.y, 55);
    EXPECT_FLOAT_EQ(info->choicePoolRect.width, 190);
    EXPECT_FLOAT_EQ(info->choicePoolRect.height, 70);
    EXPECT_EQ(info->choicePoolObject.Get(), pool.Get());
    // The match with the pool ends the search, so the category with the same index gets no object.
    EXPECT_TRUE(CategoriesOf(info, 0)[0].categoryObject.IsNull());

    EXPECT_TRUE(info->SetObject(4, 10, 10, 50, 30, box));
    // Both categories name area 5.
    EXPECT_TRUE(info->SetObject(5, 0, 200, 500, 200, area));
    EXPECT_FALSE(info->SetObject(6, 0, 0, 1, 1, box)) << "no template object";
    EXPECT_FALSE(info->SetObject(YIC_TEMPLATE_NO_OBJECT, 0, 0, 1, 1, box)) << "omitted indexes name nothing";
    // Read only after all the matching, because these are copies.
    const std::vector<YIC_CATEGORY_DATA> categories = CategoriesOf(info, 0);
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[1].categoryObject.Get(), box.Get());
    // Unlike the pool, categories and areas keep the size they were given: 50 stays 50.
    EXPECT_FLOAT_EQ(categories[1].categoryRect.width, 50);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(categories[i].areaObject.Get(), area.Get()) << i;
        EXPECT_FLOAT_EQ(categories[i].areaRect.y, 200) << i;
        EXPECT_FLOAT_EQ(categories[i].areaRect.height, 200) << i;
    }
    // The last category's indexes are those of none. The call with that number above must not have
    // put the box here.
    EXPECT_TRUE(categories[2].categoryObject.IsNull());
    EXPECT_TRUE(categories[2].areaObject.IsNull());
    YDKPtr<YOSArray> old;
    ASSERT_TRUE(before->QueryInterface(IID_YOSArray, old.Receive()));
    // The second category is the one that received the box. It is still empty in the clone, so
    // matching did not write into the records the clone holds.
    EXPECT_TRUE(YICCategoriesOf(YICTopicsOf(old)[0]->GetValue().categories)[1]->GetValue().categoryObject.IsNull());

    // The define step lists templates by type, a blank and name, trimmed.
    YDKPtr<YICTemplateInfo> b, z;
    b.Attach(new YICTemplateInfo());
    z.Attach(new YICTemplateInfo());
    b->type = L"B";
    b->name = L"a";
    z->type = L" A";
    z->name = L"z ";
    // The type decides before the name: by name alone, "a" would come before "z". Trimmed, the
    // keys compare as "A z" and "B a".
    EXPECT_TRUE(YICTemplateInfoLess(z, b));
    EXPECT_FALSE(YICTemplateInfoLess(b, z));
    // A template is not less than itself, as sorting requires of its comparison.
    EXPECT_FALSE(YICTemplateInfoLess(b, b));

    // A record's copy holds new containers over the same elements.
    const YIC_TOPIC_DATA topic = YICTopicsOf(info->topics)[0]->GetValue();
    YIC_TOPIC_DATA copy(topic);
    // Different containers, so adding to or removing from one record's list leaves the other's
    // alone.
    EXPECT_NE(copy.categories.Get(), topic.categories.Get());
    EXPECT_EQ(copy.categories->GetCount(), 3u);
    EXPECT_FALSE(copy.attributes.IsNull());
    EXPECT_FALSE(copy.relatedValues.IsNull());
    const YIC_CATEGORY_DATA category(categories[0]);
    EXPECT_FALSE(category.values.IsNull());
    // The page object itself is shared by the copy and not cloned.
    EXPECT_EQ(category.areaObject.Get(), area.Get());
}
} // namespace
} // namespace wizardtest
