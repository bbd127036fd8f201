// The value order of the wizard's lists.
#include "YICValueOrder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <utility>

#include "YDKGlobals.h"
#include "YICActivityBucket.h"
#include "YICActivityItem.h"
#include "YICCollectionWalk.h"
#include "YICContentModel.h"

namespace
{
// The ellipsis character is accepted by the number, fraction and percent tests, so a shortened
// "5…" still counts as a number and reads as 5. The Roman test does not accept it.
constexpr wchar_t kEllipsis = 0x2026;
// Values this close count as equal.
constexpr double kValueSteps = 10000.0;

bool AllOf(const std::wstring& token, const wchar_t* allowed)
{
    // wcschr also finds the terminating zero of the allowed set, so a zero character must be
    // refused separately. An empty token passes, as nothing in it is refused.
    for (wchar_t c : token)
        if (c != kEllipsis && (c == 0 || std::wcschr(allowed, c) == nullptr))
            return false;
    return true;
}

// Code point order, as the core string compares.
int CompareTexts(const std::wstring& a, const std::wstring& b)
{
    const size_t common = std::min(a.size(), b.size());
    // The casts make the comparison unsigned, since wchar_t is signed on some platforms. When one
    // text is the start of the other, the shorter comes first: "ab" before "abc".
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return uint32_t(a[i]) < uint32_t(b[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A value as the multiple of 0.0001 it rounds to; NaN counts as 0, so that
// every value has its place.
double Step(double value)
{
    // NaN can arise from infinity over infinity, as in "1e99/1e99". It differs from every number
    // yet is less than none, which would break the strict ordering std::stable_sort requires.
    if (std::isnan(value))
        return 0;
    // Comparing rounded steps, not the difference of two values, keeps equality transitive for the
    // sort. 0.33334 and 0.33326 both become 3333 and count as equal; infinities stay infinite.
    return std::nearbyint(value * kValueSteps);
}

// By the rounded values, then by the rests of the texts.
bool ValueThenRestLess(double a, double b, const std::wstring& textA, const std::wstring& textB)
{
    const double stepA = Step(a);
    const double stepB = Step(b);
    if (stepA != stepB)
        return stepA < stepB;
    // Equal values are settled by what follows the first token: "5 cats" comes before "5.0 dogs".
    return CompareTexts(YICRestOfText(textA), YICRestOfText(textB)) < 0;
}

std::wstring FirstToken(const std::wstring& text)
{
    const std::vector<std::wstring> tokens = YICTokens(text);
    return tokens.empty() ? std::wstring() : tokens.front();
}

// A fraction's value: numerator over denominator, the denominator 1 without
// a second number; a zero denominator puts a positive numerator above every
// fraction and makes 0/0 worth 0.
double FractionValue(const std::wstring& token)
{
    // Collects the non-empty pieces between slashes. "3/4" gives 0.75, "/4" has one piece and
    // gives 4, and in "1/2/3" the third piece is ignored, giving 0.5. An empty token is worth 0.
    std::vector<std::wstring> numbers;
    size_t start = 0;
    while (start <= token.size())
    {
        const size_t slash = token.find(L'/', start);
        const size_t end = slash == std::wstring::npos ? token.size() : slash;
        if (end > start)
            numbers.push_back(token.substr(start, end - start));
        if (slash == std::wstring::npos)
            break;
        start = slash + 1;
    }
    const double numerator = numbers.empty() ? 0.0 : YICReadFloat(numbers[0]);
    const double denominator = numbers.size() >= 2 ? YICReadFloat(numbers[1]) : 1.0;
    if (denominator == 0)
        return numerator == 0 ? 0.0 : (numerator > 0 ? HUGE_VAL : -HUGE_VAL);
    return numerator / denominator;
}

std::wstring CurrentLocale()
{
    YDKPtr<YOSString> locale;
    if (g_oSystem.IsNull() || !g_oSystem->GetLocale(&locale) || locale.IsNull())
        return std::wstring();
    return locale->GetBuffer();
}

std::wstring TextOf(YOSString* text)
{
    return text != nullptr ? std::wstring(text->GetBuffer()) : std::wstring();
}

// Buckets are asked for their name; for other kinds the element is tried as an item first and as
// an activity item second. A null element, one of another type or a failed lookup gives an empty
// text, so callers cannot tell these from a text that is really empty.
std::wstring ElementTextIn(YOSInterface* element, int32_t elementKind, const std::wstring& locale)
{
    if (element == nullptr)
        return std::wstring();
    YDKPtr<YOSString> text;
    if (elementKind == YIC_ELEMENT_BUCKETS)
    {
        YDKPtr<YICActivityBucketDAO> bucket;
        if (element->QueryInterface(IID_YICActivityBucketDAO, bucket.Receive()) &&
            bucket->GetName(locale.c_str(), &text))
            return TextOf(text);
        return std::wstring();
    }
    YDKPtr<YICItem> item;
    // An element that is an item is settled here: without a text in the locale it gives an empty
    // one and is not tried as an activity item.
    if (element->QueryInterface(IID_YICItem, item.Receive()))
        return item->GetProperty(locale.c_str(), &text) ? TextOf(text) : std::wstring();
    YDKPtr<YICActivityItemDAO> handle;
    if (element->QueryInterface(IID_YICActivityItemDAO, handle.Receive()))
        return handle->GetProperty(locale.c_str(), &text) ? TextOf(text) : std::wstring();
    return std::wstring();
}

bool ElementsLess(YOSInterface* a, YOSInterface* b, int32_t elementKind, YICTextLessFunction less)
{
    // Fetches the locale and both texts anew on every comparison. SortByTexts avoids that cost by
    // working on texts read beforehand.
    const std::wstring locale = CurrentLocale();
    return less(ElementTextIn(a, elementKind, locale), ElementTextIn(b, elementKind, locale));
}

void RefillArray(YOSArray* array, const std::vector<YDKPtr<YOSInterface>>& elements)
{
    // The vector must hold its own references, because emptying the array drops the array's.
    array->RemoveAll();
    for (const YDKPtr<YOSInterface>& element : elements)
        array->Add(element.Get());
}

void RefillList(YOSList* list, const std::vector<YDKPtr<YOSInterface>>& elements)
{
    list->RemoveAll();
    for (const YDKPtr<YOSInterface>& element : elements)
        list->AddTail(element.Get());
}

// Elements with their texts, sorted by the texts: every text is read once.
void SortByTexts(std::vector<YDKPtr<YOSInterface>>& elements, const std::vector<std::wstring>& texts,
                 YICTextLessFunction less)
{
    // Sorts positions, not elements, so that texts[i] keeps belonging to elements[i]; both vectors
    // must have the same length. The texts "10" and "9" in number order give the positions 1, 0.
    std::vector<size_t> order(elements.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(texts[a], texts[b]); });
    std::vector<YDKPtr<YOSInterface>> sorted;
    sorted.reserve(order.size());
    for (size_t i : order)
        sorted.push_back(elements[i]);
    elements.swap(sorted);
}
} // namespace

// Splits at the blank character only, so a tab stays inside its token. Runs of blanks make no
// empty tokens: "  5  cats" gives "5" and "cats".
std::vector<std::wstring> YICTokens(const std::wstring& text)
{
    std::vector<std::wstring> tokens;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(L' ', start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start)
            tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

// Strips whatever iswspace accepts, tabs and line ends included. The bounds checks make a text of
// nothing but white space come out empty.
std::wstring YICTrimmed(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(wint_t(text[first])))
        ++first;
    while (last > first && std::iswspace(wint_t(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::wstring YICRestOfText(const std::wstring& text)
{
    const std::vector<std::wstring> tokens = YICTokens(text);
    std::wstring rest;
    // Joining with one blank evens out the spacing, so "5  big   cats" gives "big cats" and
    // spacing alone does not separate two values. A single token has an empty rest.
    for (size_t i = 1; i < tokens.size(); ++i)
        rest += tokens[i] + L" ";
    return YICTrimmed(rest);
}

// Checks the characters, not the form: "1.2.3" passes and reads as 1.2. A sign is not among them,
// so "-5" is no number text.
bool YICIsNumberText(const std::wstring& token)
{
    return AllOf(token, L"0123456789.");
}

// Accepts everything the number test accepts, which lets a list mixing "5" and "1/2" be classed as
// fractions.
bool YICIsFractionText(const std::wstring& token)
{
    return AllOf(token, L"0123456789./");
}

bool YICIsPercentText(const std::wstring& token)
{
    return AllOf(token, L"0123456789.%");
}

bool YICIsRomanText(const std::wstring& token)
{
    // Capital letters only, in any order. The zero check is needed here too, because wcschr would
    // match the set's own terminator.
    for (wchar_t c : token)
        if (c == 0 || std::wcschr(L"CDILMVX", c) == nullptr)
            return false;
    return true;
}

uint64_t YICRomanNumeralValue(const std::wstring& token)
{
    const auto Digit = [](wchar_t c) -> uint64_t {
        switch (c)
        {
        case L'C':
            return 100;
        case L'D':
            return 500;
        case L'I':
            return 1;
        case L'L':
            return 50;
        case L'M':
            return 1000;
        case L'V':
            return 5;
        case L'X':
            return 10;
        default:
            return 0;
        }
    };
    uint64_t total = 0;
    for (size_t i = 0; i < token.size(); ++i)
    {
        const uint64_t digit = Digit(token[i]);
        if (i + 1 < token.size() && digit < Digit(token[i + 1]))
            total -= digit;
        else
            total += digit;
    }
    return total;
}

// Gathers the number by hand and ignores what follows it, so "50%" reads as 50 and "1/2" as 1. A
// text that does not start with a number gives 0, the same as a real zero.
float YICReadFloat(const std::wstring& text)
{
    // The longest decimal number at the start: blanks, a sign, digits with
    // one point, an exponent that has digits.
    size_t i = 0;
    while (i < text.size() && std::iswspace(wint_t(text[i])))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        number += char(text[i++]);
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while a lone "." is
    // not.
    size_t digits = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9')
        number += char(text[i++]), ++digits;
    if (i < text.size() && text[i] == L'.')
    {
        number += '.';
        ++i;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9')
            number += char(text[i++]), ++digits;
    }
    if (digits == 0)
        return 0.0f;
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E'))
    {
        // The exponent is built aside and joined only once it has a digit: "2e3" is 2000, but
        // "3eggs" stays 3.
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == L'+' || text[j] == L'-'))
            exponent += char(text[j++]);
        const size_t before = exponent.size();
        while (j < text.size() && text[j] >= L'0' && text[j] <= L'9')
            exponent += char(text[j++]);
        if (exponent.size() > before)
            number += exponent;
    }
    // The number is built with a point, which strtof would misread under a locale with a decimal
    // comma. The "C" locale object is made once, on the first call that gets here, and kept for
    // later ones.
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (plain == locale_t(0))
        return 0.0f;
    return strtof_l(number.c_str(), nullptr, plain);
}

// Moves the caller's pointer past the number only on success, so repeated calls walk through "3 4
// 5". On failure both the pointer and the value stay as they were.
bool YICScanInteger(const wchar_t*& text, int32_t& value)
{
    if (text == nullptr)
        return false;
    const wchar_t* p = text;
    while (*p != 0 && std::iswspace(wint_t(*p)))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9')
        return false;
    int64_t number = 0;
    // Digits past the limit are still consumed but no longer added, so the 64-bit number cannot
    // overflow however long the text is. "99999999999" stops growing at 9999999999 and is then
    // clamped to INT32_MAX.
    for (; *p >= L'0' && *p <= L'9'; ++p)
        if (number <= int64_t(INT32_MAX) + 1)
            number = number * 10 + (*p - L'0');
    if (negative)
        number = -number;
    // Clamping after the sign is applied keeps "-2147483648" exact.
    value = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, number)));
    text = p;
    return true;
}

// Gives 0 for a null pointer or a text without a number as well as for "0"; callers that must tell
// them apart need YICScanInteger.
int32_t YICParseInteger(const wchar_t* text)
{
    int32_t value = 0;
    return YICScanInteger(text, value) ? value : 0;
}

bool YICTrimmedTextLess(const std::wstring& a, const std::wstring& b)
{
    // No language rules apply: "Zebra" comes before "apple", and "10" before "9".
    return CompareTexts(YICTrimmed(a), YICTrimmed(b)) < 0;
}

bool YICNumberLess(const std::wstring& a, const std::wstring& b)
{
    return ValueThenRestLess(YICReadFloat(FirstToken(a)), YICReadFloat(FirstToken(b)), a, b);
}

bool YICFractionLess(const std::wstring& a, const std::wstring& b)
{
    return ValueThenRestLess(FractionValue(FirstToken(a)), FractionValue(FirstToken(b)), a, b);
}

// Compares the numerals by value, so "IX" (9) comes before "XI" (11), though not every first token
// need be a numeral: one without Roman digits is worth 0 and comes first.
bool YICRomanLess(const std::wstring& a, const std::wstring& b)
{
    const uint64_t valueA = YICRomanNumeralValue(FirstToken(a));
    const uint64_t valueB = YICRomanNumeralValue(FirstToken(b));
    if (valueA != valueB)
        return valueA < valueB;
    return CompareTexts(YICRestOfText(a), YICRestOfText(b)) < 0;
}

YICTextLessFunction YICValueLess(int32_t valueKind)
{
    switch (valueKind)
    {
    // Percentages need no order of their own, because reading stops at the percent sign: "5%" and
    // "12%" compare as 5 and 12.
    case YIC_VALUE_KIND_NUMBER:
    case YIC_VALUE_KIND_PERCENTAGE:
        return &YICNumberLess;
    case YIC_VALUE_KIND_FRACTION:
        return &YICFractionLess;
    case YIC_VALUE_KIND_ROMAN:
        return &YICRomanLess;
    default:
        return &YICTrimmedTextLess;
    }
}

// Finds one kind for the whole list from the first token of each text. Each flag starts true and
// can only turn false, and a later kind is tested only once the earlier ones have failed. With "5"
// and "1/2", the first keeps number true; the second ends it but passes as a fraction, so the
// result is fraction.
int32_t YICClassifyTexts(const std::vector<std::wstring>& texts)
{
    bool number = true;
    bool fraction = true;
    bool percentage = true;
    bool roman = true;
    for (const std::wstring& text : texts)
    {
        const std::vector<std::wstring> tokens = YICTokens(text);
        // Blank texts have no say, so one missing name does not turn a list of numbers into text.
        if (tokens.empty())
            continue;
        const std::wstring& token = tokens.front();
        if (number)
            number = YICIsNumberText(token);
        if (!number && fraction)
        {
            fraction = YICIsFractionText(token);
            if (fraction)
                continue;
        }
        if (!number && !fraction && percentage)
            percentage = YICIsPercentText(token);
        if (!number && !fraction && !percentage && roman)
            roman = YICIsRomanText(token);
    }
    // The first flag still true wins, so the order of these checks matters. A list that is empty
    // or all blank leaves every flag true and counts as numbers.
    if (number)
        return YIC_VALUE_KIND_NUMBER;
    if (fraction)
        return YIC_VALUE_KIND_FRACTION;
    if (percentage)
        return YIC_VALUE_KIND_PERCENTAGE;
    if (roman)
        return YIC_VALUE_KIND_ROMAN;
    return YIC_VALUE_KIND_TEXT;
}

std::wstring YICElementText(YOSInterface* element, int32_t elementKind)
{
    return ElementTextIn(element, elementKind, CurrentLocale());
}

bool YICBucketTextLess(YOSInterface* a, YOSInterface* b)
{
    // This and the comparators below each fix an element kind and a text order, giving the plain
    // function pointer that YICStableSortArray and YICStableSortList take. Unlike YICSortValues,
    // they do not look at the other elements to choose the order.
    return ElementsLess(a, b, YIC_ELEMENT_BUCKETS, &YICTrimmedTextLess);
}

bool YICBucketNumberLess(YOSInterface* a, YOSInterface* b)
{
    return ElementsLess(a, b, YIC_ELEMENT_BUCKETS, &YICNumberLess);
}

bool YICBucketFractionLess(YOSInterface* a, YOSInterface* b)
{
    return ElementsLess(a, b, YIC_ELEMENT_BUCKETS, &YICFractionLess);
}

bool YICBucketRomanLess(YOSInterface* a, YOSInterface* b)
{
    return ElementsLess(a, b, YIC_ELEMENT_BUCKETS, &YICRomanLess);
}

bool YICItemTextLess(YOSInterface* a, YOSInterface* b)
{
    return ElementsLess(a, b, YIC_ELEMENT_ITEMS, &YICTrimmedTextLess);
}

bool YICItemNumberLess(YOSInterface* a, YOSInterface* b)
{
    return ElementsLess(a, b, YIC_ELEMENT_ITEMS, &YICNumberLess);
}

bool YICItemFractionLess(YOSInterface* a, YOSInterface* b)
{
    return ElementsLess(a, b, YIC_ELEMENT_ITEMS, &YICFractionLess);
}

bool YICItemRomanLess(YOSInterface* a, YOSInterface* b)
{
    return ElementsLess(a, b, YIC_ELEMENT_ITEMS, &YICRomanLess);
}

bool YICActivityItemTextLess(YOSInterface* a, YOSInterface* b)
{
    // Same call as in YICItemTextLess: the items kind reads both items and activity items.
    return ElementsLess(a, b, YIC_ELEMENT_ITEMS, &YICTrimmedTextLess);
}

int32_t YICClassifyValues(YOSArray* elements, int32_t elementKind)
{
    const std::wstring locale = CurrentLocale();
    std::vector<std::wstring> texts;
    for (const YDKPtr<YOSInterface>& element : YICElements(elements))
        texts.push_back(ElementTextIn(element.Get(), elementKind, locale));
    return YICClassifyTexts(texts);
}

// Reads every text once, classifies them together, sorts by the order of that kind and refills the
// array. "10", "9", "2" are numbers and become 2, 9, 10; with "cat" added the list is text and
// becomes 10, 2, 9, cat. Without elements it returns 0.
YOSBOOL YICSortValues(YOSArray* elements, int32_t elementKind)
{
    std::vector<YDKPtr<YOSInterface>> sorted = YICElements(elements);
    if (sorted.empty())
        return 0;
    const std::wstring locale = CurrentLocale();
    std::vector<std::wstring> texts;
    texts.reserve(sorted.size());
    for (const YDKPtr<YOSInterface>& element : sorted)
        texts.push_back(ElementTextIn(element.Get(), elementKind, locale));
    // One order must serve the whole array; choosing it pair by pair could give contradictory
    // results.
    SortByTexts(sorted, texts, YICValueLess(YICClassifyTexts(texts)));
    RefillArray(elements, sorted);
    return 1;
}

YOSBOOL YICSortBucketList(YOSList* buckets)
{
    if (buckets == nullptr || g_oObjectFactory.IsNull())
        return 0;
    const std::wstring locale = CurrentLocale();
    YDKPtr<YOSArray> named;
    if (!g_oObjectFactory->CreateArray(&named) || named.IsNull())
        return 0;
    // The distractor bucket is the last one without a name; a category
    // without a text in the locale is listed, not dropped.
    YDKPtr<YOSInterface> distractor;
    std::vector<YDKPtr<YOSInterface>> unnamed;
    for (const YDKPtr<YOSInterface>& bucket : YICElements(buckets))
    {
        if (!ElementTextIn(bucket.Get(), YIC_ELEMENT_BUCKETS, locale).empty())
        {
            named->Add(bucket.Get());
            continue;
        }
        // Each further bucket without a name pushes the one held before it into the unnamed list,
        // so the last one met stays as distractor. For A, "", B, "" the second bucket is listed
        // and the fourth held back.
        if (!distractor.IsNull())
            unnamed.push_back(distractor);
        distractor = bucket;
    }
    // These take part in the sort with an empty text: they do not influence the kind, and text
    // order puts them before the named ones.
    for (const YDKPtr<YOSInterface>& bucket : unnamed)
        named->Add(bucket.Get());
    const YOSBOOL sorted = YICSortValues(named.Get(), YIC_ELEMENT_BUCKETS);
    std::vector<YDKPtr<YOSInterface>> order = YICElements(named.Get());
    // Added after the sort, so the distractor ends up last whatever order was chosen.
    if (!distractor.IsNull())
        order.push_back(distractor);
    RefillList(buckets, order);
    // Is 0 when the distractor was the only bucket, as nothing was left to sort; the list has been
    // refilled all the same.
    return sorted;
}

void YICStableSortArray(YOSArray* array, YICElementLessFunction less)
{
    if (array == nullptr || less == nullptr)
        return;
    std::vector<YDKPtr<YOSInterface>> elements = YICElements(array);
    // Elements that compare equal keep their order, so sorting by one order and then by another
    // leaves the first in force among equals. The function passed must be a strict ordering: false
    // for equal elements.
    std::stable_sort(elements.begin(), elements.end(),
                     [less](const YDKPtr<YOSInterface>& a, const YDKPtr<YOSInterface>& b) { return less(a, b); });
    RefillArray(array, elements);
}

void YICStableSortList(YOSList* list, YICElementLessFunction less)
{
    if (list == nullptr || less == nullptr)
        return;
    // std::stable_sort needs random access, so the list is sorted as a vector of references and
    // then refilled.
    std::vector<YDKPtr<YOSInterface>> elements = YICElements(list);
    std::stable_sort(elements.begin(), elements.end(),
                     [less](const YDKPtr<YOSInterface>& a, const YDKPtr<YOSInterface>& b) { return less(a, b); });
    RefillList(list, elements);
}
