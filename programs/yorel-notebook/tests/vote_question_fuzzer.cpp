// Any bytes (each one character) as a question object's YM_VOTE_QUESTION
// element, read as the vote pane reads it. Nothing may crash, leak or read
// out of bounds, and what is read keeps within the reader's limits.

#include <cmath>
#include <cstdlib>
#include <string>

#include "FuzzCore.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"
#include "YSAVoteQuestion.h"

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("votefuzz");
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    if (!YDKStringToXML(text.c_str(), &document) || document.IsNull() || !document->GetDocumentElement(&element))
        return 0;
    const YSA_VOTE_QUESTION question = YSAReadVoteQuestion(element);
    Check(question.text.size() <= YSA_QUESTION_TEXT_LIMIT);
    Check(question.answers.size() <= YSA_QUESTION_ANSWER_LIMIT);
    for (const std::wstring& answer : question.answers)
        Check(answer.size() <= YSA_QUESTION_TEXT_LIMIT);
    Check(std::isfinite(question.weight) && question.weight >= 0);
    Check((question.correctMask >> question.answers.size()) == 0 && question.correctMask < 32);
    const int32_t type = question.type;
    Check(type == 0 || type == 1 || type == 2 || type == 4 || type == 5 || type == 6);
    Check(!question.valid || type != 0);
    return 0;
}
