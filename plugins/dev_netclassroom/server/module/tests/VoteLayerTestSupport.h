// The vote layer as the classroom's host tests see it: what the class's
// handsets post (a recorder of response events), services of the root,
// questions made with the vote device factory, the count of student
// devices the server holds, and the class's five-question assessment with
// each student's answers as the vote layer should hear them.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ClassTestSupport.h"
#include "VoteDeviceTestSupport.h"
#include "YDKGlobals.h"
#include "YVDDevices.h"
#include "YVDEventPosters.h"

namespace ndtest
{
struct Heard
{
    int32_t student;
    int32_t question;
    int32_t response;
    std::vector<std::wstring> texts;
    std::chrono::steady_clock::time_point at{}; // when the event was heard
};

class ResponseRecorder final : public votetest::HostedListener
{
public:
    ResponseRecorder() : m_type(g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE)) {}
    ~ResponseRecorder() override { StopAll(); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != m_type || YOSEventGroup(id) != YVD_GROUP_ASSESSMENT ||
            YOSEventCode(id) != YVD_CODE_RESPONSE)
            return;
        YVDResponse* response = YVDEventResponse(event->GetData());
        if (response == nullptr)
            return;
        Heard heard{response->GetStudentID(), response->GetQuestionID(), response->GetResponse(), {},
                    std::chrono::steady_clock::now()};
        YDKPtr<YOSArray> texts;
        if (response->GetTexts(&texts) && !texts.IsNull())
            for (uint32_t i = 0; i < texts->GetCount(); ++i)
            {
                YOSInterface* item = nullptr; // borrowed
                YDKPtr<YOSString> text;
                if (texts->GetAt(i, &item) && item != nullptr &&
                    item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(text.Receive())))
                    heard.texts.push_back(text->GetBuffer());
            }
        std::lock_guard<std::mutex> guard(m_lock);
        m_heard.push_back(heard);
    }
    std::vector<Heard> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_heard;
    }
    size_t CountOf(int32_t student)
    {
        size_t n = 0;
        for (const Heard& heard : All())
            n += heard.student == student;
        return n;
    }

private:
    uint32_t m_type;
    std::mutex m_lock;
    std::vector<Heard> m_heard;
};

template <class T> YDKPtr<T> Service(const YOSIID& id)
{
    YDKPtr<T> service;
    g_oRoot->GetInterface(id, reinterpret_cast<void**>(service.Receive()));
    return service;
}

YDKPtr<YVDQuestion> Question(YVDDeviceFactory* factory, uint32_t type, uint32_t id,
                             const std::vector<const wchar_t*>& answers)
{
    YDKPtr<YVDQuestion> question;
    EXPECT_TRUE(factory->CreateQuestion(&question));
    question->SetType(type);
    question->SetID(id);
    question->SetExtraValue(1);
    if (!answers.empty())
    {
        YDKPtr<YOSArray> texts;
        g_oObjectFactory->CreateArray(&texts);
        for (const wchar_t* answer : answers)
        {
            YDKPtr<YOSString> text;
            g_oObjectFactory->CreateString(answer, &text);
            texts->Add(text.Get());
        }
        question->SetAnswers(texts);
    }
    return question;
}

// The five questions' ids: each case has its own.
using QuestionIds = std::array<uint32_t, 5>;

// True/false, multiple choice, numeric, alphanumeric and essay, answered
// to the end with a submit.
inline YDKPtr<YVDAssessment> FiveQuestions(YVDDeviceFactory* factory, const QuestionIds& ids)
{
    YDKPtr<YVDAssessment> assessment;
    if (!factory->CreateAssessment(&assessment) || assessment.IsNull())
        return assessment;
    assessment->SetOptions(0x403C00);
    assessment->AddQuestion(Question(factory, YVD_QUESTION_TWO_KEY_1, ids[0], {}));
    assessment->AddQuestion(Question(factory, YVD_QUESTION_CHOICE_1, ids[1], {L"a", L"b", L"c", L"d"}));
    assessment->AddQuestion(Question(factory, YVD_QUESTION_ENTRY_1, ids[2], {L"1.5"}));
    assessment->AddQuestion(Question(factory, YVD_QUESTION_ENTRY_2, ids[3], {}));
    assessment->AddQuestion(Question(factory, YVD_QUESTION_ENTRY_3, ids[4], {}));
    return assessment;
}

// Student i's text for question `number` (3 to 5).
inline std::string AnswerText(int i, int number)
{
    switch (number)
    {
    case 3: return std::to_string(i) + ".5";
    case 4: return "w" + std::to_string(i);
    default: return "Essay of student " + std::to_string(i) + " \xC3\xA9";
    }
}

// The vote layer's values of student i's choices: true for even students,
// false for odd ones; choice i % 4 of the four.
inline int32_t TrueFalseValue(int i)
{
    return i % 2 == 0 ? 1 : 2;
}
inline int32_t ChoiceValue(int i)
{
    return 1 << (i % 4);
}

// Each student of `rows` (student i at row rows[i]) gave the five answers
// in order and a submit, each under its question with the vote layer's
// value.
inline void ExpectEveryAnswer(const std::vector<Heard>& heard, const std::vector<int32_t>& rows, const QuestionIds& ids)
{
    std::map<int32_t, std::vector<Heard>> byStudent;
    for (const Heard& each : heard)
        byStudent[each.student].push_back(each);
    ASSERT_EQ(byStudent.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE("student " + std::to_string(i));
        ASSERT_EQ(byStudent.count(rows[i]), 1u);
        const std::vector<Heard>& got = byStudent[rows[i]];
        ASSERT_EQ(got.size(), 6u);
        for (int number = 1; number <= 5; ++number)
            EXPECT_EQ(got[size_t(number - 1)].question, int32_t(ids[size_t(number - 1)])) << number;
        EXPECT_EQ(got[0].response, TrueFalseValue(int(i)));
        EXPECT_EQ(got[1].response, ChoiceValue(int(i)));
        for (int number = 3; number <= 5; ++number)
            EXPECT_EQ(got[size_t(number - 1)].texts,
                      std::vector<std::wstring>{YDKFromUTF8(AnswerText(int(i), number).c_str())})
                << number;
        EXPECT_EQ(got[5].question, int32_t(ids[4]));
        EXPECT_EQ(got[5].response, 0x10000);
    }
}

inline uint32_t StudentDevices()
{
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    return probe->GetDeviceCount(0, false) + probe->GetDeviceCount(1, false);
}
} // namespace ndtest
