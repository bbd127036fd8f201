/*
 * Fills HTML templates with gradebook data and writes one main page plus the detail pages it links
 * to. Export sorts the given objects into a Page and derives the paths; BuildReport then parses
 * the template into a flat token list and lets a Filler walk it, appending text to the page's
 * output. A hyperlink macro queues a detail page on the shared Report instead of filling it at
 * once, and BuildReport empties that queue with the second template. Report also holds the caches
 * and the error flag that stops the filling on every page. The main page has to be filled first,
 * because its links start the queue, and it is written last.
 */
#include "YVMReport.h"

#include <sys/stat.h>

#include <cmath>
#include <cwchar>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "YDKLocale.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YOSFileSystem.h"
#include "YVMArchiveFormat.h"
#include "YVMManager.h"
#include "YVMRowSupport.h"
#include "YVMSerializerManagerImpl.h"

namespace
{
// One token of a template: literal text, or a macro name between "$$".
struct Token
{
    // Parse sets the kind from the macro name alone. A name that is no ELSE, END or opener stays a
    // Value, even when nothing knows it, and is only rejected when Filler::Value meets it.
    enum Kind
    {
        Text,
        Value,
        If,
        Else,
        EndIf,
        For,
        EndFor
    } kind;
    size_t start; // of the text or the name
    size_t length;
    size_t match = 0;    // If, For: the index of the end token
    // 0 can stand for none because an Else comes after its If and so can't be token 0.
    size_t elseAt = 0;   // If: the index of its Else, 0 for none
};

// A template cut into tokens, its conditions and loops matched.
struct Template
{
    // Tokens hold offsets into this text, so the two have to stay together and the text must not
    // change after Parse.
    std::wstring text;
    std::vector<Token> tokens;

    std::wstring Name(const Token& token) const { return text.substr(token.start, token.length); }
};

// The length is compared first, so a short name can't match by reading on into the text behind its
// closing marker.
bool StartsWith(const std::wstring& text, size_t start, size_t length, const wchar_t* prefix)
{
    const size_t size = std::wcslen(prefix);
    return length >= size && text.compare(start, size, prefix) == 0;
}

// Cuts the text at its markers and keeps a stack of the openers still waiting for their end. A
// text a, IF_NEXT, b, ELSE, c, END_IF gives tokens 0 to 5: the If is token 1, with elseAt 3 and
// match 5. Returns false for a marker without a partner, a misplaced ELSE or end, nesting that is
// too deep, or an opener left open; the parsed tokens are then incomplete and must not be run.
bool Parse(const std::wstring& text, Template* parsed)
{
    parsed->text = text;
    std::vector<Token>& tokens = parsed->tokens;
    // Indexes of the open If and For tokens, innermost last. Indexes stay good while the token
    // vector grows, where pointers to its elements would not.
    std::vector<size_t> open;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t marker = text.find(L"$$", at);
        if (marker == std::wstring::npos)
        {
            tokens.push_back(Token{Token::Text, at, text.size() - at});
            break;
        }
        const size_t close = text.find(L"$$", marker + 2);
        if (close == std::wstring::npos)
            return false;
        // Two macros side by side have no text between them, so no empty Text token is made.
        if (marker > at)
            tokens.push_back(Token{Token::Text, at, marker - at});
        const size_t start = marker + 2;
        const size_t length = close - start;
        at = close + 2;
        Token token{Token::Value, start, length};
        const std::wstring name = text.substr(start, length);
        if (name == L"ELSE")
        {
            // An ELSE belongs to the innermost opener, which has to be an If that has no ELSE yet.
            if (open.empty() || tokens[open.back()].kind != Token::If || tokens[open.back()].elseAt != 0)
                return false;
            // The current size is the index this ELSE gets, as it is pushed only at the end of the
            // pass. The match of an end token is set the same way.
            tokens[open.back()].elseAt = tokens.size();
            token.kind = Token::Else;
        }
        else if (name == L"END_IF" || name == L"END_FOR")
        {
            token.kind = name == L"END_IF" ? Token::EndIf : Token::EndFor;
            const Token::Kind opener = name == L"END_IF" ? Token::If : Token::For;
            // Only the innermost opener can be closed. An END_IF that arrives while a FOR_EACH_
            // inside that IF_ is still open is refused, so the ranges nest and never cross.
            if (open.empty() || tokens[open.back()].kind != opener)
                return false;
            tokens[open.back()].match = tokens.size();
            open.pop_back();
        }
        else if (StartsWith(text, start, length, L"IF_") || StartsWith(text, start, length, L"FOR_EACH_"))
        {
            token.kind = StartsWith(text, start, length, L"IF_") ? Token::If : Token::For;
            // Filler::Run calls itself once per nested block, so this limit also bounds the depth
            // of its recursion.
            if (open.size() >= static_cast<size_t>(YVM_REPORT_MAX_NESTING))
                return false;
            open.push_back(tokens.size());
        }
        tokens.push_back(token);
    }
    return open.empty();
}

// Works in one pass over the source characters, so the ampersands it adds are not escaped a second
// time.
std::wstring HtmlEscaped(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t ch : text)
    {
        switch (ch)
        {
        case L'&': escaped += L"&amp;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        case L'"': escaped += L"&quot;"; break;
        case L'\'': escaped += L"&#39;"; break;
        default: escaped += ch; break;
        }
    }
    return escaped;
}

// Page names and links: every character as a numeric reference.
std::wstring LinkEscaped(const std::wstring& text)
{
    std::wstring escaped;
    // Large enough for a 32-bit character: three leading characters, eight hex digits, the
    // semicolon and the ending zero make 13.
    wchar_t code[16];
    for (wchar_t ch : text)
    {
        std::swprintf(code, 16, L"&#X%04X;", static_cast<unsigned>(ch));
        escaped += code;
    }
    return escaped;
}

std::wstring Integer(long value)
{
    return std::to_wstring(value);
}

std::wstring OneDecimal(float value)
{
    return YVMFormatNumber(value, 1);
}

// The comparison is strict and takes the absolute value, so tiny negative remainders count as zero
// too.
bool Near0(float value, float within = 0.0001f)
{
    return std::fabs(value) < within;
}

// a ÷ b × 100 as one decimal and "%"; "-" when b gives no share.
std::wstring Percent(float a, float b)
{
    if (Near0(b))
        return L"-";
    return OneDecimal(a / b * 100.0f) + L"%";
}

std::wstring PointsOf(float a, float b)
{
    return OneDecimal(a) + L"/" + OneDecimal(b);
}

// Earned 7.5 of 10 shows both points, then 75 as the percentage in brackets. With nothing possible
// the points still appear, but the bracket holds "-".
std::wstring Grade(float a, float b)
{
    return PointsOf(a, b) + L" (" + Percent(a, b) + L")";
}

