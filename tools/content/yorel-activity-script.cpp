// yorel-activity-script: one run of the activity wizard without a window,
// from a command line in place of the teacher's choices: the subject, the
// ages, the template, one attribute and its values per topic of the
// template, the item mode, the feedback style and a seed for the draw.
//
// Usage: yorel-activity-script --repo DIR --templates DIR --locale LOCALE
//          --subject KEY --ages MIN-MAX --template ID --topic ATTR=VAL1,VAL2
//          [--topic ...] --mode text|image --feedback immediate|delayed
//          --seed N [--objective TEXT] [--page OUT.ink]
// DIR of --repo is the installation whose content repository is asked (its
// resources give the wizard's texts); --templates the folder of the
// template packages. Prints the buckets with their capacities and items,
// the choice pool in its drawn order, and the "ACTIVITY" description. The
// same arguments and seed print the same in every process. With --page the
// activity page is built as the wizard's review step builds it, finished as
// its Finish button finishes it, and saved as a one-page lesson. Exit 0; 1 with
// one line on standard error for a run that fails (a subject, template,
// topic or value the repository lacks, ages the wrong way round); 2 for a
// wrong command line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ContentToolCore.h"
#include "YICActivityPageBuilder.h"
#include "YICCatalogServices.h"
#include "YICCollectionWalk.h"
#include "YICLessonWizardMgr.h"
#include "YICLocalRepositoryImpl.h"
#include "YICTemplatePackage.h"

