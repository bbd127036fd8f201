// The value order of the wizard's lists, as a table: which kind a list of
// values is and how it sorts, through content items and bucket handles in
// the current locale, with equal values keeping their order; the laws every
// comparator keeps; the distractor bucket last; numbers read alike in every
// locale.
#include <clocale>
#include <functional>

#include "EngineTestSupport.h"
#include "YICActivityBucket.h"
#include "YICValueOrder.h"

namespace wizardtest
{
namespace
{
// Makes items and bucket handles from plain texts, so that one table of values can be sent through
// both kinds of list.
class ValueOrderTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        YDKPtr<YOSString> locale;
        ASSERT_TRUE(g_oSystem->GetLocale(&locale));
        // The locale's name serves below as the property name under which an item keeps its text.
        m_locale = locale->GetBuffer();
        m_attribute = m_maker->Attribute(L"grade");
    }
    void TearDown() override
    {
        // Members of the fixture are destroyed after TearDown has run, so the attribute has to be
        // let go by hand before the base takes its services down.
        m_attribute.Release();
        EngineTest::TearDown();
    }

    // A value item whose text in the current locale is the text.
    YDKPtr<YICItem> Value(const std::wstring& text)
    {
        YDKPtr<YICItem> item;
        // The number is raised before use, so the first item is 70001 and no two items of a test
        // share an ID or a key.
        m_factory->CreateValue(++m_nextID, nullptr, &item);
        item->SetProperty(YIC_PROPERTY_KEY, (L"key" + std::to_wstring(m_nextID)).c_str());
        // The text is stored both as the property and as the extended property of the locale. The
        // key holds a different text, so a sort that read it by mistake would show.
        item->SetProperty(m_locale.c_str(), text.c_str());
        item->SetExtendedProperty(m_locale.c_str(), text.c_str());
        return item;
    }
    YDKPtr<YOSArray> Items(const std::vector<std::wstring>& texts)
    {
        YDKPtr<YOSArray> array;
        g_oObjectFactory->CreateArray(&array);
        for (const std::wstring& text : texts)
            array->Add(Value(text).Get());
        return array;
    }
    // A bucket named by the text (none: the distractor bucket) and its handle.
    YDKPtr<YICActivityBucketDAO> Bucket(const wchar_t* text)
    {
        // Stays null without a text, and a bucket without filters is what the sort treats as the
        // distractor bucket.
        YDKPtr<YOSList> filters;
        if (text != nullptr)
        {
            YDKPtr<YICActivityBucketFilter> filter;
            filter.Attach(new YICActivityBucketFilter(m_attribute, Value(text), false));
            g_oObjectFactory->CreateList(&filters);
            filters->AddTail(filter.Get());
        }
        YDKPtr<YICActivityBucket> bucket;
        bucket.Attach(new YICActivityBucket(m_locale.c_str(), filters, nullptr, nullptr));
        YDKPtr<YICActivityBucketDAO> view;
        // The handle is given the address of the fixture's sequence together with its present
        // number.
        view.Attach(new YICActivityBucketDAO(bucket, &m_sequence, m_sequence.number));
        return view;
    }
    // Reads the texts in the collection's current order, which is how the tests see the outcome of
    // a sort.
    std::vector<std::wstring> Texts(YOSCollection* elements, int32_t kind)
    {
        std::vector<std::wstring> texts;
        for (YOSInterface* element : ElementsOf<YOSInterface>(elements))
            texts.push_back(YICElementText(element, kind));
        return texts;
    }

    std::wstring m_locale;
    YDKPtr<YICItem> m_attribute;
    int32_t m_nextID = 70000;
    FakeSequence m_sequence;
};

// One list with the kind it must be recognised as and the order it must end in. The last column
// tells stable sorting from mere sorting wherever values are equal.
struct SortRow
{
    const char* what;
    std::vector<std::wstring> values;
    int32_t kind;
    std::vector<std::wstring> sorted;
};