// "%d (%d%%)" of the possible points and the share, both rounded down.
std::wstring Score(float earned, float possible)
{
    // Guards the division below; a question or session without possible points has no share to
    // show.
    if (Near0(possible))
        return L"-";
    // The small amount added before rounding down makes up for binary fractions. Earned 29 of 100
    // computes as 28.999999999999996 and would show 28% without it; with it the result is "100
    // (29%)". The first number is the possible points, not the earned ones.
    const double share = static_cast<double>(earned) / static_cast<double>(possible) * 100.0;
    return Integer(static_cast<long>(std::floor(static_cast<double>(possible) + 1e-6))) + L" (" +
           Integer(static_cast<long>(std::floor(share + 1e-6))) + L"%)";
}

// Tests a range, so the text types must keep adjoining values from ALPHA to ESSAY, with no other
// type between them.
bool IsTextType(int32_t type)
{
    return type >= YVM_QUESTION_ALPHA && type <= YVM_QUESTION_ESSAY;
}

// An item that can't be read as a string still takes a place, as an empty text. Dropping it would
// shift the later answers away from their index, which callers use as the answer number and as the
// bit in a mask. A null array gives an empty list.
std::vector<std::wstring> StringsOf(YOSArray* array)
{
    std::vector<std::wstring> texts;
    for (uint32_t i = 0; array != nullptr && i < array->GetCount(); ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YOSString> text;
        if (array->GetAt(i, &item) && item != nullptr &&
            item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&text)) && !text.IsNull())
            texts.push_back(text->GetBuffer());
        else
            texts.emplace_back();
    }
    return texts;
}

// A failed read gives an empty list, which callers can't tell from a question without answers.
std::vector<std::wstring> ReadAnswers(YVMQuestion* question)
{
    YDKPtr<YOSArray> answers;
    return question->GetAnswers(&answers) ? StringsOf(answers) : std::vector<std::wstring>();
}

// Turns an answer mask into an answer index: mask 4 gives 2, and mask 6 gives 1 because only the
// lowest set bit counts. Mask 0 gives -1, which AnswerForm shows as a dash.
int LowestBit(int32_t mask)
{
    for (int bit = 0; bit < 32; ++bit)
        if ((mask & (1 << bit)) != 0)
            return bit;
    return -1;
}

// Reads a response in the form its question type uses: text types fill typed and leave the mask
// alone, other types fill the mask and leave typed alone. The outputs may be null; local variables
// then take the values the question has to write. False means that no response was read.
bool ReadResponse(YVMQuestion* question, YVMStudent* student, int32_t* mask, int32_t* time,
                  std::vector<std::wstring>* typed)
{
    int32_t ownMask = 0;
    int32_t ownTime = 0;
    if (IsTextType(question->GetType()))
    {
        YDKPtr<YOSArray> answers;
        if (!question->GetTextResponse(student, &answers, time != nullptr ? time : &ownTime))
            return false;
        if (typed != nullptr)
            *typed = StringsOf(answers);
        return true;
    }
    return question->GetResponse(student, mask != nullptr ? mask : &ownMask, time != nullptr ? time : &ownTime) != 0;
}

// Attendance is looked up by the date of the session and the class, not by the session itself, so
// sessions of one class on the same date share the answer. Present and tardy count as attended; a
// date or a record that can't be read counts as not attended.
bool ReadAttended(YVMStudent* student, YVMClass* owner, YVMSession* session)
{
    YOS_SYSTEM_TIME date{};
    int32_t value = 0;
    return session->GetDate(&date) && student->GetAttendance(date, owner, &value) &&
           (value == YVM_ATTENDANCE_PRESENT || value == YVM_ATTENDANCE_TARDY);
}

template <class T> std::vector<YDKPtr<T>> ListOf(YOSList* list, const YOSIID& id)
{
    return list != nullptr ? YVMItems<T>(list, id) : std::vector<YDKPtr<T>>();
}

// Reads the list anew on each call, unlike the questions, which the Filler caches. A failed read
// gives an empty list.
std::vector<YDKPtr<YVMSession>> SessionsOf(YVMClass* owner)
{
    YDKPtr<YOSList> list;
    return owner->GetSessions(&list, 1) ? ListOf<YVMSession>(list, IID_YVMSession)
                                        : std::vector<YDKPtr<YVMSession>>();
}

std::vector<YDKPtr<YVMStudent>> StudentsOf(YVMClass* owner)
{
    YDKPtr<YOSList> list;
    return owner->GetStudents(&list) ? ListOf<YVMStudent>(list, IID_YVMStudent) : std::vector<YDKPtr<YVMStudent>>();
}

std::vector<YDKPtr<YVMQuestion>> ReadQuestions(YVMSession* session)
{
    YDKPtr<YOSList> list;
    return session->GetQuestions(&list) ? ListOf<YVMQuestion>(list, IID_YVMQuestion)
                                        : std::vector<YDKPtr<YVMQuestion>>();
}

struct Report;

// One page being filled.
struct Page
{
    std::wstring name; // empty on the main page
    std::vector<YDKPtr<YVMClass>> classes;
    std::vector<YDKPtr<YVMSession>> sessions;
    std::vector<YDKPtr<YVMStudent>> students;
    // Null where the page has no such object. Export or Link may set these before filling starts;
    // loops set them for each pass.
    YDKPtr<YVMClass> currentClass;
    YDKPtr<YVMSession> currentSession;
    YDKPtr<YVMStudent> currentStudent;
    YDKPtr<YVMQuestion> currentQuestion;
    // Counts from 1 inside FOR_EACH_QUESTION and is 0 outside it.
    long questionNumber = 0;
    // Shared by FOR_EACH_ANSWER and FOR_EACH_STUDENT_ANSWER, -1 outside both. It indexes the
    // question's answers in the first loop and the typed answers in the second.
    long answerIndex = -1;
    long pageIndex = 0;
    // Tells a list that was built and came out empty from one that has not been built yet.
    bool hasPageList = false;
    // File names of the detail pages in the order of the listed objects; previous and next move
    // along this list.
    std::vector<std::wstring> pageList;
    // Collected in memory and written only after the page was filled without error.
    std::wstring output;
};

