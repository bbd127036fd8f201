// Student lists: export and import back, the header, record, quoting, date
// and gender rules, encodings, and lists refused whole.
#include <algorithm>

#include "ExportTestSupport.h"
#include "YVMArchiveFormat.h"
#include "YVMStudentList.h"

using namespace votetest;

namespace
{
class ListTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        m_target = NewClass(L"Target");
    }

    std::vector<YDKPtr<YVMStudent>> Members(YVMClass* owner)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(owner->GetStudents(&list));
        return YVMItems<YVMStudent>(list, IID_YVMStudent);
    }
    // Counts the whole table rather than one class, so students left without any membership are
    // noticed too.
    static int StudentRows() { return std::stoi(Value(L"SELECT COUNT(*) FROM [STUDENT]")); }

    // Imports the bytes with the CSV or text instance into the target class.
    int32_t Import(const std::string& bytes, bool csv = true)
    {
        // Each call overwrites the same file but adds to whatever m_target already holds. A test
        // that wants a clean result has to put a new class there first.
        const std::string path = HomePath("list.in");
        WriteBytes(path, bytes);
        return Serializer(csv ? L"yorel/vote-archive-students-csv" : L"yorel/vote-archive-students-txt")
            ->Import(nullptr, Wide(path).c_str(), m_target, nullptr);
    }

    // "first|middle|last|number|address|gender|m/d/y" of each member.
    std::vector<std::string> Described(YVMClass* owner)
    {
        // Values that are not set still keep their place: a missing number, address or birth date
        // is empty, while an unset gender prints as 0. A student with only a first name therefore
        // reads "Ann|||||0|".
        std::vector<std::string> described;
        for (const YDKPtr<YVMStudent>& student : Members(owner))
        {
            YDKPtr<YOSString> first, middle, last, address;
            student->GetFirstName(&first);
            student->GetMiddleName(&middle);
            student->GetLastName(&last);
            student->GetAddress(&address);
            int32_t number = -1;
            int32_t gender = 0;
            YOS_SYSTEM_TIME birth{};
            const std::string numberText = student->GetStudentID(&number) ? std::to_string(number) : "";
            student->GetGender(&gender);
            const std::string birthText = student->GetBirthdate(&birth) && birth.year != 0
                                              ? std::to_string(birth.month) + "/" + std::to_string(birth.day) + "/" +
                                                    std::to_string(birth.year)
                                              : "";
            described.push_back(Utf8(first) + "|" + Utf8(middle) + "|" + Utf8(last) + "|" + numberText + "|" +
                                (address.IsNull() ? std::string() : Utf8(address)) + "|" + std::to_string(gender) +
                                "|" + birthText);
        }
        return described;
    }

    // The source's members exported in that form to `file` and imported
    // into a new class of the type's name, which is handed back.
    YDKPtr<YVMClass> RoundTrip(YVMClass* source, const wchar_t* type, const std::string& file)
    {
        // Import goes into a fresh class, so its members are exactly what the file brought in, and
        // the source's students remain for comparison.
        YDKPtr<YVMClass> target = NewClass(type);
        const std::string path = HomePath(file);
        YDKPtr<YOSList> members;
        EXPECT_TRUE(source->GetStudents(&members));
        EXPECT_EQ(Serializer(type)->Export(members, Wide(path).c_str(), nullptr, nullptr), YVM_SERIALIZE_DONE);
        EXPECT_EQ(Serializer(type)->Import(nullptr, Wide(path).c_str(), target, nullptr), YVM_SERIALIZE_DONE);
        return target;
    }

    YDKPtr<YVMClass> m_target;
};

