// The order in which the wizard lists values, bucket names and items: a list
// of values sorts as texts, numbers, fractions, percentages or Roman
// numerals, chosen from the first token of each value; equal values keep
// their order. Also the reading of an integer from a text.
//
// The text functions are pure and may be called from any thread. The
// element functions read the current locale from the system service and the
// elements' texts anew each time, so they run where the elements may be used
// (the wizard's thread). Every comparator is a strict weak ordering: values
// that are equal within 0.0001 are those that round to the same multiple of
// 0.0001, so that equality stays transitive and a sort never depends on the
// order it happens to compare in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YOSObject.h"

// Value kinds, as YICClassifyValues answers them.
constexpr int32_t YIC_VALUE_KIND_TEXT = 1;
constexpr int32_t YIC_VALUE_KIND_NUMBER = 2;
constexpr int32_t YIC_VALUE_KIND_FRACTION = 3;
constexpr int32_t YIC_VALUE_KIND_PERCENTAGE = 4;
constexpr int32_t YIC_VALUE_KIND_ROMAN = 5;

// Element kinds: bucket handles (YICActivityBucketDAO) or, for any other
// value, content items (YICItem).
constexpr int32_t YIC_ELEMENT_BUCKETS = 0;
constexpr int32_t YIC_ELEMENT_ITEMS = 1;

// ---- texts

// The text split at blanks (U+0020), empty tokens dropped.
std::vector<std::wstring> YICTokens(const std::wstring& text);
// Tokens 1 to the last, joined by single blanks; empty for one token.
std::wstring YICRestOfText(const std::wstring& text);
// Without the leading and trailing characters that iswspace calls space.
std::wstring YICTrimmed(const std::wstring& text);

// Character classes of a token; the empty token belongs to each.
bool YICIsNumberText(const std::wstring& token);
bool YICIsFractionText(const std::wstring& token);
bool YICIsPercentText(const std::wstring& token);
bool YICIsRomanText(const std::wstring& token);
// The value of the digits C D I L M V X (others 0), a digit before a
// greater one subtracted: XIV 14, IIII 4, IC 99.
uint64_t YICRomanNumeralValue(const std::wstring& token);
// The number a "%f" conversion reads at the start of the text, in the
// decimal form and the same in every locale; 0 when none is read.
float YICReadFloat(const std::wstring& text);
// The number a "%d" conversion reads at the start of the text, held to the
// 32-bit range; 0 when none is read.
int32_t YICParseInteger(const wchar_t* text);
// The same conversion at `text`: false when no number starts there;
// otherwise `text` moves past it.
bool YICScanInteger(const wchar_t*& text, int32_t& value);

typedef bool (*YICTextLessFunction)(const std::wstring& a, const std::wstring& b);

// Trimmed texts code point by code point, case-sensitive, a prefix first.
bool YICTrimmedTextLess(const std::wstring& a, const std::wstring& b);
// By the number of token 0, then by the rests; percentages sort so too.
bool YICNumberLess(const std::wstring& a, const std::wstring& b);
// By the value of the fraction in token 0, then by the rests.
bool YICFractionLess(const std::wstring& a, const std::wstring& b);
// By the Roman numeral value of token 0, then by the rests.
bool YICRomanLess(const std::wstring& a, const std::wstring& b);
// The less-than of a value kind; texts for an unknown kind.
YICTextLessFunction YICValueLess(int32_t valueKind);
// The value kind of a list of texts: number while every first token is a
// number, then fraction, percentage and Roman numeral, each tested only from
// the value at which the kinds before it failed; text otherwise. A text
// without a token changes nothing; an empty list is of numbers.
int32_t YICClassifyTexts(const std::vector<std::wstring>& texts);

// ---- elements

typedef bool (*YICElementLessFunction)(YOSInterface* a, YOSInterface* b);

// An element's text in the current locale: a bucket handle's name, a content
// item's or an item handle's property of the locale's name; empty when it
// has none.
std::wstring YICElementText(YOSInterface* element, int32_t elementKind);

bool YICBucketTextLess(YOSInterface* a, YOSInterface* b);
bool YICBucketNumberLess(YOSInterface* a, YOSInterface* b);
bool YICBucketFractionLess(YOSInterface* a, YOSInterface* b);
bool YICBucketRomanLess(YOSInterface* a, YOSInterface* b);
bool YICItemTextLess(YOSInterface* a, YOSInterface* b);
bool YICItemNumberLess(YOSInterface* a, YOSInterface* b);
bool YICItemFractionLess(YOSInterface* a, YOSInterface* b);
bool YICItemRomanLess(YOSInterface* a, YOSInterface* b);
// Activity item handles (YICActivityItemDAO) by their trimmed texts.
bool YICActivityItemTextLess(YOSInterface* a, YOSInterface* b);

// The value kind of the elements' texts (YICClassifyTexts).
int32_t YICClassifyValues(YOSArray* elements, int32_t elementKind);
// Sorts by the elements' value kind, stably; true when the array holds an
// element.
YOSBOOL YICSortValues(YOSArray* elements, int32_t elementKind);
// Bucket handles in value order with the distractor bucket, the one whose
// name is empty, last: when several names are empty the last of them goes
// last and the others sort first. The result of YICSortValues over the
// named ones (false when only the distractor bucket is listed).
YOSBOOL YICSortBucketList(YOSList* buckets);

// Stable sorts of a core array or list by a less-than: elements that compare
// equal keep their order. Nothing for a null collection or function.
void YICStableSortArray(YOSArray* array, YICElementLessFunction less);
void YICStableSortList(YOSList* list, YICElementLessFunction less);