// What the pages of one report share: the folders, the detail pages made
// (once per report, so pages that link to each other end), the pages still
// to fill, and the error.
struct Report
{
    // A set of YVM_OBJECT_ flags: what kind of object the report is about, and which kind of
    // object it lists.
    int32_t objectType = 0;
    std::wstring templateFolder;
    std::wstring outputPath;
    std::wstring mainName; // the output file name
    std::wstring mainStem; // without its last extension
    std::wstring pageFolder;
    // Keyed by page file name. Only the presence of a key matters; the value is true for each page
    // made.
    std::map<std::wstring, bool> made;
    long madeCount = 0;
    std::deque<std::unique_ptr<Page>> pending;
    // Loaded when the first detail page is filled, so a report whose main template has no
    // hyperlinks works without data.html.
    std::unique_ptr<Template> dataTemplate;
    // Set by Filler::Fail and never cleared. The loops test it before each pass, and BuildReport
    // writes no further page once it is set.
    bool error = false;

    // What pages ask again and again, read once per report: the report
    // holds the gradebook's lock, so nothing changes meanwhile.
    struct Response
    {
        // False is cached as well, so a student who did not respond is asked about once, not again
        // for each macro.
        bool responded = false;
        int32_t mask = 0;
        int32_t time = 0;
        std::vector<std::wstring> typed;
    };
    std::map<int32_t, std::vector<std::wstring>> answers;
    std::map<int32_t, std::vector<YDKPtr<YVMQuestion>>> questions;
    // Keyed by question, then student.
    std::map<std::pair<int32_t, int32_t>, Response> responses;
    std::map<std::pair<int32_t, std::pair<int32_t, int32_t>>, bool> attended; // (student, (class, session))
};

// Fills one page from one template. It keeps only references, so the report, the page and the
// template must outlive it.
class Filler
{
public:
    Filler(Report& report, Page& page, const Template& text) : m_report(report), m_page(page), m_text(text) {}

    void Run() { Run(0, m_text.tokens.size()); }

private:
    // Returns false so that a caller can set the error and leave in one statement.
    bool Fail()
    {
        m_report.error = true;
        return false;
    }

    // The reference stays good while other questions are added, because a std::map does not move
    // its entries.
    const std::vector<std::wstring>& AnswersOf(YVMQuestion* question)
    {
        auto found = m_report.answers.find(question->GetID());
        if (found == m_report.answers.end())
            found = m_report.answers.emplace(question->GetID(), ReadAnswers(question)).first;
        return found->second;
    }

    // FOR_EACH_QUESTION walks this reference while its body may add more sessions to the cache.
    // That works because std::map keeps entries in place; a container that moves its elements
    // would break the loop.
    const std::vector<YDKPtr<YVMQuestion>>& QuestionsOf(YVMSession* session)
    {
        auto found = m_report.questions.find(session->GetID());
        if (found == m_report.questions.end())
            found = m_report.questions.emplace(session->GetID(), ReadQuestions(session)).first;
        return found->second;
    }

    // The class is part of the key because callers pass either the page's current class or the
    // session's own, and the same session may have a different answer for each.
    bool Attended(YVMStudent* student, YVMClass* owner, YVMSession* session)
    {
        const auto key = std::make_pair(student->GetID(), std::make_pair(owner->GetID(), session->GetID()));
        auto found = m_report.attended.find(key);
        if (found == m_report.attended.end())
            found = m_report.attended.emplace(key, ReadAttended(student, owner, session)).first;
        return found->second;
    }

    // Reads all parts of a response the first time, whichever the caller asked for, so that a
    // later call wanting another part can be answered from the cache. Returns whether the student
    // responded.
    bool Responded(YVMQuestion* question, YVMStudent* student, int32_t* mask = nullptr, int32_t* time = nullptr,
                   std::vector<std::wstring>* typed = nullptr)
    {
        const std::pair<int32_t, int32_t> key(question->GetID(), student->GetID());
        auto found = m_report.responses.find(key);
        if (found == m_report.responses.end())
        {
            Report::Response read;
            read.responded = ReadResponse(question, student, &read.mask, &read.time, &read.typed);
            found = m_report.responses.emplace(key, std::move(read)).first;
        }
        if (mask != nullptr)
            *mask = found->second.mask;
        if (time != nullptr)
            *time = found->second.time;
        if (typed != nullptr)
            *typed = found->second.typed;
        return found->second.responded;
    }

    void Append(const std::wstring& text)
    {
        // Checked before adding, so the output never passes the limit. Text that does not fit
        // fails the whole report; a page is not cut short and written.
        if (m_page.output.size() + text.size() > YVM_REPORT_MAX_PAGE_BYTES / 2)
        {
            Fail();
            return;
        }
        m_page.output += text;
    }

    // Runs the tokens from `from` up to, but not including, `to`. Bodies of conditions and loops
    // are run by nested calls, after which the index jumps behind the matching end token.
    void Run(size_t from, size_t to)
    {
        for (size_t i = from; i < to && !m_report.error;)
        {
            // The counter belongs to the Filler, not to this call, so tokens in nested blocks and
            // repeated passes add up over the page. Nested loops multiply: a token inside three
            // loops of 100 items takes 1,000,000 steps.
            if (++m_steps > YVM_REPORT_MAX_PAGE_STEPS)
            {
                Fail();
                return;
            }
            const Token& token = m_text.tokens[i];
            switch (token.kind)
            {
            case Token::Text:
                Append(m_text.text.substr(token.start, token.length));
                ++i;
                break;
            case Token::If:
            {
                bool holds = false;
                if (!Condition(m_text.Name(token), &holds))
                    return;
                // With the If at token 1, ELSE at 3 and END_IF at 5, a true condition runs token 2
                // and a false one token 4. Both go on at token 6.
                if (holds)
                    Run(i + 1, token.elseAt != 0 ? token.elseAt : token.match);
                else if (token.elseAt != 0)
                    Run(token.elseAt + 1, token.match);
                i = token.match + 1;
                break;
            }
            case Token::For:
                Loop(m_text.Name(token), i + 1, token.match);
                i = token.match + 1;
                break;
            case Token::Value:
                Value(m_text.Name(token));
                ++i;
                break;
            default: // matched ends and ELSE lie outside every range run
                ++i;
                break;
            }
        }
    }

    // A macro used where its object is missing fails the report instead of leaving a blank. The
    // flags stand for class, session, student and question, in that order.
    bool Need(bool classNeeded, bool sessionNeeded, bool studentNeeded, bool questionNeeded)
    {
        if ((classNeeded && m_page.currentClass.IsNull()) || (sessionNeeded && m_page.currentSession.IsNull()) ||
            (studentNeeded && m_page.currentStudent.IsNull()) ||
            (questionNeeded && m_page.currentQuestion.IsNull()))
            return Fail();
        return true;
    }