TEST_F(ListTest, AnExportedListImportsAsNewStudentsWithTheSameNamesNumbersAndAddresses)
{
    YDKPtr<YVMClass> source = NewClass(L"Source");
    // The comma and the quotes force this field to be quoted and its inner quotes to be doubled.
    // The tab in Bob's name below does the same for the text form.
    YDKPtr<YVMStudent> ann = NewStudent(source, L"Ann, \"the\" first", L"O'Neil");
    ASSERT_TRUE(ann->SetStudentID(4711));
    ASSERT_TRUE(ann->SetAddress(L"1 Main St\r\nFlat 2"));
    ASSERT_TRUE(ann->SetCity(L"Z\u00FCrich"));
    // The list form has no column for gender or birth date, so both are lost on the way. That is
    // why the expected lines below end in 0 and an empty date.
    ASSERT_TRUE(ann->SetGender(2));
    ASSERT_TRUE(ann->SetBirthdate(Day(2001, 12, 25)));
    YDKPtr<YVMStudent> bob = NewStudent(source, L"Bob\tTab", L"\u4E2D\u6587");
    ASSERT_TRUE(bob->SetCountry(L"Iceland"));
    for (const wchar_t* type : {L"yorel/vote-archive-students-csv", L"yorel/vote-archive-students-txt"})
    {
        YDKPtr<YVMClass> target = RoundTrip(source, type, "students.list");
        const std::vector<YDKPtr<YVMStudent>> made = Members(target);
        ASSERT_EQ(made.size(), 2u);
        // A new id shows that import made another student instead of attaching the existing one to
        // the class.
        EXPECT_NE(made[0]->GetID(), ann->GetID());
        // The break inside the quoted address comes back as LF CR.
        EXPECT_EQ(Described(target),
                  (std::vector<std::string>{"Ann, \"the\" first||O'Neil|4711|1 Main St\n\rFlat 2|0|",
                                            "Bob\tTab||\xE4\xB8\xAD\xE6\x96\x87|||0|"}))
            << YDKToUTF8(type);
        YDKPtr<YOSString> city;
        ASSERT_TRUE(made[0]->GetCity(&city));
        EXPECT_EQ(Utf8(city), "Z\xC3\xBCrich");
    }
    // The CSV form is UTF-8 without a mark; the text form UTF-16LE with one.
    YDKPtr<YOSList> members;
    ASSERT_TRUE(source->GetStudents(&members));
    const std::string path = HomePath("students.csv");
    ASSERT_EQ(Serializer(L"yorel/vote-archive-students-csv")->Export(members, Wide(path).c_str(), nullptr, nullptr),
              YVM_SERIALIZE_DONE);
    // The 83 bytes are the header of 74, its line end of 2 and the 7 bytes of `4711,"A`. Starting
    // directly with StudentID shows that there is no mark, and the quote shows that the name was
    // quoted.
    EXPECT_EQ(ReadBytes(path).substr(0, 83),
              "StudentID,FirstName,MiddleName,LastName,Address,City,State,Zipcode,Country\r\n4711,\"A");
    // An empty collection writes nothing.
    YDKPtr<YOSList> none = Collection({});
    EXPECT_EQ(Serializer(L"yorel/vote-archive-students-csv")
                  ->Export(none, Wide(HomePath("none.csv")).c_str(), nullptr, nullptr),
              YVM_SERIALIZE_DONE);
    // The export still reports success, so a caller cannot take that result as proof that a file
    // exists.
    EXPECT_FALSE(Exists(HomePath("none.csv")));
}