namespace
{
// Names the tool in main's own messages and, passed to RunTool, in the line that reports a failed
// run.
const char kTool[] = "yorel-activity-script";

// One --topic option. Its values are matched by position: values[0] is looked up in the first
// category of the template's topic, values[1] in the second.
struct Topic
{
    std::wstring attribute;
    std::vector<std::wstring> values;
};

// The command line as given. A mode of 0, a feedback of -1 and an unset `seeded` mean "not given",
// which ParseOptions tests at its end; the seed has a flag of its own because 0 is a valid seed.
struct Options
{
    std::string repository;
    std::string templates;
    std::wstring locale;
    std::wstring subject;
    // Kept as text here and parsed in Run::Define, so a malformed range is a failed run (exit 1)
    // and not a wrong command line (exit 2).
    std::string ages;
    std::wstring templateId;
    // In command-line order, which has to be the order of the template's topics.
    std::vector<Topic> topics;
    int32_t mode = 0;
    int32_t feedback = -1;
    bool seeded = false;
    uint32_t seed = 0;
    std::wstring objective;
    std::string page;
};

std::wstring Wide(const char* text)
{
    return YDKFromUTF8(text);
}

// Null is taken as the empty string, so callers can pass a buffer pointer without a check.
std::string Narrow(const wchar_t* text)
{
    return YDKToUTF8(text != nullptr ? text : L"");
}

// Splits at the first '=', then at each comma: "color=red,blue" gives the attribute "color" and
// the values "red" and "blue". A missing '=', an empty attribute and an empty value are refused.
// On false the topic may be partly filled, so the caller has to drop it.
bool ParseTopic(const std::string& text, Topic& topic)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
        return false;
    topic.attribute = Wide(text.substr(0, equals).c_str());
    std::string rest = text.substr(equals + 1);
    size_t start = 0;
    // The `<=` matters for a trailing comma: with "red," the start becomes 4, the size of the
    // text, and one more round finds the empty value and refuses it. With `<` the loop would end
    // there and accept the text.
    while (start <= rest.size())
    {
        const size_t comma = rest.find(',', start);
        const std::string value = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (value.empty())
            return false;
        topic.values.push_back(Wide(value.c_str()));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// Reads a plain decimal number; `value` is left as it was when the text is refused.
bool ParseNumber(const std::string& text, uint32_t& value)
{
    // Nine digits reach at most 999999999, which fits 32 bits, so the conversion cannot overflow.
    // The digit test also keeps out signs and blanks, which strtoul would accept: "-1" would
    // otherwise become a huge number.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = uint32_t(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// False for a wrong command line.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];
        // Options come in pairs, so a name at the end without its value is an error, whatever the
        // name is.
        if (i + 1 >= argc)
            return false;
        // Steps over the value as well, so a value is never read as an option name, even if it
        // begins with dashes. An option given twice keeps its last value, except --topic, which
        // adds up.
        const std::string value = argv[++i];
        if (name == "--repo")
            options.repository = value;
        else if (name == "--templates")
            options.templates = value;
        else if (name == "--locale")
            options.locale = Wide(value.c_str());
        else if (name == "--subject")
            options.subject = Wide(value.c_str());
        else if (name == "--ages")
            options.ages = value;
        else if (name == "--template")
            options.templateId = Wide(value.c_str());
        else if (name == "--topic")
        {
            Topic topic;
            if (!ParseTopic(value, topic))
                return false;
            options.topics.push_back(topic);
        }
        else if (name == "--mode" && (value == "text" || value == "image"))
            options.mode = value == "text" ? YIC_ITEM_MODE_TEXT : YIC_ITEM_MODE_IMAGE;
        else if (name == "--feedback" && (value == "immediate" || value == "delayed"))
            options.feedback = value == "immediate" ? YIC_FEEDBACK_IMMEDIATE : YIC_FEEDBACK_DELAYED;
        else if (name == "--seed")
        {
            if (!ParseNumber(value, options.seed))
                return false;
            options.seeded = true;
        }
        else if (name == "--objective")
            options.objective = Wide(value.c_str());
        else if (name == "--page" && !value.empty())
            options.page = value;
        else
            return false;
    }
    // The objective and the page are the optional ones and are not tested here. An option with an
    // empty value counts as missing, as in --repo "".
    return !options.repository.empty() && !options.templates.empty() && !options.locale.empty() &&
           !options.subject.empty() && !options.ages.empty() && !options.templateId.empty() &&
           !options.topics.empty() && options.mode != 0 && options.feedback >= 0 && options.seeded;
}

// Resolves the path against the working directory and through symbolic links. It is empty when the
// path cannot be resolved, for instance because nothing exists there.
std::string Absolute(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    // Copied before the free: realpath allocated the buffer itself, since it was given none, and
    // leaves it to the caller.
    const std::string absolute = resolved;
    std::free(resolved);
    return absolute;
}

// `bucket` has to tell the element's real type, since the casts are unchecked: true for an element
// of the bucket list, false for an item of a bucket or of the pool.
std::string KeyOf(YOSInterface* element, bool bucket)
{
    YDKString key;
    if (bucket)
        static_cast<YICActivityBucketDAO*>(element)->GetName(YIC_PROPERTY_KEY, key.Reset());
    else
        static_cast<YICActivityItemDAO*>(element)->GetProperty(YIC_PROPERTY_KEY, key.Reset());
    return Narrow(key.GetBuffer());
}

// The entry of the array whose test holds, or null.
template <class F> YIC_DEFINE_ACTIVITY_DATA* FindEntry(YOSArray* entries, F matches)
{
    // The walk goes on after a match, so the null test is what keeps the first of several. The
    // result is a plain pointer without a reference of its own; callers use it while they still
    // hold the array.
    YIC_DEFINE_ACTIVITY_DATA* found = nullptr;
    YICForEachElement(entries, [&](YOSInterface* element) {
        YIC_DEFINE_ACTIVITY_DATA* entry = YICDefineEntryOf(element);
        if (found == nullptr && entry != nullptr && matches(*entry))
            found = entry;
    });
    return found;
}

// The first item with that key, or a null pointer, which the callers turn into a message naming
// the missing topic or value.
YDKPtr<YICItem> FindItem(YOSArray* items, const std::wstring& key)
{
    YDKPtr<YICItem> found;
    for (const YDKPtr<YICItem>& item : YICElementsAs<YICItem>(items))
        if (found.IsNull() && YICItemKey(item) == key.c_str())
            found = item;
    return found;
}

// The wizard's road through the manager, as the steps take it; the text to
// print, or why the run fails.
class Run
{
public:
    Run(const Options& options, YICLessonWizardMgr* manager) : m_options(options), m_manager(manager) {}

