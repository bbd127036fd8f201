/*
 * Turns a collection of classes and sessions into one separated text and writes it to a file.
 * Export has BuildText make the whole text before it touches the path, so a failed build leaves no
 * file. BuildText sorts the objects into classes and sessions, takes the database lock and has one
 * Table append a block per class or per session, as the object type bits decide. Session scores
 * are read into maps first, and the rows are filled from those. A value that cannot be read
 * becomes an empty field, which keeps the later columns under their headings.
 */
#include "YVMTextSerializer.h"

#include <cmath>
#include <map>
#include <vector>

#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YVMArchiveFormat.h"
#include "YVMManager.h"
#include "YVMRowSupport.h"
#include "YVMSessionImpl.h"

// Walks the format by hand, so both placeholders take ready text: "%d: %ls" with "2" and "5.0"
// gives "2: 5.0". Once both arguments are used, a further placeholder is copied as it stands. An
// unknown key gives an empty string.
std::wstring YVMFormatModuleString(const wchar_t* key, const std::wstring& first, const std::wstring& second)
{
    const wchar_t* format = YDKGetModuleString(key);
    if (format == nullptr)
        return std::wstring();
    const std::wstring* arguments[] = {&first, &second};
    size_t next = 0;
    std::wstring text;
    for (const wchar_t* at = format; *at != 0; ++at)
    {
        if (at[0] == L'%' && at[1] == L'%')
        {
            text += L'%';
            // Skips the second sign; otherwise it would pair with what follows, and "%%d" would
            // use up an argument instead of giving "%d".
            ++at;
        }
        else if (at[0] == L'%' && at[1] == L'd' && next < 2)
        {
            text += *arguments[next++];
            at += 1;
        }
        else if (at[0] == L'%' && at[1] == L'l' && at[2] == L's' && next < 2)
        {
            text += *arguments[next++];
            // Two steps here and one from the loop pass the three characters of "%ls".
            at += 2;
        }
        else
            text += *at;
    }
    return text;
}

namespace
{
std::wstring Points(float value)
{
    return YVMFormatNumber(value, 1);
}

// Empty when the possible points give no finite share.
std::wstring Average(float earned, float possible)
{
    // Keeps a zero or nearly zero divisor out. 3 of 4 points gives a share of 75.
    if (std::fabs(possible) < 0.0001f)
        return std::wstring();
    const float share = earned / possible * 100.0f;
    // A NaN passes the test above, since comparisons with it are false, and a huge quotient can
    // overflow; both end here as an empty field.
    if (!std::isfinite(share))
        return std::wstring();
    return YVMFormatNumber(share, 1) + L"%";
}

std::wstring StudentNumber(YVMStudent* student)
{
    // Success of the getter decides, not the value: a stored 0 is written as "0", a missing number
    // as an empty field.
    int32_t number = 0;
    return student->GetStudentID(&number) ? std::to_wstring(number) : std::wstring();
}

std::wstring SessionTitle(YVMSession* session)
{
    // Without a readable date the parentheses stay, as in "Quiz ()".
    YOS_SYSTEM_TIME date{};
    const std::wstring day = session->GetDate(&date) ? YVMFormatDate(date) : std::wstring();
    return YVMTextOf(session, &YVMSession::GetName) + L" (" + day + L")";
}

std::wstring SessionPoints(YVMSession* session)
{
    float points = 0;
    return session->GetPoints(&points, nullptr) ? Points(points) : std::wstring();
}

// Each student's earned and possible points in one session, read at once.
typedef std::map<int32_t, std::pair<float, float>> Scores;

Scores ScoresOf(YVMSession* session)
{
    Scores scores;
    // Sessions come from the manager, which makes only its own rows.
    static_cast<YVMSessionImpl*>(session)->GetStudentScores(&scores);
    return scores;
}

// Looks up by GetID, the key of the score map, and not by the student number shown in the table.
// On false the two outputs are left untouched, so callers must go by the result.
bool ScoreIn(const Scores& scores, YVMStudent* student, float* earned, float* possible)
{
    auto found = scores.find(student->GetID());
    if (found == scores.end())
        return false;
    *earned = found->second.first;
    *possible = found->second.second;
    return true;
}

// Writes a student's answer as one field. It stays empty when there is no response to read or the
// question type is in neither branch.
std::wstring Response(YVMQuestion* question, YVMStudent* student)
{
    const int32_t type = question->GetType();
    int32_t time = 0;
    std::wstring text;
    if (type == YVM_QUESTION_TRUE_FALSE || type == YVM_QUESTION_MULTIPLE_CHOICE)
    {
        int32_t mask = 0;
        if (!question->GetResponse(student, &mask, &time))
            return text;
        // The position of a letter is its bit in the mask: a multiple choice mask of 5 (bits 0 and
        // 2) gives "AC", a true/false mask of 2 gives "F". Bits beyond the last letter are
        // dropped.
        const wchar_t* letters = type == YVM_QUESTION_TRUE_FALSE ? L"TF" : L"ABCDE";
        for (int bit = 0; letters[bit] != 0; ++bit)
            if ((mask & (1 << bit)) != 0)
                text += letters[bit];
    }
    else if (type >= YVM_QUESTION_ALPHA && type <= YVM_QUESTION_ESSAY)
    {
        // The branch goes by range, so a new type numbered between the two constants would be
        // exported as text answers too.
        YDKPtr<YOSArray> answers;
        if (!question->GetTextResponse(student, &answers, &time) || answers.IsNull())
            return text;
        for (uint32_t i = 0; i < answers->GetCount(); ++i)
        {
            YOSInterface* item = nullptr; // borrowed
            YDKPtr<YOSString> answer;
            // The comma is added before the item is read, so an unreadable second answer of three
            // leaves its place empty: "a,,c".
            if (i > 0)
                text += L',';
            if (answers->GetAt(i, &item) && item != nullptr &&
                item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&answer)) && !answer.IsNull())
                text += answer->GetBuffer();
        }
    }
    return text;
}

