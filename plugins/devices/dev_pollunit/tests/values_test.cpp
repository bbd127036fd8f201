// The value objects of a vote on a core made in the test process: the entry
// flag, response summaries and copies, feedback and question copies, and the
// vote model's face of a vote-device question.
#include <gtest/gtest.h>

#include "VoteCoreFixture.h"
#include "YDKPtr.h"
#include "YVDValues.h"
#include "YVMManager.h"

namespace
{
// The helpers check with EXPECT because gtest's ASSERT macros return without a value and so
// compile only in functions that return void.
class VoteValues : public votetest::VoteCoreTest
{
protected:
    static YDKPtr<YVDQuestion> Question(uint32_t type, uint32_t id = 0)
    {
        YDKPtr<YVDQuestion> q;
        EXPECT_TRUE(YVDNewQuestion(&q));
        q->SetType(type);
        q->SetID(id);
        return q;
    }
    static YDKPtr<YOSString> Text(const wchar_t* text)
    {
        YDKPtr<YOSString> s;
        EXPECT_TRUE(YVDMakeString(text, &s));
        return s;
    }
};

TEST_F(VoteValues, EntryFlagFollowsTheRemainingQuestions)
{
    YDKPtr<YVDAssessment> a;
    ASSERT_TRUE(YVDNewAssessment(&a));
    // One choice question and two entry questions of different types, so the flag is tried with
    // both a mixed list and two entries at once.
    YDKPtr<YVDQuestion> choice = Question(YVD_QUESTION_CHOICE_1), entry = Question(YVD_QUESTION_ENTRY_2),
                        other = Question(YVD_QUESTION_ENTRY_3);
    EXPECT_TRUE(a->AddQuestion(choice));
    EXPECT_FALSE(a->HasEntryQuestions());
    EXPECT_TRUE(a->AddQuestion(entry));
    EXPECT_TRUE(a->HasEntryQuestions());
    EXPECT_TRUE(a->RemoveQuestion(entry));
    EXPECT_FALSE(a->HasEntryQuestions());
    // Removing a question that is no longer in the list is refused and must not disturb the flag.
    EXPECT_FALSE(a->RemoveQuestion(entry));
    // With two entry questions in the list, taking one out must leave the flag set. An assessment
    // that simply cleared it on removing an entry question would fail here.
    a->AddQuestion(entry);
    a->AddQuestion(other);
    a->RemoveQuestion(entry);
    EXPECT_TRUE(a->HasEntryQuestions());

    YDKPtr<YOSList> list;
    ASSERT_TRUE(a->GetQuestions(&list));
    // The choice question and the second entry question are left: three were in the list and one
    // was removed.
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_TRUE(a->ClearQuestions());
    EXPECT_FALSE(a->HasEntryQuestions());
    // The copy handed out earlier keeps its questions.
    EXPECT_EQ(list->GetCount(), 2u);
}

TEST_F(VoteValues, ResponseSummariesAndCopies)
{
    YDKPtr<YVDResponse> r;
    ASSERT_TRUE(YVDNewResponse(&r));
    // A new response reads -1 in each number, which keeps "not set" apart from a real 0.
    EXPECT_EQ(r->GetStudentID(), -1);
    EXPECT_EQ(r->GetUnit(), -1);
    EXPECT_EQ(r->GetQuestionID(), -1);
    EXPECT_EQ(r->GetValue(), -1);
    EXPECT_EQ(r->GetResponse(), -1);
    r->SetResponse(4);
    EXPECT_EQ(r->GetResponse(), 4);
    const uint32_t two[] = {1, 2};
    r->SetResponses(two, 2);
    // Several responses cannot be told as one number, so the single getter gives a summary: two of
    // them read as 2 << 24. The one text set further down reads as 1 << 24.
    EXPECT_EQ(r->GetResponse(), 0x2000000);
    uint32_t room[2] = {77, 77};
    // Room for one cannot take two, so the call gives -1 and writes nothing; the 77 put there
    // beforehand shows it.
    EXPECT_EQ(r->GetResponses(room, 1), -1);
    EXPECT_EQ(room[0], 77u);
    // No buffer and no room asks for the count alone, which lets a caller size its array first.
    EXPECT_EQ(r->GetResponses(nullptr, 0), 2);
    EXPECT_EQ(r->GetResponses(room, 2), 2);
    EXPECT_EQ(room[1], 2u);

    YDKPtr<YOSArray> texts, back;
    EXPECT_FALSE(r->GetTexts(&back));
    ASSERT_TRUE(YVDMakeStringArray({L"forty"}, &texts));
    EXPECT_TRUE(r->SetTexts(texts));
    // Setting texts changes the summary from that of the two numbers to that of one text.
    EXPECT_EQ(r->GetResponse(), 0x1000000);
    ASSERT_TRUE(r->GetTexts(&back));
    ASSERT_EQ(back->GetCount(), 1u);
    // The response kept a copy: changing the caller's array changes nothing.
    texts->RemoveAll();
    std::vector<std::wstring> kept;
    ASSERT_TRUE(r->GetTexts(&back));
    ASSERT_TRUE(YVDTextsOf(back, &kept));
    EXPECT_EQ(kept, std::vector<std::wstring>{L"forty"});
}

TEST_F(VoteValues, FeedbackAndQuestionHandOutCopies)
{
    YDKPtr<YVDFeedback> f;
    ASSERT_TRUE(YVDNewFeedback(&f));
    EXPECT_EQ(f->GetKind(), 0xFFFFFFFFu);
    YDKPtr<YOSString> text = Text(L"abc");
    f->SetText(text);
    // The feedback must have taken its own copy, or this change to the caller's string would show
    // in the text read back.
    text->Assign(L"changed");
    YDKPtr<YOSString> back;
    ASSERT_TRUE(f->GetText(&back));
    EXPECT_EQ(YVDTextOf(back), L"abc");

    YDKPtr<YVDQuestion> q = Question(YVD_QUESTION_CHOICE_1, 5);
    YDKPtr<YOSArray> answers;
    // Before answers are set the getter reports failure rather than an empty array, and a null
    // array is refused.
    EXPECT_FALSE(q->GetAnswers(&answers));
    EXPECT_FALSE(q->SetAnswers(nullptr));
    ASSERT_TRUE(YVDMakeStringArray({L"A", L"B"}, &answers));
    EXPECT_TRUE(q->SetAnswerTexts(answers));
    YDKPtr<YOSArray> first, second;
    // Answers set as texts come back through both getters, each handing out an array of two.
    ASSERT_TRUE(q->GetAnswers(&first));
    ASSERT_TRUE(q->GetAnswerTexts(&second));
    EXPECT_EQ(first->GetCount(), 2u);
    EXPECT_EQ(second->GetCount(), 2u);
    YDKPtr<YGSImage> image;
    EXPECT_FALSE(q->GetImage(&image));
    EXPECT_FALSE(q->SetImage(nullptr));
}

TEST_F(VoteValues, TheVoteModelsQuestionIdGivesAFaceOfItsOwn)
{
    YDKPtr<YVDQuestion> q = Question(YVD_QUESTION_CHOICE_1, 9);
    q->SetText(Text(L"Which?"));
    YDKPtr<YOSArray> answers;
    ASSERT_TRUE(YVDMakeStringArray({L"A", L"B", L"C"}, &answers));
    q->SetAnswers(answers);

    YDKPtr<YVMQuestion> face;
    // The pointer's address goes in as void**, so the reference that QueryInterface hands out is
    // owned by face and released with it.
    ASSERT_TRUE(q->QueryInterface(IID_YVMQuestion, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(face->GetID(), 9);
    EXPECT_EQ(face->GetType(), int32_t(YVD_QUESTION_CHOICE_1));
    YDKPtr<YOSString> text;
    ASSERT_TRUE(face->GetText(&text));
    EXPECT_EQ(YVDTextOf(text), L"Which?");
    YDKPtr<YOSArray> back;
    ASSERT_TRUE(face->GetAnswers(&back));
    EXPECT_EQ(back->GetCount(), 3u);
    // What the vote model's question has beyond the shared four refuses.
    float weight = 1;
    EXPECT_FALSE(face->GetWeight(&weight));
    EXPECT_FALSE(face->SetText(L"x"));
    EXPECT_EQ(face->GetResponseCount(), 0u);
    YDKPtr<YVMSession> session;
    EXPECT_FALSE(face->GetSession(&session));
    // A refused call must leave the caller's pointer null, not half filled.
    EXPECT_TRUE(session.IsNull());

    // One identity: the face leads back to the question and both answer the
    // same YOSInterface.
    YDKPtr<YVDQuestion> again;
    ASSERT_TRUE(face->QueryInterface(IID_YVDQuestion, reinterpret_cast<void**>(&again)));
    EXPECT_EQ(again.Get(), q.Get());
    YDKPtr<YOSInterface> a, b;
    ASSERT_TRUE(face->QueryInterface(IID_YOSInterface, reinterpret_cast<void**>(&a)));
    ASSERT_TRUE(q->QueryInterface(IID_YOSInterface, reinterpret_cast<void**>(&b)));
    // Comparing the base interface is how two pointers are known to be the same object, so both
    // routes must end at one address.
    EXPECT_EQ(a.Get(), b.Get());
    YDKPtr<YVMQuestion> self;
    ASSERT_TRUE(face->QueryInterface(IID_YVMQuestion, reinterpret_cast<void**>(&self)));
    EXPECT_EQ(self.Get(), face.Get());
    // Nothing else is answered.
    YDKPtr<YVDResponse> none;
    EXPECT_FALSE(q->QueryInterface(IID_YVDResponse, reinterpret_cast<void**>(&none)));
}
TEST_F(VoteValues, EveryKindKeepsTheInterfaceContract)
{
    YDKPtr<YVDAssessment> a;
    YDKPtr<YVDResponse> r;
    YDKPtr<YVDFeedback> f;
    ASSERT_TRUE(YVDNewAssessment(&a) && YVDNewResponse(&r) && YVDNewFeedback(&f));
    yoreltest::ExpectInterfaceContract(a.Get(), {IID_YVDAssessment});
    yoreltest::ExpectInterfaceContract(r.Get(), {IID_YVDResponse});
    yoreltest::ExpectInterfaceContract(f.Get(), {IID_YVDFeedback});
    // The question lists two interfaces because it also answers for the vote model's face. The
    // temporary lives until the end of the whole statement, so the raw pointer stays valid during
    // the check.
    yoreltest::ExpectInterfaceContract(Question(1).Get(), {IID_YVDQuestion, IID_YVMQuestion});
}
} // namespace