    // The return value tells whether the condition could be judged; the answer itself goes to
    // holds. False means the report has failed, either for a missing object or for an unknown
    // name. IF_ALPHANUMERIC_QUESTION is the lenient one: without a current question it simply does
    // not hold.
    bool Condition(const std::wstring& name, bool* holds)
    {
        YVMClass* owner = m_page.currentClass;
        YVMSession* session = m_page.currentSession;
        YVMStudent* student = m_page.currentStudent;
        YVMQuestion* question = m_page.currentQuestion;
        if (name == L"IF_QUESTION_WAS_ANSWERED")
        {
            if (!Need(false, false, true, true))
                return false;
            *holds = Responded(question, student);
        }
        else if (name == L"IF_ALPHANUMERIC_QUESTION")
            *holds = question != nullptr && IsTextType(question->GetType());
        else if (name == L"IF_QUESTION_HAS_TEXT")
        {
            if (!Need(false, false, false, true))
                return false;
            *holds = !YVMTextOf(question, &YVMQuestion::GetText).empty();
        }
        else if (name == L"IF_STUDENT_ATTENDED")
        {
            if (!Need(true, true, true, false))
                return false;
            *holds = Attended(student, owner, session);
        }
        else if (name == L"IF_PREVIOUS")
            *holds = m_page.pageIndex != 0;
        else if (name == L"IF_NEXT")
            *holds = m_page.hasPageList && m_page.pageIndex + 1 < static_cast<long>(m_page.pageList.size());
        else if (name == L"IF_CLASS_HAS_STUDENTS" || name == L"IF_CLASS_HAS_SESSIONS")
        {
            if (!Need(true, false, false, false))
                return false;
            *holds = name == L"IF_CLASS_HAS_STUDENTS" ? !StudentsOf(owner).empty() : !SessionsOf(owner).empty();
        }
        else
            return Fail();
        return true;
    }

    // Sets the page's current object for each pass and leaves it null afterwards, even if it was
    // set before the loop. A macro behind the loop that needs this object then fails the report.
    // With no items nothing is touched. The list may be the page's own, which no macro in the body
    // changes.
    template <class T> void Each(const std::vector<YDKPtr<T>>& items, YDKPtr<T>& current, size_t from, size_t to)
    {
        for (const YDKPtr<T>& item : items)
        {
            if (m_report.error)
                break;
            current = item;
            Run(from, to);
            current = nullptr;
        }
    }

    void Loop(const std::wstring& name, size_t from, size_t to)
    {
        if (name == L"FOR_EACH_ANSWER")
        {
            if (!Need(false, false, false, true))
                return;
            const size_t count = AnswersOf(m_page.currentQuestion).size();
            for (size_t i = 0; i < count && !m_report.error; ++i)
            {
                m_page.answerIndex = static_cast<long>(i);
                Run(from, to);
            }
            m_page.answerIndex = -1;
        }
        else if (name == L"FOR_EACH_STUDENT_ANSWER")
        {
            if (!Need(false, false, true, true))
                return;
            std::vector<std::wstring> typed;
            // No response means no pass, and that is not an error.
            if (!Responded(m_page.currentQuestion, m_page.currentStudent, nullptr, nullptr, &typed))
                return;
            // A choice question has one response mask and no list of typed answers, so its body
            // runs once, with the answer index left as it was.
            if (!IsTextType(m_page.currentQuestion->GetType()))
            {
                Run(from, to);
                return;
            }
            for (size_t i = 0; i < typed.size() && !m_report.error; ++i)
            {
                m_page.answerIndex = static_cast<long>(i);
                Run(from, to);
            }
            m_page.answerIndex = -1;
        }
        else if (name == L"FOR_EACH_CLASS")
            Each(m_page.classes, m_page.currentClass, from, to);
        else if (name == L"FOR_EACH_SESSION")
        {
            // A copy, because an empty list is replaced by the sessions of the current class
            // without changing the page. With neither sessions nor a class the loop makes no pass.
            std::vector<YDKPtr<YVMSession>> sessions = m_page.sessions;
            if (sessions.empty() && !m_page.currentClass.IsNull())
                sessions = SessionsOf(m_page.currentClass);
            // In a student report that does not list classes, the sessions may come from several
            // classes. The current class then follows each session, so that class macros and
            // IF_STUDENT_ATTENDED refer to the right one.
            const bool followClass = (m_report.objectType & YVM_OBJECT_STUDENT) != 0 &&
                                     (m_report.objectType & YVM_OBJECT_LISTS_CLASSES) == 0;
            // Holds its own reference to the class, since the page's pointer is overwritten in the
            // loop and has to be put back after each pass.
            const YDKPtr<YVMClass> before = m_page.currentClass;
            for (const YDKPtr<YVMSession>& session : sessions)
            {
                if (m_report.error)
                    break;
                m_page.currentSession = session;
                if (followClass)
                {
                    // Cleared first, so a session whose class can't be read has none, rather than
                    // keeping the one set before.
                    m_page.currentClass = nullptr;
                    session->GetClass(&m_page.currentClass);
                }
                Run(from, to);
                m_page.currentSession = nullptr;
                if (followClass)
                    m_page.currentClass = before;
            }
        }
        else if (name == L"FOR_EACH_STUDENT")
            Each(m_page.students, m_page.currentStudent, from, to);
        else if (name == L"FOR_EACH_QUESTION")
        {
            if (!Need(false, true, false, false))
                return;
            // Local to the loop, so the numbers start at 1 again in each session.
            long number = 0;
            for (const YDKPtr<YVMQuestion>& question : QuestionsOf(m_page.currentSession))
            {
                if (m_report.error)
                    break;
                m_page.currentQuestion = question;
                m_page.questionNumber = ++number;
                Run(from, to);
            }
            m_page.currentQuestion = nullptr;
            m_page.questionNumber = 0;
        }
        else
            Fail();
    }

    // The letter, true/false word and text of answer `index` (-1: none).
    std::wstring AnswerForm(YVMQuestion* question, long index, bool longForm)
    {
        // For a multiple-choice question with "Paris" as its second answer, index 1 gives "(B)" in
        // the short form and "(B). Paris" in the long one. Index -1 gives "(-)", or "-" for
        // true/false. Types other than these two give an empty text.
        const int32_t type = question->GetType();
        if (type != YVM_QUESTION_MULTIPLE_CHOICE && type != YVM_QUESTION_TRUE_FALSE)
            return std::wstring();
        const std::vector<std::wstring> answers = AnswersOf(question);
        const std::wstring text =
            index >= 0 && static_cast<size_t>(index) < answers.size() ? answers[index] : std::wstring();
        std::wstring mark;
        if (type == YVM_QUESTION_MULTIPLE_CHOICE)
        {
            // There are letters for five answers. A higher index shows a dash for its letter,
            // though the long form still adds the answer's text.
            const wchar_t* letters[] = {L"A", L"B", L"C", L"D", L"E"};
            mark = std::wstring(L"(") + (index >= 0 && index < 5 ? letters[index] : L"-") + L")";
        }
        else
            mark = index == -1 ? std::wstring(L"-") : YVMGetAnswerAbbreviation(text.c_str(), index);
        // Without a text the long form falls back to the mark alone, so no stray full stop follows
        // it.
        if (!longForm || text.empty())
            return mark;
        return mark + L". " + text;
    }

