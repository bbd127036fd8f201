// The shared export routines, the fourteen serializers' registration, and
// the CSV and text exports of classes and sessions against golden files
// that Python's csv module reads into the same rows.
#include "ExportTestSupport.h"
#include "YVMArchiveFormat.h"
#include "YVMTextSerializer.h"

using namespace votetest;

namespace
{
// The folder of test data, set by the build. It is read here and, when the golden files are
// rewritten, also written to.
const std::string kData = CRS_POLL_TEST_DATA;

TEST_F(ExportTest, NumbersRoundHalfUpAtTheirDecimal)
{
    // A half goes towards the larger number and not away from zero: 7.25 gives 7.3, but -2.25
    // gives -2.2. In 69.96 the rounding carries through to the whole part and gives 70.0.
    const std::pair<float, const wchar_t*> cases[] = {{7.25f, L"7.3"},  {7.24f, L"7.2"},   {2.45f, L"2.5"},
                                                      {0.05f, L"0.1"},  {-2.25f, L"-2.2"}, {0.0f, L"0.0"},
                                                      {10.0f, L"10.0"}, {69.96f, L"70.0"}};
    for (const auto& entry : cases)
        EXPECT_EQ(YVMFormatNumber(entry.first, 1), entry.second) << entry.first;
    EXPECT_EQ(YVMFormatNumber(2.345f, 2), L"2.35");
}

TEST_F(ExportTest, DatesFollowTheLocalesPattern)
{
    // The expected text holds for a locale that writes the month, the day and a two-digit year, so
    // this case depends on the locale in force.
    EXPECT_EQ(YVMFormatDate(Day(2001, 12, 25)), L"12/25/01");
    // The hour plays no part.
    EXPECT_EQ(YVMFormatDate(Day(2001, 12, 25, 23)), L"12/25/01");
}

TEST_F(ExportTest, EveryAnswerWordGivesItsShortForm)
{
    // Each line of the table is a word, a tab and its short form; a line without a tab ends the
    // test.
    std::ifstream table(kData + "/answer_words.tsv");
    std::string line;
    int words = 0;
    while (std::getline(table, line))
    {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::wstring word = Wide(line.substr(0, tab));
        const std::wstring shortForm = Wide(line.substr(tab + 1));
        EXPECT_EQ(YVMGetAnswerAbbreviation(word.c_str(), 0), shortForm) << line;
        // For a word in the table the second argument makes no difference; it matters only for the
        // fallback further down.
        EXPECT_EQ(YVMGetAnswerAbbreviation(word.c_str(), 1), shortForm) << line;
        ++words;
    }
    // A table that is missing or cut short would otherwise pass, since the loop would simply run
    // fewer times. Adding a row to the table means changing this number.
    EXPECT_EQ(words, 103);
    const std::pair<const wchar_t*, const wchar_t*> cased[] = {
        {L"True", L"T"}, {L"TRUE", L"T"}, {L"Ja", L"J"}, {L"Igen", L"I"}, {L"Falsch", L"F"}};
    for (const auto& entry : cased)
        EXPECT_EQ(YVMGetAnswerAbbreviation(entry.first, 0), entry.second);
    // A word in no row: the locale's yes- or no-word ("Yes" and "No" here).
    EXPECT_EQ(YVMGetAnswerAbbreviation(L"Correct", 0), L"Y");
    EXPECT_EQ(YVMGetAnswerAbbreviation(L"Correct", 1), L"N");
    YVMFreeAnswerWords();
    // The lookup does not load the words again once they are freed: even "true" then gives an
    // empty text. For that reason this check has to stand at the end of the test.
    EXPECT_EQ(YVMGetAnswerAbbreviation(L"true", 0), L"");
}

TEST_F(ExportTest, TheFieldWriterQuotesWhatASpreadsheetWouldSplit)
{
    // Two steps are covered, the guard first and the quoting after it. For ="x" the guard gives
    // '="x", then each quote is doubled and the whole is wrapped: "'=""x""". A lone "-" is no
    // number and is guarded, while -2.5 and -50.0% are left alone.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"plain", L"plain,"},           {L"", L","},
        {L"   ", L"   ,"},               {L"a\"b", L"\"a\"\"b\","},
        {L"\"\"", L"\"\"\"\"\"\","},     {L"a,b", L"\"a,b\","},
        {L"a\tb", L"\"a\tb\","},         {L"a\nb", L"\"a\nb\","},
        {L"a\rb", L"\"a\rb\","},         {L"=1+2", L"'=1+2,"},
        // What a spreadsheet would run goes out behind a "'"; numbers stay
        // numbers.
        {L"+1+1", L"'+1+1,"},            {L"@SUM(A1:A9)", L"'@SUM(A1:A9),"},
        {L"-1+2", L"'-1+2,"},            {L"=cmd|' /C calc'!A0", L"'=cmd|' /C calc'!A0,"},
        {L"\tx", L"\"'\tx\","},         {L"\r=1", L"\"'\r=1\","},
        {L"'=1", L"''=1,"},              {L"'plain", L"'plain,"},
        {L"-2.5", L"-2.5,"},             {L"+3", L"+3,"},
        {L"-50.0%", L"-50.0%,"},         {L"-", L"'-,"},
        {L"=\"x\"", L"\"'=\"\"x\"\"\","}};
    for (const auto& entry : cases)
    {
        std::wstring line;
        // The last argument says whether the field ends its line: false appends the separator,
        // true a carriage return and line feed.
        YVMFormatField(line, entry.first, L',', false);
        EXPECT_EQ(line, entry.second) << YDKToUTF8(entry.first);
    }
    std::wstring line;
    // A comma forces quotes even where the tab separates the fields, just as the tab did above
    // where the comma separates them.
    YVMFormatField(line, L"a,b", L'\t', true);
    EXPECT_EQ(line, L"\"a,b\"\r\n");
    // A reader that drops the guard gets every text back as it was.
    for (const wchar_t* text : {L"=1+2", L"'=1+2", L"''@x", L"'plain", L"'-2.5", L"-2.5", L"plain", L"'"})
    {
        // A text that already starts with "'" before a risky character gets a second one. Without
        // it, '=1+2 would go out unchanged and come back as =1+2, having lost a character that was
        // typed.
        const std::wstring guarded = YVMNeedsFormulaGuard(text) ? L"'" + std::wstring(text) : std::wstring(text);
        EXPECT_EQ(YVMUnguardField(guarded), text) << YDKToUTF8(text);
    }
}

