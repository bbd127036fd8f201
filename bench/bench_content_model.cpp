// The activity wizard's questions through the local repository's knowledge
// base (items made and named in the locale) against the same questions to
// the content database layer alone, in the same run, on a generated
// repository of 10,000 facts, 200 attributes and 3 languages: subjects,
// ages, attributes with at least 2 values, then the values and the entities
// of the first value of every attribute.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "BenchContent.h"
#include "BenchRatio.h"
#include "ContentPackWriter.h"
#include "YDKServices.h"
#include "YICCatalogServices.h"
#include "YICLocalRepositoryImpl.h"
#include "YOSCore.h"

namespace
{
// Both sides ask with these same five values; changing one changes the questions for both.
const wchar_t* const kLocale = L"en_us";
const wchar_t* const kSubject = L"Subject0";
const int32_t kMinAge = 6;
const int32_t kMaxAge = 8;
const int32_t kMinValues = 2;

// On average an attribute has 10,000 / 200 = 50 facts, and with 10 values each that is 5 facts to
// a value, which leaves the minimum of 2 values well within reach.
contenttest::PackShape BenchShape()
{
    contenttest::PackShape shape;
    shape.facts = 10000;
    shape.entities = 5000;
    shape.attributes = 200;
    shape.valuesPerAttribute = 10;
    shape.languages = 3;
    shape.assets = 50;
    shape.subjects = 4;
    return shape;
}

// Walks from subjects down to entities and stops with false at the first question that fails. The
// answers are dropped; only the asking counts.
bool AskTheKnowledgeBase(YICKnowledgeBase* knowledge)
{
    YDKPtr<YOSList> subjects;
    YDKPtr<YOSArray> ages;
    YDKPtr<YOSList> attributes;
    // GetAttributes reports success as 0, unlike its neighbours, which return true. An empty
    // subject list counts as a failure, so a repository without content is not timed as a fast
    // one.
    if (!knowledge->GetSubjects(kLocale, 0, 0, &subjects) || subjects->IsEmpty() ||
        !knowledge->GetAges(kSubject, &ages) ||
        knowledge->GetAttributes(kLocale, kSubject, kMinAge, kMaxAge, kMinValues, &attributes) != 0)
        return false;
    YDKPtr<YOSEnumeration> walk;
    attributes->CreateEnumeration(&walk);
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        YICItem* attribute = static_cast<YICItem*>(element);
        YDKPtr<YOSList> values;
        YDKPtr<YOSList> entities;
        YOSInterface* first = nullptr;
        // The three calls depend on each other in this order: the attribute yields its values, and
        // the head of that list is the value whose entities are asked for.
        if (!knowledge->GetAttributeValues(kLocale, kSubject, kMinAge, kMaxAge, attribute, &values) ||
            !values->GetHead(&first) ||
            !knowledge->GetEntities(kLocale, attribute, static_cast<YICItem*>(first), kSubject, kMinAge, kMaxAge,
                                    &entities))
            return false;
    }
    return true;
}

// Puts the questions to the database directly and works with record IDs where the other side
// passes items. It must follow any change to AskTheKnowledgeBase, or the ratio no longer compares
// like with like.
bool AskTheLayer(YICDatabase& db)
{
    YDKPtr<YOSList> subjects;
    YDKPtr<YOSList> locales;
    YDKPtr<YOSArray> ages;
    YDKPtr<YOSArray> attributes;
    if (!g_oObjectFactory->CreateList(&subjects) || !g_oObjectFactory->CreateList(&locales) ||
        !db.GetSubjects(subjects.Get()))
        return false;
    YDKPtr<YOSEnumeration> walk;
    subjects->CreateEnumeration(&walk);
    while (walk->HasMore())
    {
        YOSInterface* subject = nullptr;
        walk->GetNext(&subject);
        // One list serves all subjects, so it is emptied before each query to keep the locales of
        // the previous subject out.
        locales->RemoveAll();
        if (!db.GetSubjectLocales(static_cast<YOSString*>(subject)->GetBuffer(), locales.Get()))
            return false;
    }
    YICLanguageRecord language;
    // The null check matters because the loop below reads the count through this pointer. An array
    // with no elements passes, and the function then returns true without asking for values or
    // entities.
    if (!db.GetAges(kSubject, ages) || !db.GetLanguageID(kLocale, language) ||
        !db.GetAttributes(kLocale, kSubject, kMinAge, kMaxAge, kMinValues, attributes) || attributes.IsNull())
        return false;
    for (uint32_t i = 0; i < attributes->GetCount(); ++i)
    {
        YOSInterface* element = nullptr;
        attributes->GetAt(i, &element);
        // The array hands out plain interface pointers; the cast relies on GetAttributes filling
        // it with these records, whose ID keys the next two queries.
        const int32_t attribute = static_cast<YICContentPackDTO::YICEAVDTO*>(element)->ID;
        YDKPtr<YOSArray> values;
        YDKPtr<YOSArray> entities;
        YOSInterface* first = nullptr;
        if (!db.GetAttributeValues(kSubject, kMinAge, kMaxAge, attribute, values) || !values->GetAt(0, &first) ||
            !db.GetEntities(kSubject, kMinAge, kMaxAge, attribute,
                            static_cast<YICContentPackDTO::YICEAVDTO*>(first)->ID, entities))
            return false;
    }
    return true;
}

void BM_WizardThroughTheKnowledgeBase(benchmark::State& state)
{
    // Must come before the repository path is asked for. Being declared first, it is also
    // destroyed last, after the repository and the layer that use the file.
    benchcontent::BenchInstallation installation("model");
    YDKString path;
    if (!installation.IsReady() || !YICDefaultRepositoryPath(path))
    {
        state.SkipWithError("no installation");
        return;
    }
    {
        // The writer lives in a block of its own and is closed at its end, so the generated
        // content is complete before the two readers open the same file.
        YICDatabase writer(path.GetBuffer());
        if (!writer.CreateDatabase() || !writer.Open() ||
            !contenttest::WritePackInTransaction(writer, contenttest::GeneratePack(L"Bench", BenchShape())).empty())
        {
            state.SkipWithError("no repository");
            return;
        }
        writer.Close();
    }
    YDKPtr<YICLocalRepositoryImpl> repository;
    repository.Attach(new YICLocalRepositoryImpl(path.GetBuffer()));
    YDKPtr<YICKnowledgeBase> knowledge;
    YICDatabase layer(path.GetBuffer());
    // The repository's Open returns 0 on success, the layer's returns true. Both stay open for the
    // whole run, so the cost of opening is in neither side.
    if (repository->Open() != 0 || !repository->GetKnowledgeBase(&knowledge) || !layer.Open())
    {
        state.SkipWithError("cannot open");
        return;
    }
    RunRatio(
        state, [&] { return AskTheKnowledgeBase(knowledge.Get()); }, [&] { return AskTheLayer(layer); });
    // The knowledge base came from the repository, so it is let go before the repository closes.
    knowledge.Release();
    repository->Close();
    layer.Close();
}
} // namespace

// A fixed count of 20 iterations, instead of letting the library choose one by elapsed time.
BENCHMARK(BM_WizardThroughTheKnowledgeBase)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