    // The stages build on each other through m_data: Define sets subject, ages and template,
    // Select the topics and values, Draw the choice pool, and BuildPage works from all of it. The
    // first failure ends the run. `output` may then already hold some lines, so it is only good
    // for printing when the returned text is empty.
    std::string Go(std::string& output)
    {
        std::string failure = Define();
        if (failure.empty())
            failure = Select();
        if (failure.empty())
            failure = Draw(output);
        if (failure.empty() && !m_options.page.empty())
            failure = BuildPage();
        return failure;
    }

private:
    // The wizard's own message for an empty result; the message's key stands in when the string
    // cannot be found.
    std::string NoData() const
    {
        const wchar_t* text = YDKGetModuleString(YIC_NO_DATA_MESSAGE);
        return text != nullptr ? Narrow(text) : Narrow(YIC_NO_DATA_MESSAGE);
    }

    std::string Define()
    {
        // Has to come first, as the steps from here on store their choices in this object and read
        // them back from it.
        m_manager->GetActivityData(&m_data);
        YDKPtr<YOSArray> subjects;
        if (!m_manager->AvailableSubjects(&subjects))
            return NoData();
        YIC_DEFINE_ACTIVITY_DATA* subject = FindEntry(
            subjects, [&](const YIC_DEFINE_ACTIVITY_DATA& entry) { return entry.key == m_options.subject.c_str(); });
        if (subject == nullptr)
            return "unknown subject " + Narrow(m_options.subject.c_str());
        m_data->SetSubjectKey(subject->key);
        m_data->SetSubjectName(subject->displayText);

        // "6-8" gives 6 and 8. "-8" fails on its empty first part, and "6-8-9" fails because "8-9"
        // is not all digits. The limit of 99 also bounds the loop below to 100 rounds.
        const size_t dash = m_options.ages.find('-');
        if (dash == std::string::npos || !ParseNumber(m_options.ages.substr(0, dash), m_minAge) ||
            !ParseNumber(m_options.ages.substr(dash + 1), m_maxAge) || m_minAge > m_maxAge || m_maxAge > 99)
            return "ages " + m_options.ages + " are no range of ages from the younger to the older";
        YDKPtr<YOSArray> ranges;
        m_manager->AvailableAgeRanges(subject->key, &ranges);
        // One enabled range is enough: for 6-8 the ages 6, 7 and 8 are each mapped to a range, and
        // the run goes on if any of those ranges is enabled.
        bool usable = false;
        YDKPtr<YOSArray> ages = YICNewArray();
        for (uint32_t age = m_minAge; age <= m_maxAge; ++age)
        {
            YDKPtr<YDKObject<unsigned int>> box;
            box.Attach(new YDKObject<unsigned int>(age));
            ages->Add(box.Get());
            YOSInterface* range = nullptr; // borrowed
            if (ranges->GetAt(YICLessonWizardMgr::RangeOfAge(age), &range) && YICDefineEntryOf(range) != nullptr)
                usable = usable || YICDefineEntryOf(range)->enabled != 0;
        }
        if (!usable)
            return "the subject " + Narrow(m_options.subject.c_str()) + " has nothing for ages " + m_options.ages;
        // The list holds each age from the younger to the older, including those whose range is
        // not enabled.
        m_data->SetAges(ages);

        YDKPtr<YOSArray> templates;
        m_manager->AvailableTemplates(&templates);
        YIC_DEFINE_ACTIVITY_DATA* chosen = FindEntry(templates, [&](const YIC_DEFINE_ACTIVITY_DATA& entry) {
            return entry.templateInfo->id == m_options.templateId.c_str();
        });
        if (chosen == nullptr)
            return "no template " + Narrow(m_options.templateId.c_str()) + " in " + m_options.templates;
        // Select and TakePage both work from this template, so it has to be set before either
        // runs.
        m_data->SetTemplateInfo(chosen->templateInfo);
        return std::string();
    }