TEST_F(ListTest, HeadersRecordsDatesAndGendersAsTheListFormatReadsThem)
{
    // `students` holds what Described gives without the address: first, middle, last, number,
    // gender and birth date.
    struct Case
    {
        const char* name;
        std::string bytes;
        int32_t result;
        std::vector<std::string> students;
    };
    // The result is 3 when the bytes give no text and 4 when the text gives no student. A bad
    // value costs only itself: 99999999999 does not fit 32 bits and month 13 does not exist, yet
    // both students are made. A two-digit year is taken as it stands, so 1/2/05 becomes year 5. A
    // mark at the start becomes part of the first column's name, which is then not recognised, and
    // the last name alone is enough for a student.
    const Case cases[] = {
        {"names in any letter case", "firstname,LASTNAME\r\nAnn,Lee\r\n", 0, {"Ann||Lee||0|"}},
        {"no name column", "StudentID,City\r\n1,Oslo\r\n", 4, {}},
        {"header alone", "FirstName,LastName\r\n", 4, {}},
        {"empty middle field, trailing separator",
         "FirstName,MiddleName,LastName\r\nAnn,,Lee\r\nBob,Q,Ray,\r\n",
         0,
         {"Ann||Lee||0|", "Bob|Q|Ray||0|"}},
        {"quoted address with a break", "FirstName,Address\r\nAnn,\"1 Main\r\nFlat 2\"\r\n", 0,
         {"Ann||||0|"}},
        {"first name only; number only is refused", "StudentID,FirstName\r\n5,Ann\r\n6,\r\n", 0, {"Ann|||5|0|"}},
        {"bad numbers set none", "StudentID,FirstName\r\nabc,Ann\r\n-1,Bob\r\n99999999999,Cy\r\n", 0,
         {"Ann||||0|", "Bob||||0|", "Cy||||0|"}},
        {"dates", "FirstName,Birthdate\r\nA,12/25/2001\r\nB,12-25-2001\r\nC,12252001\r\nD,13/01/2001\r\nE,1/2/05\r\n",
         0,
         {"A||||0|12/25/2001", "B||||0|12/25/2001", "C||||0|12/25/2001", "D||||0|", "E||||0|1/2/5"}},
        {"genders", "FirstName,Gender\r\nA,M\r\nB,Male\r\nC,f\r\nD,FEMALE\r\nE,W\r\nF,1\r\n", 0,
         {"A||||1|", "B||||1|", "C||||2|", "D||||2|", "E||||0|", "F||||0|"}},
        {"quote never closed drops the record", "FirstName\r\nAnn\r\n\"Bob\r\n", 0, {"Ann||||0|"}},
        {"broken quoting keeps the fields before", "FirstName,LastName\r\nAnn,\"Lee\"x\"\"\r\n", 0, {"Ann||||0|"}},
        {"empty lines vanish", "\r\n\r\nFirstName\r\n\r\n\r\nAnn\r\n\r\n", 0, {"Ann||||0|"}},
        {"a UTF-8 mark spoils the first column", "\xEF\xBB\xBF" "FirstName,LastName\r\nAnn,Lee\r\n", 0,
         {"||Lee||0|"}},
        {"Latin-1 reads as no text", "FirstName\r\nJos\xE9\r\n", 3, {}},
        {"empty file", "", 3, {}},
    };
    for (const Case& entry : cases)
    {
        // Import and Described both work on m_target, so a new class per case keeps the students
        // of earlier cases out.
        m_target = NewClass(Wide(entry.name).c_str());
        EXPECT_EQ(Import(entry.bytes), entry.result) << entry.name;
        std::vector<std::string> described = Described(m_target);
        // The address column is checked whole in the first test.
        for (std::string& line : described)
        {
            // Cuts the line at its bars and joins it again without part 4, the address. "Ann|||5|1
            // Main|0|" gives the parts Ann, two empty ones, 5, 1 Main, 0 and an empty one, and
            // becomes "Ann|||5|0|". The push after the loop adds what follows the last bar, even
            // when empty, so parts[6] exists.
            std::vector<std::string> parts;
            size_t at = 0;
            for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
                parts.push_back(line.substr(at, bar - at));
            parts.push_back(line.substr(at));
            line = parts[0] + "|" + parts[1] + "|" + parts[2] + "|" + parts[3] + "|" + parts[5] + "|" + parts[6];
        }
        EXPECT_EQ(described, entry.students) << entry.name;
    }
    EXPECT_EQ(Import(""), 3);
    EXPECT_EQ(Serializer(L"yorel/vote-archive-students-csv")->Import(nullptr, L"/nonexistent.csv", m_target, nullptr),
              YVM_SERIALIZE_UNREADABLE);
    // Here both the file and the target class are missing, and the answer is the one for the
    // missing class.
    EXPECT_EQ(Serializer(L"yorel/vote-archive-students-csv")->Import(nullptr, L"/nonexistent.csv", nullptr, nullptr),
              YVM_SERIALIZE_FAILED);
}

// Gives the bytes of a UTF-16LE file: the mark FF FE, then each character with its low byte first,
// so U+00EB becomes EB 00. Every character yields exactly two bytes, so the text has to stay below
// U+10000.
std::string Utf16(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t ch : text)
    {
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>((ch >> 8) & 0xFF);
    }
    return bytes;
}

TEST_F(ListTest, FormsAndEncodingsMeetOnlyWhereTheyShould)
{
    const std::wstring list = L"FirstName\tLastName\r\nZo\u00EB\tLee\r\n";
    EXPECT_EQ(Import(Utf16(list), false), 0);
    // The same instance also has to accept UTF-8 without a mark. Both imports went into one class,
    // so it now holds two students who must read alike.
    EXPECT_EQ(Import(YDKToUTF8(list.c_str()), false), 0);
    const std::vector<std::string> twice = Described(m_target);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0], twice[1]);
    EXPECT_EQ(twice[0], "Zo\xC3\xAB||Lee|||0|");
    // The text form read by the CSV instance: one field per line.
    const int before = StudentRows();
    // Without a comma the whole header is one field, "FirstName<tab>LastName" in effect, which
    // matches no column name. The next line is the same mismatch the other way round.
    EXPECT_EQ(Import(Utf16(list), true), 4);
    EXPECT_EQ(Import("FirstName,LastName\r\nAnn,Lee\r\n", false), 4);
    EXPECT_EQ(StudentRows(), before);
}

