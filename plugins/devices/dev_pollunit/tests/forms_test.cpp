// The byte forms bit for bit, round trips of every form, and the refusals of
// the bounded reader: truncation at every byte, counts past the bytes left,
// oversized texts and images, trailing bytes.
#include <gtest/gtest.h>

#include <functional>

#include "VoteFormsSamples.h"
#include "YVDForms.h"

namespace
{
using namespace votesamples;

// Builds expected bytes by hand, independently of the writers: each word becomes four bytes,
// lowest first, so 0x30000 gives 00 00 03 00. Text characters are passed as words too, since the
// forms store four bytes per character.
std::string Words(std::initializer_list<uint32_t> words)
{
    std::string out;
    for (uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((w >> shift) & 0xFF));
    return out;
}

// Hides the form's type behind two functions, so that one loop can run the same checks over every
// kind of form.
struct FormCase
{
    const char* name;
    std::function<bool(std::string*)> write;
    // Reads the bytes and compares them with what was written.
    std::function<bool(const std::string&, bool* same)> read;
    // Where a response's texts begin: cut there, it reads as one without.
    size_t textsFrom = 0;
};

// The lambdas capture the form and both function pointers by value, so a case stays valid after
// the locals of Cases are gone.
template <class Form>
FormCase Case(const char* name, Form form, bool (*write)(const Form&, std::string*),
              bool (*read)(const void*, size_t, Form*))
{
    return {name, [=](std::string* out) { return write(form, out); },
            [=](const std::string& bytes, bool* same) {
                // A fresh target for every read, so nothing left from an earlier one can make the
                // comparison succeed. On a refusal same keeps its old value and must not be looked
                // at.
                Form back;
                if (!read(bytes.data(), bytes.size(), &back))
                    return false;
                *same = back == form;
                return true;
            }};
}

std::vector<FormCase> Cases()
{
    YVDQuestionForm bare;
    bare.type = YVD_QUESTION_TWO_KEY_1;
    YVDEventForm started;
    started.group = YVD_GROUP_ASSESSMENT;
    started.code = YVD_CODE_STARTED;
    started.uid = 4;
    YVDEventForm valuesOnly = Response();
    valuesOnly.texts.clear();
    FormCase withTexts = Case("response texts and values", Response(), &YVDWriteEvent, &YVDReadEvent);
    // Nine words come before the values: seven of header, the count of values and the count of
    // texts, 36 bytes. Each value adds 4, so with one value the texts would begin at byte 40.
    withTexts.textsFrom = 36 + 4 * Response().values.size();
    return {
        Case("question without text", bare, &YVDWriteQuestion, &YVDReadQuestion),
        Case("question with images", ChoiceQuestion(), &YVDWriteQuestion, &YVDReadQuestion),
        Case("assessment with an entry question and a PNG", EntryAssessment(), &YVDWriteAssessment,
             &YVDReadAssessment),
        Case("empty assessment", YVDAssessmentForm(), &YVDWriteAssessment, &YVDReadAssessment),
        Case("feedback texts", Feedback(), &YVDWriteFeedbackList, &YVDReadFeedbackList),
        withTexts,
        Case("response values only", valuesOnly, &YVDWriteEvent, &YVDReadEvent),
        Case("started event", started, &YVDWriteEvent, &YVDReadEvent),
        Case("device list", std::vector<YVD_MSGBUS_DEVICE>{{0x30000, 5}, {0x30001, 9}}, &YVDWriteDeviceList,
             &YVDReadDeviceList),
    };
}

TEST(VoteForms, EveryFormRoundTripsAndRefusesEveryTruncationAndATrailingByte)
{
    for (const FormCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        std::string bytes;
        ASSERT_TRUE(c.write(&bytes));
        bool same = false;
        ASSERT_TRUE(c.read(bytes, &same));
        EXPECT_TRUE(same);
        // Tries every shorter length, including none. A textsFrom of 0 means the case has no such
        // place, hence the test for a cut other than 0. At that one cut the read succeeds but must
        // differ from the form written.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            if (cut == c.textsFrom && cut != 0)
                EXPECT_TRUE(c.read(bytes.substr(0, cut), &same) && !same);
            else
                EXPECT_FALSE(c.read(bytes.substr(0, cut), &same)) << "cut at " << cut;
        // Adds a real zero byte: a reader that stopped once it had its form would accept it.
        EXPECT_FALSE(c.read(bytes + '\0', &same));
    }
}

TEST(VoteForms, GoldenBytes)
{
    // A question without text: n = 0; a 3-character feedback text: n = 3 and
    // three units without terminator.
    YVDQuestionForm bare;
    bare.type = 1;
    bare.id = 2;
    std::string bytes;
    ASSERT_TRUE(YVDWriteQuestion(bare, &bytes));
    // Six words, of which the first two are type and id, then a single byte 0 for the absent
    // image, then one more word: 29 bytes, not padded to a multiple of four.
    EXPECT_EQ(bytes, Words({1, 2, 0, 0, 0, 0}) + std::string(1, '\0') + Words({0}));

    bytes.clear();
    YVDFeedbackForm f;
    f.studentId = 12;
    f.unit = 3;
    f.kind = YVD_FEEDBACK_VALUE;
    f.value = 9;
    f.text = L"abc";
    ASSERT_TRUE(YVDWriteFeedbackList({f}, &bytes));
    // The leading 1 counts the entries. The 3 before the letters is the plain length, unlike a
    // question's text, which counts its terminator.
    EXPECT_EQ(bytes, Words({1, 12, 3, 0x04000000, 9, 3, 'a', 'b', 'c'}));

    // A present text carries n = length + 1 and its terminator.
    bytes.clear();
    bare.text = L"Hi";
    ASSERT_TRUE(YVDWriteQuestion(bare, &bytes));
    // Skips the 8 bytes of type and id. Four words follow: n = 2 + 1 = 3, the two letters and the
    // zero.
    EXPECT_EQ(bytes.substr(8, 16), Words({3, 'H', 'i', 0}));

    bytes.clear();
    YVDEventForm e = Response();
    e.values = {4};
    e.texts = {L"x"};
    ASSERT_TRUE(YVDWriteEvent(e, &bytes));
    // After the seven header words come one value and one text as counts, the value 4, then the
    // text with n = 2 for its letter and terminator.
    EXPECT_EQ(bytes, Words({2, 2, 2, 8, 0xFFFFFFFFu, 35, 0, 1, 1, 4, 2, 'x', 0}));

    bytes.clear();
    ASSERT_TRUE(YVDWriteDeviceList({{0x30000, 5}}, &bytes));
    EXPECT_EQ(bytes, Words({1, 0x30000, 5}));
}

TEST(VoteForms, CountsLengthsAndSizesFromAPeerAreChecked)
{
    YVDQuestionForm q;
    std::vector<YVDFeedbackForm> feedback;
    YVDEventForm event;
    YVDAssessmentForm assessment;
    std::vector<YVD_MSGBUS_DEVICE> devices;
    // Built with a length because a literal holding just a zero character would convert to an
    // empty string.
    const std::string noImage(1, '\0');
    // Counts of 0xFFFFFFFF where each form has one.
    EXPECT_FALSE(YVDReadDeviceList(Words({0xFFFFFFFFu}).data(), 4, &devices));
    // One full entry follows the count, so the count itself has to be the reason for the refusal.
    // A reader that reserved space before checking would ask for billions of entries.
    const std::string hugeFeedback = Words({0xFFFFFFFFu, 1, 2, 3, 4, 0});
    EXPECT_FALSE(YVDReadFeedbackList(hugeFeedback.data(), hugeFeedback.size(), &feedback));
    const std::string hugeAnswers = Words({1, 2, 0, 0xFFFFFFFFu, 0, 0}) + noImage + Words({0});
    EXPECT_FALSE(YVDReadQuestion(hugeAnswers.data(), hugeAnswers.size(), &q));
    // The third word is the text's length and the fourth, used just above, the number of answers.
    const std::string hugeText = Words({1, 2, 0xFFFFFFFFu, 0, 0, 0}) + noImage + Words({0});
    EXPECT_FALSE(YVDReadQuestion(hugeText.data(), hugeText.size(), &q));
    // The eighth word counts the values and the ninth the texts, which is why the next sample has
    // its large number one place later.
    const std::string hugeValues = Words({2, 2, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0});
    EXPECT_FALSE(YVDReadEvent(hugeValues.data(), hugeValues.size(), &event));
    const std::string hugeTexts = Words({2, 2, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 1, 0});
    EXPECT_FALSE(YVDReadEvent(hugeTexts.data(), hugeTexts.size(), &event));
    const std::string hugeFeedbackText = Words({1, 1, 2, 3, 4, 0xFFFFFFFFu});
    EXPECT_FALSE(YVDReadFeedbackList(hugeFeedbackText.data(), hugeFeedbackText.size(), &feedback));

    // Texts up to 4096 characters, questions up to 199.
    YVDFeedbackForm longest;
    longest.text.assign(YVD_FORM_MAX_TEXT, L'x');
    std::string bytes;
    ASSERT_TRUE(YVDWriteFeedbackList({longest}, &bytes));
    EXPECT_TRUE(YVDReadFeedbackList(bytes.data(), bytes.size(), &feedback));
    // One character past the limit is refused by the writer too, so the bytes for the reader must
    // be put together by hand. They hold the full 4097 * 4 bytes of text, so truncation is not
    // what gets them refused.
    longest.text.push_back(L'x');
    bytes.clear();
    EXPECT_FALSE(YVDWriteFeedbackList({longest}, &bytes));
    bytes = Words({1, 1, 2, 3, 4, YVD_FORM_MAX_TEXT + 1}) + std::string(4 * (YVD_FORM_MAX_TEXT + 1), 'x');
    EXPECT_FALSE(YVDReadFeedbackList(bytes.data(), bytes.size(), &feedback));

    assessment.questions.resize(YVD_FORM_MAX_QUESTIONS);
    bytes.clear();
    ASSERT_TRUE(YVDWriteAssessment(assessment, &bytes));
    EXPECT_TRUE(YVDReadAssessment(bytes.data(), bytes.size(), &assessment));
    // The count of questions sits at byte 5. Raising it alone would leave the form short, so a
    // question is appended to match: 9 + 199 * 29 = 5780 bytes, and 5780 / 199 rounds down to 29,
    // the size of one empty question.
    bytes.replace(5, 4, Words({YVD_FORM_MAX_QUESTIONS + 1}));
    bytes += bytes.substr(9, bytes.size() / YVD_FORM_MAX_QUESTIONS);
    EXPECT_FALSE(YVDReadAssessment(bytes.data(), bytes.size(), &assessment));

    // A 5 MiB image, one that is no PNG and one without its end.
    YVDQuestionForm pictured;
    // 5 << 20 is 5242880 bytes. The writer refuses the image, so the reader gets it in bytes
    // joined by hand.
    pictured.image = Png(5u << 20);
    bytes.clear();
    EXPECT_FALSE(YVDWriteQuestion(pictured, &bytes));
    bytes = Words({1, 2, 0, 0, 0, 0}) + std::string(1, '\1') + pictured.image + Words({0});
    EXPECT_FALSE(YVDReadQuestion(bytes.data(), bytes.size(), &q));
    bytes = Words({1, 2, 0, 0, 0, 0}) + std::string(1, '\1') + "GIF89a" + Words({0, 0, 0});
    EXPECT_FALSE(YVDReadQuestion(bytes.data(), bytes.size(), &q));
    // A PNG ends with an IEND chunk of 12 bytes: length, type and checksum, four each. Cutting it
    // off leaves the signature and the earlier chunks intact.
    const std::string unended = Png().substr(0, Png().size() - 12);
    bytes = Words({1, 2, 0, 0, 0, 0}) + std::string(1, '\1') + unended + Words({0});
    EXPECT_FALSE(YVDReadQuestion(bytes.data(), bytes.size(), &q));

    // Unknown events, a presence byte other than 0 or 1, a text without its
    // terminator.
    const std::string unknown = Words({3, 0, 1});
    EXPECT_FALSE(YVDReadEvent(unknown.data(), unknown.size(), &event));
    // The byte after the six words says whether an image follows.
    bytes = Words({1, 2, 0, 0, 0, 0}) + std::string(1, '\2') + Words({0});
    EXPECT_FALSE(YVDReadQuestion(bytes.data(), bytes.size(), &q));
    // With n = 2 the second unit should be the terminator but is 'b'; a correct "ab" would carry n
    // = 3 and a zero.
    bytes = Words({1, 2, 2, 'a', 'b', 0, 0, 0}) + noImage + Words({0});
    EXPECT_FALSE(YVDReadQuestion(bytes.data(), bytes.size(), &q));

    // A refused form leaves the target as it was.
    devices = {{1, 2}};
    // Announces two devices, four words, but holds three. The first device is complete, so a
    // reader that filled the target as it went would have changed it before failing.
    const std::string shortList = Words({2, 1, 2, 3});
    EXPECT_FALSE(YVDReadDeviceList(shortList.data(), shortList.size(), &devices));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].deviceId, 2u);
}
} // namespace
