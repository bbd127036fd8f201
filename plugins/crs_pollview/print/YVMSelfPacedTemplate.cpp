/*
 * Expands a print template into one HTML page in a single pass: literal text is copied, macros are
 * replaced by values of the input, and macros it does not know vanish. Run handles the test level
 * and collects the question block, Questions picks the block's variant and repeats it, and Answers
 * repeats the inner answer block. Each level splits its own text with Segments and writes through
 * Append, which guards the page limit for them all. Inserted values go straight to the page and
 * are not scanned again, so a "$$" inside a class name or question stays plain text.
 */
#include "YVMSelfPacedTemplate.h"

#include <charconv>
#include <cwctype>

namespace
{
const std::wstring kDelimiter = L"$$";
const std::wstring kImageOnly = L"$$IMAGE_ONLY$$";
const std::wstring kEndImageOnly = L"$$END_IMAGE_ONLY$$";
const wchar_t kPageBreak[] = L"<p style=\"page-break-after: always\"/>";

std::wstring Marker(const std::wstring& name)
{
    return kDelimiter + name + kDelimiter;
}

// Walks a level's text: segments between "$$" alternate literal text and
// macro names; the text after the last delimiter is the remainder.
class Segments
{
public:
    // Keeps a reference only, so the text must outlive the walker.
    explicit Segments(const std::wstring& text) : m_text(text) {}
    // False at the end, with `segment` the remainder.
    bool Next(std::wstring* segment)
    {
        // "a$$B$$c" yields "a" and "B" with true, then "c" with false. Callers flip their macro
        // flag after each true, so an empty segment between two adjacent delimiters still counts
        // as a turn.
        const size_t at = m_text.find(kDelimiter, m_pos);
        if (at == std::wstring::npos)
        {
            *segment = m_text.substr(m_pos);
            m_pos = m_text.size();
            return false;
        }
        *segment = m_text.substr(m_pos, at - m_pos);
        m_pos = at + kDelimiter.size();
        return true;
    }

private:
    const std::wstring& m_text;
    size_t m_pos = 0;
};

// Serves one expansion: the result builds up in the object, and the input is held by reference and
// must outlive it.
class Expander
{
public:
    explicit Expander(const YVM_PRINT_INPUT& input) : m_in(input)
    {
        m_count = input.questions.size();
        if (m_count > YVM_PRINT_MAX_QUESTIONS)
        {
            // The cut happens here, before anything is printed, so every loop over questions is
            // bounded by m_count and not by the list's size.
            m_count = YVM_PRINT_MAX_QUESTIONS;
            m_result.questionsCut = true;
        }
    }

    YVM_PRINT_RESULT Run(const std::wstring& text)
    {
        std::wstring block;
        bool inBlock = false;
        bool macro = false;
        uint32_t depth = 0;
        std::wstring segment;
        Segments segments(text);
        while (segments.Next(&segment))
        {
            if (!macro && inBlock)
                block += segment;
            else if (!macro)
                Append(segment);
            else if (!inBlock)
            {
                if (segment == L"FOR_EACH_QUESTION")
                {
                    inBlock = true;
                    depth = 0;
                    block.clear();
                }
                else if (segment == L"CLASS_NAME")
                    Append(YVMHtmlEscape(m_in.className));
            }
            else if (segment.find(L"FOR_EACH") != std::wstring::npos)
            {
                // A nested loop such as FOR_EACH_ANSWER raises the depth so that its END_FOR stays
                // in the block. With question, answer, END_FOR, END_FOR, the depth goes 0, 1, 0,
                // and only the second END_FOR ends the question block.
                ++depth;
                block += Marker(segment);
            }
            else if (segment == L"END_FOR" && depth == 0)
            {
                inBlock = false;
                Questions(block);
                block.clear();
            }
            else
            {
                if (segment == L"END_FOR")
                    --depth;
                // The splitter removed the delimiters; they are put back because Questions
                // searches for whole markers and the lower levels split the block again.
                block += Marker(segment);
            }
            macro = !macro;
        }
        // The remainder is literal text; inside a block never closed it
        // goes with the block.
        if (!inBlock)
            Append(segment);
        // A page that outgrew the limit is emptied, so the caller gets either the whole page or
        // none of it; the cut flags keep their values.
        m_result.ok = !m_overflow;
        if (m_overflow)
            m_result.page.clear();
        return m_result;
    }

private:
    void Append(const std::wstring& text)
    {
        if (m_overflow)
            return;
        // A piece is added whole or not at all. The overflow flag then stays set, otherwise a
        // later, shorter piece could still fit and leave a gap in the page.
        if (m_result.page.size() + text.size() > m_in.maxPageChars)
        {
            m_overflow = true;
            return;
        }
        m_result.page += text;
    }

