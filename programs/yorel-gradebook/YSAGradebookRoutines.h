// The gradebook's small shared routines: rounding and formatting of points
// and scores, response letters, parsing of typed numbers, the comparisons
// the grid sorts by, sums over sessions, handset ids and the look-ups the
// dialogs use to refuse duplicates. They keep no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSSystem.h"
#include "YVMManager.h"

class YVMSerializer;

// FormatScore parts.
constexpr uint32_t YSA_SCORE_POSSIBLE = 0x1;
constexpr uint32_t YSA_SCORE_PERCENT = 0x2;

// Halves round towards plus infinity.
float RoundToDecimals(float value, int32_t decimals);
// "%.1f" for 1 decimal, "%.2f" for 2, "%f" otherwise, of the rounded value.
std::wstring FormatDecimal(float value, int32_t decimals);
std::wstring FormatPoints(float value);
std::wstring FormatPointsPair(float earned, float possible);
// With no possible points the percentage reads "--".
std::wstring FormatScore(float earned, float possible, uint32_t parts);
std::wstring FormatResponseLetters(int32_t questionType, int32_t mask);
int32_t ParseResponseLetters(const std::wstring& text);

// Empty texts pass each test.
bool IsDigits(const std::wstring& text);
bool IsDecimalNumber(const std::wstring& text, bool allowSign);
bool IsBlank(const std::wstring& text);
// "" gives -1 and true; else one float in 0 to 1000.
bool ParseScoreText(const std::wstring& text, float* value);
// The percentage of a score text, else its first number; -1 for none.
float ParseSortNumber(const std::wstring& text);
std::wstring ToLowerCase(const std::wstring& text);
bool IsDefaultLocale();

int32_t CompareNumbers(float a, float b, bool descending);
int32_t CompareText(const std::wstring& a, const std::wstring& b);
// Digit-only names sort before the others (whichever comes first in the
// call), by length and then code; the others by their lower-case forms.
int32_t CompareNames(const std::wstring& a, const std::wstring& b, bool descending);
int32_t CompareTimes(const YOS_SYSTEM_TIME& a, const YOS_SYSTEM_TIME& b);

// Adds onto the values passed in; true when some session answered.
bool SumSessionStatistics(const std::vector<YDKPtr<YVMSession>>& sessions, float* earned, float* possible);
bool SumStudentSessionScores(YVMStudent* student, const std::vector<YDKPtr<YVMSession>>& sessions, float* earned,
                             float* possible);

// The model's lists as vectors, empty when a call answers false.
std::vector<YDKPtr<YVMClass>> YSAClassesOf(YVMManager* manager);
std::vector<YDKPtr<YVMStudent>> YSAStudentsOf(YVMManager* manager);
std::vector<YDKPtr<YVMStudent>> YSAStudentsOf(YVMClass* owner);
std::vector<YDKPtr<YVMSession>> YSASessionsOf(YVMClass* owner);
std::vector<YDKPtr<YVMQuestion>> YSAQuestionsOf(YVMSession* session);
std::vector<YDKPtr<YVMClass>> YSAClassesOf(YVMStudent* student);
std::vector<YOS_SYSTEM_TIME> YSAAttendanceDatesOf(YVMClass* owner);
// A string object's text; empty for none.
std::wstring YSAText(YOSString* text);
// An array of string objects as texts (an entry of another kind reads
// empty), and texts as a new array (null when none can be made).
std::vector<std::wstring> YSATextsOf(YOSArray* array);
YDKPtr<YOSArray> YSATextArray(const std::vector<std::wstring>& texts);
// A serializer's file extensions (without dot), in its order.
std::vector<std::wstring> YSAExtensionsOf(YVMSerializer* serializer);
// The text's lines between line feeds, empty ones skipped, the others as
// they are (blanks kept).
std::vector<std::wstring> YSANonEmptyLines(const std::wstring& text);
// The name getters' texts; false when the model has none.
bool YSAClassName(YVMClass* owner, std::wstring* name);
bool YSAFirstName(YVMStudent* student, std::wstring* name);
bool YSALastName(YVMStudent* student, std::wstring* name);

bool ClassNameExists(YVMManager* manager, const std::wstring& name);
bool SessionExists(YVMManager* manager, const std::wstring& className, const YOS_SYSTEM_TIME& date,
                   const std::wstring& sessionName);
// className null: every visible class.
bool StudentExistsInClass(YVMManager* manager, const std::wstring* className, const std::wstring& first,
                          const std::wstring& last);
// The student StudentExistsInClass finds (the first match), or null.
YDKPtr<YVMStudent> FindStudentInClass(YVMManager* manager, const std::wstring* className, const std::wstring& first,
                                      const std::wstring& last);
YDKPtr<YVMStudent> FindStudentByName(YVMManager* manager, const std::wstring& first, const std::wstring& last);
YDKPtr<YVMStudent> FindStudentByHandsetID(YVMClass* owner, int32_t id);
// The lowest of 0 to 63 no member holds; -1 when all are held.
int32_t GetFreeHandsetID(YVMClass* owner);
// The student takes the handset (-1: keeps one it has, else the next free);
// a classmate holding it lets go first and takes the next free one after.
void YSAAssignHandset(YVMClass* owner, YVMStudent* student, int32_t handset);
struct YSA_ATTENDANCE_LISTS
{
    std::vector<std::wstring> present, absent, tardy, excused;
};
YSA_ATTENDANCE_LISTS GetAttendanceLists(YVMClass* owner, const YOS_SYSTEM_TIME& date);
bool ContainsText(const std::wstring& text, const std::vector<std::wstring>& list);
bool IsUngradedQuestion(YVMQuestion* question);

// Dates: empty when year, month and day are 0; the same day when the three agree.
bool IsEmptyDate(const YOS_SYSTEM_TIME& date);
bool IsSameDate(const YOS_SYSTEM_TIME& a, const YOS_SYSTEM_TIME& b);
// One of the class's sessions or attendance dates falls on the day.
bool ClassHasDate(YVMClass* owner, const YOS_SYSTEM_TIME& date);