// Collects the whole output in one string. A block that returns false has added nothing itself,
// but earlier blocks remain in the text, so the caller must drop the table on failure.
class Table
{
public:
    explicit Table(wchar_t separator) : m_separator(separator) {}

    void Field(const std::wstring& text) { YVMFormatField(m_text, text, m_separator, false); }
    // Closes the line with an empty last field, so the real fields of a row must be added before
    // it.
    void EndLine() { YVMFormatField(m_text, std::wstring(), m_separator, true); }
    // A score pair: the average and the earned points, both empty on failure.
    // The getter runs before the values are read.
    template <class Getter> void Score(Getter getter)
    {
        // Both must start at zero, because the getter in ClassBlock adds to them instead of
        // assigning.
        float earned = 0;
        float possible = 0;
        const bool read = getter(&earned, &possible);
        Field(read ? Average(earned, possible) : std::wstring());
        Field(read ? Points(earned) : std::wstring());
    }
    // Five headings, in the order in which rows are filled: three fields from Member, then the
    // average and points from Score. Change them together.
    void Headings(const std::wstring& totalPoints)
    {
        for (const wchar_t* key :
             {L"STR_HEADER_FIRST_NAME", L"STR_HEADER_LAST_NAME", L"STR_HEADER_STUDENT_ID", L"STR_HEADER_AVERAGE"})
        {
            const wchar_t* heading = YDKGetModuleString(key);
            // A missing string still takes up its column; skipping it would shift the headings
            // after it.
            Field(heading != nullptr ? heading : L"");
        }
        Field(YVMFormatModuleString(L"STR_FORMAT_HEADER_TOTAL_POINTS", totalPoints));
    }
    void Member(YVMStudent* student)
    {
        Field(YVMTextOf(student, &YVMStudent::GetFirstName));
        Field(YVMTextOf(student, &YVMStudent::GetLastName));
        Field(StudentNumber(student));
    }