    void Questions(const std::wstring& block)
    {
        // One image question switches the whole test to the image variant, for its other questions
        // too.
        bool imageMode = false;
        for (size_t i = 0; i < m_count; ++i)
            imageMode = imageMode || m_in.questions[i].image;
        const size_t start = block.find(kImageOnly);
        const size_t end =
            start == std::wstring::npos ? std::wstring::npos : block.find(kEndImageOnly, start + kImageOnly.size());
        // Without both markers in this order the block prints nothing, in either mode.
        if (end == std::wstring::npos)
            return;
        // From "x$$IMAGE_ONLY$$a$$END_IMAGE_ONLY$$b" the image variant is "a" and the normal one
        // "b"; "x" is dropped. The cuts take whole markers, so both variants begin as literal
        // text, as the walkers expect.
        const std::wstring imageTemplate = block.substr(start + kImageOnly.size(), end - start - kImageOnly.size());
        const std::wstring normalTemplate = block.substr(end + kEndImageOnly.size());
        for (size_t i = 0; i < m_count && !m_overflow; ++i)
        {
            const uint32_t number = static_cast<uint32_t>(i + 1);
            if (imageMode)
            {
                ImageQuestion(imageTemplate, m_in.questions[i], number);
                // Breaks follow questions 4, 6, 8 and so on, but not 2: four questions come before
                // the first break, then two before each further one.
                if (number >= 4 && number % 2 == 0)
                    Append(kPageBreak);
            }
            else
                NormalQuestion(normalTemplate, m_in.questions[i], number);
        }
    }

    // The weight macros of both question kinds; false for another macro.
    bool Weight(const std::wstring& name, const YVM_PRINT_QUESTION& question)
    {
        if (name == L"QUESTION_WEIGHT")
            Append(YVMHtmlEscape(question.weight));
        else if (name == L"WEIGHT_UNIT")
        {
            // A question without a weight gets no unit either.
            if (!question.weight.empty())
                Append(YVMWeightIsOne(question.weight) ? m_in.point : m_in.points);
        }
        else
            return false;
        return true;
    }

    void NormalQuestion(const std::wstring& text, const YVM_PRINT_QUESTION& question, uint32_t number)
    {
        std::wstring answers;
        bool inAnswers = false;
        bool macro = false;
        std::wstring segment;
        Segments segments(text);
        while (segments.Next(&segment))
        {
            if (!macro && inAnswers)
                answers += segment;
            else if (!macro)
                Append(segment);
            else if (inAnswers)
            {
                // No nesting here: the first END_FOR closes the block.
                if (segment == L"END_FOR")
                {
                    // The collected text is printed once per answer at this point, before the walk
                    // goes on with what follows the block.
                    inAnswers = false;
                    Answers(answers, question);
                    answers.clear();
                }
                else if (segment != L"FOR_EACH_ANSWER")
                    answers += Marker(segment);
            }
            else if (segment == L"QUESTION_NUMBER")
                Append(std::to_wstring(number));
            else if (segment == L"QUESTION_TEXT")
                Append(YVMHtmlEscape(question.text));
            else if (segment == L"FOR_EACH_ANSWER")
            {
                inAnswers = true;
                answers.clear();
            }
            else
                Weight(segment, question);
            macro = !macro;
        }
        if (!inAnswers)
            Append(segment);
    }