    // The template's page taken out and matched, as the select step does.
    std::string TakePage()
    {
        // Each call in the condition below needs what the one before it delivered: the document,
        // then its first page, then the page matched to the template. The chain stops at the first
        // that fails, and all share one message.
        YICTemplateInfo* info = m_data->templateInfo;
        YDKPtr<YOMDocument> document;
        YDKPtr<YOMPage> page;
        if (!YICExtractTemplatePage(info->packagePath.GetBuffer(), &document) || !YICGetFirstPage(document, &page) ||
            !YICMatchTemplatePage(info, page) || !m_data->SetActivityPage(page))
            return "the template " + Narrow(info->id.GetBuffer()) + " has no page the wizard can use";
        return std::string();
    }

    // Runs after Draw, so the choice pool is already in m_data when the builder gets it.
    std::string BuildPage()
    {
        std::string failure = TakePage();
        if (!failure.empty())
            return failure;
        // The content has to be built before Complete finishes the page with the objective, which
        // is empty when --objective was not given.
        YICActivityPageBuilder builder(m_data, m_manager, m_manager->GetLocaleCode());
        if (!builder.BuildContent() || !builder.Complete(YDKString(m_options.objective.c_str())))
            return "the activity page cannot be built";
        YDKPtr<YOMObjectFactory> objects;
        YDKPtr<YOMSerializerManager> serializers;
        if (!g_oRoot->GetInterface(&objects) || !g_oRoot->GetInterface(&serializers))
            return "the installation has no object model";
        // Measured once the page is finished. The lesson takes the size of this rectangle: a left
        // edge of 10 and a right edge of 810 make it 800 wide.
        const YOSRECT extent = m_data->activityPage->GetBoundingRect();
        return contenttool::SaveLesson(objects, serializers, m_data->activityPage, extent.right - extent.left,
                                       extent.bottom - extent.top, m_options.page);
    }

    std::string Select()
    {
        YICTemplateInfo* info = m_data->templateInfo;
        const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(info->topics);
        // Checked before the loop, which indexes the given topics by the template's count.
        if (topics.size() != m_options.topics.size())
            return "the template " + Narrow(info->id.GetBuffer()) + " has " + std::to_string(topics.size()) +
                   " topic(s), " + std::to_string(m_options.topics.size()) + " given";
        for (size_t t = 0; t < topics.size(); ++t)
        {
            // A reference, so the choices made below land in the template's own topic and not in a
            // copy.
            YIC_TOPIC_DATA& topic = topics[t]->GetValue();
            const Topic& wanted = m_options.topics[t];
            const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
            // Comes before the search in topic.attributes. The number of categories goes along
            // with the ages, as the topic has to serve that many.
            const int32_t code = m_manager->AvailableTopics(m_minAge, m_maxAge, uint32_t(categories.size()), &topic);
            if (code != YIC_TOPICS_AVAILABLE)
                return NoData();
            topic.chosenItem = FindItem(topic.attributes, wanted.attribute);
            if (topic.chosenItem.IsNull())
                return "no topic " + Narrow(wanted.attribute.c_str()) + " for " + Narrow(m_options.subject.c_str()) +
                       " ages " + m_options.ages;
            // A topic with two categories takes exactly two values, as in ATTR=VAL1,VAL2.
            if (wanted.values.size() != categories.size())
                return "the topic " + Narrow(wanted.attribute.c_str()) + " has " + std::to_string(categories.size()) +
                       " categories, " + std::to_string(wanted.values.size()) + " values given";
            // The attribute has to be chosen by now, since the values loaded here belong to it.
            if (!m_manager->LoadCategoryValues(&topic))
                return NoData();
            // The categories were made anew with their values.
            const std::vector<YDKObject<YIC_CATEGORY_DATA>*> filled = YICCategoriesOf(topic.categories);
            // Goes through `filled`, not the earlier `categories`: a value set on the old objects
            // would not reach the topic.
            for (size_t c = 0; c < filled.size(); ++c)
            {
                YIC_CATEGORY_DATA& category = filled[c]->GetValue();
                category.chosenValue = FindItem(category.values, wanted.values[c]);
                if (category.chosenValue.IsNull())
                    return "no value " + Narrow(wanted.values[c].c_str()) + " of " + Narrow(wanted.attribute.c_str());
            }
        }
        // The cast loses nothing: ParseOptions lets no negative feedback through.
        m_data->SetFeedback(uint16_t(m_options.feedback));
        m_data->SetMode(m_options.mode);
        m_data->objective = YDKString(m_options.objective.c_str());
        // Called once all topics, the feedback and the mode are set; the load status tested next
        // tells whether these choices gave an activity.
        m_manager->RefreshActivityData();
        if (m_manager->GetLoadStatus() != YIC_ACTIVITY_LOADED)
            return NoData();
        return std::string();
    }

