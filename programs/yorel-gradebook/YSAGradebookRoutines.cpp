/*
 * Formats and parses points, scores and names, orders them, and answers look-ups on a manager, its
 * classes, students and sessions. The model hands its lists out through out-parameters with a bool
 * result; the YSA...Of wrappers turn them into vectors that are empty on failure or for a null
 * owner, so the look-ups loop over them without checks of their own. YSAText does the same for
 * string objects. YSAAssignHandset is the one routine that changes the model; the others read it
 * or work on plain values.
 */
#include "YSAGradebookRoutines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <set>

#include "YDKGlobals.h"
#include "YDKInterfaces.h"
#include "YVMSerializer.h"

namespace
{
std::wstring Printed(const wchar_t* format, double value)
{
    // 512 characters are ample for one number: the largest float takes 46 with "%f". swprintf
    // answers a negative count when a text does not fit, and the result is then empty instead of
    // cut off.
    wchar_t buffer[512];
    const int written = std::swprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), format, value);
    return written < 0 ? std::wstring() : std::wstring(buffer);
}

// One float read as "%f" reads it.
bool ReadFloat(const std::wstring& text, float* value)
{
    // The number is read into a local, so a failed read leaves the caller's value as it was.
    // ParseSortNumber relies on this for its -1. Text after the number is ignored: "90.0abc" reads
    // as 90.
    float read = 0;
    if (std::swscanf(text.c_str(), L"%f", &read) != 1)
        return false;
    *value = read;
    return true;
}

template <class T> std::vector<YDKPtr<T>> ItemsOf(YOSCollection* collection, const YOSIID& id)
{
    return YDKInterfacesOf<T>(collection, id);
}

// Unpacks a list of raw data blocks, each holding one YOS_SYSTEM_TIME. A block that is too short
// or has no data is left out, so the result can be shorter than the list and its indices need not
// match.
std::vector<YOS_SYSTEM_TIME> DatesOf(YOSList* list)
{
    std::vector<YOS_SYSTEM_TIME> dates;
    for (const YDKPtr<YOSData>& data : ItemsOf<YOSData>(list, IID_YOSData))
    {
        YOS_SYSTEM_TIME date{};
        if (data->GetSize() >= sizeof(date) && data->GetData() != nullptr)
        {
            // The bytes are copied out instead of read through a cast pointer, which would need
            // the block to be aligned for the structure.
            std::memcpy(&date, data->GetData(), sizeof(date));
            dates.push_back(date);
        }
    }
    return dates;
}
} // namespace

float RoundToDecimals(float value, int32_t decimals)
{
    // 2.25 to one decimal: 2.25 * 10 + 0.5 is 23, whose floor over 10 gives 2.3. For -2.25 the sum
    // is -22, which gives -2.2.
    const float power = static_cast<float>(std::pow(10.0, decimals));
    return std::floor(value * power + 0.5f) / power;
}

std::wstring FormatDecimal(float value, int32_t decimals)
{
    // Rounding comes first so that halves follow RoundToDecimals and not printf. With 0 decimals
    // the value is rounded to a whole number but printed by "%f", so 3.7 reads "4.000000".
    const float rounded = RoundToDecimals(value, decimals);
    return Printed(decimals == 1 ? L"%.1f" : (decimals == 2 ? L"%.2f" : L"%f"), rounded);
}

std::wstring FormatPoints(float value)
{
    return Printed(L"%.1f", RoundToDecimals(value, 1));
}

std::wstring FormatPointsPair(float earned, float possible)
{
    return FormatPoints(earned) + L"/" + FormatPoints(possible);
}

std::wstring FormatScore(float earned, float possible, uint32_t parts)
{
    // Unlike FormatPoints, this leaves the rounding to printf, so an exact half such as 0.25 can
    // print differently in the two. 18 of 20 points with both parts set reads "18.0/20.0 (90.0%)",
    // a form that ParseSortNumber takes apart again.
    std::wstring text = Printed(L"%.1f", earned);
    if ((parts & YSA_SCORE_POSSIBLE) != 0)
        text += L"/" + Printed(L"%.1f", possible);
    // The test for 0 also keeps the division from running without possible points.
    if ((parts & YSA_SCORE_PERCENT) != 0)
        text += possible != 0 ? L" (" + Printed(L"%.1f", earned / possible * 100.0f) + L"%)" : L" (--)";
    return text;
}