// Keeps the order of the list, so the comparisons that use it also fix the order in which the
// manager returns its serializers.
std::vector<std::string> Names(YOSList* list)
{
    std::vector<std::string> names;
    for (const YDKPtr<YVMSerializer>& serializer : YVMItems<YVMSerializer>(list, IID_YVMSerializer))
    {
        YDKPtr<YOSString> type;
        serializer->GetType(&type);
        names.push_back(Utf8(type));
    }
    return names;
}

TEST_F(ExportTest, AllFourteenSerializersAreFoundByKindAndGoAgain)
{
    using Names_ = std::vector<std::string>;
    // Each case pairs a kind and the capabilities asked for with the names expected. Asking {0x11,
    // 2} finds three, while {0x11, 3} leaves just the database one, since every bit asked for has
    // to be present. Together the lists name all fourteen.
    const std::pair<std::pair<int32_t, int32_t>, Names_> cases[] = {
        {{0x11, 2}, {"yorel/vote-archive-class-csv", "yorel/vote-archive-class-txt", "yorel/vote-archive-database"}},
        {{0x11, 3}, {"yorel/vote-archive-database"}},
        {{0x21, 1}, {"yorel/vote-archive-students-csv", "yorel/vote-archive-students-txt"}},
        {{0x411, 2}, {"yorel/vote-archive-class-sessions-csv", "yorel/vote-archive-class-sessions-txt"}},
        {{0x41, 2}, {"yorel/vote-archive-session-csv", "yorel/vote-archive-session-txt"}},
        {{0x412, 2}, {"yorel/vote-report-class-sessions"}},
        {{0x212, 2}, {"yorel/vote-report-class-students"}},
        {{0x422, 2}, {"yorel/vote-report-student-sessions"}},
        {{0x122, 2}, {"yorel/vote-report-student-classes"}},
        {{0x242, 2}, {"yorel/vote-report-session"}},
        {{0x242, 1}, {}}};
    for (const auto& entry : cases)
    {
        YDKPtr<YOSList> list;
        ASSERT_TRUE(g_pYVMSerializerManager->GetSerializers(entry.first.first, entry.first.second, &list));
        EXPECT_EQ(Names(list), entry.second) << std::hex << entry.first.first;
    }
    EXPECT_FALSE(g_pYVMSerializerManager->SupportsSerializer(L"yorel/vote-report-session", 0x242, 1));
    EXPECT_TRUE(g_pYVMSerializerManager->SupportsSerializer(L"yorel/vote-report-session", 0x242, 2));
    YDKPtr<YVMSerializer> text = Serializer(L"yorel/vote-archive-session-txt");
    YDKPtr<YOSString> description;
    YDKPtr<YOSList> extensions;
    ASSERT_TRUE(text->GetDescription(&description) && text->GetExtension(&extensions));
    EXPECT_EQ(Utf8(description), "Text (Tab Delimited)");
    EXPECT_EQ(extensions->GetCount(), 1u);
    // The path does not exist either, yet the result is UNSUPPORTED: a text serializer refuses to
    // import before the file plays a part.
    EXPECT_EQ(text->Import(nullptr, L"/nonexistent", nullptr, nullptr), YVM_SERIALIZE_UNSUPPORTED);

    YVMRemoveSerializers(g_pYVMSerializerManager);
    for (int32_t type : {0x11, 0x21, 0x411, 0x41, 0x412, 0x212, 0x422, 0x122, 0x242})
    {
        YDKPtr<YOSList> list;
        // A capability of 0 asks for nothing and so excludes no serializer of the kind; a count of
        // 0 then means that none is left.
        ASSERT_TRUE(g_pYVMSerializerManager->GetSerializers(type, 0, &list));
        EXPECT_EQ(list->GetCount(), 0u) << type;
    }
}