    std::string Draw(std::string& output)
    {
        YDKPtr<YOSList> pool;
        // This is where the seed shows: the manager was given a generator made from it, and the
        // pool is printed below in the order received here.
        if (!m_manager->GetShuffledItems(m_options.mode, &pool) || pool.IsNull())
            return NoData();
        // Stored before the description is made, which is initialized from m_data.
        m_data->SetChoicePool(pool);
        YDKPtr<YOSList> buckets;
        m_manager->GetBuckets(&buckets);
        for (const YDKPtr<YICActivityBucketDAO>& bucket : YICElementsAs<YICActivityBucketDAO>(buckets))
        {
            const std::string name = KeyOf(bucket.Get(), true);
            // A bucket without a key is printed as "(distractors)", so a line may read "bucket
            // (distractors) capacity 4 selected 2: a b".
            output += "bucket " + (name.empty() ? std::string("(distractors)") : name) + " capacity " +
                      std::to_string(bucket->GetCapacity()) + " selected " +
                      std::to_string(bucket->GetNumSelected()) + ":";
            YDKPtr<YOSList> items;
            m_manager->GetSortedItems(bucket, m_options.mode, &items, YIC_INCLUSION_ANY);
            YICForEachElement(items, [&](YOSInterface* item) { output += " " + KeyOf(item, false); });
            output += "\n";
        }
        // The same form as the bucket lines, for example "pool 3: b c a"; the items are not
        // sorted, as their order is part of the result.
        output += "pool " + std::to_string(pool->GetCount()) + ":";
        YICForEachElement(pool, [&](YOSInterface* item) { output += " " + KeyOf(item, false); });
        output += "\n";

        YDKPtr<YICActivityDataDTO> description;
        description.Attach(new YICActivityDataDTO());
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSString> text;
        if (!description->Initialize(m_manager->GetLocaleCode(), m_data, m_manager) ||
            !description->ConvertToXML(&document) || !document->SaveToString(&text) ||
            text.IsNull())
            return "the activity cannot be described";
        // Line ends as LF, as the lines above.
        for (char c : Narrow(text->GetBuffer()))
            if (c != '\r')
                output += c;
        // Adds a line end only when the description has none, so the output always closes with
        // one.
        if (output.empty() || output.back() != '\n')
            output += "\n";
        return std::string();
    }