// Bit 0 stands for A or T and bit 1 for B or F, so the question type decides how a mask reads: 3
// is "AB" for multiple choice and "TF" for true/false. Other types give an empty text, and bits
// above the fifth are ignored.
std::wstring FormatResponseLetters(int32_t questionType, int32_t mask)
{
    std::wstring letters;
    if (questionType == YVM_QUESTION_MULTIPLE_CHOICE)
    {
        for (int bit = 0; bit < 5; ++bit)
            if ((mask & (1 << bit)) != 0)
                letters += static_cast<wchar_t>(L'A' + bit);
    }
    else if (questionType == YVM_QUESTION_TRUE_FALSE)
    {
        if ((mask & 1) != 0)
            letters += L'T';
        if ((mask & 2) != 0)
            letters += L'F';
    }
    return letters;
}

// Reverses FormatResponseLetters without knowing the question type, as A and T share a bit and so
// do B and F. Order and repeats do not matter: "CA" and "ACA" both give 1 | 4 = 5. Lower-case
// letters are not recognised, so "a" gives 0.
int32_t ParseResponseLetters(const std::wstring& text)
{
    const auto has = [&](wchar_t letter) { return text.find(letter) != std::wstring::npos; };
    int32_t mask = 0;
    if (has(L'A') || has(L'T'))
        mask |= 1;
    if (has(L'B') || has(L'F'))
        mask |= 2;
    if (has(L'C'))
        mask |= 4;
    if (has(L'D'))
        mask |= 8;
    if (has(L'E'))
        mask |= 16;
    return mask;
}