    // One row per student: names and number, the score over the whole class, then a score pair for
    // each chosen session of this class. With one of three sessions chosen, a row has 3 + 2 + 2
    // fields before its end, yet its first pair still counts all three sessions.
    bool ClassBlock(YVMClass* owner, const std::vector<YDKPtr<YVMSession>>& sessions)
    {
        YDKPtr<YOSList> list;
        if (!owner->GetStudents(&list) || list.IsNull())
            return false;
        std::vector<YVMSession*> columns;
        for (const YDKPtr<YVMSession>& session : sessions)
        {
            YDKPtr<YVMClass> sessionClass;
            // Compares object addresses, so a session counts as this class's only if it hands out
            // the same object that the collection held. Chosen sessions of other classes get no
            // column here.
            if (session->GetClass(&sessionClass) && sessionClass.Get() == owner)
                columns.push_back(session.Get());
        }
        // The class's score of a student sums every session of the class, as
        // YVMClass::GetStudentScore does, in the same order.
        std::vector<std::pair<YVMSession*, Scores>> all;
        YDKPtr<YOSList> classSessions;
        if (owner->GetSessions(&classSessions, 1))
            for (const YDKPtr<YVMSession>& session : YVMItems<YVMSession>(classSessions, IID_YVMSession))
                all.emplace_back(session.Get(), ScoresOf(session));
        // Reuses the scores already read for the totals. A column that is not among them gives
        // null, which Score turns into two empty fields.
        auto scoresOf = [&](YVMSession* column) -> const Scores* {
            for (const auto& entry : all)
                if (entry.first == column)
                    return &entry.second;
            return nullptr;
        };
        YVMFormatField(m_text, YVMTextOf(owner, &YVMClass::GetName), m_separator, true);
        EndLine();
        float earned = 0;
        float possible = 0;
        // GetScore runs as the condition, so `possible` is filled before Points reads it.
        Headings(owner->GetScore(&earned, &possible) ? Points(possible) : std::wstring());
        for (YVMSession* session : columns)
        {
            // Two headings per session, to match the two fields that Score adds for it below.
            Field(SessionTitle(session));
            Field(YVMFormatModuleString(L"STR_FORMAT_HEADER_TOTAL_POINTS", SessionPoints(session)));
        }
        EndLine();
        for (const YDKPtr<YVMStudent>& student : YVMItems<YVMStudent>(list, IID_YVMStudent))
        {
            Member(student);
            Score([&](float* earned, float* possible) {
                // Tells a student without any score, who gets empty fields, from one who earned
                // zero. Scores of 8 of 10 and 5 of 10 add up to 13 of 20, a share of 65; a session
                // without an entry adds to neither sum.
                bool any = false;
                for (const auto& entry : all)
                {
                    float score = 0;
                    float points = 0;
                    if (ScoreIn(entry.second, student, &score, &points))
                    {
                        *earned += score;
                        *possible += points;
                        any = true;
                    }
                }
                return any;
            });
            for (YVMSession* session : columns)
                Score([&](float* earned, float* possible) {
                    const Scores* scores = scoresOf(session);
                    return scores != nullptr && ScoreIn(*scores, student, earned, possible);
                });
            EndLine();
        }
        return true;
    }

    // The rows come from the class that owns the session, so a student without a score in it still
    // has a line.
    bool SessionBlock(YVMSession* session)
    {
        YDKPtr<YVMClass> owner;
        YDKPtr<YOSList> list;
        if (!session->GetClass(&owner) || owner.IsNull() || !owner->GetStudents(&list) || list.IsNull())
            return false;
        Field(YVMTextOf(owner.Get(), &YVMClass::GetName));
        YVMFormatField(m_text, SessionTitle(session), m_separator, true);
        EndLine();
        Headings(SessionPoints(session));
        YDKPtr<YOSList> questionList;
        std::vector<YDKPtr<YVMQuestion>> questions;
        // When the questions cannot be read, the block is still made, without question columns.
        if (session->GetQuestions(&questionList))
            questions = YVMItems<YVMQuestion>(questionList, IID_YVMQuestion);
        for (size_t i = 0; i < questions.size(); ++i)
        {
            float weight = 0;
            const std::wstring points = questions[i]->GetWeight(&weight) ? Points(weight) : std::wstring();
            // Questions are numbered by their place in the list, from 1.
            Field(YVMFormatModuleString(L"STR_FORMAT_HEADER_QUESTION", std::to_wstring(i + 1), points));
            // Empty heading above the response, the second of the two fields each question gets in
            // a row.
            Field(std::wstring());
        }
        EndLine();
        // Read once before the rows; each student is then just a map lookup.
        const Scores scores = ScoresOf(session);
        for (const YDKPtr<YVMStudent>& student : YVMItems<YVMStudent>(list, IID_YVMStudent))
        {
            Member(student);
            Score([&](float* earned, float* possible) { return ScoreIn(scores, student, earned, possible); });
            for (const YDKPtr<YVMQuestion>& question : questions)
            {
                float earned = 0;
                float possible = 0;
                Field(question->GetStudentScore(student, &earned, &possible) ? Points(earned) : std::wstring());
                Field(Response(question, student));
            }
            EndLine();
        }
        return true;
    }