const std::vector<SortRow>& SortRows()
{
    // In the tolerance rows 1.00001 and 1 differ by 0.00001, less than 0.0001, and count as equal.
    // With the rests b and a the rest decides and 1 a comes first; without rests the original
    // order stays.
    static const std::vector<SortRow> rows = {
        {"numbers, not as texts", {L"2", L"10", L"1.5"}, YIC_VALUE_KIND_NUMBER, {L"1.5", L"2", L"10"}},
        {"fractions", {L"1/2", L"1/3", L"3/4"}, YIC_VALUE_KIND_FRACTION, {L"1/3", L"1/2", L"3/4"}},
        {"equal fractions by their rests", {L"2/4 b", L"1/2 a"}, YIC_VALUE_KIND_FRACTION, {L"1/2 a", L"2/4 b"}},
        {"equal fractions keep their order", {L"2/4", L"1/2"}, YIC_VALUE_KIND_FRACTION, {L"2/4", L"1/2"}},
        {"percentages", {L"10%", L"5%", L"50%"}, YIC_VALUE_KIND_PERCENTAGE, {L"5%", L"10%", L"50%"}},
        {"hyphenated ranges are texts", {L"8-10", L"5-7"}, YIC_VALUE_KIND_TEXT, {L"5-7", L"8-10"}},
        {"Roman numerals", {L"I", L"IV", L"X", L"IX"}, YIC_VALUE_KIND_ROMAN, {L"I", L"IV", L"IX", L"X"}},
        {"Grade IV makes a text list", {L"IV", L"Grade IV", L"I"}, YIC_VALUE_KIND_TEXT, {L"Grade IV", L"I", L"IV"}},
        {"lower-case iv is a text", {L"v", L"iv"}, YIC_VALUE_KIND_TEXT, {L"iv", L"v"}},
        {"equal numbers by their rests", {L"3 pears", L"3 apples"}, YIC_VALUE_KIND_NUMBER, {L"3 apples", L"3 pears"}},
        {"within 0.0001 is equal", {L"1.00001 b", L"1 a"}, YIC_VALUE_KIND_NUMBER, {L"1 a", L"1.00001 b"}},
        {"equal within 0.0001 keep their order", {L"1.00001", L"1"}, YIC_VALUE_KIND_NUMBER, {L"1.00001", L"1"}},
        {"the first value is not tested again", {L"1/2", L"10%"}, YIC_VALUE_KIND_PERCENTAGE, {L"1/2", L"10%"}},
        {"an ellipsis in a number", {L"5\u20267", L"3"}, YIC_VALUE_KIND_NUMBER, {L"3", L"5\u20267"}},
        {"blank texts count as 0 with no rest", {L"2", L"  ", L"1"}, YIC_VALUE_KIND_NUMBER, {L"  ", L"1", L"2"}},
        {"texts trimmed, capitals first", {L" b", L"a", L"B "}, YIC_VALUE_KIND_TEXT, {L"B ", L"a", L" b"}},
        {"no values at all", {}, YIC_VALUE_KIND_NUMBER, {}},
    };
    return rows;
}

TEST_F(ValueOrderTest, AListSortsByTheKindOfItsValues)
{
    for (const SortRow& row : SortRows())
    {
        EXPECT_EQ(YICClassifyTexts(row.values), row.kind) << row.what;
        // Through content items in the current locale.
        const YDKPtr<YOSArray> items = Items(row.values);
        EXPECT_EQ(YICClassifyValues(items, YIC_ELEMENT_ITEMS), row.kind) << row.what;
        // The result is true for any list with elements, even one already in order, and false for
        // the empty one.
        EXPECT_EQ(YICSortValues(items, YIC_ELEMENT_ITEMS) != 0, !row.values.empty()) << row.what;
        EXPECT_EQ(Texts(items, YIC_ELEMENT_ITEMS), row.sorted) << row.what;
        // Through bucket handles, named by the same texts.
        YDKPtr<YOSArray> buckets;
        g_oObjectFactory->CreateArray(&buckets);
        // The buckets are built from the row's values and not from the items, which are sorted by
        // now, so the second sort starts from the unsorted order again.
        for (const std::wstring& value : row.values)
            buckets->Add(Bucket(value.c_str()).Get());
        EXPECT_EQ(YICSortValues(buckets, YIC_ELEMENT_BUCKETS) != 0, !row.values.empty()) << row.what;
        EXPECT_EQ(Texts(buckets, YIC_ELEMENT_BUCKETS), row.sorted) << row.what;
    }
    EXPECT_FALSE(YICSortValues(nullptr, YIC_ELEMENT_ITEMS));
}