    // For a text question this depends on the answer loop: it gives the accepted text at the
    // current index, and nothing outside a loop. For a choice question the key is a mask, so a key
    // of 4 becomes index 2 and shows as "(C)".
    std::wstring CorrectAnswer(bool longForm)
    {
        YVMQuestion* question = m_page.currentQuestion;
        const int32_t type = question->GetType();
        if (IsTextType(type))
        {
            const std::vector<std::wstring> answers = AnswersOf(question);
            const long index = m_page.answerIndex;
            return index >= 0 && static_cast<size_t>(index) < answers.size() ? answers[index] : std::wstring();
        }
        if (type != YVM_QUESTION_TRUE_FALSE && type != YVM_QUESTION_MULTIPLE_CHOICE)
            return std::wstring();
        int32_t mask = 0;
        if (!question->GetCorrectAnswer(&mask))
            return std::wstring();
        return AnswerForm(question, LowestBit(mask), longForm);
    }

    // Mirrors CorrectAnswer with the student's response in place of the key: a typed answer is
    // picked by the loop's index, a choice by the lowest bit of the mask. No response gives an
    // empty text, not a dash.
    std::wstring StudentAnswer(bool longForm)
    {
        YVMQuestion* question = m_page.currentQuestion;
        const int32_t type = question->GetType();
        int32_t mask = 0;
        std::vector<std::wstring> typed;
        if (!Responded(question, m_page.currentStudent, &mask, nullptr, &typed))
            return std::wstring();
        if (IsTextType(type))
        {
            const long index = m_page.answerIndex;
            return index >= 0 && static_cast<size_t>(index) < typed.size() ? typed[index] : std::wstring();
        }
        if (type != YVM_QUESTION_TRUE_FALSE && type != YVM_QUESTION_MULTIPLE_CHOICE)
            return std::wstring();
        return AnswerForm(question, LowestBit(mask), longForm);
    }

    // The counts of a student's responses and correct ones in the session.
    std::wstring StudentResponses(bool correctOnly)
    {
        YVMSession* session = m_page.currentSession;
        YVMStudent* student = m_page.currentStudent;
        const std::vector<YDKPtr<YVMQuestion>> questions = QuestionsOf(session);
        YDKPtr<YVMClass> owner;
        // Attendance is checked against the session's own class, as the page may have no current
        // class or another one.
        session->GetClass(&owner);
        // A dash means that no count applies; a student who attended but stayed silent gets 0
        // instead.
        if ((correctOnly && questions.empty()) || owner.IsNull() || !Attended(student, owner, session))
            return L"-";
        long count = 0;
        for (const YDKPtr<YVMQuestion>& question : questions)
        {
            int32_t mask = 0;
            if (!Responded(question, student, &mask))
                continue;
            if (!correctOnly)
                ++count;
            else if (IsTextType(question->GetType()))
            {
                float score = 0;
                float possible = 0;
                if (question->GetStudentScore(student, &score, &possible) && std::fabs(score - 1.0f) < 0.1f)
                    ++count;
            }
            else if (question->GetType() != YVM_QUESTION_MULTIPLE_ANSWER)
            {
                int32_t correct = 0;
                if (question->GetCorrectAnswer(&correct) && correct == mask)
                    ++count;
            }
        }
        return Integer(count);
    }

    // The share of attending students without a response to the current question, as a number
    // without a percent sign: 5 silent of 20 attending gives 25. Students who were absent count on
    // neither side.
    std::wstring NotResponded()
    {
        YDKPtr<YVMClass> owner;
        if (!m_page.currentSession->GetClass(&owner) || owner.IsNull())
            return L"0.0";
        long attended = 0;
        long silent = 0;
        for (const YDKPtr<YVMStudent>& student : StudentsOf(owner))
            if (Attended(student, owner, m_page.currentSession))
            {
                ++attended;
                if (!Responded(m_page.currentQuestion, student))
                    ++silent;
            }
        // With nobody attending there is nothing to divide by, so the share is given as zero.
        return attended == 0 ? std::wstring(L"0.0")
                             : OneDecimal(static_cast<float>(silent) * 100.0f / static_cast<float>(attended));
    }

    // Fixes the order in which previous and next move. One kind of object is listed, with classes
    // taking precedence over students and students over sessions. It is built by the first link on
    // a page without a list, so until then IF_NEXT does not hold there.
    void EnsurePageList()
    {
        if (m_page.hasPageList)
            return;
        m_page.hasPageList = true;
        const int32_t type = m_report.objectType;
        wchar_t name[64];
        // These names must be made just as the hyperlink macros make theirs, since Link finds a
        // page's place by comparing them.
        auto add = [&](const wchar_t* format, int32_t id) {
            std::swprintf(name, 64, format, id);
            m_page.pageList.push_back(name);
        };
        if ((type & YVM_OBJECT_LISTS_CLASSES) != 0)
            for (const YDKPtr<YVMClass>& owner : m_page.classes)
                add(L"class%d.html", owner->GetID());
        else if ((type & YVM_OBJECT_LISTS_STUDENTS) != 0)
            for (const YDKPtr<YVMStudent>& student : m_page.students)
                add(L"student%d.html", student->GetID());
        else if ((type & YVM_OBJECT_LISTS_SESSIONS) != 0)
            for (const YDKPtr<YVMSession>& session : m_page.sessions)
                add(L"session%d.html", session->GetID());
    }