bool IsDigits(const std::wstring& text)
{
    // Plain ASCII digits are tested. As an empty text passes, CompareNames puts an empty name
    // among the digit-only ones, ahead of them all by its length of 0.
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

// Accepts what may still grow into a number while it is typed: "-" (with allowSign), "." and "5."
// all pass. A true result therefore does not promise that the text can be read as a number.
bool IsDecimalNumber(const std::wstring& text, bool allowSign)
{
    size_t at = 0;
    if (allowSign && !text.empty() && text[0] == L'-')
        at = 1;
    bool point = false;
    for (; at < text.size(); ++at)
    {
        if (text[at] == L'.')
        {
            if (point)
                return false;
            point = true;
        }
        else if (text[at] < L'0' || text[at] > L'9')
            return false;
    }
    return true;
}

bool IsBlank(const std::wstring& text)
{
    // Spaces alone count as blank; a tab or line feed makes the text non-blank.
    return text.find_first_not_of(L' ') == std::wstring::npos;
}

// The caller has to go by the result and not by *value: "1200" returns false and still leaves 1200
// there, while "7,5" returns false before anything is written.
bool ParseScoreText(const std::wstring& text, float* value)
{
    if (text.empty())
    {
        *value = -1;
        return true;
    }
    // A plain decimal only: no sign, exponent, comma or trailing letters.
    const size_t begin = text.find_first_not_of(L' '), end = text.find_last_not_of(L' ');
    // A text of spaces alone ends here and is refused, although the empty text above is accepted
    // as -1.
    if (begin == std::wstring::npos)
        return false;
    const std::wstring number = text.substr(begin, end - begin + 1);
    size_t digits = 0, dots = 0;
    for (const wchar_t c : number)
    {
        if (c >= L'0' && c <= L'9')
            ++digits;
        else if (c == L'.')
            ++dots;
        else
            return false;
    }
    // The digit count refuses ".", which passes the loop above. Checking the characters first
    // matters because ReadFloat by itself would take "1e2" or stop quietly at the first stray
    // letter.
    if (digits == 0 || dots > 1 || !ReadFloat(number, value))
        return false;
    return *value >= 0 && *value <= 1000;
}

// Lets the grid sort score texts by percentage. "18.0/20.0 (90.0%)" is cut to "90.0" and gives 90;
// "18.0/20.0" has no bracket and gives 18; "0.0/0.0 (--)" leaves "--)", which does not read as a
// number and gives -1, below every real score.
float ParseSortNumber(const std::wstring& text)
{
    std::wstring part = text;
    const size_t open = text.find(L'(');
    // A bracket at position 0 has no score before it, so the text is then read whole, which fails
    // at the bracket and gives -1.
    if (open != std::wstring::npos && open > 0)
    {
        const size_t percent = text.find(L'%', open + 1);
        // Without a percent sign the rest of the text after the bracket is taken. The explicit
        // npos test keeps the length from being computed out of npos.
        part = text.substr(open + 1, percent == std::wstring::npos ? std::wstring::npos : percent - open - 1);
    }
    float value = -1;
    return ReadFloat(part, &value) ? value : -1;
}

std::wstring ToLowerCase(const std::wstring& text)
{
    std::wstring lower = text;
    // std::tolower is defined for values that fit an unsigned char, hence the range test.
    // Characters above 255 stay as they are, so names that differ in the case of such a letter
    // count as different wherever this function is used to compare.
    for (wchar_t& c : lower)
        if (c >= 0 && c <= 255)
            c = static_cast<wchar_t>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsDefaultLocale()
{
    YDKPtr<YOSString> locale;
    // Without a system object or a readable locale the answer is false.
    return !g_oSystem.IsNull() && g_oSystem->GetLocale(&locale) && YSAText(locale) == L"en_us";
}

int32_t CompareNumbers(float a, float b, bool descending)
{
    // Equal values give 0 in both directions, since negating 0 changes nothing.
    const int32_t order = a < b ? -1 : (a > b ? 1 : 0);
    return descending ? -order : order;
}

int32_t CompareText(const std::wstring& a, const std::wstring& b)
{
    // Compares by character code, so capitals come before small letters. The result is brought
    // down to -1, 0 or 1, which lets callers negate it freely.
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// For digit-only names the length stands in for the size, so "9" comes before "10" without a
// conversion that could overflow on long numbers. Leading zeros count as length: "010" comes after
// "10". Both come before "Ada", and descending order turns all of this round, so digit-only names
// then come last.
int32_t CompareNames(const std::wstring& a, const std::wstring& b, bool descending)
{
    const bool digitsA = IsDigits(a);
    const bool digitsB = IsDigits(b);
    int32_t order = 0;
    if (digitsA != digitsB)
        order = digitsA ? -1 : 1;
    else if (digitsA)
        order = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : CompareText(a, b);
    else
        order = CompareText(ToLowerCase(a), ToLowerCase(b));
    return descending ? -order : order;
}

int32_t CompareTimes(const YOS_SYSTEM_TIME& a, const YOS_SYSTEM_TIME& b)
{
    // The date is not looked at; 09:05:00 on a later day still comes before 09:10:00 on an earlier
    // one. Callers that need the day have to compare it themselves.
    const uint16_t left[] = {a.hour, a.minute, a.second};
    const uint16_t right[] = {b.hour, b.minute, b.second};
    for (int i = 0; i < 3; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

// Since the sums are added to, the caller sets both to 0 first. A null session or one without
// statistics adds nothing to either sum, so earned and possible stay in step. The result tells "no
// session answered" from a genuine total of 0.
bool SumSessionStatistics(const std::vector<YDKPtr<YVMSession>>& sessions, float* earned, float* possible)
{
    bool answered = false;
    for (const YDKPtr<YVMSession>& session : sessions)
    {
        float score = 0, points = 0;
        if (session.IsNull() || !session->GetStatistics(&score, &points))
            continue;
        *earned += score;
        *possible += points;
        answered = true;
    }
    return answered;
}

bool SumStudentSessionScores(YVMStudent* student, const std::vector<YDKPtr<YVMSession>>& sessions, float* earned,
                             float* possible)
{
    bool answered = false;
    for (const YDKPtr<YVMSession>& session : sessions)
    {
        float score = 0, points = 0;
        // GetStudentScore also hands back a time, which these sums have no use for.
        int32_t time = 0;
        if (session.IsNull() || !session->GetStudentScore(student, &score, &points, &time))
            continue;
        *earned += score;
        *possible += points;
        answered = true;
    }
    return answered;
}

std::vector<YDKPtr<YVMClass>> YSAClassesOf(YVMManager* manager)
{
    YDKPtr<YOSList> list;
    return manager != nullptr && manager->GetClasses(&list, 0) ? ItemsOf<YVMClass>(list, IID_YVMClass)
                                                              : std::vector<YDKPtr<YVMClass>>();
}

std::vector<YDKPtr<YVMStudent>> YSAStudentsOf(YVMManager* manager)
{
    YDKPtr<YOSList> list;
    return manager != nullptr && manager->GetStudents(&list) ? ItemsOf<YVMStudent>(list, IID_YVMStudent)
                                                            : std::vector<YDKPtr<YVMStudent>>();
}

std::vector<YDKPtr<YVMStudent>> YSAStudentsOf(YVMClass* owner)
{
    YDKPtr<YOSList> list;
    return owner != nullptr && owner->GetStudents(&list) ? ItemsOf<YVMStudent>(list, IID_YVMStudent)
                                                        : std::vector<YDKPtr<YVMStudent>>();
}

std::vector<YDKPtr<YVMSession>> YSASessionsOf(YVMClass* owner)
{
    YDKPtr<YOSList> list;
    return owner != nullptr && owner->GetSessions(&list, 0) ? ItemsOf<YVMSession>(list, IID_YVMSession)
                                                           : std::vector<YDKPtr<YVMSession>>();
}

std::vector<YDKPtr<YVMQuestion>> YSAQuestionsOf(YVMSession* session)
{
    YDKPtr<YOSList> list;
    return session != nullptr && session->GetQuestions(&list) ? ItemsOf<YVMQuestion>(list, IID_YVMQuestion)
                                                             : std::vector<YDKPtr<YVMQuestion>>();
}

std::vector<YDKPtr<YVMClass>> YSAClassesOf(YVMStudent* student)
{
    YDKPtr<YOSList> list;
    return student != nullptr && student->GetClasses(&list) ? ItemsOf<YVMClass>(list, IID_YVMClass)
                                                           : std::vector<YDKPtr<YVMClass>>();
}

std::wstring YSAText(YOSString* text)
{
    // The characters are copied, so the result stays valid after the string object is released.
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer()) : std::wstring();
}

std::vector<std::wstring> YSAExtensionsOf(YVMSerializer* serializer)
{
    std::vector<std::wstring> extensions;
    YDKPtr<YOSList> list;
    if (serializer == nullptr || !serializer->GetExtension(&list) || list.IsNull())
        return extensions;
    YDKPtr<YOSInterface> item;
    // PopHead takes the entries off the list as they are read, and a null entry ends the loop as
    // an empty list does.
    while (list->PopHead(&item) && !item.IsNull())
    {
        extensions.push_back(YSAText(static_cast<YOSString*>(item.Get())));
        item.Release();
    }
    return extensions;
}

std::vector<std::wstring> YSATextsOf(YOSArray* array)
{
    std::vector<std::wstring> texts;
    // Each array entry gives exactly one text, an empty one if it is no string object, so index i
    // means the same in both. Skipping an entry would shift all that follow.
    for (uint32_t i = 0; array != nullptr && i < array->GetCount(); ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YOSString> text;
        if (array->GetAt(i, &item) && item != nullptr &&
            item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&text)) && !text.IsNull())
            texts.push_back(YSAText(text));
        else
            texts.emplace_back();
    }
    return texts;
}

// The pointer returned is null without an object factory, so callers have to test it. An empty
// vector is a different case and gives an array without entries.
YDKPtr<YOSArray> YSATextArray(const std::vector<std::wstring>& texts)
{
    YDKPtr<YOSArray> array;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&array) || array.IsNull())
        return {};
    for (const std::wstring& entry : texts)
    {
        YDKPtr<YOSString> text;
        if (g_oObjectFactory->CreateString(entry.c_str(), &text))
            array->Add(text);
    }
    return array;
}

