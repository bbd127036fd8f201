/*
 * Reads and writes student lists as text with one record per line and a separator between fields.
 * Import cuts the text into records, maps the header's names to columns, turns each further record
 * into a Record, and only then creates the students in a single transaction. Export goes the other
 * way, from a fixed set of columns to one text that is written at the end. Quotes are handled in
 * two steps: SplitRecords and SplitFields only track whether a position lies inside quotes, and
 * TakeField removes them.
 */
#include "YVMStudentList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YVMArchiveFormat.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMRowSupport.h"
#include "YVMSerializerManagerImpl.h"

namespace
{
// Lists hold a few hundred lines; anything this large is not one.
constexpr long long kMaxListBytes = 64LL * 1024 * 1024;

// Indexed by yvmlist::Column, so the order here must match that enumeration. ReadHeader compares
// these names without regard to case, and Export writes them as they stand.
const wchar_t* const kColumnNames[yvmlist::ColumnCount] = {
    L"StudentID", L"FirstName", L"MiddleName", L"LastName", L"Gender",  L"Birthdate",
    L"Address",   L"City",      L"State",      L"Zipcode",  L"Country"};

// Works character by character under the current C locale.
std::wstring Lowered(std::wstring text)
{
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return text;
}

// A whole number at the start (after blanks), else false; numbers that do
// not fit 32 bits are no numbers.
bool ReadNumber(const std::wstring& text, long* value)
{
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but does not clear it, so an old ERANGE would otherwise refuse
    // a good number.
    errno = 0;
    const long read = std::wcstol(start, &end, 10);
    // Where long has 64 bits, 3000000000 converts without an error and the range test refuses it;
    // where it has 32, ERANGE does. Text after the digits is ignored, so "42a" gives 42.
    if (end == start || errno == ERANGE || read < INT32_MIN || read > INT32_MAX)
        return false;
    *value = read;
    return true;
}

// "%hd" of a date part: 0 when it does not start with a number.
uint16_t DatePart(const std::wstring& text)
{
    long value = 0;
    if (!ReadNumber(text, &value))
        return 0;
    // Keeps the low 16 bits, so 65537 becomes 1.
    return static_cast<uint16_t>(static_cast<short>(value));
}

// Takes month, day and year in that order, either as eight characters without separators or as
// parts split at slashes and dashes. "03152001" and "3/15/2001" both give 3, 15 and 2001. Nothing
// is refused here: missing or unreadable parts become 0, and CreateMember then sets no birthdate.
void ReadBirthdate(const std::wstring& text, yvmlist::Record* student)
{
    std::wstring parts[3];
    // The length alone is not enough: "3/5/2001" also has eight characters and would be cut into
    // "3/", "5/" and "2001".
    if (text.size() == 8 && text.find_first_of(L"/-") == std::wstring::npos)
    {
        parts[0] = text.substr(0, 2);
        parts[1] = text.substr(2, 2);
        parts[2] = text.substr(4, 4);
    }
    else
    {
        size_t count = 0;
        size_t at = text.find_first_not_of(L"/-");
        while (at != std::wstring::npos && count < 3)
        {
            const size_t end = text.find_first_of(L"/-", at);
            parts[count++] = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
            // Runs of separators count as one, so no part is empty in the middle. Anything after
            // the third part is ignored.
            at = end == std::wstring::npos ? end : text.find_first_not_of(L"/-", end);
        }
    }
    student->month = DatePart(parts[0]);
    student->day = DatePart(parts[1]);
    student->year = DatePart(parts[2]);
}

std::wstring NumberText(YVMStudent* student)
{
    int32_t number = 0;
    return student->GetStudentID(&number) ? std::to_wstring(number) : std::wstring();
}
} // namespace