    bool EnsurePageFolder()
    {
        if (!m_report.pageFolder.empty())
            return true;
        const wchar_t separator = g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
        const size_t cut = m_report.outputPath.rfind(separator);
        const std::wstring folder =
            (cut == std::wstring::npos ? std::wstring() : m_report.outputPath.substr(0, cut + 1)) + m_report.mainStem;
        YDKPtr<YOSFileSystem> files;
        struct stat info{};
        const bool exists = ::stat(YDKToUTF8(folder.c_str()).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (!exists && (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
                        !files->CreateDirectory(folder.c_str())))
            return Fail();
        m_report.pageFolder = folder + separator;
        return true;
    }

    // Queues the page for this object unless the report already has it, then appends the link in
    // either case. From a main page grades.html the link reads grades/class5.html; from a detail
    // page it is just class5.html. Links use a forward slash whatever separator the system's paths
    // have.
    void Link(const wchar_t* format, int32_t id)
    {
        wchar_t name[64];
        std::swprintf(name, 64, format, id);
        EnsurePageList();
        if (!EnsurePageFolder())
            return;
        // The name is recorded when the page is queued, before it is filled. Two pages that link
        // to each other are therefore each made once, and the queue runs empty.
        if (m_report.made.emplace(name, true).second)
        {
            std::unique_ptr<Page> page(new Page());
            page->name = name;
            page->classes = m_page.classes;
            page->sessions = m_page.sessions;
            page->students = m_page.students;
            // The new page starts with the objects current at the place of the link, so its
            // template can use class, session or student macros without a loop. The question is
            // not passed on; question macros there need their own loop.
            page->currentClass = m_page.currentClass;
            page->currentSession = m_page.currentSession;
            page->currentStudent = m_page.currentStudent;
            // Passing the list on, rather than building it again, keeps the same order on the
            // detail pages.
            page->hasPageList = true;
            page->pageList = m_page.pageList;
            // Its place in the page list, so that the previous and next
            // pages are its neighbours whatever order pages are made in.
            page->pageIndex = m_report.madeCount;
            // With a list of session3, session7 and session9, the page session7.html gets index 1
            // even if it was linked first. A page that is not in the list keeps the count of pages
            // made before it.
            for (size_t i = 0; i < page->pageList.size(); ++i)
                if (page->pageList[i] == page->name)
                    page->pageIndex = static_cast<long>(i);
            ++m_report.madeCount;
            m_report.pending.push_back(std::move(page));
            if (m_page.name.empty())
                m_page.pageIndex = m_report.madeCount;
        }
        // Detail pages lie in the folder they link into.
        Append(LinkEscaped(m_page.name.empty() ? m_report.mainStem + L"/" + name : std::wstring(name)));
    }

    // At either end of the list, or without a list, nothing is added and no error is set;
    // templates can ask IF_PREVIOUS and IF_NEXT first.
    void Neighbour(long offset)
    {
        const long index = m_page.pageIndex + offset;
        if (m_page.hasPageList && index >= 0 && index < static_cast<long>(m_page.pageList.size()))
            Append(LinkEscaped(m_page.pageList[index]));
    }

    // Puts the value into text, which is escaped and appended in one place at the end. The link
    // macros append for themselves and return early, as their output is already escaped. Where
    // Need fails, the text stays empty and the error flag keeps it from being appended. A value
    // that can't be read mostly shows as a dash.
    void Value(const std::wstring& name)
    {
        YVMClass* owner = m_page.currentClass;
        YVMSession* session = m_page.currentSession;
        YVMStudent* student = m_page.currentStudent;
        YVMQuestion* question = m_page.currentQuestion;
        float a = 0;
        float b = 0;
        int32_t number = 0;
        int32_t time = 0;
        std::wstring text;
        if (name == L"CLASS_NAME")
        {
            if (Need(true, false, false, false))
                text = YVMTextOf(owner, &YVMClass::GetName);
        }
        else if (name == L"CLASS_TOTAL_SESSIONS")
        {
            if (Need(true, false, false, false))
                text = Integer(static_cast<long>(SessionsOf(owner).size()));
        }
        else if (name == L"CLASS_TOTAL_STUDENTS")
        {
            if (Need(true, false, false, false))
                text = Integer(static_cast<long>(StudentsOf(owner).size()));
        }
        else if (name == L"CLASS_PERCENTAGE" || name == L"CLASS_POINTS")
        {
            if (Need(true, false, false, false))
                text = !owner->GetScore(&a, &b) ? L"-" : name == L"CLASS_POINTS" ? PointsOf(a, b) : Percent(a, b);
        }
        else if (name == L"CLASS_STUDENT_PERCENTAGE" || name == L"CLASS_STUDENT_POINTS" ||
                 name == L"CLASS_STUDENT_GRADE")
        {
            if (Need(true, false, true, false))
                text = !owner->GetStudentScore(student, &a, &b) ? L"-"
                       : name == L"CLASS_STUDENT_POINTS"        ? PointsOf(a, b)
                       : name == L"CLASS_STUDENT_GRADE"         ? Grade(a, b)
                                                                : Percent(a, b);
        }
        else if (name == L"CLASS_SESSION_GRADE")
        {
            if (Need(false, true, false, false))
                text = session->GetStatistics(&a, &b) ? Percent(a, b) : L"-";
        }
        else if (name == L"SESSION_NAME")
        {
            if (Need(false, true, false, false))
                text = YVMTextOf(session, &YVMSession::GetName);
        }
        else if (name == L"SESSION_TYPE")
        {
            if (Need(false, true, false, false) && session->GetType(&number))
                text = Integer(number);
        }
        else if (name == L"SESSION_DATE")
        {
            YOS_SYSTEM_TIME date{};
            if (Need(false, true, false, false) && session->GetDate(&date))
                text = YVMFormatDate(date);
        }
        else if (name == L"SESSION_START_TIME" || name == L"SESSION_END_TIME")
            Need(false, true, false, false);
        else if (name == L"SESSION_WEIGHT")
        {
            if (Need(false, true, false, false))
                text = session->GetWeight(&number) ? Integer(number) : L"-";
        }
        else if (name == L"SESSION_TOTAL_ATTENDANCE")
        {
            YDKPtr<YVMClass> sessionClass;
            long count = 0;
            if (Need(false, true, false, false))
            {
                // Counts the students of the session's own class, whatever class the page
                // currently shows. If that class can't be read the count stays 0.
                if (session->GetClass(&sessionClass) && !sessionClass.IsNull())
                    for (const YDKPtr<YVMStudent>& member : StudentsOf(sessionClass))
                        count += Attended(member, sessionClass, session) ? 1 : 0;
                text = Integer(count);
            }
        }
        else if (name == L"SESSION_TOTAL_QUESTIONS")
        {
            if (Need(false, true, false, false))
            {
                // A session without questions shows a dash, not 0.
                const size_t count = QuestionsOf(session).size();
                text = count == 0 ? std::wstring(L"-") : Integer(static_cast<long>(count));
            }
        }
        else if (name == L"SESSION_TOTAL_POINTS")
        {
            if (Need(false, true, false, false))
                text = session->GetPoints(&a, nullptr) ? OneDecimal(a) : L"-";
        }
        else if (name == L"SESSION_SCORE" || name == L"SESSION_AVERAGE_POINTS" || name == L"SESSION_AVERAGE_GRADE")
        {
            if (Need(false, true, false, false))
                text = !session->GetStatistics(&a, &b)     ? L"-"
                       : name == L"SESSION_SCORE"          ? Score(a, b)
                       : name == L"SESSION_AVERAGE_POINTS" ? OneDecimal(a)
                                                           : Grade(a, b);
        }
        else if (name == L"SESSION_STUDENT_SCORE" || name == L"SESSION_STUDENT_POINTS" ||
                 name == L"SESSION_STUDENT_GRADE")
        {
            if (Need(false, true, true, false))
            {
                if (!session->GetStudentScore(student, &a, &b, &time, nullptr))
                    text = L"-";
                else if (name == L"SESSION_STUDENT_SCORE")
                    text = Score(a, b);
                else if (name == L"SESSION_STUDENT_POINTS")
                    text = Near0(b) ? std::wstring(L"-") : Integer(static_cast<long>(std::floor(a + 1e-6f)));
                else
                    text = Percent(a, b);
            }
        }
        else if (name == L"SESSION_STUDENT_TOTAL_RESPONSES" || name == L"SESSION_STUDENT_CORRECT_RESPONSES")
        {
            if (Need(false, true, true, false))
                text = StudentResponses(name == L"SESSION_STUDENT_CORRECT_RESPONSES");
        }
        else if (name == L"STUDENT_ID")
        {
            if (Need(false, false, true, false))
                text = student->GetStudentID(&number) ? Integer(number) : L"-";
        }
        else if (name == L"STUDENT_NAME")
        {
            // The spaces are added even when the middle name is empty; browsers show the resulting
            // double space as one.
            if (Need(false, false, true, false))
                text = YVMTextOf(student, &YVMStudent::GetFirstName) + L" " +
                       YVMTextOf(student, &YVMStudent::GetMiddleName) + L" " +
                       YVMTextOf(student, &YVMStudent::GetLastName);
        }
        else if (name == L"QUESTION_NUMBER")
        {
            if (Need(false, false, false, true))
                text = Integer(m_page.questionNumber);
        }
        else if (name == L"QUESTION_TEXT")
        {
            if (Need(false, false, false, true))
                text = YVMTextOf(question, &YVMQuestion::GetText);
        }
        else if (name == L"QUESTION_TYPE")
        {
            if (Need(false, false, false, true))
                text = Integer(question->GetType());
        }
        else if (name == L"QUESTION_WEIGHT")
        {
            if (Need(false, false, false, true))
                text = question->GetWeight(&a) ? OneDecimal(a) : L"-";
        }
        else if (name == L"QUESTION_CORRECT_ANSWER_LONG" || name == L"QUESTION_CORRECT_ANSWER_SHORT")
        {
            if (Need(false, false, false, true))
                text = CorrectAnswer(name == L"QUESTION_CORRECT_ANSWER_LONG");
        }
        else if (name == L"QUESTION_CLASS_GRADE")
        {
            if (Need(false, false, false, true))
                text = question->GetAverageScore(&a, &b) ? Percent(a, b) : L"-";
        }
        else if (name == L"QUESTION_STUDENTS_NOT_RESPONDED")
        {
            if (Need(false, true, false, true))
                text = NotResponded();
        }
        else if (name == L"STUDENT_ANSWER_LONG" || name == L"STUDENT_ANSWER_SHORT")
        {
            if (Need(false, false, true, true))
                text = StudentAnswer(name == L"STUDENT_ANSWER_LONG");
        }
        else if (name == L"STUDENT_RESPONSE_TIME")
        {
            // Without a response the text stays empty, so a missing time is not mistaken for a
            // time of 0.
            if (Need(false, false, true, true) && Responded(question, student, nullptr, &time))
                text = Integer(time);
        }
        else if (name == L"STUDENT_HANDSET_ID")
        {
            // 0 stands for a student without a handset ID in this class.
            if (Need(true, false, true, false))
                text = Integer(owner->GetHandsetID(student, &number) ? number : 0);
        }
        else if (name == L"STUDENT_QUESTION_POINTS")
        {
            // Points are rounded down to whole numbers: 7.5 shows as 7.
            if (Need(false, false, true, true))
                text = question->GetStudentScore(student, &a, &b) ? Integer(static_cast<long>(std::floor(a + 1e-6f)))
                                                                  : L"-";
        }
        else if (name == L"ANSWER_TEXT" || name == L"ANSWER_LONG_TEXT" || name == L"ANSWER_SHORT_TEXT")
        {
            // Outside an answer loop these macros give an empty text without failing the report,
            // while a missing question does fail it.
            if (Need(false, false, false, true) && m_page.answerIndex >= 0)
            {
                if (name == L"ANSWER_TEXT")
                {
                    // Gives the bare text for any question type; the long and short forms give
                    // something only for multiple choice and true/false.
                    const std::vector<std::wstring> answers = AnswersOf(question);
                    if (static_cast<size_t>(m_page.answerIndex) < answers.size())
                        text = answers[m_page.answerIndex];
                }
                else
                    text = AnswerForm(question, m_page.answerIndex, name == L"ANSWER_LONG_TEXT");
            }
        }
        else if (name == L"ANSWER_RESULT")
        {
            int32_t total = 0;
            // The answer index becomes a one-bit mask: index 2 asks for mask 4, and 6 matches
            // among 24 responses give 25. Indexes from 31 up are left out because that bit would
            // not fit a positive 32-bit mask, and a total of 0 is caught before the division.
            if (Need(false, false, false, true))
                text = m_page.answerIndex >= 0 && m_page.answerIndex < 31 &&
                               question->GetAnswerCount(1 << m_page.answerIndex, &number, &total) && total > 0
                           ? OneDecimal(static_cast<float>(number) * 100.0f / static_cast<float>(total))
                           : L"-";
        }
        else if (name == L"CLASS_HYPERLINK")
        {
            if (Need(true, false, false, false))
                Link(L"class%d.html", owner->GetID());
            // Link has already appended the address, so the common ending must not run.
            return;
        }
        else if (name == L"STUDENT_HYPERLINK")
        {
            if (Need(false, false, true, false))
                Link(L"student%d.html", student->GetID());
            return;
        }
        else if (name == L"SESSION_HYPERLINK")
        {
            if (Need(false, true, false, false))
                Link(L"session%d.html", session->GetID());
            return;
        }
        else if (name == L"PAGE_PREVIOUS" || name == L"PAGE_NEXT")
        {
            Neighbour(name == L"PAGE_NEXT" ? 1 : -1);
            return;
        }
        else if (name == L"PAGE_HOME")
        {
            // Detail pages lie one folder below the main page, so the way back goes up one level.
            Append(LinkEscaped(L"../" + m_report.mainName));
            return;
        }
        else
        {
            // A misspelt macro fails the whole report, so it can't pass unnoticed as a blank.
            Fail();
            return;
        }
        // Texts from the gradebook (names, questions, typed answers) are
        // data, never markup.
        if (!m_report.error)
            Append(HtmlEscaped(text));
    }

    Report& m_report;
    Page& m_page;
    const Template& m_text;
    // Starts at 0 with each Filler, so the step limit applies to a page, not to the whole report.
    uint64_t m_steps = 0;
};

// The template's text from the report folder, its locale's copy first.
bool ReadTemplate(const std::wstring& folder, const wchar_t* name, Template* parsed)
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    if (!YDKCreateLocaleFileSystem(g_oRoot.Get(), &files) || files.IsNull() ||
        !files->SetCurrentDirectory(folder.c_str()) || !files->GetFullPath(name, &path) || path.IsNull())
        return false;
    YDKString text;
    if (!YDKReadTextFile(path->GetBuffer(), text) || text.GetLength() == 0)
        return false;
    return Parse(text.GetBuffer(), parsed);
}