    // Held by reference, and the manager below as a plain pointer: both have to outlive the Run,
    // as they do in Work.
    const Options& m_options;
    YICLessonWizardMgr* m_manager;
    YDKPtr<YICActivityData> m_data;
    // Both ages are set by Define and read again by Select when it asks for the topics.
    uint32_t m_minAge = 0;
    uint32_t m_maxAge = 0;
};

std::string Work(YOSRoot* root, const Options& options, std::string& output)
{
    YDKPtr<YICItemFactory> items;
    items.Attach(new YICItemFactoryImpl());
    // Leaves at once when refused, before the unregistering at the end, which would otherwise
    // remove a factory that is not this one.
    if (!root->RegisterInterface(IID_YICItemFactory, items.Get()))
        return "the installation's core already has an item factory";
    // Declared outside the block so that it outlives it. The block makes the manager and the
    // repositories let go of their objects while the item factory is still registered.
    std::string failure;
    {
        YDKString path;
        YDKPtr<YICRepositoryManagerImpl> repositories;
        repositories.Attach(new YICRepositoryManagerImpl());
        if (!YICDefaultRepositoryPath(path))
            failure = "the installation's content folder cannot be used";
        else
        {
            YDKPtr<YICLocalRepositoryImpl> repository;
            repository.Attach(new YICLocalRepositoryImpl(path.GetBuffer()));
            repositories->AddRepository(static_cast<YICRepository*>(repository.Get()));
            YDKPtr<YICRandom> random;
            // All chance in the draw comes from this generator, which is why the same seed and
            // arguments repeat the same pool.
            random.Attach(new YICRandom(options.seed));
            YDKPtr<YICLessonWizardMgr> manager;
            manager.Attach(new YICLessonWizardMgr(nullptr, repositories, options.locale.c_str(), random));
            // Has to be set before the run, since Define asks the manager for its templates.
            manager->SetTemplateFolder(options.templates);
            Run run(options, manager);
            failure = run.Go(output);
        }
    }
    // Reached after a failed run as well, because the block above records its failure and does not
    // return.
    root->UnregisterInterface(IID_YICItemFactory);
    return failure;
}
} // namespace

// Checks the command line and both folders before any core is started, so these mistakes are
// reported without the cost of a start.
int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: %s --repo DIR --templates DIR --locale LOCALE --subject KEY --ages MIN-MAX "
                             "--template ID --topic ATTR=VAL1,VAL2 [--topic ...] --mode text|image "
                             "--feedback immediate|delayed --seed N [--objective TEXT] [--page OUT.ink]\n",
                     kTool);
        return 2;
    }
    struct stat info = {};
    const std::string installation = Absolute(options.repository);
    // A path that resolves may still be a plain file; the stat tells a folder from it.
    if (installation.empty() || ::stat(installation.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        std::fprintf(stderr, "%s: no installation folder %s\n", kTool, options.repository.c_str());
        return 1;
    }
    const std::string templates = Absolute(options.templates);
    if (templates.empty())
    {
        std::fprintf(stderr, "%s: no templates folder %s\n", kTool, options.templates.c_str());
        return 1;
    }
    // The absolute path is what the manager gets and what the message about an unknown template
    // shows.
    options.templates = templates;
    // The core takes the folder as it is given: absolute, the global folder below it.
    ::setenv("YOREL_APPLICATION_DIR", installation.c_str(), 1);
    // The multimedia factory finds the clip every activity page carries.
    const YOSIID wanted[] = {IID_YOMSerializerManager, IID_YGSGraphicsFactory, IID_YMSMultimediaFactory};
    // Filled by Work and printed only after RunTool has returned, when the core is already
    // stopped. A failed run thus leaves standard output empty, even if some buckets had been
    // collected.
    std::string output;
    const int status = contenttool::RunTool(
        kTool, wanted, [&](YOSRoot* root) { return Work(root, options, output); }, L"con_lessonwizard.yrf");
    if (status == 0)
        std::fputs(output.c_str(), stdout);
    return status;
}