// Irreflexive, asymmetric, transitive, and equality transitive too, over
// every value of the table and values around the 0.0001 step.
TEST_F(ValueOrderTest, EveryComparatorIsAStrictWeakOrdering)
{
    // A plain tolerance would fail here: 0.99996 is within 0.0001 of 1, and 1 of 1.00008, yet the
    // outer two are 0.00012 apart, so equality would not be transitive. Zero denominators, blank
    // texts and unusual numerals are mixed in as well.
    std::vector<std::wstring> values = {L"1",       L"1.00004", L"1.00008", L"0.99996", L"1.00005 a",
                                        L"1.00005", L"0/0",     L"1/0",     L"2/0 x",   L"0/1",
                                        L"",        L"   ",     L"MMXIV",   L"IC",      L"XCIX b"};
    for (const SortRow& row : SortRows())
        values.insert(values.end(), row.values.begin(), row.values.end());
    const std::vector<std::pair<const char*, YICTextLessFunction>> comparators = {
        {"text", &YICTrimmedTextLess},
        {"number", &YICNumberLess},
        {"fraction", &YICFractionLess},
        {"roman", &YICRomanLess}};
    for (const auto& comparator : comparators)
    {
        // Each pair compared once.
        const size_t n = values.size();
        // With the table's 40 values the list has 55, which makes 3025 comparisons. The 166375
        // triples below then only look results up.
        std::vector<std::vector<bool>> less(n, std::vector<bool>(n));
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                less[i][j] = comparator.second(values[i], values[j]);
        const auto Equal = [&](size_t i, size_t j) { return !less[i][j] && !less[j][i]; };
        // Violations are counted rather than expected one by one, so a faulty comparator gives one
        // message with its name instead of thousands.
        size_t broken = 0;
        for (size_t a = 0; a < n; ++a)
        {
            broken += less[a][a] ? 1 : 0;
            for (size_t b = 0; b < n; ++b)
            {
                broken += less[a][b] && less[b][a] ? 1 : 0;
                for (size_t c = 0; c < n; ++c)
                {
                    broken += less[a][b] && less[b][c] && !less[a][c] ? 1 : 0;
                    broken += Equal(a, b) && Equal(b, c) && !Equal(a, c) ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(broken, 0u) << comparator.first;
    }
}

TEST_F(ValueOrderTest, TokensRomanNumeralsAndIntegersAreReadAsTheWizardNeeds)
{
    EXPECT_EQ(YICTokens(L"  3  big   apples "), (std::vector<std::wstring>{L"3", L"big", L"apples"}));
    // The rest is what follows the first token, with the remaining tokens joined by single spaces,
    // however many blanks stood between them.
    EXPECT_EQ(YICRestOfText(L"  3  big   apples "), L"big apples");
    EXPECT_EQ(YICRestOfText(L"3"), L"");
    EXPECT_EQ(YICTrimmed(L"\t a b \n"), L"a b");
    // Loose forms are read as well: IIII adds up to 4, and IC is 100 less 1, so 99. A text that is
    // no numeral gives 0, as the empty one does.
    const std::vector<std::pair<std::wstring, uint64_t>> romans = {
        {L"XIV", 14}, {L"XCIX", 99}, {L"IIII", 4}, {L"IC", 99}, {L"MMXXIV", 2024}, {L"", 0}, {L"A", 0}};
    for (const auto& roman : romans)
        EXPECT_EQ(YICRomanNumeralValue(roman.first), roman.second)
            << std::string(roman.first.begin(), roman.first.end());
    // Leading blanks and a sign are accepted, reading stops at the first other character, and a
    // number out of range is held at the nearest limit instead of wrapping round.
    const std::vector<std::pair<const wchar_t*, int32_t>> integers = {
        {L"12", 12},       {L"  -7 apples", -7},         {L"+5", 5},   {L"x1", 0},
        {L"", 0},          {L"99999999999", INT32_MAX},  {L"-99999999999", INT32_MIN},
        {L"2147483647", INT32_MAX}};
    for (const auto& integer : integers)
        EXPECT_EQ(YICParseInteger(integer.first), integer.second);
    EXPECT_EQ(YICParseInteger(nullptr), 0);
    EXPECT_FLOAT_EQ(YICReadFloat(L"50%"), 50.0f);
    EXPECT_FLOAT_EQ(YICReadFloat(L"5\u20267"), 5.0f);
    // The longest readable beginning counts: .5e1 is 0.5 times 10, and an exponent without digits
    // is ignored. The word nan must read as 0, since a real NaN compares false with everything and
    // would upset the ordering.
    EXPECT_FLOAT_EQ(YICReadFloat(L".5e1x"), 5.0f);
    EXPECT_FLOAT_EQ(YICReadFloat(L"1e"), 1.0f);
    EXPECT_FLOAT_EQ(YICReadFloat(L"."), 0.0f);
    EXPECT_FLOAT_EQ(YICReadFloat(L"nan"), 0.0f);

    // A locale that writes decimal commas reads the same numbers.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Where the locale is not installed, these checks are passed over. A reader that followed the
    // locale would stop at the point and take 1.25 and 1.5 both as 1.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr)
    {
        EXPECT_FLOAT_EQ(YICReadFloat(L"1.5"), 1.5f);
        EXPECT_TRUE(YICNumberLess(L"1.25", L"1.5"));
    }
    // The numeric locale belongs to the whole process, so it is put back for the tests that
    // follow.
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST_F(ValueOrderTest, TheDistractorBucketComesLast)
{
    // Builds a list from the names, null standing for the distractor bucket, sorts it and joins
    // the resulting texts with commas.
    const auto Sorted = [&](const std::vector<const wchar_t*>& names, bool expected) {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const wchar_t* name : names)
            list->AddTail(Bucket(name).Get());
        EXPECT_EQ(YICSortBucketList(list) != 0, expected);
        std::wstring order;
        for (const std::wstring& text : Texts(list, YIC_ELEMENT_BUCKETS))
            order += (order.empty() ? L"" : L",") + (text.empty() ? L"<distractors>" : text);
        return order;
    };
    // The order 2, 10 shows that the names were sorted as numbers, so the nameless bucket did not
    // turn the list into texts, where 10 would come first.
    EXPECT_EQ(Sorted({nullptr, L"10", L"2"}, true), L"2,10,<distractors>");
    EXPECT_EQ(Sorted({nullptr}, false), L"<distractors>") << "alone: kept, and false";
    EXPECT_EQ(Sorted({L"land", L"air"}, true), L"air,land");
    // Two without a name: both listed, the last one last.
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    // Both have an empty text, so they are held here to be told apart by their pointers
    // afterwards.
    const YDKPtr<YICActivityBucketDAO> first = Bucket(nullptr);
    const YDKPtr<YICActivityBucketDAO> second = Bucket(nullptr);
    list->AddTail(first.Get());
    list->AddTail(Bucket(L"water").Get());
    list->AddTail(second.Get());
    EXPECT_TRUE(YICSortBucketList(list));
    const std::vector<YOSInterface*> order = ElementsOf<YOSInterface>(list);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], static_cast<YOSInterface*>(first.Get()));
    EXPECT_EQ(order[2], static_cast<YOSInterface*>(second.Get()));
    EXPECT_FALSE(YICSortBucketList(nullptr));
}

TEST_F(ValueOrderTest, TheStableSortsKeepEqualElementsInOrder)
{
    const YDKPtr<YOSArray> array = Items({L"b", L"a 1", L"b", L"a 2"});
    // The pointers are taken before sorting and tell the two equal b items apart. The array keeps
    // the items alive while they are used.
    const std::vector<YOSInterface*> before = ElementsOf<YOSInterface>(array);
    // Only the first letter is compared, so a 1 and a 2 count as equal, as do the two b. Stable
    // sorting then has to give the positions 1, 3, 0, 2.
    YICStableSortArray(array, [](YOSInterface* a, YOSInterface* b) {
        return YICElementText(a, YIC_ELEMENT_ITEMS).substr(0, 1) < YICElementText(b, YIC_ELEMENT_ITEMS).substr(0, 1);
    });
    EXPECT_EQ(ElementsOf<YOSInterface>(array),
              (std::vector<YOSInterface*>{before[1], before[3], before[0], before[2]}));
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    // The list is filled from the saved pointers and so starts in the original order, not in the
    // one the array now has.
    for (YOSInterface* element : before)
        list->AddTail(element);
    YICStableSortList(list, &YICItemTextLess);
    EXPECT_EQ(Texts(list, YIC_ELEMENT_ITEMS), (std::vector<std::wstring>{L"a 1", L"a 2", L"b", L"b"}));
    // The texts of the two b are the same, so only the pointer can show that the earlier one
    // stayed in front.
    EXPECT_EQ(ElementsOf<YOSInterface>(list)[2], before[0]);
    // A null list and a null comparator are both accepted, and the array keeps its four elements.
    YICStableSortList(nullptr, &YICItemTextLess);
    YICStableSortArray(array, nullptr);
    EXPECT_EQ(array->GetCount(), 4u);
}
} // namespace
} // namespace wizardtest