bool WritePage(const std::wstring& path, const std::wstring& text)
{
    return YDKWriteTextFile(path.c_str(), YDKString(text.c_str()), false, false);
}

// Fills the main page, then the queued detail pages, and writes the main page last. After a
// failure the main page is not written, though detail pages finished earlier stay on disk.
bool BuildReport(Report& report, Page& main)
{
    Template mainTemplate;
    if (!ReadTemplate(report.templateFolder, L"template.html", &mainTemplate))
        return false;
    // Held until the function returns, across all pages. The caches in Report rely on this: if the
    // gradebook could change between pages, they would mix old and new values.
    YDKScopedLock lock(YVMDatabaseLock());
    Filler(report, main, mainTemplate).Run();
    // Detail pages are filled one after another, never inside each other,
    // so that a long chain of pages needs no deeper stack.
    while (!report.error && !report.pending.empty())
    {
        // Taken off the queue before it is filled, since filling may add more pages to the same
        // queue.
        std::unique_ptr<Page> page = std::move(report.pending.front());
        report.pending.pop_front();
        if (!report.dataTemplate)
        {
            report.dataTemplate.reset(new Template());
            // Read at most once; the detail pages share the parsed template, which filling does
            // not change.
            if (!ReadTemplate(report.templateFolder, L"data.html", report.dataTemplate.get()))
                return false;
        }
        Filler(report, *page, *report.dataTemplate).Run();
        if (!report.error && !WritePage(report.pageFolder + page->name, page->output))
            return false;
    }
    return !report.error && WritePage(report.outputPath, main.output);
}
} // namespace