std::vector<std::wstring> YSANonEmptyLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        // min turns npos into the text's length, so the last line needs no line feed. "a\n\nb"
        // gives "a" from 0 to 1, nothing from 2 to 2, and "b" from 3 to 4; start then becomes 5,
        // past the size of 4, and the loop ends.
        const size_t end = std::min(text.find(L'\n', start), text.size());
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// On false *name keeps its old content. A name object without text is not a failure: it gives true
// and an empty name. The two student getters below follow the same rule.
bool YSAClassName(YVMClass* owner, std::wstring* name)
{
    YDKPtr<YOSString> text;
    if (owner == nullptr || !owner->GetName(&text))
        return false;
    *name = YSAText(text);
    return true;
}

bool YSAFirstName(YVMStudent* student, std::wstring* name)
{
    YDKPtr<YOSString> text;
    if (student == nullptr || !student->GetFirstName(&text))
        return false;
    *name = YSAText(text);
    return true;
}

bool YSALastName(YVMStudent* student, std::wstring* name)
{
    YDKPtr<YOSString> text;
    if (student == nullptr || !student->GetLastName(&text))
        return false;
    *name = YSAText(text);
    return true;
}

// Compares exactly, case included, and counts hidden classes too. Student look-ups within a class
// ignore case instead.
bool ClassNameExists(YVMManager* manager, const std::wstring& name)
{
    for (const YDKPtr<YVMClass>& owner : YSAClassesOf(manager))
    {
        std::wstring text;
        if (YSAClassName(owner, &text) && text == name)
            return true;
    }
    return false;
}