// A class whose names need quoting, two sessions (one of 25 December 2001
// with a question of every kind), a class without members and a session of
// another class.
class TextExportTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The names in this class hold a comma, a double quote, a tab and a line break, so each
        // character that forces quoting occurs in the exported rows.
        m_class = NewClass(L"Math, 1st");
        m_ann = NewStudent(m_class, L"Ann", L"O\"Neil");
        ASSERT_TRUE(m_ann->SetStudentID(17));
        m_bob = NewStudent(m_class, L"Bo\tb", L"Smith");
        m_cy = NewStudent(m_class, L"Cy", L"Line\nTwo");
        m_quiz = NewSession(m_class, L"Quiz 1", YVM_SESSION_TEST, Day(2001, 12, 25, 9));
        m_homework = NewSession(m_class, L"Homework", YVM_SESSION_HOMEWORK, Day(2002, 1, 3, 9));
        // The homework has no questions: its points and Ann's score are set directly, so the
        // exports also meet a session whose scores come from no response.
        ASSERT_TRUE(m_homework->SetPoints(5.0f));
        ASSERT_TRUE(m_homework->SetStudentScore(m_ann, 4.25f));
        m_empty = NewClass(L"Empty");
        YDKPtr<YVMClass> other = NewClass(L"Other");
        // The session belongs to a class that the tests do not pass to an export, so it must not
        // appear beside m_class.
        m_foreign = NewSession(other, L"Elsewhere", YVM_SESSION_TEST, Day(2001, 12, 26, 9));

        YDKPtr<YVMQuestion> trueFalse = NewQuestion(m_quiz, YVM_QUESTION_TRUE_FALSE);
        ASSERT_TRUE(trueFalse->SetAnswers(Texts({L"True", L"False"}), 1));
        ASSERT_TRUE(trueFalse->SetCorrectAnswer(0x1));
        // The responses are bit masks, one bit for each answer: 0x3 marks both True and False,
        // while the correct answer is 0x1 alone.
        ASSERT_TRUE(trueFalse->SetResponse(m_ann, 0x3, 1500));
        ASSERT_TRUE(trueFalse->SetResponse(m_bob, 0x1, 900));
        YDKPtr<YVMQuestion> choice = NewQuestion(m_quiz, YVM_QUESTION_MULTIPLE_CHOICE);
        ASSERT_TRUE(choice->SetAnswers(Texts({L"a", L"b", L"c", L"d", L"e"}), 1));
        ASSERT_TRUE(choice->SetCorrectAnswer(0x4));
        ASSERT_TRUE(choice->SetWeight(2.0f));
        // 0x5 marks a and c, of which c (0x4) is correct. Bob responds before Ann here, so the
        // order of the responses differs from that of the students.
        ASSERT_TRUE(choice->SetResponse(m_bob, 0x5, 700));
        ASSERT_TRUE(choice->SetResponse(m_ann, 0x4, 800));
        YDKPtr<YVMQuestion> alpha = NewQuestion(m_quiz, YVM_QUESTION_ALPHA);
        ASSERT_TRUE(alpha->SetAnswers(Texts({L"x"}), 1));
        ASSERT_TRUE(alpha->SetTextResponse(m_ann, Texts({L"x", L"y\"z"}), 1200));
        ASSERT_TRUE(alpha->SetTextResponse(m_cy, Texts({L"x"}), 1100));
        YDKPtr<YVMQuestion> multiple = NewQuestion(m_quiz, YVM_QUESTION_MULTIPLE_ANSWER);
        ASSERT_TRUE(multiple->SetAnswers(Texts({L"p", L"q", L"r"}), 2));
        ASSERT_TRUE(multiple->SetCorrectAnswer(0x3));
        ASSERT_TRUE(multiple->SetResponse(m_ann, 0x3, 600));
        YDKPtr<YVMQuestion> unweighted = NewQuestion(m_quiz, YVM_QUESTION_TRUE_FALSE);
        ASSERT_TRUE(unweighted->SetAnswers(Texts({L"Yes", L"No"}), 1));
        // A weight of zero gives a question that has a response but no points to earn.
        ASSERT_TRUE(unweighted->SetWeight(0.0f));
        ASSERT_TRUE(unweighted->SetResponse(m_cy, 0x2, 500));
    }

    // Exports the objects with the serializer and compares with the golden
    // file; rewrites the golden file when CRS_POLL_WRITE_GOLDEN is set.
    void ExpectGolden(const wchar_t* type, std::initializer_list<YOSInterface*> objects, const std::string& golden)
    {
        const std::string path = HomePath(golden);
        YDKPtr<YOSList> list = Collection(objects);
        ASSERT_EQ(Serializer(type)->Export(list, Wide(path).c_str(), nullptr, nullptr), YVM_SERIALIZE_DONE);
        const std::string written = ReadBytes(path);
        // With the variable set, the comparison below reads the file that was just written and
        // passes whatever the export produced. Such a run proves nothing; the changed golden files
        // have to be looked at.
        if (std::getenv("CRS_POLL_WRITE_GOLDEN") != nullptr)
            WriteBytes(kData + "/exports/" + golden, written);
        EXPECT_EQ(written, ReadBytes(kData + "/exports/" + golden)) << golden;
    }

    YDKPtr<YVMClass> m_class;
    YDKPtr<YVMClass> m_empty;
    YDKPtr<YVMStudent> m_ann;
    YDKPtr<YVMStudent> m_bob;
    YDKPtr<YVMStudent> m_cy;
    YDKPtr<YVMSession> m_quiz;
    YDKPtr<YVMSession> m_homework;
    // Passed to the class-sessions export, which must leave it out because another class owns it.
    YDKPtr<YVMSession> m_foreign;
};