TEST_F(ListTest, ProgressRunsFromStartToEndOfEveryImportAndExport)
{
    YDKPtr<Progress> progress;
    progress.Attach(new Progress());
    const std::string path = HomePath("progress.csv");
    WriteBytes(path, "FirstName\r\nAnn\r\nBob\r\nCy\r\n");
    YDKPtr<YVMSerializer> csv = Serializer(L"yorel/vote-archive-students-csv");
    EXPECT_EQ(csv->Import(nullptr, Wide(path).c_str(), m_target, progress), 0);
    // The header and three students make four records, so each moves the progress by 25.
    EXPECT_EQ(progress->seen, (std::vector<std::string>{"1:0", "1:25", "1:50", "1:75", "1:100"}));
    // The same object records every run, so it is emptied between runs to keep each comparison to
    // one.
    progress->seen.clear();
    EXPECT_EQ(csv->Import(nullptr, Wide(path).c_str(), nullptr, progress), YVM_SERIALIZE_FAILED);
    // An import refused at once still reports its start and its end, so whoever shows the progress
    // is not left waiting.
    EXPECT_EQ(progress->seen, (std::vector<std::string>{"1:0", "1:100"}));
    progress->seen.clear();
    YDKPtr<YOSList> members;
    ASSERT_TRUE(m_target->GetStudents(&members));
    EXPECT_EQ(csv->Export(members, Wide(path).c_str(), nullptr, progress), 0);
    // Exports report under 2 where imports report under 1, and 100 is expected twice at the end.
    EXPECT_EQ(progress->seen, (std::vector<std::string>{"2:0", "2:25", "2:50", "2:75", "2:100", "2:100"}));
}

TEST_F(ListTest, AListTheGradebookCannotTakeWholeCreatesNobody)
{
    // The table itself is counted, because once CLASS_STUDENT is gone the class can no longer tell
    // who its members are.
    const int before = StudentRows();
    // Memberships cannot be written: the students made before go too.
    ASSERT_TRUE(Sql(L"DROP TABLE [CLASS_STUDENT]"));
    EXPECT_EQ(Import("FirstName\r\nAnn\r\nBob\r\n"), YVM_SERIALIZE_FAILED);
    EXPECT_EQ(StudentRows(), before);
}

TEST_F(ListTest, HugeFieldsAndManySeparatorsInsideQuotesSplitInLinearTime)
{
    // About four million commas, all inside one quoted field. No time is measured here: a split
    // that went back over the text at every comma would show as a test that hardly ends.
    std::string field(4 * 1024 * 1024, ',');
    const std::string bytes = "FirstName,LastName\r\n\"" + field + "\",Lee\r\n";
    EXPECT_EQ(Import(bytes), 0);
    const std::vector<YDKPtr<YVMStudent>> made = Members(m_target);
    ASSERT_EQ(made.size(), 1u);
    YDKPtr<YOSString> first;
    ASSERT_TRUE(made[0]->GetFirstName(&first));
    // The commas all belong to the first name, which is then cut to the longest length allowed. No
    // progress object was passed, so the cut goes unreported and the import still succeeds.
    EXPECT_EQ(std::wstring(first->GetBuffer()), std::wstring(YVM_MAX_NAME_LENGTH, L','));
}

// Names a spreadsheet would run leave the gradebook guarded and come back
// in as they were typed, in both forms.
TEST_F(ListTest, FormulaLikeNamesTravelGuardedAndComeBackAsTyped)
{
    YDKPtr<YVMClass> source = NewClass(L"Formulas");
    // The last name already starts with an apostrophe before its equals sign. Import must not
    // mistake that for a guard added by export, or the student would come back as "=quoted".
    YDKPtr<YVMStudent> ann = NewStudent(source, L"=cmd|' /C calc'!A0", L"'=quoted");
    ASSERT_TRUE(ann->SetCity(L"@SUM(A1:A9)"));
    // "-1+2" begins with a sign that needs guarding, while "'plain" has an apostrophe with no
    // formula behind it. Both have to return unchanged.
    NewStudent(source, L"-1+2", L"'plain");
    // The CSV form last, for the look at its bytes.
    for (const wchar_t* type : {L"yorel/vote-archive-students-txt", L"yorel/vote-archive-students-csv"})
    {
        YDKPtr<YVMClass> target = RoundTrip(source, type, "formulas.list");
        EXPECT_EQ(Described(target), (std::vector<std::string>{"=cmd|' /C calc'!A0||'=quoted|||0|",
                                                               "-1+2||'plain|||0|"}))
            << YDKToUTF8(type);
        const std::vector<YDKPtr<YVMStudent>> made = Members(target);
        ASSERT_FALSE(made.empty());
        YDKPtr<YOSString> city;
        ASSERT_TRUE(made[0]->GetCity(&city));
        EXPECT_EQ(Utf8(city), "@SUM(A1:A9)");
    }
    // Both rounds wrote to this one file name, so it now holds the CSV form. Its UTF-8 can be
    // searched directly, whereas the text form has a zero byte after each of these letters.
    const std::string bytes = ReadBytes(HomePath("formulas.list"));
    EXPECT_NE(bytes.find("'=cmd"), std::string::npos);
}

