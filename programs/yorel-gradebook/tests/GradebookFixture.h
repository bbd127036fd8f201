// The gradebook tests' fixture, made through the vote model: three visible
// classes (apple, Banana, cherry) and a hidden one; students with handsets,
// one of them in two classes and one without a first name; attendance on
// two days; a test, a homework and an other session; questions of all six
// types with responses. MakeGradebookFixture fills the model it is handed;
// the program gradebook_fixture_maker does so for a HOME of its own.
#pragma once

#include <vector>

#include <initializer_list>
#include <string>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YVMManager.h"

namespace gradebooktest
{
inline YOS_SYSTEM_TIME FixtureDay(uint16_t day, uint16_t hour)
{
    YOS_SYSTEM_TIME date{};
    date.year = 2026;
    date.month = 3;
    date.day = day;
    date.hour = hour;
    return date;
}

// The two days: 2 March (sessions at 9 and 14 o'clock) and 9 March.
inline YOS_SYSTEM_TIME FirstDay(uint16_t hour = 9)
{
    return FixtureDay(2, hour);
}
inline YOS_SYSTEM_TIME SecondDay(uint16_t hour = 10)
{
    return FixtureDay(9, hour);
}

inline YDKPtr<YOSArray> FixtureTexts(std::initializer_list<const wchar_t*> texts)
{
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    for (const wchar_t* text : texts)
    {
        YDKPtr<YOSString> item;
        g_oObjectFactory->CreateString(text, &item);
        array->Add(item);
    }
    return array;
}

// False as soon as one model call fails.
inline bool FillGradebookFixture(YVMManager* manager)
{
    bool ok = manager != nullptr;
    const auto newClass = [&](const wchar_t* name, bool hidden) {
        YDKPtr<YVMClass> made;
        ok = ok && manager->CreateClass(name, hidden ? 1 : 0, &made) && !made.IsNull();
        return made;
    };
    const auto newStudent = [&](const wchar_t* first, const wchar_t* last) {
        YDKPtr<YVMStudent> made;
        ok = ok && manager->CreateStudent(first, L"", last, 0, &made) && !made.IsNull();
        return made;
    };
    const auto join = [&](YVMClass* owner, YVMStudent* student, int32_t handset) {
        ok = ok && owner->AddStudent(student) && (handset < 0 || owner->SetHandsetID(student, handset));
    };
    if (!ok)
        return false;
    YDKPtr<YVMClass> cherry = newClass(L"cherry", false);
    YDKPtr<YVMClass> apple = newClass(L"apple", false);
    YDKPtr<YVMClass> hidden = newClass(L"attic", true);
    YDKPtr<YVMClass> banana = newClass(L"Banana", false);
    YDKPtr<YVMStudent> anna = newStudent(L"Anna", L"Smith");
    YDKPtr<YVMStudent> bob = newStudent(L"Bob", L"Jones");
    YDKPtr<YVMStudent> carl = newStudent(L"", L"Carlsen");
    YDKPtr<YVMStudent> dora = newStudent(L"Dora", L"Kim");
    YDKPtr<YVMStudent> eve = newStudent(L"Eve", L"Stone");
    YDKPtr<YVMStudent> finn = newStudent(L"Finn", L"Lee");
    if (!ok)
        return false;
    // apple holds handsets 0, 1 and 3; Bob is in Banana too.
    join(apple, anna, 0);
    join(apple, bob, 1);
    join(apple, carl, -1);
    join(apple, dora, 3);
    join(banana, bob, 0);
    join(banana, eve, 1);
    join(cherry, finn, 0);
    join(hidden, finn, -1);
    if (!ok)
        return false;

    ok = anna->SetAttendance(FirstDay(), apple, YVM_ATTENDANCE_PRESENT) &&
         carl->SetAttendance(FirstDay(), apple, YVM_ATTENDANCE_ABSENT) &&
         dora->SetAttendance(FirstDay(), apple, YVM_ATTENDANCE_TARDY) &&
         anna->SetAttendance(SecondDay(), apple, YVM_ATTENDANCE_EXCUSED) &&
         bob->SetAttendance(SecondDay(), apple, YVM_ATTENDANCE_PRESENT) &&
         eve->SetAttendance(SecondDay(), banana, YVM_ATTENDANCE_PRESENT);
    if (!ok)
        return false;

    YDKPtr<YVMSession> test, homework, other;
    ok = apple->CreateSession(L"Quiz 1", YVM_SESSION_TEST, FirstDay(9), &test) &&
         apple->CreateSession(L"Reading", YVM_SESSION_HOMEWORK, FirstDay(14), &homework) &&
         apple->CreateSession(L"Project", YVM_SESSION_OTHER, SecondDay(), &other) && !test.IsNull() &&
         !homework.IsNull() && !other.IsNull() && homework->SetPoints(10) && other->SetPoints(5) &&
         homework->SetStudentScore(anna, 8) && other->SetStudentScore(bob, 4);
    if (!ok)
        return false;

    // One question of each type in the test, with responses.
    YDKPtr<YVMQuestion> q[6];
    const int32_t types[6] = {YVM_QUESTION_TRUE_FALSE, YVM_QUESTION_MULTIPLE_CHOICE, YVM_QUESTION_MULTIPLE_ANSWER,
                              YVM_QUESTION_ALPHA,      YVM_QUESTION_NUMERIC,         YVM_QUESTION_ESSAY};
    for (int i = 0; i < 6 && ok; ++i)
        ok = test->CreateQuestion(types[i], &q[i]) && !q[i].IsNull() && q[i]->SetWeight(2);
    if (!ok)
        return false;
    ok = q[0]->SetText(L"The sun is a star.") && q[0]->SetCorrectAnswer(1) && q[0]->SetResponse(anna, 1, 5) &&
         q[0]->SetResponse(bob, 2, 7) && q[1]->SetText(L"Which is a fruit?") &&
         q[1]->SetAnswers(FixtureTexts({L"Apple", L"Brick", L"Cloud", L"Desk"}), 1) &&
         q[1]->SetCorrectAnswer(1) && q[1]->SetResponse(anna, 1, 4) && q[1]->SetResponse(dora, 4, 9) &&
         q[2]->SetText(L"Which are even?") &&
         q[2]->SetAnswers(FixtureTexts({L"2", L"3", L"4", L"5", L"6"}), 3) && q[2]->SetCorrectAnswer(0x15) &&
         q[2]->SetResponse(anna, 0x15, 6) && q[2]->SetResponse(bob, 0x05, 8) &&
         q[3]->SetText(L"Capital of France?") && q[3]->SetAnswers(FixtureTexts({L"Paris"}), 1) &&
         q[3]->SetTextResponse(anna, FixtureTexts({L"Paris"}), 5) &&
         q[3]->SetTextResponse(dora, FixtureTexts({L"Lyon"}), 6) && q[4]->SetText(L"Two and two?") &&
         q[4]->SetAnswers(FixtureTexts({L"4"}), 1) && q[4]->SetTextResponse(bob, FixtureTexts({L"4"}), 3) &&
         q[5]->SetText(L"Describe a tree.") && q[5]->SetTextResponse(anna, FixtureTexts({L"Tall and green."}), 30) &&
         q[5]->SetResponseScore(anna, 1.5f);
    return ok;
}
// A full class for pictures: "A class of thirty" (first in the class drop-down),
// 30 students and six sessions over four days, each of four true/false and
// choice questions, answered by most, with attendance.
inline bool FillThirtyStudentClass(YVMManager* manager)
{
    YDKPtr<YVMClass> owner;
    if (!manager->CreateClass(L"A class of thirty", 0, &owner) || owner.IsNull())
        return false;
    static const wchar_t* const firstNames[] = {L"Ada", L"Ben", L"Cara", L"Dan", L"Eli", L"Fay"};
    static const wchar_t* const lastNames[] = {L"Adams", L"Brown", L"Clark", L"Dunn", L"Evans"};
    std::vector<YDKPtr<YVMStudent>> students;
    for (int i = 0; i < 30; ++i)
    {
        YDKPtr<YVMStudent> student;
        if (!manager->CreateStudent(firstNames[i % 6], L"", lastNames[i / 6], 0, &student) || student.IsNull() ||
            !owner->AddStudent(student))
            return false;
        students.push_back(student);
    }
    const struct
    {
        uint16_t day, hour;
        const wchar_t* name;
    } sessions[] = {{2, 9, L"Warm-up"}, {2, 14, L"Fractions"}, {9, 10, L"Decimals"},
                    {16, 9, L"Shapes"},  {16, 13, L"Angles"},   {23, 9, L"Review"}};
    int turn = 0;
    for (const auto& planned : sessions)
    {
        const YOS_SYSTEM_TIME when = FixtureDay(planned.day, planned.hour);
        for (size_t s = 0; s < students.size(); ++s)
            if (!students[s]->SetAttendance(when, owner,
                                            (s + planned.day) % 11 == 0 ? YVM_ATTENDANCE_ABSENT
                                                                        : ((s + planned.day) % 7 == 0 ? YVM_ATTENDANCE_TARDY
                                                                                                       : YVM_ATTENDANCE_PRESENT)))
                return false;
        YDKPtr<YVMSession> session;
        if (!owner->CreateSession(planned.name, YVM_SESSION_TEST, when, &session) || session.IsNull())
            return false;
        for (int k = 0; k < 4; ++k)
        {
            YDKPtr<YVMQuestion> question;
            const bool trueFalse = k % 2 == 0;
            if (!session->CreateQuestion(trueFalse ? YVM_QUESTION_TRUE_FALSE : YVM_QUESTION_MULTIPLE_CHOICE,
                                         &question) ||
                question.IsNull() ||
                (!trueFalse && !question->SetAnswers(FixtureTexts({L"one", L"two", L"three", L"four"}), 1)) ||
                !question->SetCorrectAnswer(1) || !question->SetWeight(1))
                return false;
            for (size_t s = 0; s < students.size(); ++s)
            {
                ++turn;
                if (turn % 9 == 0)
                    continue; // no answer
                const int32_t mask = turn % 3 == 0 ? 2 : 1;
                if (!question->SetResponse(students[s], mask, 3 + turn % 20))
                    return false;
            }
        }
    }
    return true;
}


inline bool MakeGradebookFixture(YVMManager* manager)
{
    // One transaction: one flush to the disk rather than one per row, which a
    // busy disk makes seconds.
    return YVMWriteInOneBatch(manager, [&] { return FillGradebookFixture(manager); });
}
inline bool MakeThirtyStudentClass(YVMManager* manager)
{
    return YVMWriteInOneBatch(manager, [&] { return FillThirtyStudentClass(manager); });
}

} // namespace gradebooktest