TEST_F(TextExportTest, ExportsEqualTheirGoldenFilesInBothForms)
{
    // Both forms go through the same objects in the same order, so their golden files can be
    // compared row by row afterwards.
    for (const char* form : {"csv", "txt"})
    {
        const std::string suffix = std::string(".") + form;
        const std::wstring wideForm = Wide(form);
        // A class alone, then beside a class without members.
        ExpectGolden((L"yorel/vote-archive-class-" + wideForm).c_str(), {m_class, m_empty}, "classes" + suffix);
        // Only the class's own sessions become its columns.
        ExpectGolden((L"yorel/vote-archive-class-sessions-" + wideForm).c_str(),
                     {m_quiz, m_class, m_foreign, m_homework}, "class_sessions" + suffix);
        // The class stands between two sessions; a session export writes sessions alone, and the
        // next test shows that a class by itself gives it nothing to write.
        ExpectGolden((L"yorel/vote-archive-session-" + wideForm).c_str(), {m_quiz, m_class, m_homework},
                     "sessions" + suffix);
    }
    // Both forms read back as the same rows.
    for (const char* golden : {"classes", "class_sessions", "sessions"})
        EXPECT_EQ(RunCommand(std::string(CRS_POLL_PYTHON) + " " + CRS_POLL_EXPORT_CHECK + " " + kData + "/exports/" + golden +
                      ".csv " + kData + "/exports/" + golden + ".txt"),
                  0)
            << golden;
}