    // Gives out a changeable reference so that BuildText can swap the text out instead of copying
    // it.
    std::wstring& Text() { return m_text; }

private:
    const wchar_t m_separator;
    std::wstring m_text;
};
} // namespace

YVMTextSerializerImpl::YVMTextSerializerImpl(const wchar_t* type, const wchar_t* description,
                                             const wchar_t* extensions, int32_t objectType, wchar_t separator)
    : YVMSerializerBase(type, description, extensions, objectType, YVM_SERIALIZER_EXPORT), m_separator(separator)
{
}

// Changes `text` only on success. Objects that are neither class nor session are passed over, and
// the order of the collection is kept.
bool YVMTextSerializerImpl::BuildText(YOSCollection* objects, std::wstring* text)
{
    std::vector<YDKPtr<YVMClass>> classes;
    std::vector<YDKPtr<YVMSession>> sessions;
    YDKPtr<YOSEnumeration> all;
    if (objects == nullptr || !objects->CreateEnumeration(&all) || all.IsNull())
        return false;
    while (all->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YVMClass> owner;
        YDKPtr<YVMSession> session;
        if (!all->GetNext(&item) || item == nullptr)
            continue;
        if (item->QueryInterface(IID_YVMClass, reinterpret_cast<void**>(&owner)) && !owner.IsNull())
            classes.push_back(owner);
        else if (item->QueryInterface(IID_YVMSession, reinterpret_cast<void**>(&session)) && !session.IsNull())
            sessions.push_back(session);
    }
    // One consistent reading of the gradebook for the whole table.
    YDKScopedLock lock(YVMDatabaseLock());
    Table table(m_separator);
    // The class bit is tested first: with both bits set, sessions become columns of their class
    // and get no blocks of their own.
    if ((m_objectType & YVM_OBJECT_CLASS) != 0)
    {
        if (classes.empty())
            return false;
        for (const YDKPtr<YVMClass>& owner : classes)
            if (!table.ClassBlock(owner, sessions))
                return false;
    }
    else if ((m_objectType & YVM_OBJECT_SESSION) != 0)
    {
        if (sessions.empty())
            return false;
        for (const YDKPtr<YVMSession>& session : sessions)
            if (!table.SessionBlock(session))
                return false;
    }
    else
        return false;
    // Reached only when every block was made, so no partial table gets out.
    text->swap(table.Text());
    return true;
}

int32_t YVMTextSerializerImpl::Export(YOSCollection* objects, const wchar_t* path, YOSInterface*, YOSEventListener*)
{
    std::wstring text;
    // Building comes before the path check: with nothing to export and an empty path, the result
    // is YVM_SERIALIZE_FAILED.
    if (!BuildText(objects, &text))
        return YVM_SERIALIZE_FAILED;
    if (path == nullptr || *path == 0)
        return YVM_SERIALIZE_UNREADABLE;
    // The CSV form is UTF-8 without a mark, whatever the locale; the text
    // form is UTF-16LE with its mark.
    const bool csv = m_separator == L',';
    // The separator alone picks the encoding; any separator but a comma gives the text form.
    return YDKWriteTextFile(path, YDKString(text.c_str()), csv, false) ? YVM_SERIALIZE_DONE
                                                                       : YVM_SERIALIZE_UNREADABLE;
}
