// The inference engine over facts from a table: inheritance, negation,
// filtering of root categories, related values, cycles and deep chains in a
// thread with a small stack, and facts that are not what they should be.
#include <pthread.h>

#include <functional>
#include <sstream>

#include "EngineTestSupport.h"
#include "YDKObject.h"
#include "YorelTestSupport.h"

namespace wizardtest
{
namespace
{
// Runs the work on a thread of its own with a stack of that size.
void RunOnStack(size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // Must come before the thread is created, as the attributes are read at that moment. The call
    // refuses a size below the system's minimum for a thread.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    // pthread_create takes a pointer to something not const, hence a copy. It lives in this
    // function's frame, which is enough because the join below comes before the return.
    std::function<void()> copy = work;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      (*static_cast<std::function<void()>*>(argument))();
                      return nullptr;
                  },
                  &copy),
              0);
    // Waiting here makes the call behave like a plain one: the work is over when it returns, and
    // the fixture's members are never used by two threads at once.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// What a question asks and what it answers, as text.
struct Ask
{
    enum Kind
    {
        Values,   // entity, attribute: the values' keys, or <none>
        Entities, // attributes: the entities' keys, or <failed>
        Related   // candidate values: "candidate=[keys]" each
    };
    Kind kind;
    // One key for Values; for the other kinds a list of keys parted by spaces.
    std::wstring first;
    // Read for Values only, and left empty otherwise.
    std::wstring second;
    // Compared by Check. Tests that call Answer themselves leave it empty and compare the result
    // on the spot.
    std::wstring answer;
};

// One load and the questions put to it. The isa facts are always loaded besides `topics`, and a
// count of 0 in `logged` says that the text must not appear.
struct Case
{
    const char* what;
    std::vector<FactRow> facts;
    std::vector<std::wstring> topics;
    std::vector<Ask> asks;
    // Texts logged, and how often.
    std::vector<std::pair<std::wstring, size_t>> logged;
};

// Cuts each character down to a char, which is right for the ASCII keys used here. It serves
// failure messages only, so no comparison depends on it.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Runs of spaces count as one and an empty text gives no words, so a question with an empty
// `first` reaches the engine as an empty list, not as a list with one empty key.
std::vector<std::wstring> Words(const std::wstring& text)
{
    std::vector<std::wstring> words;
    std::wistringstream in(text);
    for (std::wstring word; in >> word;)
        words.push_back(word);
    return words;
}