// Checks the structure only: markers, matching ends and nesting depth. A template with an unknown
// macro name passes here and fails when a report is filled.
bool YVMCheckReportTemplate(const std::wstring& text)
{
    Template parsed;
    return Parse(text, &parsed);
}

// The object type flags steer Export: they decide which objects are current at the start and which
// lists the class provides.
YVMReportSerializerImpl::YVMReportSerializerImpl(const wchar_t* type, const wchar_t* description,
                                                 const wchar_t* extensions, int32_t objectType)
    : YVMSerializerBase(type, description, extensions, objectType, YVM_SERIALIZER_EXPORT)
{
}

// Takes the template folder as a string object in extra. Null arguments, an empty path, an extra
// that is not a string and an empty collection are refused before anything is written. Progress is
// posted as 0 at the start and 100 at the end, on failure too, so a listener sees the export
// finish.
int32_t YVMReportSerializerImpl::Export(YOSCollection* objects, const wchar_t* path, YOSInterface* extra,
                                        YOSEventListener* progress)
{
    YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 0);
    YDKPtr<YOSString> folder;
    YDKPtr<YOSEnumeration> all;
    if (objects == nullptr || extra == nullptr || path == nullptr || *path == 0 ||
        !extra->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&folder)) || folder.IsNull() ||
        !objects->CreateEnumeration(&all) || all.IsNull() || !all->HasMore())
    {
        YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 100);
        return YVM_SERIALIZE_FAILED;
    }
    Report report;
    report.objectType = m_objectType;
    report.templateFolder = folder->GetBuffer();
    report.outputPath = path;
    const wchar_t separator = g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
    const size_t cut = report.outputPath.rfind(separator);
    report.mainName = cut == std::wstring::npos ? report.outputPath : report.outputPath.substr(cut + 1);
    // Only the last extension is cut: grades.2.html has the stem grades.2, which also names the
    // folder of the detail pages.
    const size_t dot = report.mainName.rfind(L'.');
    report.mainStem = dot == std::wstring::npos ? report.mainName : report.mainName.substr(0, dot);

    Page main;
    while (all->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YVMClass> owner;
        YDKPtr<YVMSession> session;
        YDKPtr<YVMStudent> student;
        if (!all->GetNext(&item) || item == nullptr)
            continue;
        // Sorts by the first interface that answers, keeping the order of the collection; objects
        // of other kinds are passed over.
        if (item->QueryInterface(IID_YVMClass, reinterpret_cast<void**>(&owner)) && !owner.IsNull())
            main.classes.push_back(owner);
        else if (item->QueryInterface(IID_YVMSession, reinterpret_cast<void**>(&session)) && !session.IsNull())
            main.sessions.push_back(session);
        else if (item->QueryInterface(IID_YVMStudent, reinterpret_cast<void**>(&student)) && !student.IsNull())
            main.students.push_back(student);
    }
    // In a class report the first class becomes current. The kind the report lists comes from the
    // collection, and the other kind is read from the class, so that detail pages can loop over
    // both.
    if ((m_objectType & YVM_OBJECT_CLASS) != 0 && !main.classes.empty())
    {
        main.currentClass = main.classes.front();
        if ((m_objectType & YVM_OBJECT_LISTS_STUDENTS) != 0)
            main.sessions = SessionsOf(main.currentClass);
        else if ((m_objectType & YVM_OBJECT_LISTS_SESSIONS) != 0)
            main.students = StudentsOf(main.currentClass);
    }
    if ((m_objectType & YVM_OBJECT_SESSION) != 0 && !main.sessions.empty())
    {
        // The class is taken from the session itself, so class macros work in a session report
        // even when the collection holds no class.
        main.currentSession = main.sessions.front();
        main.currentSession->GetClass(&main.currentClass);
    }
    if ((m_objectType & YVM_OBJECT_STUDENT) != 0 && !main.students.empty())
        main.currentStudent = main.students.front();

    // Objects, current items and paths must be complete by now: detail pages copy them from the
    // main page when they are linked.
    const bool written = BuildReport(report, main);
    YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 100);
    return written ? YVM_SERIALIZE_DONE : YVM_SERIALIZE_FAILED;
}