namespace
{
// Several classes may share a name; the first in the manager's order stands for them all. Hidden
// classes are not passed over.
YDKPtr<YVMClass> FirstClassNamed(YVMManager* manager, const std::wstring& name)
{
    for (const YDKPtr<YVMClass>& owner : YSAClassesOf(manager))
    {
        std::wstring text;
        if (YSAClassName(owner, &text) && text == name)
            return owner;
    }
    return YDKPtr<YVMClass>();
}

YDKPtr<YVMStudent> StudentNamed(YVMClass* owner, const std::wstring& first, const std::wstring& last)
{
    // The wanted names are lowered once, before the loop. A student lacking either name is no
    // match here, even for an empty argument; FindStudentByName treats that case differently
    // through NameMatches.
    const std::wstring lowerFirst = ToLowerCase(first);
    const std::wstring lowerLast = ToLowerCase(last);
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(owner))
    {
        std::wstring a, b;
        if (YSAFirstName(student, &a) && YSALastName(student, &b) && ToLowerCase(a) == lowerFirst &&
            ToLowerCase(b) == lowerLast)
            return student;
    }
    return YDKPtr<YVMStudent>();
}

// A name the student lacks matches only an empty argument.
bool NameMatches(bool has, const std::wstring& name, const std::wstring& wanted)
{
    return has ? name == wanted : wanted.empty();
}
} // namespace

bool SessionExists(YVMManager* manager, const std::wstring& className, const YOS_SYSTEM_TIME& date,
                   const std::wstring& sessionName)
{
    // An unknown class leaves owner null, YSASessionsOf then gives no sessions, and the answer is
    // false. The time of day plays no part: two sessions of one name on one day count as the same.
    const YDKPtr<YVMClass> owner = FirstClassNamed(manager, className);
    for (const YDKPtr<YVMSession>& session : YSASessionsOf(owner))
    {
        YOS_SYSTEM_TIME when{};
        YDKPtr<YOSString> name;
        if (session->GetDate(&when) && IsSameDate(when, date) && session->GetName(&name) &&
            YSAText(name) == sessionName)
            return true;
    }
    return false;
}