class InferenceTest : public EngineTest
{
protected:
    // With `loaded` null a failed load fails the test; a test that expects a refusal passes a
    // pointer and judges the result itself.
    YDKPtr<YICInferenceEngine> Load(const std::vector<FactRow>& facts, const std::vector<std::wstring>& topics,
                                    bool isa = true, YOSBOOL* loaded = nullptr)
    {
        // Kept in the member so that a test can ask the knowledge base afterwards which attributes
        // were queried.
        m_knowledge.Attach(new FakeKnowledgeBase(*m_maker, facts));
        return LoadFrom(topics, isa, loaded);
    }
    // Apart from Load so that a test can first prepare `m_knowledge`, with a failing query or
    // added elements, and load from it then.
    YDKPtr<YICInferenceEngine> LoadFrom(const std::vector<std::wstring>& topics, bool isa = true,
                                        YOSBOOL* loaded = nullptr)
    {
        YDKPtr<YICInferenceEngine> engine;
        engine.Attach(new YICInferenceEngineImpl());
        EXPECT_TRUE(engine->SetKnowledgeBase(m_knowledge.Get()));
        const YDKPtr<YICItem> isaAttribute = m_maker->Attribute(L"isa");
        // The list of topics is a temporary that lives to the end of this statement, so it lasts
        // for the whole call.
        const YOSBOOL result = engine->LoadData(L"en_us", L"SCIENCE", 8, 10, Attributes(topics).Get(),
                                                isa ? isaAttribute.Get() : nullptr);
        if (loaded != nullptr)
            *loaded = result;
        else
            EXPECT_TRUE(result);
        return engine;
    }
    YDKPtr<YOSList> Attributes(const std::vector<std::wstring>& keys)
    {
        std::vector<YDKPtr<YICItem>> items;
        for (const std::wstring& key : keys)
            items.push_back(m_maker->Attribute(key));
        return m_maker->List(items);
    }
    // Turns the engine's reply into text so that a table can hold it. A call that fails and one
    // that succeeds with nothing stay apart for Entities: "<failed>" for an attribute that was not
    // loaded, an empty text for one without facts.
    std::wstring Answer(YICInferenceEngine* engine, const Ask& ask)
    {
        if (ask.kind == Ask::Values)
        {
            YDKPtr<YOSList> values;
            // An unknown entity, an attribute that was not loaded and an entity without values all
            // end here, so only the log tells them apart.
            if (!engine->GetValues(m_maker->Entity(ask.first), m_maker->Attribute(ask.second), &values))
                return L"<none>";
            return Keys(values);
        }
        if (ask.kind == Ask::Entities)
        {
            YDKPtr<YOSList> entities;
            if (!engine->GetEntities(Attributes(Words(ask.first)), &entities))
                return L"<failed>";
            return Keys(entities);
        }
        std::vector<YDKPtr<YICItem>> candidates;
        for (const std::wstring& key : Words(ask.first))
            candidates.push_back(m_maker->Value(key));
        YDKPtr<YOSMap> related;
        if (!engine->GetRelatedValues(m_maker->List(candidates), &related))
            return L"<failed>";
        std::wstring answer;
        for (const YDKPtr<YICItem>& candidate : candidates)
        {
            // The map is looked up by the item's ID wrapped as an object, not by the item, and the
            // wrapped type has to be unsigned int for the keys to match.
            YDKPtr<YDKObject<unsigned int>> id;
            id.Attach(new YDKObject<unsigned int>(unsigned(candidate->GetID())));
            YOSInterface* list = nullptr;
            // Walks the candidates instead of the map, so the text follows the order of the
            // question. A candidate missing from the map would read "stone=[]", which differs from
            // one related only to itself, "stone=[stone]".
            answer += (answer.empty() ? L"" : L" ") + KeyOf(candidate) + L"=[";
            if (related->Lookup(id.Get(), &list))
                answer += Keys(static_cast<YOSList*>(list));
            answer += L"]";
        }
        return answer;
    }
    // The order matters: the log is emptied, the engine loads and answers, then the engine and the
    // knowledge base go, and only then are the nodes counted.
    void Check(const Case& c)
    {
        // A whole table runs within one test, so without this the counts would add up from case to
        // case.
        m_log.Clear();
        {
            // The inner block ends the engine's life before the node count below, which would
            // otherwise find the nodes of a living engine.
            const YDKPtr<YICInferenceEngine> engine = Load(c.facts, c.topics);
            for (const Ask& ask : c.asks)
                EXPECT_EQ(Answer(engine.Get(), ask), ask.answer) << c.what << ": " << Narrow(ask.first);
        }
        m_knowledge.Release();
        for (const auto& line : c.logged)
            EXPECT_EQ(Logged(line.first), line.second) << c.what << ": " << Narrow(line.first);
        // The count is static and covers every engine in the process. Checking after each case
        // names the one that left nodes behind.
        EXPECT_EQ(YICInferenceEngineImpl::GetLiveNodeCount(), 0) << c.what;
    }

    YDKPtr<FakeKnowledgeBase> m_knowledge;
};

const std::vector<std::wstring> kHabitat{L"habitat"};