// A list of megabytes of name: the gradebook keeps what its windows can
// show, and the caller hears once how many texts were cut.
TEST_F(ListTest, AnOverLongNameIsCutAndTheCallerToldOnce)
{
    const std::string huge(10 * 1024 * 1024, 'n');
    YDKPtr<Progress> progress;
    progress.Attach(new Progress());
    const std::string path = HomePath("huge.csv");
    const std::string some(1024 * 1024, 'c');
    // The second record is short and has its last fields empty, which shows that an oversized
    // neighbour neither shifts it nor stops it from being read.
    WriteBytes(path, "FirstName,LastName,City,Nickname\r\n" + huge + ",Lee," + some + "," + some + "\r\nBo,Short,,\r\n");
    ASSERT_EQ(Serializer(L"yorel/vote-archive-students-csv")->Import(nullptr, Wide(path).c_str(), m_target, progress),
              YVM_SERIALIZE_DONE);
    const std::vector<YDKPtr<YVMStudent>> made = Members(m_target);
    ASSERT_EQ(made.size(), 2u);
    YDKPtr<YOSString> first, city;
    ASSERT_TRUE(made[0]->GetFirstName(&first));
    ASSERT_TRUE(made[0]->GetCity(&city));
    EXPECT_EQ(std::wstring(first->GetBuffer()), std::wstring(YVM_MAX_NAME_LENGTH, L'n'));
    EXPECT_EQ(std::wcslen(city->GetBuffer()), YVM_MAX_NAME_LENGTH);
    // The ignored column's length is nobody's concern; names of the
    // gradebook's own length pass uncut and unannounced.
    EXPECT_EQ(std::count(progress->seen.begin(), progress->seen.end(), "shortened 2"), 1);
    progress->seen.clear();
    // Exactly the longest length allowed, so this checks the edge: a limit that cut one character
    // too early would add a "shortened" entry to the list below. The header and one student make
    // two records, hence the steps of 50.
    WriteBytes(path, "FirstName\r\n" + std::string(YVM_MAX_NAME_LENGTH, 'k') + "\r\n");
    ASSERT_EQ(Serializer(L"yorel/vote-archive-students-csv")->Import(nullptr, Wide(path).c_str(), m_target, progress),
              YVM_SERIALIZE_DONE);
    EXPECT_EQ(progress->seen, (std::vector<std::string>{"1:0", "1:50", "1:100"}));
}

// Needs no fixture, since both functions work on plain text without a gradebook. An empty field
// counts in the middle, so "a,,c" gives three, but a trailing separator adds none, so "a,b," gives
// two. Blanks around a field are kept, and a doubled quote inside quotes stands for one.
TEST(ListFormat, FieldsSplitAndUnquoteAsTheListFormatSays)
{
    const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
        {L"a,b,c", {L"a", L"b", L"c"}},
        {L"a,,c", {L"a", L"", L"c"}},
        {L"a,b,", {L"a", L"b"}},
        {L"\"a,b\",c", {L"a,b", L"c"}},
        {L"\"say \"\"hi\"\"\",x", {L"say \"hi\"", L"x"}},
        {L" a , b", {L" a ", L" b"}},
        {L"", {}}};
    for (const auto& entry : cases)
    {
        std::vector<std::wstring> fields;
        EXPECT_TRUE(yvmlist::SplitFields(entry.first, L',', &fields)) << YDKToUTF8(entry.first);
        EXPECT_EQ(fields, entry.second) << YDKToUTF8(entry.first);
    }
    std::vector<std::wstring> fields;
    // A quote that never closes makes the split fail, but the fields finished before it stay in
    // the output. Import can therefore still use the first name of a record whose last name is
    // broken.
    EXPECT_FALSE(yvmlist::SplitFields(L"a,\"b", L',', &fields));
    EXPECT_EQ(fields, std::vector<std::wstring>{L"a"});
    // A line end inside quotes does not end the record and is turned into LF CR. The quotes
    // themselves stay, because removing them is left to SplitFields.
    EXPECT_EQ(yvmlist::SplitRecords(L"a\r\n\"b\r\nc\"\r\nd"),
              (std::vector<std::wstring>{L"a", L"\"b\n\rc\"", L"d"}));
}
} // namespace