namespace yvmlist
{
// Cuts the text at line breaks that lie outside quotes. Any run of CR and LF counts as one break,
// so blank lines give no records. The quotes stay in the records for SplitFields to handle.
std::vector<std::wstring> SplitRecords(std::wstring_view text)
{
    std::vector<std::wstring> records;
    std::wstring record;
    bool inside = false;
    size_t at = text.find_first_not_of(L"\r\n");
    while (at != std::wstring_view::npos)
    {
        const size_t end = text.find_first_of(L"\r\n", at);
        const size_t length = end == std::wstring_view::npos ? text.size() - at : end - at;
        record.append(text.substr(at, length));
        // Each quote flips the state. A doubled quote inside a field flips it twice and so changes
        // nothing.
        for (size_t i = at; i < at + length; ++i)
            if (text[i] == L'"')
                inside = !inside;
        if (!inside)
        {
            records.push_back(std::move(record));
            // A moved-from string has no specified content, so it is cleared before the next
            // record is appended to it.
            record.clear();
        }
        else
            record += L"\n\r";
        at = end == std::wstring_view::npos ? end : text.find_first_not_of(L"\r\n", end);
    }
    // A quote never closed: the open record is dropped.
    return records;
}

namespace
{
// The field record[begin, end) unquoted, of at most `limit` characters, so
// that a field of any length costs no more than what is kept. False when a
// quote inside a quoted field is not doubled.
bool TakeField(const std::wstring& record, size_t begin, size_t end, size_t limit, std::wstring* field, bool* cut)
{
    field->clear();
    *cut = false;
    const size_t size = end - begin;
    // A field that does not both begin and end with a quote is taken as it stands, any quotes
    // within it included.
    if (size < 2 || record[begin] != L'"' || record[end - 1] != L'"')
    {
        *cut = size > limit;
        field->assign(record, begin, std::min(size, limit));
        return true;
    }
    for (size_t i = 1; i + 1 < size; ++i)
    {
        const wchar_t ch = record[begin + i];
        if (ch == L'"')
        {
            // The quote must be followed by a second one that is not the closing quote. The text
            // "a""b" in its outer quotes gives a"b, while "a"b" and "a"" are refused.
            if (i + 2 >= size || record[begin + i + 1] != L'"')
                return false;
            // Steps over the second quote of the pair, so one quote is kept.
            ++i;
        }
        if (field->size() < limit)
            *field += ch;
        else
            *cut = true;
    }
    return true;
}
} // namespace

bool UnquoteField(std::wstring* field)
{
    // TakeField clears its output before it reads, so the result needs a string of its own. On
    // failure the field keeps its old text.
    std::wstring plain;
    bool cut = false;
    if (!TakeField(*field, 0, field->size(), std::wstring::npos, &plain, &cut))
        return false;
    field->swap(plain);
    return true;
}

// Splits a record at the separators outside quotes. It returns false for unbalanced or badly
// doubled quotes, but the fields found up to that point stay in the vector, which ReadRecord makes
// use of. A separator at the very end opens no further field: "a,b," gives two.
bool SplitFields(const std::wstring& record, wchar_t separator, std::vector<std::wstring>* fields, size_t limit,
                 int32_t* cut)
{
    // Positions only grow, so the next separator and quote are searched
    // again only once passed: linear however the quotes fall.
    size_t start = 0;
    size_t search = 0;
    bool outside = true;
    size_t nextSeparator = 0;
    size_t nextQuote = 0;
    bool separatorKnown = false;
    bool quoteKnown = false;
    auto find = [&](wchar_t ch, size_t* cached, bool* known) {
        // A position is looked up again only when search has moved past it. npos is final, because
        // what was not found from an earlier point cannot appear from a later one.
        if (!*known || (*cached != std::wstring::npos && *cached < search))
        {
            *cached = record.find(ch, search);
            *known = true;
        }
        return *cached;
    };
    auto add = [&](size_t end) {
        std::wstring field;
        bool shortened = false;
        if (!TakeField(record, start, end, limit, &field, &shortened))
            return false;
        if (shortened && cut != nullptr)
            ++*cut;
        fields->push_back(std::move(field));
        return true;
    };
    while (start < record.size())
    {
        const size_t e = find(separator, &nextSeparator, &separatorKnown);
        if (e == std::wstring::npos)
        {
            // No separator is left, so the rest is the last field. Its remaining quotes are
            // counted to make sure it ends outside quotes.
            for (size_t i = search; i < record.size(); ++i)
                if (record[i] == L'"')
                    outside = !outside;
            return outside && add(record.size());
        }
        const size_t d = find(L'"', &nextQuote, &quoteKnown);
        // A quote ahead of the separator changes whether that separator counts, so it is handled
        // first. In a,"b,c",d the comma at position 4 is met inside quotes and passed over, which
        // gives the three fields a, b,c and d.
        if (d != std::wstring::npos && d < e)
        {
            search = d + 1;
            outside = !outside;
            continue;
        }
        if (outside)
        {
            if (!add(e))
                return false;
            start = e + 1;
            search = start;
            continue;
        }
        // Still inside quotes with none left to close them, so no later separator can end the
        // field.
        if (d == std::wstring::npos)
            return false;
        search = e + 1;
    }
    return true;
}

// Maps each header field to its column, or to -1 for an unknown name, which ReadRecord skips. It
// succeeds only if a first or last name column is present, since ReadRecord accepts no record
// without one of those names. That also turns away a file whose first line is no header.
bool ReadHeader(const std::wstring& record, wchar_t separator, std::vector<int>* columns)
{
    std::vector<std::wstring> fields;
    if (!SplitFields(record, separator, &fields))
        return false;
    bool named = false;
    columns->assign(fields.size(), -1);
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const std::wstring lowered = Lowered(fields[i]);
        for (int kind = 0; kind < ColumnCount; ++kind)
            if (lowered == Lowered(kColumnNames[kind]))
            {
                (*columns)[i] = kind;
                named = named || kind == FirstName || kind == LastName;
            }
    }
    return named;
}

