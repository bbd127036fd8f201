// The activity description: stored "ACTIVITY" elements read as the format
// says (refused parts with their messages, nothing half-read kept), a run's
// activity described by keys and read back equal, the written text of the
// format's example, an objective holding "]]>" or pasted line ends through
// the XML text and through a lesson file, and descriptions that Python reads
// and edits.
#include <fstream>
#include <functional>

#include "DataServiceTestSupport.h"
#include "TemplateTestSupport.h"
#include "YDKPlatform.h"
#include "YDKXMLUtils.h"
#include "YICActivityDataDTO.h"
#include "YICCollectionWalk.h"
#include "YICValueOrder.h"
#include "YorelTestSupport.h"

namespace wizardtest
{
namespace
{
// The base text of the tests: valid as it stands, and the cases below change it by replacing
// pieces of it. Those pieces must match it to the letter, so a change to its attribute order,
// spacing or quotes here has to be made in the cases too.
const wchar_t kStored[] =
    L"<ACTIVITY VERSION=\"1,0,0,0\" LOCALE_ID=\"en_us\" SUBJECT=\"SCIENCE\" MIN_AGE=\"8\" MAX_AGE=\"10\" "
    L"TEMPLATE=\"TWO_GROUPS\" MODE=\"TEXT\" FEEDBACK=\"IMMEDIATE\">"
    L"<TOPICS><TOPIC NAME=\"habitat\"><CATEGORY NAME=\"land\"/><CATEGORY NAME=\"water\"/></TOPIC></TOPICS>"
    L"<OBJECTIVE><![CDATA[Sort the animals.]]></OBJECTIVE>"
    L"<INCLUDE><ITEM NAME=\"dog\"/></INCLUDE><EXCLUDE></EXCLUDE>"
    L"<CHOICE_POOL><ITEM NAME=\"dog\" SIGNATURE=\"dog-1\"/><ITEM NAME=\"frog\"/></CHOICE_POOL></ACTIVITY>";

// The line that Described gives for kStored. Feedback 0 is IMMEDIATE, mode 1 is TEXT, and the
// empty EXCLUDE shows as "-". It serves twice: as the result of a good read, and as the state that
// a refused read must leave untouched.
const wchar_t kStoredDescribed[] = L"version 1,0,0,0 locale en_us subject SCIENCE ages 8-10 template TWO_GROUPS "
                                   L"topics habitat(land,water) feedback 0 mode 1 objective [Sort the animals.] "
                                   L"include dog exclude - pool dog/dog-1,frog";

// Items as "name" or "name/signature", joined by commas. The pool of kStored gives
// "dog/dog-1,frog", as its frog has no signature; a list without items gives "-", so that an empty
// list still shows in the line.
std::wstring Items(YOSArray* items)
{
    std::wstring text;
    YICForEachElement(items, [&](YOSInterface* element) {
        const YIC_ACTIVITY_ITEM_DTO& item = YDKObject<YIC_ACTIVITY_ITEM_DTO>::FromElement(element)->GetValue();
        text += (text.empty() ? L"" : L",") + std::wstring(item.name.GetBuffer()) +
                (item.signature.IsEmpty() ? L"" : L"/" + std::wstring(item.signature.GetBuffer()));
    });
    return text.empty() ? L"-" : text;
}

// Every field of the description in one line.
std::wstring Described(YICActivityDataDTO* dto)
{
    // Topics are joined by ";" with their categories in brackets, as in "habitat(land,water)". The
    // order of the arrays is kept, so two descriptions that differ only in order give different
    // lines.
    std::wstring topics;
    YICForEachElement(dto->topics, [&](YOSInterface* element) {
        const YIC_TOPIC_DATA_DTO& topic = YDKObject<YIC_TOPIC_DATA_DTO>::FromElement(element)->GetValue();
        std::wstring categories;
        YICForEachElement(topic.categories, [&](YOSInterface* category) {
            categories += (categories.empty() ? L"" : L",") +
                          std::wstring(YDKObject<YDKString>::FromElement(category)->GetValue().GetBuffer());
        });
        topics += (topics.empty() ? L"" : L";") + std::wstring(topic.name.GetBuffer()) + L"(" + categories + L")";
    });
    // Each value follows its label in a fixed order, so a test can compare whole lines or look for
    // a part such as "mode 2" or "ages 12-8". The version is included, so a round trip has to keep
    // that as well.
    return L"version " + std::to_wstring(dto->version[0]) + L"," + std::to_wstring(dto->version[1]) + L"," +
           std::to_wstring(dto->version[2]) + L"," + std::to_wstring(dto->version[3]) + L" locale " +
           dto->localeId.GetBuffer() + L" subject " + dto->subjectKey.GetBuffer() + L" ages " +
           std::to_wstring(dto->minAge) + L"-" + std::to_wstring(dto->maxAge) + L" template " +
           dto->templateId.GetBuffer() + L" topics " + (topics.empty() ? L"-" : topics) + L" feedback " +
           std::to_wstring(dto->feedback) + L" mode " + std::to_wstring(dto->mode) + L" objective [" +
           dto->objective.GetBuffer() + L"] include " + Items(dto->includeItems) + L" exclude " +
           Items(dto->excludeItems) + L" pool " + Items(dto->choicePoolItems);
}

// Replaces the first occurrence only. A piece that is not found fails the test and leaves the text
// as it was; otherwise a case that no longer matches kStored would run on the unchanged text.
std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::wstring::npos) << YDKToUTF8(from.c_str());
    if (at != std::wstring::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The pool's buckets and their items, sorted by text, as the manager hands
// them on.
class ServiceBuckets final : public YICActivityBucketSource
{
public:
    // Keeps a plain pointer and takes no reference: the service must outlive this object.
    explicit ServiceBuckets(YICActivityDataService* service) : m_service(service) {}
    YOSBOOL GetBuckets(YOSList** out) override { return m_service->GetBuckets(out); }
    YOSBOOL GetSortedItems(YICActivityBucketDAO* bucket, int32_t mode, YOSList** out, int32_t inclusion) override
    {
        // The service fills the list and the sort then reorders that same list in place. Items
        // with equal texts keep the service's order, and the result handed back is the service's
        // own.
        const YOSBOOL found = m_service->GetBucketItems(bucket, mode, out, inclusion);
        YICStableSortList(*out, YICActivityItemTextLess);
        return found;
    }

private:
    YICActivityDataService* m_service;
};

// Carries a description through its XML text and back, and builds a run's activity on the data
// service of the base fixture.
class DescriptionTest : public DataServiceTest
{
protected:
    // Gives the root element of the text, or null after a recorded failure when the text does not
    // parse.
    YDKPtr<YOSXMLElement> Parse(const std::wstring& text)
    {
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSXMLElement> root;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot stand in a function that returns one. The code runs on after a failure, hence the
        // null check below.
        EXPECT_TRUE(YDKStringToXML(text.c_str(), &document)) << YDKToUTF8(text.c_str());
        if (!document.IsNull())
            document->GetDocumentElement(&root);
        // The caller gets only the root, so the fixture holds the document until the test is over.
        m_documents.push_back(document);
        return root;
    }
    // The description's element written and read back into a new one.
    YDKPtr<YICActivityDataDTO> RoundTrip(YICActivityDataDTO* dto, std::wstring* text = nullptr)
    {
        // Goes through the text and not just the element tree, so escaping, CDATA sections and
        // line ends are tested too. The result is a new object: nothing in it can be left over
        // from the one that was written.
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSXMLElement> root;
        YDKPtr<YOSString> written;
        EXPECT_TRUE(dto->ConvertToXML(&document));
        EXPECT_TRUE(document->GetDocumentElement(&root));
        EXPECT_TRUE(YDKXMLToString(document, &written));
        if (text != nullptr)
            *text = written->GetBuffer();
        YDKPtr<YICActivityDataDTO> read;
        read.Attach(new YICActivityDataDTO());
        EXPECT_TRUE(read->LoadFromXML(Parse(written->GetBuffer())));
        return read;
    }
    // The run's activity: habitat sorted into land and water, the dog
    // always in, the cow never, the pool drawn.
    YDKPtr<YICActivityData> RunActivity()
    {
        // The order matters: the inclusion settings below need the items of the loaded buckets,
        // and the pool is drawn last so that it follows those settings.
        Select(YIC_INTERSECT_NONE, {Topic(L"habitat", {L"land", L"water"})});
        Load();
        // Looks for the two animals by key in all buckets instead of assuming where they were
        // sorted. A list of one item gives just that item's key, which is what the comparison
        // relies on.
        for (const auto& setting : {std::make_pair(L"dog", YIC_INCLUSION_INCLUDE),
                                    std::make_pair(L"cow", YIC_INCLUSION_EXCLUDE)})
            for (YICActivityBucketDAO* bucket : Buckets())
                for (YICActivityItemDAO* item : ElementsOf<YICActivityItemDAO>(ItemsOf(bucket)))
                    if (Keys(ListOf({item})) == setting.first)
                    {
                        YDKPtr<YOSList> added, removed;
                        EXPECT_TRUE(m_service->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({item}), setting.second,
                                                                   &added, &removed));
                    }
        YDKPtr<YOSList> pool;
        // Drawn after the settings, so the dog has to be in the pool and the cow must not be.
        EXPECT_TRUE(m_service->SelectChoicePoolItems(YIC_ITEM_MODE_TEXT, &pool));
        YDKPtr<YICActivityData> data;
        data.Attach(new YICActivityData());
        data->SetSubjectKey(L"SCIENCE");
        YDKPtr<YOSArray> ages;
        g_oObjectFactory->CreateArray(&ages);
        // Out of order on purpose of the check: the description must say 8-10, while the first and
        // last entries would give 9-10.
        for (unsigned int age : {9u, 8u, 10u})
        {
            // The array holds interfaces, so plain values such as ages, categories and topics are
            // each wrapped in a YDKObject first.
            YDKPtr<YDKObject<unsigned int>> box;
            box.Attach(new YDKObject<unsigned int>(age));
            ages->Add(box.Get());
        }
        data->SetAges(ages);
        data->templateInfo->id = L"TWO_GROUPS";
        YIC_TOPIC_DATA topic;
        topic.chosenItem = m_maker->Attribute(L"habitat");
        g_oObjectFactory->CreateArray(&topic.categories);
        // The order in which the categories are added is the order expected in the description,
        // "habitat(land,water)".
        for (const wchar_t* value : {L"land", L"water"})
        {
            YIC_CATEGORY_DATA category;
            category.chosenValue = m_maker->Value(value);
            YDKPtr<YDKObject<YIC_CATEGORY_DATA>> box;
            box.Attach(new YDKObject<YIC_CATEGORY_DATA>(category));
            topic.categories->Add(box.Get());
        }
        g_oObjectFactory->CreateArray(&data->templateInfo->topics);
        YDKPtr<YDKObject<YIC_TOPIC_DATA>> box;
        box.Attach(new YDKObject<YIC_TOPIC_DATA>(topic));
        data->templateInfo->topics->Add(box.Get());
        // Shows as "feedback 1" in the description and as the word DELAYED in the XML, whereas
        // kStored has the other style, 0.
        data->SetFeedback(YIC_FEEDBACK_DELAYED);
        data->SetMode(YIC_ITEM_MODE_TEXT);
        data->objective = L"Sort the animals by where they live.";
        data->SetChoicePool(pool);
        // Remembers what was really drawn, so that the test can ask for single animals without
        // knowing the whole pool beforehand.
        m_pool = Keys(pool);
        return data;
    }

    // Holds the documents whose roots Parse has handed out.
    std::vector<YDKPtr<YOSXMLDocument>> m_documents;
    // The keys of the drawn pool in one string, set by RunActivity and empty before it.
    std::wstring m_pool;
};

TEST_F(DescriptionTest, StoredDescriptionsReadAsTheFormatSays)
{
    // Each case replaces "from" by "to" in kStored. The age 4294967304 is 2^32 + 8: cut to 32 bits
    // it would pass as 8, so it must be refused by its full value. " 12 years" reads as 12, and a
    // range of 12 to 8 is kept as it stands. In the two-section objective the first section holds
    // "a]]" and the second ">b", which join to "a]]>b".
    const struct
    {
        const char* what;
        // An empty "from" leaves the text unchanged, as in the first case.
        std::wstring from, to;
        // An empty message means something else than null: the description is refused, but nothing
        // may be logged.
        const wchar_t* refusal; // the message, or null when it loads
        // Only looked for within the line, so a case names just the field that it changes.
        std::wstring described; // a part of the line, when it loads
    } cases[] = {
        {"as written", L"", L"", nullptr, kStoredDescribed},
        {"no TOPIC", L"<TOPIC NAME=\"habitat\"><CATEGORY NAME=\"land\"/><CATEGORY NAME=\"water\"/></TOPIC>", L"",
         nullptr, L"topics - "},
        {"no TOPICS", L"<TOPICS>", L"<OTHER>", L"2 Missing required topics element\n", L""},
        {"lower-case image", L"MODE=\"TEXT\"", L"MODE=\"image\"", L"2 Invalid activity mode image\n", L""},
        {"IMAGE", L"MODE=\"TEXT\"", L"MODE=\"IMAGE\"", nullptr, L"mode 2"},
        {"Delayed", L"FEEDBACK=\"IMMEDIATE\"", L"FEEDBACK=\"Delayed\"", L"2 Invalid feedback style Delayed\n", L""},
        {"DELAYED", L"FEEDBACK=\"IMMEDIATE\"", L"FEEDBACK=\"DELAYED\"", nullptr, L"feedback 1"},
        {"letter ages", L"MIN_AGE=\"8\"", L"MIN_AGE=\"ab\"", L"2 Invalid age attribute values (ab:10)\n", L""},
        {"an age past 99", L"MAX_AGE=\"10\"", L"MAX_AGE=\"4294967304\"",
         L"2 Invalid age attribute values (8:4294967304)\n", L""},
        {"a negative age", L"MIN_AGE=\"8\"", L"MIN_AGE=\"-1\"", L"2 Invalid age attribute values (-1:10)\n", L""},
        {"12 to 8", L"MIN_AGE=\"8\" MAX_AGE=\"10\"", L"MIN_AGE=\" 12 years\" MAX_AGE=\"8\"", nullptr, L"ages 12-8"},
        {"two version numbers", L"VERSION=\"1,0,0,0\"", L"VERSION=\"2,5\"", nullptr, L"version 2,5,0,0"},
        {"a version of words", L"VERSION=\"1,0,0,0\"", L"VERSION=\"new\"", nullptr, L"version 0,0,0,0"},
        {"no TEMPLATE", L"TEMPLATE=\"TWO_GROUPS\"", L"", L"2 Missing required activity element attribute(s)\n", L""},
        {"no objective", L"<OBJECTIVE><![CDATA[Sort the animals.]]></OBJECTIVE>", L"", nullptr, L"objective []"},
        {"an objective of text", L"<![CDATA[Sort the animals.]]>", L"Sort &amp; keep", nullptr,
         L"objective [Sort & keep]"},
        {"an objective in two sections", L"<![CDATA[Sort the animals.]]>", L"<![CDATA[a]]]]><![CDATA[>b]]>", nullptr,
         L"objective [a]]>b]"},
        {"an ITEM without NAME", L"<ITEM NAME=\"frog\"/>", L"<ITEM SIGNATURE=\"x\"/>",
         L"2 Missing required activity item attributes\n", L""},
        {"a TOPIC without NAME", L"<TOPIC NAME=\"habitat\">", L"<TOPIC>", L"", L""},
        {"a CATEGORY without NAME", L"<CATEGORY NAME=\"land\"/>", L"<CATEGORY/>", L"", L""},
        {"no INCLUDE", L"<INCLUDE><ITEM NAME=\"dog\"/></INCLUDE>", L"", L"2 Missing required include element\n",
         L""},
        {"no EXCLUDE", L"<EXCLUDE></EXCLUDE>", L"", L"2 Missing required exclude element\n", L""},
        {"no CHOICE_POOL", L"<CHOICE_POOL>", L"<OTHER_POOL>", L"2 Missing required choice pool element\n", L""},
        {"empty item lists", L"<ITEM NAME=\"dog\"/></INCLUDE>", L"</INCLUDE>", nullptr, L"include - exclude -"},
        {"parts in another order and another root",
         L"<ACTIVITY VERSION", L"<PAGE_DATA VERSION", nullptr, L"subject SCIENCE"},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        std::wstring text = kStored;
        if (!item.from.empty())
            text = Replaced(text, item.from, item.to);
        // Renaming a start tag alone would leave XML that does not parse, so the end tag is
        // renamed to match and the refusal comes from the reader of the description. The case with
        // another root also gets an empty EXCLUDE ahead of TOPICS, to show that the order of the
        // parts does not matter.
        if (item.from == L"<ACTIVITY VERSION")
            text = Replaced(Replaced(text, L"</ACTIVITY>", L"</PAGE_DATA>"), L"<TOPICS>",
                            L"<EXCLUDE/><TOPICS>");
        else if (item.from == L"<TOPICS>" || item.from == L"<CHOICE_POOL>")
            text = Replaced(text, item.from == L"<TOPICS>" ? L"</TOPICS>" : L"</CHOICE_POOL>",
                            item.from == L"<TOPICS>" ? L"</OTHER>" : L"</OTHER_POOL>");
        // A description read before stays when the next one fails.
        YDKPtr<YICActivityDataDTO> dto;
        // Filled from kStored first, so that a refused second read has earlier contents that it
        // could damage.
        dto.Attach(new YICActivityDataDTO());
        ASSERT_TRUE(dto->LoadFromXML(Parse(kStored)));
        // From here the log holds the messages of the second read alone, which the exact counts
        // below need.
        m_log.Clear();
        const YOSBOOL loaded = dto->LoadFromXML(Parse(text));
        EXPECT_EQ(loaded != 0, item.refusal == nullptr);
        if (item.refusal != nullptr)
        {
            // Compares the whole line: a field taken over before the refusal, even one that is
            // valid in itself, would show up here.
            EXPECT_EQ(Described(dto), kStoredDescribed) << "nothing half-read";
            // A message has to be logged exactly once; for an empty one the log must have no
            // records at all.
            if (*item.refusal != 0)
                EXPECT_EQ(Logged(item.refusal), 1u);
            else
                EXPECT_TRUE(m_log.Records().empty());
        }
        else
            EXPECT_NE(Described(dto).find(item.described), std::wstring::npos) << YDKToUTF8(Described(dto).c_str());
    }
    YDKPtr<YICActivityDataDTO> dto;
    dto.Attach(new YICActivityDataDTO());
    // A null element is refused like a bad one, which matters to callers that pass on a root they
    // may not have got.
    EXPECT_FALSE(dto->LoadFromXML(nullptr));
    yoreltest::ExpectInterfaceContract(dto.Get(), {});
}

TEST_F(DescriptionTest, TheRunsActivityIsDescribedByKeysAndReadBackEqual)
{
    const YDKPtr<YICActivityData> data = RunActivity();
    ServiceBuckets source(m_service);
    YDKPtr<YICActivityDataDTO> dto;
    dto.Attach(new YICActivityDataDTO());
    // The activity data brings the ages, topics and pool. The cow is not in that pool, so its
    // entry under "exclude" can only come by way of the bucket source.
    ASSERT_TRUE(dto->Initialize(L"en_us", data, &source));
    std::wstring pool = m_pool;
    for (size_t at = 0; (at = pool.find(L' ', at)) != std::wstring::npos;)
        pool[at] = L',';
    // Ends at "pool " because the rest depends on the draw; the dog and the cow are checked on
    // their own below.
    const std::wstring expected =
        L"version 1,0,0,0 locale en_us subject SCIENCE ages 8-10 template TWO_GROUPS topics habitat(land,water) "
        L"feedback 1 mode 1 objective [Sort the animals by where they live.] include dog/dog-1 exclude cow/cow-1 "
        L"pool ";
    EXPECT_EQ(Described(dto).substr(0, expected.size()), expected);
    EXPECT_NE(m_pool.find(L"dog"), std::wstring::npos) << "the dog is always in";
    EXPECT_EQ(m_pool.find(L"cow"), std::wstring::npos);

    std::wstring text;
    const YDKPtr<YICActivityDataDTO> read = RoundTrip(dto, &text);
    // Compares the full lines, so the pool is covered here too, whatever was drawn.
    EXPECT_EQ(Described(read), Described(dto));
    // The file has the style as a word, not as the number 1 that the description holds.
    EXPECT_NE(text.find(L"FEEDBACK=\"DELAYED\""), std::wstring::npos);
    EXPECT_NE(text.find(L"<ITEM NAME=\"dog\" SIGNATURE=\"dog-1\" />"), std::wstring::npos) << YDKToUTF8(text.c_str());

    // Keys, not texts: the items' display texts appear nowhere.
    EXPECT_EQ(text.find(L"en dog"), std::wstring::npos);

    // Without ages the range is 100 to 0, which no reader takes back; without
    // a pool, a topic key or a template there is no description.
    data->SetAges(nullptr);
    // Initialize is run again on the same object and still succeeds: missing ages alone do not
    // stop a description from being made or written.
    ASSERT_TRUE(dto->Initialize(L"en_us", data, &source));
    YDKPtr<YOSXMLDocument> ageless;
    YDKPtr<YOSString> agelessText;
    ASSERT_TRUE(dto->ConvertToXML(&ageless));
    ASSERT_TRUE(YDKXMLToString(ageless, &agelessText));
    EXPECT_NE(std::wstring(agelessText->GetBuffer()).find(L"MIN_AGE=\"100\" MAX_AGE=\"0\""), std::wstring::npos);
    // Holds the list while the data has none, so that it can be put back. The next check then
    // fails for the missing topic key and not for the missing pool.
    const YDKPtr<YOSList> held = data->choicePool;
    data->SetChoicePool(nullptr);
    EXPECT_FALSE(dto->Initialize(L"en_us", data, &source));
    data->SetChoicePool(held);
    // A borrowed pointer into the array. GetValue gives access to the stored topic itself, so
    // releasing its item changes the activity data.
    YDKObject<YIC_TOPIC_DATA>* topic = YICTopicsOf(data->templateInfo->topics)[0];
    topic->GetValue().chosenItem.Release();
    EXPECT_FALSE(dto->Initialize(L"en_us", data, &source));
    // Comes last because it takes away the topics along with the template; the topic above was not
    // repaired, so nothing after this can expect a description.
    data->SetTemplateInfo(nullptr);
    EXPECT_FALSE(dto->Initialize(L"en_us", data, &source));
    yoreltest::ExpectInterfaceContract(data.Get(), {});
}

TEST_F(DescriptionTest, TheFormatsExampleIsWrittenAsItStands)
{
    YDKPtr<YICActivityDataDTO> dto;
    dto.Attach(new YICActivityDataDTO());
    // Supplies the locale, subject, ages, template and topics of the example; only the parts that
    // differ are set below.
    ASSERT_TRUE(dto->LoadFromXML(Parse(kStored)));
    // The teacher forced the dog in; four animals lie on the page.
    dto->includeItems = References({Reference(L"dog")});
    dto->choicePoolItems = References({Reference(L"dog"), Reference(L"frog"), Reference(L"eel"), Reference(L"owl")});
    dto->objective = L"Sort the animals by where they live.";
    std::wstring text;
    RoundTrip(dto, &text);
    // Read as binary so that the platform does not translate line ends; the written text is
    // brought to LF below instead.
    std::ifstream golden(std::string(WIZARD_TEST_DATA) + "/activity_example.xml", std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    std::string written = YDKToUTF8(text.c_str());
    // Drops the CR of each CR LF pair. A CR standing alone would stay and show as a difference.
    for (size_t at = 0; (at = written.find("\r\n", at)) != std::string::npos;)
        written.erase(at, 1);
    EXPECT_EQ(written, expected);

    // "]]>" in the objective comes back whole, and empty writes nothing.
    dto->objective = L"a]]>b";
    // The end mark cannot stand inside a section, so the text is split after "]]": "a]]" closes
    // the first section and ">b" opens the second. The reader has to join both.
    EXPECT_EQ(RoundTrip(dto, &text)->objective, L"a]]>b");
    EXPECT_NE(text.find(L"<![CDATA[a]]]]><![CDATA[>b]]>"), std::wstring::npos) << YDKToUTF8(text.c_str());
    dto->objective.Clear();
    // An empty objective leaves the element out altogether, which the reader accepts as an empty
    // objective.
    RoundTrip(dto, &text);
    EXPECT_EQ(text.find(L"OBJECTIVE"), std::wstring::npos);
    // Text pasted with CR line ends or characters XML cannot carry still
    // saves: line ends as LF, those characters left out.
    dto->objective = L"one\r\ntwo\rthree\x0b!\x01";
    // CR LF becomes one LF and not two, the lone CR becomes LF as well, and the control characters
    // 0x0B and 0x01 vanish while the "!" between them stays.
    EXPECT_EQ(RoundTrip(dto, &text)->objective, L"one\ntwo\nthree!");
}

TEST_F(DescriptionTest, PythonReadsAndEditsTheElement)
{
    YDKPtr<YICActivityDataDTO> dto;
    dto.Attach(new YICActivityDataDTO());
    ASSERT_TRUE(dto->LoadFromXML(Parse(kStored)));
    // Holds characters that have a meaning in XML, so it must be protected when written and come
    // back as plain text in Python as well as here.
    dto->objective = L"Where do they live? <Land> & \"water\"";
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(dto->ConvertToXML(&document));
    const std::string home = std::getenv("HOME");
    YDKPtr<YOSIO> file;
    ASSERT_TRUE(g_oIOFactory->CreateFileIO(&file));
    ASSERT_TRUE(file->Open(YDKFromUTF8((home + "/written.xml").c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE));
    ASSERT_TRUE(document->Save(file));
    // Closed before the script starts, as another process reads the file next.
    file->Close();
    // Read, its attributes turned round, indented, written again as UTF-8.
    const yoreltest::ToolResult edited = yoreltest::RunTool(
        std::string(CONTENT_PYTHON3) +
        " -c 'import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "print(root.tag, root.get(\"MODE\"), len(root.find(\"CHOICE_POOL\")), root.find(\"OBJECTIVE\").text)\n"
        "for element in root.iter():\n"
        "    element.attrib = dict(reversed(list(element.attrib.items())))\n"
        "ET.indent(root)\n"
        "ET.ElementTree(root).write(sys.argv[2], encoding=\"utf-8\", xml_declaration=True)' " +
        yoreltest::Quoted(home + "/written.xml") + " " + yoreltest::Quoted(home + "/edited.xml") + " 2>&1");
    // The script's error output is joined to its normal output, so a failure shows Python's own
    // message.
    ASSERT_EQ(edited.status, 0) << edited.output;
    // The 2 is the number of items in the pool, dog and frog. The objective is printed as the
    // characters that were set, without any escapes.
    EXPECT_EQ(edited.output, "ACTIVITY TEXT 2 Where do they live? <Land> & \"water\"\n");
    YDKPtr<YOSXMLDocument> again;
    YDKPtr<YOSXMLElement> root;
    ASSERT_TRUE(g_oIOFactory->CreateFileIO(&file));
    ASSERT_TRUE(file->Open(YDKFromUTF8((home + "/edited.xml").c_str()).c_str(), YOS_IO_READ));
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&again));
    ASSERT_TRUE(again->Load(file));
    file->Close();
    ASSERT_TRUE(again->GetDocumentElement(&root));
    YDKPtr<YICActivityDataDTO> read;
    read.Attach(new YICActivityDataDTO());
    ASSERT_TRUE(read->LoadFromXML(root));
    // ElementTree writes the objective as escaped text and not as a CDATA section, and the file
    // now has turned attributes and white space between the elements. None of that may change a
    // field.
    EXPECT_EQ(Described(read), Described(dto));
}

// The element kept as a page's metadata through a lesson file.
class DescriptionLessonTest : public TemplateCoreTest
{
};

TEST_F(DescriptionLessonTest, AnObjectiveHoldingTheEndOfASectionSurvivesALessonFile)
{
    YDKPtr<YOSXMLDocument> stored;
    ASSERT_TRUE(YDKStringToXML(kStored, &stored));
    YDKPtr<YOSXMLElement> root;
    ASSERT_TRUE(stored->GetDocumentElement(&root));
    YDKPtr<YICActivityDataDTO> dto;
    dto.Attach(new YICActivityDataDTO());
    ASSERT_TRUE(dto->LoadFromXML(root));
    // Joins both hard cases, the end mark of a section and a CR LF line end, in one text that has
    // to pass through the lesson file.
    dto->objective = L"a]]>b\r\nc";
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    ASSERT_TRUE(dto->ConvertToXML(&document));
    ASSERT_TRUE(document->GetDocumentElement(&element));

    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> lesson;
    YDKPtr<YOSList> pages, documents, loaded;
    ASSERT_TRUE(m_objects->CreatePage(nullptr, 1024, 768, 0xFFFFFFFF, nullptr, &page));
    // The page gets the element itself, not its text, so it is the lesson's serializer that writes
    // the objective this time.
    ASSERT_TRUE(page->SetMetadata(L"SAVED_ACTIVITY_DATA", element, 0));
    g_oObjectFactory->CreateList(&pages);
    pages->AddTail(page.Get());
    ASSERT_TRUE(m_objects->CreateDocument(nullptr, pages, &lesson));
    g_oObjectFactory->CreateList(&documents);
    documents->AddTail(lesson.Get());
    YDKPtr<YOMSerializer> ink;
    ASSERT_TRUE(m_serializers->FindSerializer(L"ink", &ink));
    const std::wstring path = YDKFromUTF8((std::string(std::getenv("HOME")) + "/activity.ink").c_str());
    ASSERT_EQ(ink->Save(documents, path.c_str(), 1024, 768, nullptr, nullptr, 0), YOM_SERIALIZER_OK);
    g_oObjectFactory->CreateList(&loaded);
    // Loads into a list of its own, so what is checked below comes from the file and not from the
    // page still in memory.
    ASSERT_EQ(ink->Load(loaded, path.c_str(), nullptr, nullptr, 1), YOM_SERIALIZER_OK);
    // at() throws on an empty list, so a load that reports success without a document fails the
    // test here.
    YDKPtr<YOMDocument> read = YICElementsAs<YOMDocument>(loaded).at(0);
    YDKPtr<YOMPage> first;
    ASSERT_TRUE(YICGetFirstPage(read, &first));
    YDKPtr<YOSObject> value;
    YDKPtr<YOSXMLElement> kept;
    ASSERT_TRUE(first->GetMetadata(L"SAVED_ACTIVITY_DATA", &value));
    // Metadata comes back as a general object and has to be asked for its XML element; a value of
    // another kind would fail here.
    ASSERT_TRUE(value->QueryInterface(IID_YOSXMLElement, kept.Receive()));
    YDKPtr<YICActivityDataDTO> again;
    again.Attach(new YICActivityDataDTO());
    ASSERT_TRUE(again->LoadFromXML(kept));
    EXPECT_EQ(std::wstring(again->objective.GetBuffer()), L"a]]>b\nc");
    // The line end is the one expected difference. With the LF form set in the original, all the
    // other fields can be compared in one line.
    dto->objective = L"a]]>b\nc";
    EXPECT_EQ(Described(again), Described(dto));
}
} // namespace
} // namespace wizardtest