bool StudentExistsInClass(YVMManager* manager, const std::wstring* className, const std::wstring& first,
                          const std::wstring& last)
{
    // Asking the finder itself keeps this answer and FindStudentInClass in agreement.
    return !FindStudentInClass(manager, className, first, last).IsNull();
}

YDKPtr<YVMStudent> FindStudentInClass(YVMManager* manager, const std::wstring* className, const std::wstring& first,
                                      const std::wstring& last)
{
    // A class asked for by name is searched even when it is hidden; the hidden test applies to the
    // walk over all classes below.
    if (className != nullptr)
    {
        const YDKPtr<YVMClass> owner = FirstClassNamed(manager, *className);
        return owner.IsNull() ? YDKPtr<YVMStudent>() : StudentNamed(owner, first, last);
    }
    for (const YDKPtr<YVMClass>& owner : YSAClassesOf(manager))
    {
        std::wstring name;
        if (owner->IsHidden() || !YSAClassName(owner, &name))
            continue;
        // This branch goes by name as the one above does: among classes sharing a name, the
        // members of the first are searched.
        const YDKPtr<YVMClass> named = FirstClassNamed(manager, name);
        if (named.IsNull())
            continue;
        YDKPtr<YVMStudent> found = StudentNamed(named, first, last);
        if (!found.IsNull())
            return found;
    }
    return YDKPtr<YVMStudent>();
}

// Searches all of the manager's visible students, in a class or not, and compares exactly, case
// included. A student with the first name "Ada" and no last name is found by "Ada" and an empty
// last name.
YDKPtr<YVMStudent> FindStudentByName(YVMManager* manager, const std::wstring& first, const std::wstring& last)
{
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(manager))
    {
        if (student->IsHidden())
            continue;
        std::wstring name;
        const bool hasLast = YSALastName(student, &name);
        if (!NameMatches(hasLast, name, last))
            continue;
        name.clear();
        const bool hasFirst = YSAFirstName(student, &name);
        if (NameMatches(hasFirst, name, first))
            return student;
    }
    return YDKPtr<YVMStudent>();
}

YDKPtr<YVMStudent> FindStudentByHandsetID(YVMClass* owner, int32_t id)
{
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(owner))
    {
        // A null owner is not reached here, because YSAStudentsOf gives it no students.
        int32_t handset = -1;
        if (owner->GetHandsetID(student, &handset) && handset == id)
            return student;
    }
    return YDKPtr<YVMStudent>();
}

int32_t GetFreeHandsetID(YVMClass* owner)
{
    // A member without a handset may add -1 to the set, which does no harm as the scan starts at
    // 0. With 0, 1 and 3 held the answer is 2.
    std::set<int32_t> held;
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(owner))
    {
        int32_t handset = -1;
        if (owner->GetHandsetID(student, &handset))
            held.insert(handset);
    }
    for (int32_t id = 0; id < 64; ++id)
        if (held.count(id) == 0)
            return id;
    return -1;
}

void YSAAssignHandset(YVMClass* owner, YVMStudent* student, int32_t handset)
{
    if (owner == nullptr || student == nullptr)
        return;
    int32_t held = -1;
    if (handset < 0)
    {
        // A member that already holds a handset keeps it, so repeated calls with -1 do not
        // renumber anyone.
        if (!owner->GetHandsetID(student, &held) || held < 0)
            owner->SetHandsetID(student, GetFreeHandsetID(owner));
        return;
    }
    YDKPtr<YVMStudent> holder = FindStudentByHandsetID(owner, handset);
    // Students are compared by ID, not by pointer. If the student holds the handset already,
    // nobody is displaced and the same number is simply set again.
    const bool other = !holder.IsNull() && holder->GetID() != student->GetID();
    // No two members hold one handset even for a moment.
    if (other)
        owner->SetHandsetID(holder, -1);
    owner->SetHandsetID(student, handset);
    // The free handset is looked up after the student has moved, so the one just given up counts
    // as free. If the student moves from 3 to 5 and 0 to 2 are held, the former holder of 5 gets
    // 3. With all 64 held the holder would stay at -1.
    if (other)
        owner->SetHandsetID(holder, GetFreeHandsetID(owner));
}

