// The vote device's conversions as tables: option words, question elements,
// numeric precision, feedback, answer values and device text.
#include <gtest/gtest.h>

#include "YMPVoteMessages.h"
#include "YNDVoteConvert.h"
#include "YOSEvents.h"
#include "YVDDevices.h"

namespace
{
// Checks the conversions between the vote layer's values and the network protocol's, each from a
// table of literal inputs and expected outputs. No device, connection or store takes part, so a
// row fails on its own and the loops go on to the next. The first two tests meet in
// YNDQuestionElementForm: one varies the option word for a few questions, the other holds it at
// 0x20000 and varies the question. The last two cover the way back, from a student's choice or
// text to the vote layer's value, along with feedback and event ids.
TEST(VoteConvert, OptionWordsAndTheButtonFlag)
{
    struct Row
    {
        uint32_t options;
        uint16_t testOptions;
    };
    // Bit 0x20000 takes 0x0010 out of the result: 0 gives 0x0010, 0x20000 gives 0, and 0x403C00
    // with 0x60000 added goes from 0x07B7 to 0x07A7. Bit 0x40000 changes nothing here, as 0x20000
    // and 0x60000 give the same word; it shows up in the question byte tested below.
    for (const Row& row : {Row{0, 0x0010}, Row{0x20000, 0}, Row{0x60000, 0}, Row{0x403C00, 0x07B7},
                           Row{0x463C00, 0x07A7}, Row{0x800000, 0x0018}})
        EXPECT_EQ(YNDConvertAssessmentFlags(row.options), row.testOptions) << std::hex << row.options;

    YNDQuestionForm form;
    // Bit 0x40000 is set in 0x463C00 and clear in 0x403C00, and it alone decides bit 0x80 of the
    // question byte. The same form is filled each time, so a call has to overwrite the flag of the
    // call before.
    for (uint32_t type : {YVD_QUESTION_TWO_KEY_1, YVD_QUESTION_CHOICE_1})
    {
        ASSERT_TRUE(YNDQuestionElementForm(type, 2, "", 0, 0x463C00, &form));
        EXPECT_EQ(form.question & 0x80, 0x80);
        ASSERT_TRUE(YNDQuestionElementForm(type, 2, "", 0, 0x403C00, &form));
        EXPECT_EQ(form.question & 0x80, 0);
    }
    // 0xE0 is the two-key question's own 0x60 with the flag 0x80 added.
    ASSERT_TRUE(YNDQuestionElementForm(YVD_QUESTION_TWO_KEY_1, 0, "", 0, 0x40000, &form));
    EXPECT_EQ(form.question, 0xE0);
    // Entry questions never carry the flag.
    ASSERT_TRUE(YNDQuestionElementForm(YVD_QUESTION_ENTRY_3, 0, "", 2, 0x40000, &form));
    // The form still held 0xE0 from the call before, so 0 also shows that an entry question
    // overwrites the byte.
    EXPECT_EQ(form.question, 0);
}

TEST(VoteConvert, QuestionElements)
{
    struct Row
    {
        uint32_t type;
        size_t answers;
        // Text of the first answer; the numeric precision is taken from it.
        const char* first;
        uint32_t required;
        // False for a question that is left out; the columns after it are then not compared.
        bool sent;
        int16_t protocolType;
        uint8_t question;
        int8_t requiredOut;
        int8_t precision;
    };
    // A choice question gets one bit per answer, held between one and five: 3 answers give 0x07, 0
    // still gives 0x01 and 7 stop at 0x1F. Precision counts the characters after the last dot, so
    // "12.50" gives 2 and "1.2.345" gives 3, but with no answers "9.99" is ignored and gives 0.
    // The required count passes through for entry questions, while the two-key row turns its 3
    // into 0.
    const Row rows[] = {
        {YVD_QUESTION_TWO_KEY_1, 2, "", 3, true, YMP_QUESTION_TRUE_FALSE, 0x60, 0, 0},
        {YVD_QUESTION_CHOICE_1, 0, "", 0, true, YMP_QUESTION_MULTIPLE_CHOICE, 0x01, 0, 0},
        {YVD_QUESTION_CHOICE_1, 1, "", 0, true, YMP_QUESTION_MULTIPLE_CHOICE, 0x01, 0, 0},
        {YVD_QUESTION_CHOICE_1, 2, "", 0, true, YMP_QUESTION_MULTIPLE_CHOICE, 0x03, 0, 0},
        {YVD_QUESTION_CHOICE_1, 3, "", 0, true, YMP_QUESTION_MULTIPLE_CHOICE, 0x07, 0, 0},
        {YVD_QUESTION_CHOICE_1, 4, "", 0, true, YMP_QUESTION_MULTIPLE_CHOICE, 0x0F, 0, 0},
        {YVD_QUESTION_CHOICE_1, 5, "", 0, true, YMP_QUESTION_MULTIPLE_CHOICE, 0x1F, 0, 0},
        {YVD_QUESTION_CHOICE_1, 7, "", 0, true, YMP_QUESTION_MULTIPLE_CHOICE, 0x1F, 0, 0},
        {YVD_QUESTION_ENTRY_2, 0, "", 2, true, YMP_QUESTION_ALPHANUMERIC, 0, 2, 0},
        {YVD_QUESTION_ENTRY_1, 1, "12.50", 1, true, YMP_QUESTION_NUMERIC, 0, 1, 2},
        {YVD_QUESTION_ENTRY_1, 1, "3.14159", 1, true, YMP_QUESTION_NUMERIC, 0, 1, 5},
        {YVD_QUESTION_ENTRY_1, 1, "7", 1, true, YMP_QUESTION_NUMERIC, 0, 1, 0},
        {YVD_QUESTION_ENTRY_1, 1, "1.2.345", 1, true, YMP_QUESTION_NUMERIC, 0, 1, 3},
        {YVD_QUESTION_ENTRY_1, 0, "9.99", 1, true, YMP_QUESTION_NUMERIC, 0, 1, 0},
        {YVD_QUESTION_ENTRY_3, 0, "", 4, true, YMP_QUESTION_ESSAY, 0, 4, 0},
        // Multiple answer and every other type are left out.
        {YVD_QUESTION_CHOICE_2, 4, "", 0, false, 0, 0, 0, 0},
        {YVD_QUESTION_CHOICE_3, 4, "", 0, false, 0, 0, 0, 0},
        {YVD_QUESTION_TWO_KEY_2, 2, "", 0, false, 0, 0, 0, 0},
        {0, 0, "", 0, false, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        YNDQuestionForm form;
        // 0x20000 lacks the bit 0x40000, so the expected question bytes are without 0x80.
        const bool sent = YNDQuestionElementForm(row.type, row.answers, row.first, row.required, 0x20000, &form);
        EXPECT_EQ(sent, row.sent) << row.type << " " << row.answers;
        // A wrong result was reported just above; without a sent form on both sides there is
        // nothing more to compare.
        if (!sent || !row.sent)
            continue;
        EXPECT_EQ(form.type, row.protocolType) << row.type;
        EXPECT_EQ(form.question, row.question) << row.type << " " << row.answers;
        EXPECT_EQ(form.requiredResponses, row.requiredOut) << row.type;
        EXPECT_EQ(form.precision, row.precision) << row.first;
    }
    // The precision is one signed byte.
    EXPECT_EQ(YNDNumericPrecision("1." + std::string(127, '0')), 127);
    // 128 decimals would wrap to -128 in a signed byte, so the count stops at 127.
    EXPECT_EQ(YNDNumericPrecision("1." + std::string(128, '0')), 127);
    EXPECT_EQ(YNDNumericPrecision("1." + std::string(300, '0')), 127);
}

TEST(VoteConvert, FeedbackAnswersAndCommands)
{
    struct Feedback
    {
        uint32_t kind;
        int32_t value;
        int32_t mode;
        int8_t score;
    };
    // Only kind 0x04000000 carries its value as a score. Values outside the range become 120,
    // below it as well as above: 200 and -5 both give 120, while 7 stays 7. For 0x20000000 the low
    // bits matter instead: 0x20000002 gives score 0 and 0x20000000 gives 1. Kinds without a mode
    // of their own fall to mode 2.
    for (const Feedback& row :
         {Feedback{0x01000000, 9, 1, 0}, Feedback{0x04000000, 200, 3, 120}, Feedback{0x04000000, -5, 3, 120},
          Feedback{0x04000000, 7, 3, 7}, Feedback{0x04000000, 120, 3, 120}, Feedback{0x10000000, 5, 4, 0},
          Feedback{0x20000002, 0, 5, 0}, Feedback{0x20000000, 0, 5, 1}, Feedback{0x08000000, 3, 2, 0},
          Feedback{0x02000000, 3, 2, 0}, Feedback{0, 0, 2, 0}})
    {
        const YNDFeedbackForm form = YNDConvertFeedbackMode(row.kind, row.value);
        EXPECT_EQ(form.mode, row.mode) << std::hex << row.kind;
        EXPECT_EQ(form.score, row.score) << std::hex << row.kind << " " << std::dec << row.value;
    }

    struct Answer
    {
        int response;
        uint32_t value;
    };
    // Two buttons share a value, 64 with 1 and 32 with 2. A response must be exactly one known
    // bit, so 3, which joins 1 and 2, gives 0, as do the ends of the signed byte.
    for (const Answer& row : {Answer{1, 1}, Answer{64, 1}, Answer{2, 2}, Answer{32, 2}, Answer{4, 4}, Answer{8, 8},
                              Answer{16, 16}, Answer{3, 0}, Answer{0, 0}, Answer{-128, 0}, Answer{127, 0}})
        EXPECT_EQ(YNDConvertChoiceResponse(row.response), row.value) << row.response;
    EXPECT_EQ(YND_VOTE_SUBMIT_VALUE, 0x10000);
    EXPECT_EQ(YND_VOTE_HELP_VALUE, 0x20000);

    // The ids of the posted events: type number in bits 16 to 27 only.
    EXPECT_EQ(YOSMakeEventId(0x123, YVD_GROUP_ASSESSMENT, YVD_CODE_STOPPED), (0x123u << 16) | 0x201u);
    // 0x1ABC needs 13 bits; the top one is cut off, which leaves 0x0ABC0202.
    EXPECT_EQ(YOSMakeEventId(0x1ABC, YVD_GROUP_ASSESSMENT, YVD_CODE_RESPONSE), (0xABCu << 16) | 0x202u);
}

TEST(VoteConvert, DeviceTextKeepsEveryCharacter)
{
    EXPECT_EQ(YNDWideFromDeviceText("caf\xC3\xA9 \xE2\x82\xAC"), L"caf\u00E9 \u20AC");
    // Four bytes become one character, which needs a wchar_t of 32 bits as on Linux.
    EXPECT_EQ(YNDWideFromDeviceText("\xF0\x9F\x98\x80"), std::wstring(1, wchar_t(0x1F600)));
    // Ill-formed bytes and a NUL become U+FFFD; the rest stays.
    EXPECT_EQ(YNDWideFromDeviceText(std::string("a\xFF" "b\xC3", 4)), L"a\uFFFDb\uFFFD");
    // The length is passed because the string would otherwise end at the NUL.
    EXPECT_EQ(YNDWideFromDeviceText(std::string("x\0y", 3)), L"x\uFFFDy");
    // These three bytes would encode the surrogate 0xD800, which UTF-8 forbids. Each byte is
    // replaced by itself, so three marks come out before the z.
    EXPECT_EQ(YNDWideFromDeviceText("\xED\xA0\x80z"), L"\uFFFD\uFFFD\uFFFDz");
    EXPECT_EQ(YNDWideFromDeviceText(std::string(5000, 'q')).size(), 5000u);
}
} // namespace
