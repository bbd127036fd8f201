// Value objects through their byte forms and back, with pictures written and
// read as PNG by the graphics plug-in of a test installation: an assessment
// with an entry question and pictures, feedback texts, response values and
// texts.
#include <gtest/gtest.h>

#include "VoteCoreFixture.h"
#include "YDKGlobals.h"
#include "YVDConvert.h"
#include "YVDValues.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Sends value objects through form, bytes, form and object again, then compares the two ends.
// Pictures need the graphics factory, so the tests build on the fixture that runs the plug-in. One
// test covers an assessment with its questions and pictures, the other feedback and responses.
class VoteConvert : public votetest::VoteGraphicsTest
{
protected:
    static YDKPtr<YGSImage> Picture(uint32_t width, uint32_t height, uint32_t colour)
    {
        // Widening first keeps the product from wrapping at 32 bits; a 6 by 4 picture gives 24
        // pixels of one colour.
        std::vector<uint32_t> pixels(size_t(width) * height, colour);
        YDKPtr<YGSBitmapImage> bitmap;
        EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &bitmap));
        YDKPtr<YGSImage> image;
        image.Assign(bitmap.Get());
        return image;
    }
};

TEST_F(VoteConvert, AnAssessmentWithPicturesCrossesWhole)
{
    YDKPtr<YVDAssessment> sent;
    ASSERT_TRUE(YVDNewAssessment(&sent));
    sent->SetOptions(0x21);
    YDKPtr<YVDQuestion> choice, entry;
    ASSERT_TRUE(YVDNewQuestion(&choice));
    ASSERT_TRUE(YVDNewQuestion(&entry));
    choice->SetType(YVD_QUESTION_CHOICE_1);
    choice->SetID(3);
    YDKPtr<YOSString> text;
    ASSERT_TRUE(YVDMakeString(L"Which colour?", &text));
    choice->SetText(text);
    YDKPtr<YOSArray> answers, images;
    ASSERT_TRUE(YVDMakeStringArray({L"red", L"blue"}, &answers));
    choice->SetAnswers(answers);
    ASSERT_TRUE(choice->SetImage(Picture(6, 4, 0xFF112233u)));
    ASSERT_TRUE(g_oObjectFactory->CreateArray(&images));
    // The null holds the place of the first answer: red has no picture and blue has one, so
    // position 0 must come back empty and position 1 filled.
    images->Add(nullptr);
    images->Add(Picture(2, 2, 0xFF0000FFu));
    ASSERT_TRUE(choice->SetAnswerImages(images));
    // This question is what makes HasEntryQuestions true on the far side.
    entry->SetType(YVD_QUESTION_ENTRY_2);
    sent->AddQuestion(choice);
    sent->AddQuestion(entry);

    std::string bytes;
    ASSERT_TRUE(YVDWriteAssessmentObject(sent, &bytes));
    YDKPtr<YVDAssessment> got;
    ASSERT_TRUE(YVDReadAssessmentObject(bytes.data(), bytes.size(), &got));
    EXPECT_EQ(got->GetOptions(), 0x21u);
    EXPECT_TRUE(got->HasEntryQuestions());
    YVDAssessmentForm before, after;
    ASSERT_TRUE(YVDAssessmentToForm(sent, &before));
    ASSERT_TRUE(YVDAssessmentToForm(got, &after));
    // Compares whole forms, pictures included, so a picture that was read and written again must
    // give the same bytes as the first writing.
    EXPECT_TRUE(before == after);
    ASSERT_EQ(after.questions.size(), 2u);
    EXPECT_EQ(after.questions[0].text, L"Which colour?");
    ASSERT_EQ(after.questions[0].answerImages.size(), 2u);
    EXPECT_TRUE(after.questions[0].answerImages[0].empty());
    EXPECT_FALSE(after.questions[0].answerImages[1].empty());

    YDKPtr<YOSList> questions;
    ASSERT_TRUE(got->GetQuestions(&questions));
    YOSInterface* head = nullptr; // borrowed
    ASSERT_TRUE(questions->GetHead(&head));
    YDKPtr<YVDQuestion> first;
    // The head is only borrowed from the list, so the question is asked for through
    // QueryInterface, which gives the pointer a reference of its own.
    ASSERT_TRUE(head->QueryInterface(IID_YVDQuestion, reinterpret_cast<void**>(&first)));
    YDKPtr<YGSImage> picture;
    ASSERT_TRUE(first->GetImage(&picture));
    EXPECT_EQ(picture->GetWidth(), 6u);
    EXPECT_EQ(picture->GetHeight(), 4u);

    // Bytes that are no PNG behind a presence byte refuse the whole form.
    YVDQuestionForm broken = after.questions[0];
    // Twenty bytes: the right signature, then an IEND chunk of length 0 with no header or data
    // before it. A check of the signature alone would let it through. The explicit lengths 8 and
    // 12 keep the zero bytes, at which a plain C string would end.
    broken.image = std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0\0\0\0IEND\0\0\0\0", 12);
    YDKPtr<YVDQuestion> none;
    EXPECT_FALSE(YVDQuestionFromForm(broken, &none));
    // A refusal must also leave the out pointer null, with no half-built question in it.
    EXPECT_TRUE(none.IsNull());
}