// Fills a Record from one line by the column map. Fields beyond the header are ignored, and empty
// or missing ones keep the Record's defaults. When two columns share a name, the later field that
// is not empty wins for texts.
bool ReadRecord(const std::wstring& record, wchar_t separator, const std::vector<int>& columns, Record* student,
                int32_t* cut)
{
    *student = Record();
    std::vector<std::wstring> fields;
    // A record is never refused for its quoting alone. One character more
    // than is kept tells a text that was cut.
    SplitFields(record, separator, &fields, YVM_MAX_NAME_LENGTH + 2);
    for (size_t i = 0; i < fields.size() && i < columns.size(); ++i)
    {
        if (fields[i].empty() || columns[i] < 0)
            continue;
        // What an export guarded against spreadsheet formulas comes back
        // as it was typed.
        std::wstring field = YVMUnguardField(fields[i]);
        switch (columns[i])
        {
        case StudentID:
        {
            long number = 0;
            // Text that is no number leaves the default in place; the record itself is still
            // accepted.
            if (ReadNumber(field, &number))
                student->number = static_cast<int32_t>(number);
            break;
        }
        case Gender:
        {
            const std::wstring lowered = Lowered(field);
            if (lowered == L"male" || lowered == L"m")
                student->gender = 1;
            else if (lowered == L"female" || lowered == L"f")
                student->gender = 2;
            break;
        }
        case Birthdate:
            ReadBirthdate(field, student);
            break;
        default:
            if (field.size() > YVM_MAX_NAME_LENGTH)
            {
                field.resize(YVM_MAX_NAME_LENGTH);
                // Counted here and not in SplitFields, so an overlong field in an unknown column
                // is not reported as shortened.
                if (cut != nullptr)
                    ++*cut;
            }
            student->texts[columns[i]] = std::move(field);
            break;
        }
    }
    return !student->texts[FirstName].empty() || !student->texts[LastName].empty();
}
} // namespace yvmlist

// The separator sets one list format apart from another; a comma also makes Export write UTF-8.
YVMStudentListSerializerImpl::YVMStudentListSerializerImpl(const wchar_t* type, const wchar_t* description,
                                                           const wchar_t* extensions, int32_t capabilities,
                                                           wchar_t separator)
    : YVMSerializerBase(type, description, extensions, YVM_OBJECT_DATA | YVM_OBJECT_STUDENT, capabilities),
      m_separator(separator)
{
}

