/*
 * Turns a question's XML element into a plain YSA_VOTE_QUESTION value that keeps no pointer into
 * the XML. YSAReadVoteQuestion takes the attributes first, then builds a string table from the
 * same element and passes the question's text and its answers through it. The helpers treat a
 * failed call like a missing child or attribute, so damaged input ends in default values or in
 * valid being false, not in an error code.
 */
#include "YSAVoteQuestion.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>

#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"

namespace
{
struct YSAQuestionKind
{
    const wchar_t* name;
    int32_t type;
    int32_t answers; // -1: any number
};

// Names are matched exactly, case included, so L"tf" finds no row and the type stays 0. TF and AB
// both need two answers but give different types.
const YSAQuestionKind kQuestionKinds[] = {
    {L"ALPHA", 4, -1}, {L"NUMERIC", 5, -1}, {L"ESSAY", 6, -1}, {L"TF", 1, 2},   {L"AB", 2, 2},
    {L"ABC", 2, 3},    {L"ABCD", 2, 4},     {L"ABCDE", 2, 5},
};

// A null node gives a null result, so lookups can be chained: a missing RESOURCE simply yields no
// STRINGTABLE.
YDKPtr<YOSXMLElement> YSAFirstChild(YOSXMLNode* node, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> found;
    if (node != nullptr)
        found.Attach(YDKGetChildElement(node, tag));
    return found;
}

// The child elements of that tag, in order.
std::vector<YDKPtr<YOSXMLElement>> YSAChildren(YOSXMLNode* node, const wchar_t* tag)
{
    std::vector<YDKPtr<YOSXMLElement>> children;
    YDKPtr<YOSList> list;
    if (node == nullptr || !YDKGetChildElements(node, tag, &list) || list.IsNull())
        return children;
    YOSInterface* item = nullptr;
    while (list->PopHead(&item))
    {
        // The popped item is held at once, so its reference is let go at the end of the round even
        // when it turns out not to be an element.
        YDKPtr<YOSInterface> held;
        held.Attach(item);
        YDKPtr<YOSXMLElement> element;
        if (item != nullptr && item->QueryInterface(IID_YOSXMLElement, element.Receive()))
            children.push_back(element);
    }
    return children;
}

// The element's CDATA sections and text, in order, cut at the limit.
std::wstring YSAContent(YOSXMLNode* element)
{
    std::wstring text;
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        const uint32_t kind = child->GetNodeType();
        if (kind != YOS_XML_CDATA_SECTION_NODE && kind != YOS_XML_TEXT_NODE)
            return true;
        // Only the room still left is asked for, so one huge node is not copied whole: with 4000
        // characters in hand, at most 96 more are requested. The walk stops once the limit is
        // reached, so the subtraction cannot wrap.
        YDKPtr<YOSXMLCharacterData> data;
        YDKPtr<YOSString> part;
        if (child->QueryInterface(IID_YOSXMLCharacterData, data.Receive()) &&
            data->SubstringData(0, static_cast<uint32_t>(YSA_QUESTION_TEXT_LIMIT - text.size()), &part) &&
            !part.IsNull() && part->GetBuffer() != nullptr)
            text += part->GetBuffer();
        return text.size() < YSA_QUESTION_TEXT_LIMIT;
    });
    // Holds the limit even if a part comes back longer than was asked for.
    if (text.size() > YSA_QUESTION_TEXT_LIMIT)
        text.resize(YSA_QUESTION_TEXT_LIMIT);
    return text;
}

// A missing attribute and an empty one both give an empty string; only the present flag tells them
// apart.
std::wstring YSAAttribute(YOSXMLElement* element, const wchar_t* name, bool* present = nullptr)
{
    YDKPtr<YOSString> value;
    const bool found = element->GetAttribute(name, &value) && !value.IsNull() && value->GetBuffer() != nullptr;
    if (present != nullptr)
        *present = found;
    return found ? std::wstring(value->GetBuffer()) : std::wstring();
}