TEST_F(InferenceTest, InheritanceNegationFilteringAndRelatedValuesFollowTheHierarchy)
{
    // Topic facts are read before isa facts, and entities are listed as they first appear, hence
    // "mammal dog". Values are gathered once for each holder: land on both mammal and dog gives
    // "land land". A negation on the dog strikes out the inherited land but not the dog's own, so
    // both facts together give one "land". An entity whose value equals its key is dropped only
    // while it has no parent: once the mammal is under the animal, it is listed and the animal is
    // dropped. "Get Entities - End" comes twice for three questions because the one about diet
    // fails earlier.
    const std::vector<Case> cases = {
        {"the dog inherits land from the mammal",
         {{L"mammal", L"habitat", L"land"}, {L"dog", L"isa", L"mammal"}},
         kHabitat,
         {{Ask::Values, L"dog", L"habitat", L"land"}, {Ask::Entities, L"habitat", L"", L"mammal dog"}},
         {}},
        {"a negated land removes the inherited land",
         {{L"mammal", L"habitat", L"land"}, {L"dog", L"habitat", L"land", true}, {L"dog", L"isa", L"mammal"}},
         kHabitat,
         {{Ask::Values, L"dog", L"habitat", L"<none>"}, {Ask::Values, L"mammal", L"habitat", L"land"}},
         {{L"No values found\n", 1}}},
        {"a negated and a plain land keep land",
         {{L"mammal", L"habitat", L"land"},
          {L"dog", L"habitat", L"land"},
          {L"dog", L"habitat", L"land", true},
          {L"dog", L"isa", L"mammal"}},
         kHabitat,
         {{Ask::Values, L"dog", L"habitat", L"land"}},
         {}},
        {"a value that the mammal and the dog hold comes twice",
         {{L"mammal", L"habitat", L"land"}, {L"dog", L"habitat", L"land"}, {L"dog", L"isa", L"mammal"}},
         kHabitat,
         {{Ask::Values, L"dog", L"habitat", L"land land"}},
         {}},
        {"isa facts in any order link the whole chain",
         {{L"a", L"isa", L"b"}, {L"b", L"isa", L"z"}, {L"z", L"habitat", L"water"}},
         kHabitat,
         {{Ask::Values, L"a", L"habitat", L"water"}, {Ask::Values, L"b", L"habitat", L"water"}},
         {}},
        {"an unknown parent is skipped and loading goes on",
         {{L"dog", L"isa", L"nowhere"}, {L"cat", L"isa", L"mammal"}, {L"mammal", L"habitat", L"land"}},
         kHabitat,
         {{Ask::Values, L"cat", L"habitat", L"land"}, {Ask::Values, L"dog", L"habitat", L"<none>"}},
         {{L"Entity nowhere not found - ignoring fact\n", 1}}},
        {"a root category is left out and its children without values are listed",
         {{L"mammal", L"class", L"mammal"},
          {L"cat", L"class", L"feline"},
          {L"dog", L"isa", L"mammal"},
          {L"cat", L"isa", L"mammal"}},
         {L"class"},
         {{Ask::Entities, L"class", L"", L"cat dog"}},
         {{L"Filtering entity [mammal]\n", 1}, {L"Same name - entity and value [mammal]\n", 1}}},
        {"the same category with a parent is listed",
         {{L"mammal", L"class", L"mammal"},
          {L"cat", L"class", L"feline"},
          {L"animal", L"class", L"animal"},
          {L"dog", L"isa", L"mammal"},
          {L"mammal", L"isa", L"animal"}},
         {L"class"},
         {{Ask::Entities, L"class", L"", L"mammal cat dog"}},
         {{L"Filtering entity [mammal]\n", 0}, {L"Filtering entity [animal]\n", 1}}},
        {"related values run up and down the hierarchy",
         {{L"animal", L"kind", L"creature"}, {L"dog", L"isa", L"mammal"}, {L"mammal", L"isa", L"animal"}},
         {L"kind"},
         {{Ask::Related, L"animal mammal dog stone", L"",
           L"animal=[animal mammal dog] mammal=[mammal animal dog] dog=[dog mammal animal] stone=[stone]"}},
         {{L"Found 3 related values ids for [mammal]\n", 1}, {L"Found 1 related values ids for [stone]\n", 1}}},
        {"of two entities with one key the later is found",
         {{L"dog", L"habitat", L"land"}, {L"dog", L"habitat", L"water", false, 9999}, {L"puppy", L"isa", L"dog"}},
         kHabitat,
         {{Ask::Values, L"puppy", L"habitat", L"water"}},
         {}},
        {"an attribute that was not loaded fails, one without facts yields nothing",
         {{L"dog", L"habitat", L"land"}},
         {L"habitat", L"legs"},
         {{Ask::Entities, L"diet", L"", L"<failed>"},
          {Ask::Entities, L"legs", L"", L""},
          {Ask::Entities, L"legs habitat", L"", L"dog"},
          {Ask::Values, L"dog", L"diet", L"<none>"},
          {Ask::Values, L"cow", L"habitat", L"<none>"}},
         {{L"Attribute not found[diet]\n", 1},
          {L"Attribute not found [diet]\n", 1},
          {L"Entity not found [cow]\n", 1},
          {L"Get Entities - End\n", 2}}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_F(InferenceTest, AnEmptyTopicListLoadsOnlyTheIsaFacts)
{
    const YDKPtr<YICInferenceEngine> engine =
        Load({{L"mammal", L"habitat", L"land"}, {L"dog", L"isa", L"mammal"}}, {});
    // The habitat row is in the knowledge base but is never asked for, so habitat counts as not
    // loaded below and its question fails.
    EXPECT_EQ(m_knowledge->Asked(), std::vector<std::wstring>{L"isa"});
    EXPECT_EQ(Answer(engine.Get(), {Ask::Entities, L"", L"", L""}), L"");
    // The empty list above succeeds with nothing, while a list naming an attribute that was not
    // loaded fails as a whole.
    EXPECT_EQ(Answer(engine.Get(), {Ask::Entities, L"habitat", L"", L""}), L"<failed>");
    // The isa facts made the dog and the mammal, with no values.
    EXPECT_EQ(Answer(engine.Get(), {Ask::Related, L"mammal", L"", L""}), L"mammal=[mammal]");
    YDKPtr<YOSList> none;
    // A null list is refused and the output pointer stays null. An empty list of candidates is
    // refused too, unlike the empty list of attributes that GetEntities accepts.
    EXPECT_FALSE(engine->GetEntities(nullptr, &none));
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(engine->GetRelatedValues(m_maker->List({}), nullptr));
    YDKPtr<YOSMap> related;
    EXPECT_FALSE(engine->GetRelatedValues(m_maker->List({}), &related));
    EXPECT_TRUE(related.IsNull());
}

// Facts are outside data: what is wrong is left out with a line, the rest
// loads, and nothing stays half linked.
TEST_F(InferenceTest, FactsThatAreNotWhatTheyShouldBeAreLeftOut)
{
    {
        // The cow's row is returned for habitat but its fact names diet, an attribute that was not
        // loaded. The two rows with an empty entity key come one from each query, habitat and isa.
        const YDKPtr<YICInferenceEngine> engine = Load({{L"", L"habitat", L"land"},
                                                        {L"cat", L"habitat", L"land"},
                                                        {L"cow", L"habitat", L"land", false, 0, L"diet"},
                                                        {L"", L"isa", L"cat"},
                                                        {L"kitten", L"isa", L"cat"}},
                                                       kHabitat);
        // The kitten is listed through the cat's land, so the faulty isa row before it did not
        // stop the linking.
        EXPECT_EQ(Answer(engine.Get(), {Ask::Entities, L"habitat", L"", L""}), L"cat kitten");
        EXPECT_EQ(Answer(engine.Get(), {Ask::Values, L"cow", L"habitat", L""}), L"<none>");
        EXPECT_EQ(Logged(L"Entity without key [1000] - ignoring fact\n"), 2u);
        EXPECT_EQ(Logged(L"Attribute not loaded [diet] - ignoring fact\n"), 1u);
    }
    // An element that is no fact.
    {
        // A string object among the facts. It is returned for both queries, which is why one line
        // each for habitat and isa is expected below.
        YDKPtr<YOSString> stray;
        g_oObjectFactory->CreateString(L"not a fact", &stray);
        m_knowledge.Attach(new FakeKnowledgeBase(*m_maker, {{L"cat", L"habitat", L"land"}}));
        m_knowledge->AddCopies(stray.Get(), 1);
        // No `loaded` is passed, so the load itself must succeed in spite of the stray element.
        const YDKPtr<YICInferenceEngine> engine = LoadFrom(kHabitat);
        EXPECT_EQ(Answer(engine.Get(), {Ask::Values, L"cat", L"habitat", L""}), L"land");
        EXPECT_EQ(Logged(L"Incomplete fact for attribute [habitat] - ignoring fact\n"), 1u);
        EXPECT_EQ(Logged(L"Incomplete fact for attribute [isa] - ignoring fact\n"), 1u);
    }
    // A query that fails ends the load before the isa facts.
    {
        m_knowledge.Attach(new FakeKnowledgeBase(*m_maker, {{L"cat", L"habitat", L"land"}}));
        m_knowledge->FailFor(L"habitat");
        // Starts as true so that the check below can pass only if the load really reported a
        // failure.
        YOSBOOL loaded = 1;
        const YDKPtr<YICInferenceEngine> engine = LoadFrom({L"habitat", L"legs"}, true, &loaded);
        EXPECT_FALSE(loaded);
        // Neither legs nor isa follows: the first failed query ends the load.
        EXPECT_EQ(m_knowledge->Asked(), std::vector<std::wstring>{L"habitat"});
    }
    // More facts than a subject can have: refused before any is read.
    {
        m_knowledge.Attach(new FakeKnowledgeBase(*m_maker, {{L"cat", L"legs", L"4"}}));
        YDKPtr<YICFact> fact;
        m_factory->CreateFact(1, m_maker->Entity(L"cow"), m_maker->Attribute(L"habitat"), m_maker->Value(L"land"),
                              L"SCIENCE", 5, 13, 0, nullptr, &fact);
        // The copies come on top of the one row for legs, which makes 100,001, one more than the
        // limit. The copied fact is complete, so its number is the only ground for refusing.
        m_knowledge->AddCopies(fact.Get(), YIC_INFERENCE_MAX_FACTS);
        YOSBOOL loaded = 1;
        const YDKPtr<YICInferenceEngine> engine = LoadFrom({L"legs", L"habitat"}, true, &loaded);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(m_knowledge->Asked(), std::vector<std::wstring>{L"legs"});
        EXPECT_EQ(Logged(L"Too many facts [100001] for attribute [legs] - load refused\n"), 1u);
        // After a refusal even the attribute whose query was answered counts as not loaded, so no
        // half-filled engine gives answers.
        EXPECT_EQ(Answer(engine.Get(), {Ask::Entities, L"legs", L"", L""}), L"<failed>");
        EXPECT_EQ(Answer(engine.Get(), {Ask::Entities, L"habitat", L"", L""}), L"<failed>");
        // Checked while the engine is still alive, which shows that no node was made, not merely
        // that all were released.
        EXPECT_EQ(YICInferenceEngineImpl::GetLiveNodeCount(), 0) << "nothing was read";
    }
    m_knowledge.Release();
    EXPECT_EQ(YICInferenceEngineImpl::GetLiveNodeCount(), 0);
}

// An isa cycle in a content pack: the fact that closes it is left out with
// one line naming both entities, and every walk ends, on a stack of 64 KiB.
TEST_F(InferenceTest, CyclesDiamondsAndDeepChainsLoadAnswerAndEndOnASmallStack)
{
    // Spread over the 10,000 links below, 65,536 bytes leave fewer than 7 for each, so a walk that
    // calls itself once per link cannot fit. Linking, answering and releasing the nodes all have
    // to loop instead.
    const size_t kStack = 64 * 1024;
    // In the first case a isa b is kept and b isa a, which closes the circle, is dropped: b gets
    // no land from a, yet each is still related to the other. In the diamond the bottom reaches
    // the top through left and through right, hence "land land". Related lists name only
    // candidates of the question, so left and right are missing there, while the bottom comes
    // twice, once per path.
    const std::vector<Case> cases = {
        {"a isa b isa a",
         {{L"a", L"habitat", L"land"}, {L"a", L"isa", L"b"}, {L"b", L"isa", L"a"}},
         kHabitat,
         {{Ask::Values, L"a", L"habitat", L"land"},
          {Ask::Values, L"b", L"habitat", L"<none>"},
          {Ask::Entities, L"habitat", L"", L"a"},
          {Ask::Related, L"a b", L"", L"a=[a b] b=[b a]"}},
         {{L"Entity b would be its own ancestor through a - ignoring fact\n", 1}}},
        {"a isa a",
         {{L"a", L"habitat", L"land"}, {L"a", L"isa", L"a"}},
         kHabitat,
         {{Ask::Values, L"a", L"habitat", L"land"}, {Ask::Related, L"a", L"", L"a=[a]"}},
         {{L"Entity a would be its own ancestor through a - ignoring fact\n", 1}}},
        {"a diamond gives the top's value once per path",
         {{L"top", L"habitat", L"land"},
          {L"bottom", L"isa", L"left"},
          {L"bottom", L"isa", L"right"},
          {L"left", L"isa", L"top"},
          {L"right", L"isa", L"top"}},
         kHabitat,
         {{Ask::Values, L"bottom", L"habitat", L"land land"},
          {Ask::Entities, L"habitat", L"", L"top bottom left right"},
          {Ask::Related, L"top bottom", L"", L"top=[top bottom bottom] bottom=[bottom top top]"}},
         {{L"ancestor", 0}}},
    };
    // All of Check runs on the small stack, so the release of the engine's nodes is covered as
    // well as the questions.
    RunOnStack(kStack, [&] {
        for (const Case& c : cases)
            Check(c);
    });

    // A chain of 10,000 links, its facts given from the bottom up and from
    // the top down.
    const int kDepth = 10000;
    std::vector<FactRow> upwards;
    // Links e0 to e1 and so on up to e9999 to e10000, which makes 10,001 entities.
    for (int i = 0; i < kDepth; ++i)
        upwards.push_back({L"e" + std::to_wstring(i), L"isa", L"e" + std::to_wstring(i + 1)});
    // Only the top holds a value, so the answer for e0 has to come through every link.
    upwards.push_back({L"e" + std::to_wstring(kDepth), L"habitat", L"land"});
    // Reversed, each isa fact finds its parent already linked to the top, whereas upwards each new
    // parent is set above a chain that has grown below it. Both orders must give the same engine.
    std::vector<FactRow> downwards(upwards.rbegin(), upwards.rend());
    for (const std::vector<FactRow>* facts : {&upwards, &downwards})
        RunOnStack(kStack, [&] {
            // Made inside the work, so the engine is also destroyed on the small stack.
            const YDKPtr<YICInferenceEngine> engine = Load(*facts, kHabitat);
            EXPECT_EQ(Answer(engine.Get(), {Ask::Values, L"e0", L"habitat", L""}), L"land");
            YDKPtr<YOSList> entities;
            ASSERT_TRUE(engine->GetEntities(Attributes(kHabitat), &entities));
            // Every entity is listed, the 10,000 that inherit land as well as the one that holds
            // it.
            EXPECT_EQ(entities->GetCount(), uint32_t(kDepth + 1));
            EXPECT_EQ(Answer(engine.Get(), {Ask::Related, L"e0 e10000", L"", L""}), L"e0=[e0 e10000] e10000=[e10000 e0]");
        });
    m_knowledge.Release();
    // Load does not empty the log; the last to do so was Check for the diamond. The count
    // therefore covers both chains, and none of their links was taken for a cycle.
    EXPECT_EQ(Logged(L"ancestor"), 0u);
}

TEST_F(InferenceTest, TheEngineKeepsTheInterfaceContract)
{
    YDKPtr<YICInferenceEngine> engine;
    // A fresh engine with no knowledge base is enough here, as only its interfaces are tested and
    // nothing is loaded.
    engine.Attach(new YICInferenceEngineImpl());
    yoreltest::ExpectInterfaceContract(engine.Get(), {IID_YICInferenceEngine});
}
} // namespace
} // namespace wizardtest