namespace
{
using namespace yvmlist;

// Makes one student of the class from a record; false when the gradebook
// refuses it.
bool CreateMember(YVMClass* owner, const Record& record)
{
    YDKPtr<YVMStudent> student;
    // Creation and the final AddStudent decide the outcome. The results of the setters between
    // them are ignored, so a refused detail does not refuse the student.
    if (!g_pYVMManager->CreateStudent(record.texts[FirstName].c_str(), record.texts[MiddleName].c_str(),
                                      record.texts[LastName].c_str(), 0, &student) ||
        student.IsNull())
        return false;
    // -1 stands for "no number", so a list that gives -1 as the ID sets none either.
    if (record.number != -1)
        student->SetStudentID(record.number);
    if (record.gender == 1 || record.gender == 2)
        student->SetGender(record.gender);
    // Month 0 or day 0 from an incomplete date fails this test. So does "2001-03-15", which is
    // read as month 2001.
    if (record.month >= 1 && record.month <= 12 && record.day >= 1 && record.day <= 31 && record.year != 0)
    {
        YOS_SYSTEM_TIME date{};
        date.year = record.year;
        date.month = record.month;
        date.day = record.day;
        student->SetBirthdate(date);
    }
    const std::pair<Column, YOSBOOL (YVMStudent::*)(const wchar_t*)> texts[] = {
        {Address, &YVMStudent::SetAddress}, {City, &YVMStudent::SetCity},       {State, &YVMStudent::SetState},
        {Zipcode, &YVMStudent::SetZipcode}, {Country, &YVMStudent::SetCountry}};
    for (const auto& text : texts)
        if (!record.texts[text.first].empty())
            (student.Get()->*text.second)(record.texts[text.first].c_str());
    return owner->AddStudent(student) != 0;
}

// Checks and parses the whole file before it takes the database lock, so a bad file changes
// nothing and the lock is not held during parsing.
int32_t ImportList(YVMClass* owner, const wchar_t* path, wchar_t separator, YOSEventListener* progress)
{
    struct stat info{};
    // The size is tested before the read, so an oversized file is never loaded.
    if (path == nullptr || ::stat(YDKToUTF8(path).c_str(), &info) != 0 || info.st_size > kMaxListBytes)
        return YVM_SERIALIZE_UNREADABLE;
    std::vector<std::wstring> records;
    {
        // The file's text goes as soon as it is split.
        YDKString read;
        if (!YDKReadTextFile(path, read) || read.GetLength() == 0)
            return YVM_SERIALIZE_UNREADABLE;
        records = SplitRecords(std::wstring_view(read.GetBuffer(), read.GetLength()));
    }
    std::vector<int> columns;
    // A header and at least one more record are needed.
    if (records.size() < 2 || !ReadHeader(records[0], separator, &columns))
        return YVM_SERIALIZE_INVALID;
    // Read whole before anything is written.
    std::vector<Record> students;
    int32_t cut = 0;
    for (size_t i = 1; i < records.size(); ++i)
    {
        // The index runs below the record count, so 100 is not reached here: the last of 5 records
        // reports 80. Import posts the final 100.
        YVMPostProgress(progress, YVM_PROGRESS_IMPORT, static_cast<int32_t>(i * 100 / records.size()));
        Record student;
        if (ReadRecord(records[i], separator, columns, &student, &cut))
            students.push_back(std::move(student));
        // Swapping with a temporary gives the record's memory back at once, whereas clear may keep
        // it.
        std::wstring().swap(records[i]);
    }
    if (students.empty())
        return YVM_SERIALIZE_INVALID;
    // Everyone or nobody: a gradebook that fails halfway keeps no part.
    YDKScopedLock lock(YVMDatabaseLock());
    // Declared after the lock, so it is destroyed first and an uncommitted transaction ends while
    // the lock is still held.
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen())
        return YVM_SERIALIZE_FAILED;
    for (const Record& student : students)
        if (!CreateMember(owner, student))
            return YVM_SERIALIZE_FAILED;
    if (!transaction.Commit())
        return YVM_SERIALIZE_FAILED;
    // Sent after the commit, so shortened texts are reported only for a list that went in.
    YVMPostShortened(progress, cut);
    return YVM_SERIALIZE_DONE;
}
} // namespace