TEST_F(TextExportTest, NothingToWriteGivesOneAndNoFile)
{
    const std::string path = HomePath("nothing.csv");
    // A class for the session export, a session for the class export, and an empty list: in each
    // case no object of the right kind is left to write.
    const std::pair<const wchar_t*, std::vector<YOSInterface*>> cases[] = {
        {L"yorel/vote-archive-session-csv", {m_class}},
        {L"yorel/vote-archive-class-csv", {m_quiz}},
        {L"yorel/vote-archive-class-txt", {}}};
    for (const auto& entry : cases)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOSInterface* item : entry.second)
            list->AddTail(item);
        EXPECT_EQ(Serializer(entry.first)->Export(list, Wide(path).c_str(), nullptr, nullptr), YVM_SERIALIZE_FAILED);
        // A null list is treated like an empty one.
        EXPECT_EQ(Serializer(entry.first)->Export(nullptr, Wide(path).c_str(), nullptr, nullptr),
                  YVM_SERIALIZE_FAILED);
        // The cases share one path, so a file left behind by any of them would be found here.
        EXPECT_FALSE(Exists(path));
    }
    // A folder that cannot hold the file: 3, and the old file stays whole.
    YDKPtr<YOSList> list = Collection({m_class});
    EXPECT_EQ(Serializer(L"yorel/vote-archive-class-csv")->Export(list, L"/nonexistent/dir/x.csv", nullptr, nullptr),
              YVM_SERIALIZE_UNREADABLE);
}

