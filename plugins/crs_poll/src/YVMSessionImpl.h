// One row of SESSION: a graded activity of a class on one date, its
// questions, the hand-given session scores and the class averages.
//
// The session keeps its questions in a list; a question reaches its session
// by id through the manager's cache, so neither keeps the other alive.
#pragma once

#include <map>
#include <utility>

#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YVMManager.h"

class YVMSessionImpl final : public YDKCounted<YVMSession>
{
public:
    explicit YVMSessionImpl(int32_t id);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t GetID() override { return m_nId; }
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL SetName(const wchar_t* name) override;
    YOSBOOL GetDate(YOS_SYSTEM_TIME* out) override;
    YOSBOOL GetType(int32_t* out) override;
    YOSBOOL SetType(int32_t type) override;
    YOSBOOL GetWeight(int32_t* out) override;
    YOSBOOL SetWeight(int32_t weight) override;
    YOSBOOL CreateQuestion(int32_t type, YVMQuestion** out) override;
    YOSBOOL GetQuestion(int32_t id, YVMQuestion** out) override;
    YOSBOOL DeleteQuestion(YVMQuestion* question) override;
    YOSBOOL GetQuestions(YOSList** out) override;
    YOSBOOL GetClass(YVMClass** out) override;
    YOSBOOL GetPoints(float* points, int32_t* fromQuestions) override;
    YOSBOOL SetPoints(float points) override;
    YOSBOOL SetStudentScore(YVMStudent* student, float score) override;
    YOSBOOL GetStudentScore(YVMStudent* student, float* score, float* possible, int32_t* time,
                            int32_t* fromQuestions) override;
    YOSBOOL GetStatistics(float* averageScore, float* averagePossible) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // Makes the next GetQuestions read the questions again.
    void ClearQuestionList();
    // Every student's score and possible points as GetStudentScore gives
    // them one by one (students it fails for are left out), in three
    // statements: exports read whole classes.
    bool GetStudentScores(std::map<int32_t, std::pair<float, float>>* scores);
    // Grades (attended) or ungrades the student on every question.
    bool ScoreStudent(YVMStudent* student, bool attended);
    // The session's class and day ("YYYY-MM-DD"); false when either is missing.
    bool ClassAndDay(YVMClass** classObject, wchar_t (&day)[16]);

private:
    ~YVMSessionImpl() override = default;
    // The weights of the questions that can be graded; else the stored
    // points; else 100, stored.
    bool PossiblePoints(double* points);
    bool LoadQuestions(std::vector<YDKPtr<YVMQuestion>>* questions);
    // Marks a student with a session score present unless excused or tardy.
    void MarkPresent(YVMStudent* student);

    const int32_t m_nId;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YVMClass> m_class;
    YOS_SYSTEM_TIME m_date{};
    std::vector<YDKPtr<YVMQuestion>> m_questions;
};