int32_t YVMStudentListSerializerImpl::Import(YOSInterface*, const wchar_t* path, YOSInterface* target,
                                             YOSEventListener* progress)
{
    YVMPostProgress(progress, YVM_PROGRESS_IMPORT, 0);
    YDKPtr<YVMClass> owner;
    int32_t result = YVM_SERIALIZE_FAILED;
    // The target must answer as a class. Otherwise the result stays at failed, and the closing 100
    // is still posted so a listener sees the end.
    if (target != nullptr && g_pYVMManager != nullptr &&
        target->QueryInterface(IID_YVMClass, reinterpret_cast<void**>(&owner)) && !owner.IsNull())
        result = ImportList(owner, path, m_separator, progress);
    YVMPostProgress(progress, YVM_PROGRESS_IMPORT, 100);
    return result;
}

int32_t YVMStudentListSerializerImpl::Export(YOSCollection* objects, const wchar_t* path, YOSInterface*,
                                             YOSEventListener* progress)
{
    YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 0);
    std::vector<YDKPtr<YVMStudent>> students;
    if (objects != nullptr)
        students = YVMItems<YVMStudent>(objects, IID_YVMStudent);
    // With no students no file is written, yet the result is done.
    if (students.empty())
    {
        YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 100);
        return YVM_SERIALIZE_DONE;
    }
    // This order must match the fields array below, and both loops rely on there being 9 columns,
    // with index 8 as the last of the line. Gender and Birthdate are read by Import but not
    // written here.
    const Column written[] = {StudentID, FirstName, MiddleName, LastName, Address, City, State, Zipcode, Country};
    std::wstring text;
    for (size_t i = 0; i < 9; ++i)
        YVMFormatField(text, kColumnNames[written[i]], m_separator, i == 8);
    const double lines = static_cast<double>(students.size() + 1);
    // The header counts as one line: 3 students make 4 lines, so this reports 25 and the students
    // 50, 75 and 100.
    YVMPostProgress(progress, YVM_PROGRESS_EXPORT, static_cast<int32_t>(100.0 / lines));
    {
        // Held over the whole loop so all rows are read under one lock; it is released before the
        // file is written.
        YDKScopedLock lock(YVMDatabaseLock());
        for (size_t k = 0; k < students.size(); ++k)
        {
            YVMStudent* student = students[k];
            const std::wstring fields[] = {NumberText(student),
                                           YVMTextOf(student, &YVMStudent::GetFirstName),
                                           YVMTextOf(student, &YVMStudent::GetMiddleName),
                                           YVMTextOf(student, &YVMStudent::GetLastName),
                                           YVMTextOf(student, &YVMStudent::GetAddress),
                                           YVMTextOf(student, &YVMStudent::GetCity),
                                           YVMTextOf(student, &YVMStudent::GetState),
                                           YVMTextOf(student, &YVMStudent::GetZipcode),
                                           YVMTextOf(student, &YVMStudent::GetCountry)};
            for (size_t i = 0; i < 9; ++i)
                YVMFormatField(text, fields[i], m_separator, i == 8);
            YVMPostProgress(progress, YVM_PROGRESS_EXPORT, static_cast<int32_t>((k + 2) * 100.0 / lines));
        }
    }
    // The CSV form is UTF-8 without a mark, so any list reads back.
    const bool written_ = YDKWriteTextFile(path, YDKString(text.c_str()), m_separator == L',', false);
    YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 100);
    return written_ ? YVM_SERIALIZE_DONE : YVM_SERIALIZE_UNREADABLE;
}