TEST_F(VoteConvert, FeedbackAndResponsesCrossWhole)
{
    YDKPtr<YVDFeedback> f;
    ASSERT_TRUE(YVDNewFeedback(&f));
    f->SetUnit(40);
    f->SetKind(YVD_FEEDBACK_VALUE);
    f->SetValue(2);
    YDKPtr<YOSString> text;
    ASSERT_TRUE(YVDMakeString(L"abc", &text));
    f->SetText(text);
    YDKPtr<YOSList> list, back;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&list));
    list->AddTail(f);
    std::vector<YVDFeedbackForm> forms, read;
    // The path is list to forms, to bytes, to read, to the list back, to again; comparing the
    // first and last forms covers each step between.
    ASSERT_TRUE(YVDFeedbackToForms(list, &forms));
    std::string bytes;
    ASSERT_TRUE(YVDWriteFeedbackList(forms, &bytes));
    ASSERT_TRUE(YVDReadFeedbackList(bytes.data(), bytes.size(), &read));
    ASSERT_TRUE(YVDFeedbackFromForms(read, &back));
    std::vector<YVDFeedbackForm> again;
    ASSERT_TRUE(YVDFeedbackToForms(back, &again));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0] == forms[0]);
    EXPECT_EQ(again[0].text, L"abc");
    // A list holding something else is no feedback list.
    list->AddTail(text);
    // The valid feedback still stands first in the list, so one wrong element after it is enough
    // to refuse the whole list.
    EXPECT_FALSE(YVDFeedbackToForms(list, &forms));

    YDKPtr<YVDResponse> r, got;
    ASSERT_TRUE(YVDNewResponse(&r));
    r->SetUnit(3);
    r->SetQuestionID(8);
    // 0x20000 needs 18 bits; cut to 16 it would come back as 0, so the check on room[1] below
    // shows that values keep their width.
    const uint32_t values[] = {1, 0x20000};
    r->SetResponses(values, 2);
    YDKPtr<YOSArray> texts;
    ASSERT_TRUE(YVDMakeStringArray({L"forty", L"two"}, &texts));
    r->SetTexts(texts);
    YVDEventForm event, readEvent;
    // The 5 is the uid, which travels in the event and not in the response, so it is checked on
    // readEvent below.
    ASSERT_TRUE(YVDResponseToEvent(5, r, &event));
    // The string still holds the feedback list, so it is emptied before the event is written.
    bytes.clear();
    ASSERT_TRUE(YVDWriteEvent(event, &bytes));
    ASSERT_TRUE(YVDReadEvent(bytes.data(), bytes.size(), &readEvent));
    ASSERT_TRUE(YVDResponseFromEvent(readEvent, &got));
    EXPECT_EQ(readEvent.uid, 5);
    EXPECT_EQ(got->GetUnit(), 3);
    EXPECT_EQ(got->GetQuestionID(), 8);
    uint32_t room[2] = {};
    // The return value is the number of values, here equal to the capacity passed.
    EXPECT_EQ(got->GetResponses(room, 2), 2);
    EXPECT_EQ(room[1], 0x20000u);
    // The response carries both values and texts, and for such a one the single-value getter is
    // expected to answer with the text marker.
    EXPECT_EQ(got->GetResponse(), YVD_RESPONSE_TEXT);
}
} // namespace
