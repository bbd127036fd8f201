// Members of a class as a plain list file (CSV: comma, UTF-8; text: TAB,
// UTF-16LE with its mark), and lists read into a class as new students.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "YVMExportSupport.h"

class YVMStudentListSerializerImpl final : public YVMSerializerBase
{
public:
    YVMStudentListSerializerImpl(const wchar_t* type, const wchar_t* description, const wchar_t* extensions,
                                 int32_t capabilities, wchar_t separator);
    // 0 done; 1 no class; 3 unreadable or empty; 4 not a list, or no record
    // became a student. The list is read whole and its students made in one
    // transaction: nobody is made unless the list is accepted.
    int32_t Import(YOSInterface* first, const wchar_t* path, YOSInterface* target,
                   YOSEventListener* progress) override;
    // 0, or 3 when the file cannot be written; nothing is written for none.
    int32_t Export(YOSCollection* objects, const wchar_t* path, YOSInterface* extra,
                   YOSEventListener* progress) override;

private:
    ~YVMStudentListSerializerImpl() override = default;

    const wchar_t m_separator;
};

// The list format's steps, public for the tests and the fuzz target.
namespace yvmlist
{
// Column kinds 0 (StudentID) to 10 (Country).
enum Column
{
    StudentID,
    FirstName,
    MiddleName,
    LastName,
    Gender,
    Birthdate,
    Address,
    City,
    State,
    Zipcode,
    Country,
    ColumnCount
};

// One student as read from a record; -1 for no number, 0 for no gender or
// date part.
struct Record
{
    int32_t number = -1;
    std::wstring texts[ColumnCount];
    int32_t gender = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t year = 0;
};

std::vector<std::wstring> SplitRecords(std::wstring_view text);
// False when the quoting fails; `fields` then holds those added before.
// Each field keeps at most `limit` characters; `cut` counts the fields that
// lost some.
bool SplitFields(const std::wstring& record, wchar_t separator, std::vector<std::wstring>* fields,
                 size_t limit = std::wstring::npos, int32_t* cut = nullptr);
bool UnquoteField(std::wstring* field);
// Field position → column kind (-1 for an ignored field); false without a
// first or last name column or when the split fails.
bool ReadHeader(const std::wstring& record, wchar_t separator, std::vector<int>* columns);
// False when both names are empty. Texts keep YVM_MAX_NAME_LENGTH
// characters; `cut` counts the texts that lost some.
bool ReadRecord(const std::wstring& record, wchar_t separator, const std::vector<int>& columns, Record* student,
                int32_t* cut = nullptr);
} // namespace yvmlist