// Names, titles and typed responses that a spreadsheet would run: every
// text export, of classes, sessions and student lists in both forms, writes
// them so that none runs, and the gradebook keeps them as typed.
TEST_F(TextExportTest, NoExportWritesACellThatASpreadsheetWouldRun)
{
    // This name needs both treatments: the guard for the "=" at its start, and quoting for its
    // quotes and its comma.
    const std::wstring className = L"=HYPERLINK(\"http://example.com/x\",\"grades\")";
    ASSERT_TRUE(m_class->SetName(className.c_str()));
    ASSERT_TRUE(m_ann->SetFirstName(L"=cmd|' /C calc'!A0"));
    ASSERT_TRUE(m_bob->SetLastName(L"+1+1"));
    ASSERT_TRUE(m_cy->SetFirstName(L"-2+3"));
    ASSERT_TRUE(m_cy->SetCity(L"@SUM(A1:A9)"));
    ASSERT_TRUE(m_quiz->SetName(L"@SUM(A1:A9)"));
    YDKPtr<YOSList> questions;
    ASSERT_TRUE(m_quiz->GetQuestions(&questions));
    for (const YDKPtr<YVMQuestion>& question : YVMItems<YVMQuestion>(questions, IID_YVMQuestion))
    {
        if (question->GetType() == YVM_QUESTION_ALPHA)
        {
            // Bob had no response to this question in SetUp, so this adds a typed text that begins
            // with "=".
            ASSERT_TRUE(question->SetTextResponse(m_bob, Texts({L"=1+1"}), 900));
        }
    }
    YDKPtr<YOSList> members;
    ASSERT_TRUE(m_class->GetStudents(&members));
    std::string files;
    for (const char* form : {"csv", "txt"})
    {
        const std::wstring wideForm = Wide(form);
        // Four exports in two forms make eight files, which the script then checks in a single
        // run.
        const std::pair<std::wstring, YDKPtr<YOSList>> exports[] = {
            {L"yorel/vote-archive-class-" + wideForm, Collection({m_class})},
            {L"yorel/vote-archive-class-sessions-" + wideForm, Collection({m_class, m_quiz, m_homework})},
            {L"yorel/vote-archive-session-" + wideForm, Collection({m_quiz})},
            {L"yorel/vote-archive-students-" + wideForm, members}};
        for (const auto& entry : exports)
        {
            // The file is named after the part of the type behind the slash, so
            // "yorel/vote-archive-class-csv" is written to "vote-archive-class-csv.csv" and no
            // export overwrites another.
            const std::string path = HomePath(YDKToUTF8(entry.first.substr(entry.first.rfind(L'/') + 1).c_str()) +
                                              "." + form);
            ASSERT_EQ(Serializer(entry.first.c_str())->Export(entry.second, Wide(path).c_str(), nullptr, nullptr),
                      YVM_SERIALIZE_DONE)
                << YDKToUTF8(entry.first.c_str());
            // Each path is put in single quotes, so a space in the home folder does not split it
            // in the shell command.
            files += " '" + path + "'";
        }
    }
    EXPECT_EQ(RunCommand(std::string(CRS_POLL_PYTHON) + " " + CRS_POLL_FORMULA_CHECK + files), 0);
    YDKPtr<YOSString> name;
    ASSERT_TRUE(m_class->GetName(&name));
    // The guard belongs to the exported file alone: after all the exports the model still returns
    // the name without a leading "'".
    EXPECT_EQ(std::wstring(name->GetBuffer()), className);
    ASSERT_TRUE(m_ann->GetFirstName(&name));
    EXPECT_EQ(std::wstring(name->GetBuffer()), L"=cmd|' /C calc'!A0");
}

TEST_F(TextExportTest, NonAsciiNamesAreWrittenAsUtf8WhateverTheLocale)
{
    // One letter takes two bytes in UTF-8 and the other three, and neither is ASCII, so a
    // conversion through the "C" locale could not write them correctly.
    ASSERT_TRUE(m_bob->SetFirstName(L"Zo\u00EB \u4E2D"));
    ::setlocale(LC_ALL, "C");
    const std::string path = HomePath("utf8.csv");
    YDKPtr<YOSList> list = Collection({m_class});
    ASSERT_EQ(Serializer(L"yorel/vote-archive-class-csv")->Export(list, Wide(path).c_str(), nullptr, nullptr),
              YVM_SERIALIZE_DONE);
    ::setlocale(LC_ALL, "C.UTF-8");
    const std::string bytes = ReadBytes(path);
    // The exact bytes are searched for, because reading the file back as text could hide a wrong
    // encoding.
    EXPECT_NE(bytes.find("Zo\xC3\xAB \xE4\xB8\xAD"), std::string::npos);
    // The file must not begin with a byte order mark.
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
}
} // namespace