    void Answers(const std::wstring& text, const YVM_PRINT_QUESTION& question)
    {
        const std::wstring& type = question.type;
        const bool trueFalse = type == L"TF";
        // The type only decides whether answers are printed and how the first two are lettered;
        // how many are printed comes from the answer list.
        if (!trueFalse && type != L"AB" && type != L"ABC" && type != L"ABCD" && type != L"ABCDE")
            return;
        size_t count = question.answers.size();
        if (count > YVM_PRINT_MAX_ANSWERS)
        {
            count = YVM_PRINT_MAX_ANSWERS;
            m_result.answersCut = true;
        }
        // The alternation runs on from one answer to the next, and each
        // answer drops the text after the block's last delimiter.
        bool macro = false;
        for (size_t k = 0; k < count && !m_overflow; ++k)
        {
            std::wstring segment;
            Segments segments(text);
            while (segments.Next(&segment))
            {
                if (!macro)
                    Append(segment);
                else if (segment == L"ANSWER_NUMBER")
                    Append(Letter(k, trueFalse));
                else if (segment == L"ANSWER_TEXT")
                    Append(YVMHtmlEscape(question.answers[k]));
                macro = !macro;
            }
        }
    }

    static std::wstring Letter(size_t k, bool trueFalse)
    {
        if (k == 0)
            return trueFalse ? L"T" : L"A";
        if (k == 1)
            return trueFalse ? L"F" : L"B";
        // Index 2 gives C and 4 gives E; later answers keep their text but have no letter.
        if (k < 5)
            return std::wstring(1, static_cast<wchar_t>(L'A' + k));
        return std::wstring();
    }

    void ImageQuestion(const std::wstring& text, const YVM_PRINT_QUESTION& question, uint32_t number)
    {
        // Without a callback or a saved picture the path stays empty and both sizes print as 0.
        YVM_PRINT_IMAGE picture;
        if (m_in.image)
            picture = m_in.image(number);
        bool macro = false;
        std::wstring segment;
        Segments segments(text);
        while (segments.Next(&segment))
        {
            if (!macro)
                Append(segment);
            else if (segment == L"QUESTION_NUMBER")
                Append(std::to_wstring(number));
            else if (segment == L"IMAGE_PATH")
            {
                if (!picture.name.empty())
                    Append(YVMHtmlEscape(L"./" + picture.name));
            }
            else if (segment == L"IMAGE_WIDTH")
                Append(std::to_wstring(picture.width));
            else if (segment == L"IMAGE_HEIGHT")
                Append(std::to_wstring(picture.height));
            else
                Weight(segment, question);
            macro = !macro;
        }
        Append(segment);
    }

    const YVM_PRINT_INPUT& m_in;
    YVM_PRINT_RESULT m_result;
    size_t m_count = 0;
    bool m_overflow = false;
};
} // namespace

YVM_PRINT_RESULT YVMExpandSelfPacedTest(const std::wstring& templateText, const YVM_PRINT_INPUT& input)
{
    return Expander(input).Run(templateText);
}

// Works in one pass over the source, so an ampersand it writes is not escaped again; text that
// already holds "&lt;" becomes "&amp;lt;" and shows as typed.
std::wstring YVMHtmlEscape(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text)
    {
        switch (c)
        {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&#39;"; break;
        // A NUL would end the page's text there, markup left open.
        case L'\0': break;
        default: out += c;
        }
    }
    return out;
}

bool YVMWeightIsOne(const std::wstring& weight)
{
    size_t start = 0;
    while (start < weight.size() && std::iswspace(static_cast<wint_t>(weight[start])))
        ++start;
    std::string digits;
    // Copies at most 64 characters and stops at the first non-ASCII one, which the cast to char
    // could not hold.
    for (size_t i = start; i < weight.size() && digits.size() < 64 && weight[i] < 0x80; ++i)
        digits.push_back(static_cast<char>(weight[i]));
    const char* first = digits.c_str();
    // from_chars accepts a minus sign but no leading plus, so the plus is skipped here.
    if (*first == '+')
        ++first;
    double value = 0;
    // Parsing ignores the locale and stops at the first character that does not fit, so "1.0 x"
    // reads as 1. Empty or non-numeric text and values out of range count as not one.
    if (std::from_chars(first, digits.c_str() + digits.size(), value).ec != std::errc())
        return false;
    // Both bounds are exclusive: "1.00005" counts as one, "0.9999" and "1.5" do not.
    const float narrowed = static_cast<float>(value);
    return narrowed > 0.9999f && narrowed < 1.0001f;
}
