/*
 * Translates between vote-layer values and the plain numbers and texts of the vote protocol.
 * Options, questions and feedback are turned into what goes out to a device, while choice answers
 * and device text are turned into what the vote layer reads. Results depend on the arguments
 * alone: nothing is kept between calls here.
 */
#include "YNDVoteConvert.h"

#include "YDKPlatform.h"
#include "YMPVoteMessages.h"
#include "YVDDevices.h"
#include "YVDEventPosters.h"

namespace
{
constexpr uint32_t kButtonsFlag = 0x40000;
constexpr uint8_t kButtonsBit = 0x80;
} // namespace

uint16_t YNDConvertAssessmentFlags(uint32_t options)
{
    return YNDVoteModeWord(options);
}

int8_t YNDNumericPrecision(const std::string& answer)
{
    const size_t point = answer.rfind('.');
    if (point == std::string::npos)
        return 0;
    // "3.14" gives 4 - 1 - 1 = 2, and "5." gives 0.
    const size_t after = answer.size() - point - 1;
    // Clamped before the cast, since a count such as 200 would turn negative in a signed byte.
    return static_cast<int8_t>(after > 127 ? 127 : after);
}

bool YNDQuestionElementForm(uint32_t voteType, size_t answerCount, const std::string& firstAnswer,
                            uint32_t requiredResponses, uint32_t options, YNDQuestionForm* out)
{
    YNDQuestionForm form;
    const uint8_t flag = (options & kButtonsFlag) != 0 ? kButtonsBit : 0;
    const int8_t required = static_cast<int8_t>(requiredResponses);
    switch (voteType)
    {
    case YVD_QUESTION_TWO_KEY_1:
        form.type = YMP_QUESTION_TRUE_FALSE;
        form.question = 0x60 | flag;
        break;
    case YVD_QUESTION_CHOICE_1:
    {
        // One low bit per answer: three answers give 0x07, five or more 0x1F. No answers are
        // treated as one.
        static const uint8_t kByCount[] = {0x01, 0x01, 0x03, 0x07, 0x0F};
        form.type = YMP_QUESTION_MULTIPLE_CHOICE;
        form.question = (answerCount < 5 ? kByCount[answerCount] : 0x1F) | flag;
        break;
    }
    case YVD_QUESTION_ENTRY_2:
        form.type = YMP_QUESTION_ALPHANUMERIC;
        form.requiredResponses = required;
        break;
    case YVD_QUESTION_ENTRY_1:
        form.type = YMP_QUESTION_NUMERIC;
        form.requiredResponses = required;
        form.precision = answerCount > 0 ? YNDNumericPrecision(firstAnswer) : 0;
        break;
    case YVD_QUESTION_ENTRY_3:
        form.type = YMP_QUESTION_ESSAY;
        form.requiredResponses = required;
        break;
    default:
        return false;
    }
    // A null `out` is allowed and leaves a plain test of whether the type can be expressed.
    if (out != nullptr)
        *out = form;
    return true;
}

uint32_t YNDConvertChoiceResponse(int response)
{
    // 64 and 32, the two bits of the 0x60 sent for a true/false question, fold onto 1 and 2.
    switch (response)
    {
    case 1:
    case 64:
        return 1;
    case 2:
    case 32:
        return 2;
    case 4:
    case 8:
    case 16:
        return static_cast<uint32_t>(response);
    default:
        return 0;
    }
}

YNDFeedbackForm YNDConvertFeedbackMode(uint32_t kind, int32_t value)
{
    YNDFeedbackForm form;
    switch (kind >> 24)
    {
    case 0x01:
        form.mode = YMP_FEEDBACK_DISABLED;
        break;
    case 0x04:
        form.mode = YMP_FEEDBACK_SCORE;
        // The unsigned comparison also catches negative values: -1 becomes 4294967295 and is sent
        // as 120.
        form.score = static_cast<int8_t>(static_cast<uint32_t>(value) > 120 ? 120 : value);
        break;
    case 0x10:
        form.mode = YMP_FEEDBACK_CELEBRATION;
        break;
    case 0x20:
        form.mode = YMP_FEEDBACK_HELP;
        form.score = (kind & 0x2) == 0 ? 1 : 0;
        break;
    default:
        form.mode = YMP_FEEDBACK_NORMAL;
        break;
    }
    return form;
}

std::wstring YNDWideFromDeviceText(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    // Room past the end, so a sequence cut short at the end reads zeros.
    std::string padded = text;
    padded.append(4, '\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(padded.data());
    size_t i = 0;
    while (i < text.size())
    {
        uint32_t code = 0;
        uint32_t length = YDKDecodeUTF8(bytes + i, &code);
        // Only one byte is skipped after a bad sequence, so decoding picks up again at the next
        // byte. The second test rejects a sequence that was completed only by the padding.
        if (length == 0 || i + length > text.size())
        {
            wide.push_back(L'\xFFFD');
            ++i;
            continue;
        }
        wide.push_back(code == 0 ? L'\xFFFD' : static_cast<wchar_t>(code));
        i += length;
    }
    return wide;
}