// Sorts the class's members by their attendance code for one day, in member order. A student
// without a record for the day, or with a code not listed below, appears in none of the four
// lists.
YSA_ATTENDANCE_LISTS GetAttendanceLists(YVMClass* owner, const YOS_SYSTEM_TIME& date)
{
    YSA_ATTENDANCE_LISTS lists;
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(owner))
    {
        int32_t code = 0;
        if (!student->GetAttendance(date, owner, &code))
            continue;
        // The getters' results are not needed: a missing name stays empty, and the joining space
        // is kept, as in "Ada ".
        std::wstring first, last;
        YSAFirstName(student, &first);
        YSALastName(student, &last);
        const std::wstring name = first + L" " + last;
        switch (code)
        {
        case YVM_ATTENDANCE_PRESENT: lists.present.push_back(name); break;
        case YVM_ATTENDANCE_ABSENT: lists.absent.push_back(name); break;
        case YVM_ATTENDANCE_TARDY: lists.tardy.push_back(name); break;
        case YVM_ATTENDANCE_EXCUSED: lists.excused.push_back(name); break;
        default: break;
        }
    }
    return lists;
}

// Looks for an entry equal to the whole text apart from case, not for a part of one: "Ann" is not
// found in a list holding "Anna".
bool ContainsText(const std::wstring& text, const std::vector<std::wstring>& list)
{
    const std::wstring lower = ToLowerCase(text);
    for (const std::wstring& entry : list)
        if (ToLowerCase(entry) == lower)
            return true;
    return false;
}

// A weight of exactly 0 settles the matter for any type. Otherwise typed answers are judged by
// their number of required responses and the other types by their correct answer, 0 meaning that
// none is set. When a getter fails, the question counts as graded.
bool IsUngradedQuestion(YVMQuestion* question)
{
    if (question == nullptr)
        return true;
    float weight = 0;
    if (question->GetWeight(&weight) && weight == 0.0f)
        return true;
    const int32_t type = question->GetType();
    int32_t value = 0;
    if (type == YVM_QUESTION_ALPHA || type == YVM_QUESTION_NUMERIC || type == YVM_QUESTION_ESSAY)
        return question->GetRequiredResponses(&value) && value == 0;
    return question->GetCorrectAnswer(&value) && value == 0;
}

bool IsEmptyDate(const YOS_SYSTEM_TIME& date)
{
    return date.year == 0 && date.month == 0 && date.day == 0;
}

bool IsSameDate(const YOS_SYSTEM_TIME& a, const YOS_SYSTEM_TIME& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::vector<YOS_SYSTEM_TIME> YSAAttendanceDatesOf(YVMClass* owner)
{
    YDKPtr<YOSList> list;
    return owner != nullptr && owner->GetAttendanceDates(&list) ? DatesOf(list) : std::vector<YOS_SYSTEM_TIME>();
}

bool ClassHasDate(YVMClass* owner, const YOS_SYSTEM_TIME& date)
{
    // Sessions are tried first, and the attendance dates add the days on which attendance was
    // taken without a session. A null owner passes through this loop without entries and is turned
    // away below.
    for (const YDKPtr<YVMSession>& session : YSASessionsOf(owner))
    {
        YOS_SYSTEM_TIME when{};
        if (session->GetDate(&when) && IsSameDate(when, date))
            return true;
    }
    YDKPtr<YOSList> list;
    if (owner == nullptr || !owner->GetAttendanceDates(&list))
        return false;
    for (const YOS_SYSTEM_TIME& when : DatesOf(list))
        if (IsSameDate(when, date))
            return true;
    return false;
}