// The number at the start of the text (after blanks and a sign), as "%f"
// reads it but in no locale's way; false for none, an overflow or a value
// that is not finite.
bool YSALeadingNumber(const std::wstring& text, bool integer, double* out)
{
    size_t start = 0;
    while (start < text.size() && std::iswspace(static_cast<wint_t>(text[start])))
        ++start;
    // std::from_chars reads char and accepts neither leading blanks nor a plus sign, hence the
    // skipping and this narrow copy. The copy ends at the first character outside ASCII or after
    // 64 characters.
    std::string digits;
    for (size_t i = start; i < text.size() && digits.size() < 64; ++i)
    {
        const wchar_t c = text[i];
        if (c > 0x7F)
            break;
        digits.push_back(static_cast<char>(c));
    }
    const char* first = digits.c_str();
    if (*first == '+')
        ++first;
    const char* last = digits.c_str() + digits.size();
    if (integer)
    {
        // Read wide first, then checked against the int32_t range. Reading stops at the first
        // character that does not fit, so "3.7" gives 3 and "12 of 20" gives 12.
        long long value = 0;
        const std::from_chars_result read = std::from_chars(first, last, value);
        if (read.ec != std::errc() || value > std::numeric_limits<int32_t>::max() ||
            value < std::numeric_limits<int32_t>::min())
            return false;
        *out = static_cast<double>(value);
        return true;
    }
    // from_chars also accepts the words "inf" and "nan", which is why the finite test is needed
    // besides the error code. Only a point is a decimal mark: "2,5" gives 2.
    double value = 0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    if (read.ec != std::errc() || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// The element's own string table: RESOURCE / STRINGTABLE / STRING with NAME.
class YSAStringTable
{
public:
    // Only references to the STRING elements are kept here; their text is read when Resolve finds
    // a match.
    explicit YSAStringTable(YOSXMLElement* question)
    {
        YDKPtr<YOSXMLElement> resource = YSAFirstChild(question, L"RESOURCE");
        m_strings = YSAChildren(YSAFirstChild(resource, L"STRINGTABLE"), L"STRING");
        // A table that large is not a question's: it is not used at all.
        if (m_strings.size() > YSA_QUESTION_STRING_LIMIT)
            m_strings.clear();
    }
    // The named string's text, or the text itself when none is so named.
    std::wstring Resolve(const std::wstring& text) const
    {
        for (const YDKPtr<YOSXMLElement>& string : m_strings)
        {
            // A STRING without NAME reads as an empty name, which would match an empty text; the
            // flag rules that out. The first match wins. The search is linear, but with at most
            // 1000 entries and 27 texts per question it stays bounded.
            bool named = false;
            if (YSAAttribute(string, L"NAME", &named) == text && named)
                return YSAContent(string);
        }
        return text;
    }

private:
    std::vector<YDKPtr<YOSXMLElement>> m_strings;
};
} // namespace

YSA_VOTE_QUESTION YSAReadVoteQuestion(YOSXMLElement* element)
{
    YSA_VOTE_QUESTION question;
    if (element == nullptr)
        return question;
    const std::wstring kind = YSAAttribute(element, L"TYPE");
    int32_t expected = 0;
    for (const YSAQuestionKind& known : kQuestionKinds)
        if (kind == known.name)
        {
            question.type = known.type;
            expected = known.answers;
        }
    question.trueFalse = kind == L"TF";

    double number = 0;
    bool present = false;
    const std::wstring weight = YSAAttribute(element, L"WEIGHT", &present);
    // A weight that is no finite number, or a negative one, counts as absent.
    if (present && YSALeadingNumber(weight, false, &number) && number >= 0)
        question.weight = static_cast<float>(number);
    question.image = YSAAttribute(element, L"DATA_TYPE") == L"IMAGE";
    // Without GRADE, or with exactly L"FALSE", requiredResponses stays 0 and POOL is not looked
    // at.
    const std::wstring grade = YSAAttribute(element, L"GRADE", &present);
    if (present && grade != L"FALSE")
    {
        const std::wstring pool = YSAAttribute(element, L"POOL", &present);
        if (present && YSALeadingNumber(pool, true, &number) && number >= 0)
            question.requiredResponses = static_cast<uint32_t>(number);
    }

    const YSAStringTable strings(element);
    YDKPtr<YOSXMLElement> text = YSAFirstChild(element, L"TEXT");
    if (!text.IsNull())
        question.text = strings.Resolve(YSAContent(text));
    // Positions at which CORRECT counts: two for true/false, five for multiple choice, none for
    // free answers. An ABCD question whose third answer is marked YES gets the mask 1 << 2, that
    // is 4.
    const uint32_t positions = question.type == 1 ? 2 : question.type == 2 ? 5 : 0;
    for (const YDKPtr<YOSXMLElement>& answer : YSAChildren(element, L"ANSWER"))
    {
        // An essay with 30 answers keeps 26 and stays valid, while a choice question with 30 fails
        // the count check below.
        if (question.answers.size() == YSA_QUESTION_ANSWER_LIMIT)
            break;
        const uint32_t position = static_cast<uint32_t>(question.answers.size());
        if (position < positions && YSAAttribute(answer, L"CORRECT") == L"YES")
            question.correctMask |= 1u << position;
        question.answers.push_back(strings.Resolve(YSAContent(answer)));
    }
    // Free answers take any number; choices need as many as their kind.
    question.valid = question.type != 0 &&
                     (expected < 0 || question.answers.size() == static_cast<size_t>(expected));
    return question;
}
