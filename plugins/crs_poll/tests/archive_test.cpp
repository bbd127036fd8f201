// The vote archive: an export that Python's zipfile and XML modules read,
// an import into a fresh gradebook that brings every value back, archives
// of other versions, damaged and oversized archives, failed exports that
// leave an existing archive alone, and the serializer manager.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "TestInstallation.h"
#include "VoteModelFixture.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YOSIO.h"
#include "YVMArchive.h"
#include "YVMArchiveFormat.h"
#include "YVMSerializerManagerImpl.h"
#include "ygs/YGSGraphics.h"

using namespace votetest;

namespace
{
// HOME is read on each call, so the paths follow whatever the environment holds at that moment;
// without it the files go to /tmp.
std::string Home()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "/tmp";
}

// Widens byte by byte without decoding, so the text must be ASCII: a two-byte UTF-8 letter would
// become two unrelated wide characters.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A file that cannot be opened gives an empty string, not an error, so a caller that compares two
// reads has to rule out an empty one first.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture of noise, whose PNG does not compress much.
YDKPtr<YGSBitmapImage> Picture(uint32_t width, uint32_t height)
{
    // The width is cast before the multiplication, so the product is computed in size_t and not in
    // 32 bits.
    std::vector<uint32_t> pixels(size_t(width) * height);
    // A fixed seed gives the same picture in every run.
    uint32_t seed = 12345;
    for (uint32_t& pixel : pixels)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The first step
        // turns 12345 into 0xD3DC167E.
        seed = seed * 1103515245u + 12345u;
        // The shift drops the lowest eight bits, the least random ones of such a generator, and
        // leaves 24 bits of colour below a full alpha byte: 0xD3DC167E becomes the pixel
        // 0xFFD3DC16.
        pixel = 0xFF000000u | (seed >> 8);
    }
    YDKPtr<YGSBitmapImage> image;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one.
    EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &image));
    return image;
}

// The image must not be null. The buffer is sized from the image's own dimensions, so images with
// different numbers of pixels already compare unequal by length; equal vectors alone do not tell a
// 90 by 60 picture from a 60 by 90 one.
std::vector<uint32_t> Pixels(YGSBitmapImage* image)
{
    std::vector<uint32_t> pixels(size_t(image->GetWidth()) * image->GetHeight());
    image->GetPixelData(pixels.data());
    return pixels;
}

// The code of the latest core event, with 0 for none heard yet. It is atomic because the core runs
// on a thread of its own while the test polls the value.
std::atomic<uint32_t> g_coreCode{0};
uint32_t NoteCoreCode(void*, uint32_t kind, void* record)
{
    // The record is read as an event for this kind alone; for other kinds its type is not known
    // here, so it is left untouched.
    if (kind == YOS_CALLBACK_CORE)
        g_coreCode = static_cast<YOS_CALLBACK_EVENT*>(record)->code;
    return 1;
}

// A zip of the given entries (name, bytes).
bool MakeZip(const std::string& path, const std::vector<std::pair<std::wstring, std::string>>& entries)
{
    // Entries are written in the order given, each opened, written and closed before the next. The
    // first step that fails ends the work with false, so callers must check the result before they
    // use the file.
    YDKPtr<YOSZipFileIO> zip;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || !zip->Open(Wide(path).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    for (const auto& entry : entries)
    {
        uint32_t written = 0;
        if (!zip->OpenEntry(entry.first.c_str()) ||
            !zip->Write(entry.second.data(), 1, static_cast<uint32_t>(entry.second.size()), &written) ||
            !zip->CloseEntry())
            return false;
    }
    // A zip's central directory stands at its end, so the archive is complete only once it is
    // closed, and the result of Close decides the result of the whole function.
    return zip->Close();
}

// Question pictures are PNG: the graphics plug-in of a test installation
// writes and reads them.
class Archive : public VoteModelTest
{
protected:
    void SetUp() override
    {
        // The installation is staged and its plug-in swapped before the base class sets up, since
        // the core that is started further down loads its plug-ins from what is in place by then.
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        // The vote view, which a bus host loads too, would add its anonymous
        // class to the gradebook these cases read back.
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(*m_installation, "crs_pollview.so"));
        VoteModelTest::SetUp();
        const YOSIID wanted = IID_YGSGraphicsFactory;
        // The variable outlives each test. Without this reset, a code left by an earlier case
        // could satisfy the wait below before this core has started.
        g_coreCode = 0;
        ASSERT_TRUE(m_pCore->RunWithArguments(YOS_CORE_RUN_THREAD, &NoteCoreCode, nullptr, &wanted, 1));
        // The core runs on another thread, so a successful call above does not mean that it is up.
        // The image facility and the pictures are touched only after its start event has arrived.
        ASSERT_TRUE(yoreltest::WaitFor([] { return g_coreCode == YOS_CORE_STARTED; }, yoreltest::kCoreRunDeadline));
        ASSERT_TRUE(LoadImageTableFacility());
        m_serializer.Attach(new YVMDatabaseSerializerImpl());
    }
    // GoogleTest calls this even after SetUp stopped at a failed assertion, so each step has to
    // cope with a fixture that was only partly built.
    void TearDown() override
    {
        // Images are the graphics plug-in's: they go before it does.
        m_picture.Release();
        m_serializer.Release();
        UnloadImageTableFacility();
        // Only a core that reported its start is asked to quit, and the wait follows only if it
        // accepted. Otherwise the stop event might not come and the wait would run to its
        // deadline.
        if (g_coreCode == YOS_CORE_STARTED && m_pCore->Quit())
        {
            EXPECT_TRUE(yoreltest::WaitFor([] { return g_coreCode == YOS_CORE_STOPPED; }, yoreltest::kCoreRunDeadline));
        }
        VoteModelTest::TearDown();
        // The installation goes last, in reverse order of SetUp, when the core has been stopped
        // and the base class has let go of it.
        m_installation.reset();
    }

    // One class, two students, a session of three questions, one with a picture.
    void Fill()
    {
        YDKPtr<YVMClass> math = NewClass(L"Math");
        ASSERT_TRUE(math->SetPassword(L"4711"));
        YDKPtr<YVMStudent> ann = NewStudent(math, L"Ann", L"Lee");
        YDKPtr<YVMStudent> bob = NewStudent(math, L"Bob", L"Ray");
        // Ann gets every optional value and Bob none of them, so the read-back covers both a
        // filled and an empty column.
        ASSERT_TRUE(ann->SetGender(2));
        ASSERT_TRUE(ann->SetBirthdate(Day(2010, 7, 4)));
        ASSERT_TRUE(ann->SetStudentID(991));
        ASSERT_TRUE(math->SetHandsetID(ann, 12));
        YDKPtr<YVMSession> quiz = NewSession(math, L"Quiz");
        ASSERT_TRUE(quiz->SetWeight(2));
        YDKPtr<YVMQuestion> choice = NewQuestion(quiz, YVM_QUESTION_MULTIPLE_CHOICE);
        // The angle brackets and the ampersand are markup in XML, so this text survives only if it
        // is escaped on export and restored on import.
        ASSERT_TRUE(choice->SetText(L"Which <one> & why?"));
        ASSERT_TRUE(choice->SetAnswers(Texts({L"A", L"B", L"C"}), 0));
        ASSERT_TRUE(choice->SetWeight(2));
        ASSERT_TRUE(choice->SetCorrectAnswer(2));
        m_picture = Picture(90, 60);
        ASSERT_TRUE(choice->SetImage(m_picture));
        YDKPtr<YVMQuestion> alpha = NewQuestion(quiz, YVM_QUESTION_ALPHA);
        ASSERT_TRUE(alpha->SetWeight(3));
        ASSERT_TRUE(alpha->SetAnswers(Texts({L"paris"}), 1));
        YDKPtr<YVMQuestion> essay = NewQuestion(quiz, YVM_QUESTION_ESSAY);
        ASSERT_TRUE(essay->SetWeight(5));
        // The response equals the correct answer 2, so it earns the whole weight of 2 and reads
        // back as "2:1200:2.0".
        ASSERT_TRUE(choice->SetResponse(ann, 2, 1200));
        // The accepted answer is "paris" and the response "Paris"; the full 3 points expected
        // later show that case does not count.
        ASSERT_TRUE(alpha->SetTextResponse(ann, Texts({L"Paris"}), 800));
        ASSERT_TRUE(essay->SetTextResponse(ann, Texts({L"Because."}), 3000));
        // The essay has no answers to compare with, so its score is set by hand: 4 of 5. An import
        // that worked the scores out afresh could not arrive at this value.
        ASSERT_TRUE(essay->SetResponseScore(ann, 4));
        // Bob answers no question; his 1.5 is a score for the session itself and is kept in a
        // table of its own.
        ASSERT_TRUE(quiz->SetStudentScore(bob, 1.5f));
        // Export writes the class held here, so without this line it would be given an empty list.
        m_math = math;
    }

    // With m_math null the list stays empty, which is how a test asks for an export of nothing.
    // The result code is returned unchecked, since some tests expect a failure.
    int32_t Export(const std::string& path)
    {
        YDKPtr<YOSList> classes;
        g_oObjectFactory->CreateList(&classes);
        if (!m_math.IsNull())
            classes->AddTail(m_math.Get());
        return m_serializer->Export(classes, Wide(path).c_str(), nullptr, nullptr);
    }

    // Reads into whichever gradebook is open and passes no progress object; tests that follow the
    // progress call the serializer themselves.
    int32_t Import(const std::string& path)
    {
        return m_serializer->Import(nullptr, Wide(path).c_str(), nullptr, nullptr);
    }

    // A fresh gradebook in another file.
    void Fresh(const char* name)
    {
        // References into the old gradebook are dropped before the model is started again on
        // another file. A test that holds classes, students, sessions or questions of its own has
        // to clear them before it calls Fresh.
        m_events.reset();
        m_math = nullptr;
        // An ASSERT in a helper leaves the helper alone: the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(YVMStartModel(Wide(Home() + "/" + name).c_str()));
        ASSERT_TRUE(g_pYVMManager->Start());
        // The model has been started anew, so the fixture's pointer is set to the current manager;
        // later reads through m_manager then see the new file.
        m_manager = g_pYVMManager;
    }

    // Imports a data.xml of this text (and the entries) into a fresh file.
    int32_t ImportDocument(const std::string& xml, const char* name)
    {
        // The name is used for the zip alone. The gradebook is not changed here, so rows of
        // earlier imports remain unless the caller deletes them or calls Fresh first. Using a name
        // again means writing to the same path again.
        const std::string path = Home() + "/" + name + ".yva";
        EXPECT_TRUE(MakeZip(path, {{L"data.xml", xml}}));
        return Import(path);
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    YDKPtr<YVMSerializer> m_serializer;
    // The class that Export writes; null stands for nothing to export.
    YDKPtr<YVMClass> m_math;
    // The picture Fill gave to its question, kept across Fresh so that the imported one can be
    // compared with it.
    YDKPtr<YGSBitmapImage> m_picture;
};

// The same archive is judged twice, by an independent reader and by the import, so that an error
// shared by the exporter and the importer does not pass unnoticed.
TEST_F(Archive, ExportIsReadByPythonAndImportBringsEveryValueBack)
{
    Fill();
    const std::string path = Home() + "/math.yva";
    ASSERT_EQ(Export(path), YVM_SERIALIZE_DONE);
    // Kept as a seed of the archive fuzz target when asked.
    if (const char* seeds = std::getenv("CRS_POLL_ARCHIVE_SEEDS"))
        std::ofstream(std::string(seeds) + "/exported.yva", std::ios::binary) << ReadFile(path);
    // Error output is merged into the pipe, so a Python traceback both spoils the comparison with
    // "OK" and appears in the failure message.
    const std::string command = std::string(CRS_POLL_PYTHON) + " " + CRS_POLL_ARCHIVE_CHECK + " " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    std::string output;
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        output += line;
    // pclose waits for the script and gives its exit status, so this has to come after the loop
    // has read the output to its end.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output, "OK\n");

    Fresh("fresh.db");
    ASSERT_EQ(Import(path), YVM_SERIALIZE_DONE);
    YDKPtr<YOSList> classes;
    ASSERT_TRUE(m_manager->GetClasses(&classes, 1));
    ASSERT_EQ(classes->GetCount(), 1u);
    YDKPtr<YOSInterface> first;
    ASSERT_TRUE(classes->PopHead(&first));
    YDKPtr<YVMClass> math;
    ASSERT_TRUE(first->QueryInterface(IID_YVMClass, reinterpret_cast<void**>(&math)));
    YDKPtr<YOSString> text;
    ASSERT_TRUE(math->GetPassword(&text));
    EXPECT_EQ(Utf8(text), "4711");
    // Joining NULL with || gives NULL in SQL, and group_concat skips NULLs. Without ifnull, Bob's
    // row would vanish from the result instead of showing a dash for each missing value.
    EXPECT_EQ(Value(L"SELECT group_concat(FirstName || ' ' || LastName || ' ' || ifnull(StudentID, '-') || ' ' ||"
                    L" ifnull(Gender, '-'), ',') FROM STUDENT"),
              "Ann Lee 991 2,Bob Ray - -");
    EXPECT_EQ(Value(L"SELECT group_concat(ifnull(HandsetID, '-'), ',') FROM CLASS_STUDENT"), "12,-");
    // Fill makes no call for attendance, yet two rows with the value 1 are expected, so the import
    // has to bring back rows that the model added itself.
    EXPECT_EQ(Value(L"SELECT group_concat(Date || ' ' || Attendance, ',') FROM STUDENT_ATTENDANCE"),
              "2026-03-02 1,2026-03-02 1");
    EXPECT_EQ(Value(L"SELECT Score FROM SESSION_STUDENT_SCORE"), "1.5");
    // The typed responses have 0 in the Response column; what was typed is kept in
    // RESPONSE_ANSWER, which is checked next.
    EXPECT_EQ(Value(L"SELECT group_concat(Response || ':' || ResponseTime || ':' || Score, ',') FROM"
                    L" QUESTION_RESPONSE"),
              "2:1200:2.0,0:800:3.0,0:3000:4.0");
    EXPECT_EQ(Value(L"SELECT group_concat(Answer, ',') FROM RESPONSE_ANSWER"), "Paris,Because.");
    // These are the first four bytes of the PNG signature: 0x89 and then the letters P, N and G.
    EXPECT_EQ(Value(L"SELECT hex(substr(Image, 1, 4)) FROM QUESTION WHERE Image IS NOT NULL"), "89504E47");
    // The picture comes back pixel for pixel.
    YDKPtr<YOSList> sessions;
    ASSERT_TRUE(math->GetSessions(&sessions, 0));
    const std::vector<YDKPtr<YVMSession>> quiz = YVMItems<YVMSession>(sessions, IID_YVMSession);
    ASSERT_EQ(quiz.size(), 1u);
    YDKPtr<YOSList> questions;
    ASSERT_TRUE(quiz[0]->GetQuestions(&questions));
    // The count proves that the comparison in the loop took place: if no question had a picture,
    // the loop would finish without checking a single pixel.
    int pictures = 0;
    for (const YDKPtr<YVMQuestion>& question : YVMItems<YVMQuestion>(questions, IID_YVMQuestion))
    {
        YDKPtr<YGSBitmapImage> picture;
        if (!question->GetImage(&picture))
            continue;
        ++pictures;
        EXPECT_EQ(question->GetType(), YVM_QUESTION_MULTIPLE_CHOICE);
        EXPECT_EQ(Pixels(picture), Pixels(m_picture));
    }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(Value(L"SELECT Text FROM QUESTION WHERE Type=2"), "Which <one> & why?");
    // The cast drops the decimal part, so the check does not depend on how a weight of 2 is
    // written out as text.
    EXPECT_EQ(Value(L"SELECT CAST(Weight AS INTEGER) FROM SESSION"), "2");

    // A second import adds a class of its own and new students.
    ASSERT_EQ(Import(path), YVM_SERIALIZE_DONE);
    // The name Math is taken by now, so the second class becomes "Math[1]". Students are not
    // matched with those already there, which is why two grow to four.
    EXPECT_EQ(Value(L"SELECT group_concat(Name, ',') FROM CLASS"), "Math,Math[1]");
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM STUDENT"), "4");
}

// What an archive of an older writer lost: a true/false question's correct
// answer (it keeps no answer texts, so every score of it changed), a hidden
// class or student (back visible) and the time of a session (back at
// midnight, reordering a day's sessions). The same values come back now.
TEST_F(Archive, TrueFalseAnswersHiddenClassesAndSessionTimesComeBack)
{
    YDKPtr<YVMClass> quiet;
    ASSERT_TRUE(m_manager->CreateClass(L"Quiet", 1, &quiet));
    YDKPtr<YVMStudent> ghost;
    ASSERT_TRUE(m_manager->CreateStudent(L"Ghost", L"", L"One", 1, &ghost));
    ASSERT_TRUE(quiet->AddStudent(ghost));
    YDKPtr<YVMStudent> ann = NewStudent(quiet, L"Ann", L"Lee");
    // 14:30:05 has an hour, a minute and a second that are not zero, so losing any of the three
    // changes the stored date.
    YOS_SYSTEM_TIME afternoon = Day(2026, 3, 2, 14);
    afternoon.minute = 30;
    afternoon.second = 5;
    // The later session is created first, so the order of creation and the order of time differ.
    YDKPtr<YVMSession> late = NewSession(quiet, L"Late", YVM_SESSION_TEST, afternoon);
    YDKPtr<YVMSession> early = NewSession(quiet, L"Early", YVM_SESSION_TEST, Day(2026, 3, 2, 9));
    YDKPtr<YVMQuestion> yes = NewQuestion(late, YVM_QUESTION_TRUE_FALSE);
    ASSERT_TRUE(yes->SetWeight(2));
    // Ann's response of 2 earns the full weight of 2.0, while the ghost's response of 1 earns 0.0.
    ASSERT_TRUE(yes->SetCorrectAnswer(2));
    ASSERT_TRUE(yes->SetResponse(ann, 2, 5));
    ASSERT_TRUE(yes->SetResponse(ghost, 1, 6));
    // This question has neither a weight nor a correct answer, so its response has no score at
    // all. That shows as a dash and must not come back as 0.0.
    YDKPtr<YVMQuestion> none = NewQuestion(early, YVM_QUESTION_TRUE_FALSE);
    ASSERT_TRUE(none->SetResponse(ann, 1, 7));
    m_math = quiet;
    // The queries that read several rows in a set order sort them by a stored value and not by ID,
    // because an import hands out new IDs and may create the rows in another order.
    const std::wstring queries[] = {
        L"SELECT group_concat(Name || ':' || Hidden, ',') FROM CLASS",
        L"SELECT group_concat(FirstName || ':' || Hidden, ',') FROM STUDENT",
        L"SELECT group_concat(Name || ' ' || Date, ',') FROM (SELECT * FROM SESSION ORDER BY Date)",
        L"SELECT group_concat(ifnull(CorrectAnswer, '-') || ':' || ifnull(Weight, '-'), ',') FROM"
        L" (SELECT * FROM QUESTION ORDER BY ifnull(CorrectAnswer, 0))",
        L"SELECT group_concat(Response || ':' || ifnull(Score, '-'), ',') FROM"
        L" (SELECT * FROM QUESTION_RESPONSE ORDER BY ResponseTime)"};
    // The lambda captures by reference and reads m_manager when it is called, so the second call,
    // after Fresh, asks the new gradebook.
    const auto snapshot = [&] {
        std::vector<std::string> values;
        for (const std::wstring& query : queries)
            values.push_back(Value(query));
        float earned = 0;
        float possible = 0;
        YDKPtr<YOSList> classes;
        EXPECT_TRUE(m_manager->GetClasses(&classes, 0));
        for (const YDKPtr<YVMClass>& owner : YVMItems<YVMClass>(classes, IID_YVMClass))
            owner->GetScore(&earned, &possible);
        values.push_back(std::to_string(earned) + "/" + std::to_string(possible));
        return values;
    };
    const std::vector<std::string> before = snapshot();
    // Literal values pin down the first snapshot; without them, two snapshots that are wrong in
    // the same way would still be equal.
    EXPECT_EQ(before[0], "Quiet:1");
    // A missing correct answer sorts as 0, so the question without one comes first: "-:-", then
    // "2:2.0".
    EXPECT_EQ(before[3], "-:-,2:2.0");
    EXPECT_EQ(before[4], "2:2.0,1:0.0,1:-");
    const std::string path = Home() + "/quiet.yva";
    ASSERT_EQ(Export(path), YVM_SERIALIZE_DONE);
    // Still an archive by the rules every reader keeps.
    const std::string check =
        std::string(CRS_POLL_PYTHON) + " " + CRS_POLL_ARCHIVE_CHECK + " --any " + path + " 2>&1";
    FILE* pipe = popen(check.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    std::string output;
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        output += line;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(output, "OK\n");
    // These pointers refer to rows of the gradebook that Fresh is about to replace. The class is
    // also held in m_math, which Fresh clears itself.
    quiet = nullptr;
    ghost = nullptr;
    ann = nullptr;
    late = early = nullptr;
    yes = none = nullptr;

    Fresh("quiet.db");
    ASSERT_EQ(Import(path), YVM_SERIALIZE_DONE);
    EXPECT_EQ(snapshot(), before);

    // Archives of the older writer read as they always did.
    Sql(L"DELETE FROM CLASS");
    // This document says nothing about hiding, its hour of 25 does not exist and its correct
    // answer is not a number; each of the three has to fall back to a default without costing the
    // class, the session or the question.
    EXPECT_EQ(ImportDocument("<?xml version=\"1.0\"?><YOREL_VOTE_ARCHIVE VERSION=\"3,0,0,0\"><STUDENTS/><CLASSES>"
                             "<CLASS NAME=\"Old\"><SESSIONS><SESSION NAME=\"S\" TYPE=\"TEST\" DATE=\"03/02/2026\""
                             " TIME=\"25:00:00\"><QUESTIONS><QUESTION TYPE=\"TRUE_FALSE\" CORRECT_ANSWER=\"x\"/>"
                             "</QUESTIONS></SESSION></SESSIONS></CLASS></CLASSES></YOREL_VOTE_ARCHIVE>",
                             "old"),
              YVM_SERIALIZE_DONE);
    EXPECT_EQ(Value(L"SELECT Name || ':' || Hidden FROM CLASS"), "Old:0");
    // The impossible time is replaced by midnight while the date beside it is kept.
    EXPECT_EQ(Value(L"SELECT Date FROM SESSION WHERE Name='S'"), "2026-03-02 00:00:00");
    // Sorting by descending ID puts the question imported last at the head, so any older rows do
    // not matter.
    EXPECT_EQ(Value(L"SELECT ifnull(CorrectAnswer, '-') FROM QUESTION ORDER BY ID DESC"), "-");
}

TEST_F(Archive, VersionsDamageAndOversizedDocuments)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Every document built here also brings in a student with the ID 7, to whom the responses and
    // class lists in the body can refer.
    const auto document = [&](const std::string& version, const std::string& body) {
        return head + "<YOREL_VOTE_ARCHIVE VERSION=\"" + version + "\"><STUDENTS><STUDENT ID=\"7\" FIRST_NAME=\"Ann\""
               " LAST_NAME=\"Lee\"/></STUDENTS><CLASSES>" + body + "</CLASSES></YOREL_VOTE_ARCHIVE>";
    };
    // Each version stands with the number of classes expected. Compared with 3,0,0,0, a higher
    // third number is let in, while a higher first or fourth number keeps the class out; the older
    // 2,9,9,9 comes in too.
    const std::pair<const char*, int32_t> versions[] = {
        {"3,0,5,0", 1}, {"3,0,0,1", 0}, {"4,0,0,0", 0}, {"2,9,9,9", 1}};
    for (const auto& version : versions)
    {
        SCOPED_TRACE(version.first);
        // Emptied for each version, so that the count below belongs to that version alone.
        Sql(L"DELETE FROM CLASS");
        // The result is DONE for all four versions, even where no class comes in, so the return
        // code cannot tell a skipped archive from an imported one. The count does.
        EXPECT_EQ(ImportDocument(document(version.first, "<CLASS NAME=\"V\"/>"), "version"), YVM_SERIALIZE_DONE);
        EXPECT_EQ(Value(L"SELECT COUNT(*) FROM CLASS"), std::to_string(version.second));
    }
    Sql(L"DELETE FROM CLASS");
    // The version cases created students as well. They go now, so that the zero counts after the
    // invalid archives prove that none of these left anything behind.
    Sql(L"DELETE FROM STUDENT");

    // Not an archive: 4, nothing created.
    const std::string plain = Home() + "/plain.yva";
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the import opens the file.
    std::ofstream(plain) << "not a zip";
    EXPECT_EQ(Import(plain), YVM_SERIALIZE_INVALID);
    // A sound zip that lacks the one entry the import needs.
    const std::string noDocument = Home() + "/nodoc.yva";
    ASSERT_TRUE(MakeZip(noDocument, {{L"other.xml", "<a/>"}}));
    EXPECT_EQ(Import(noDocument), YVM_SERIALIZE_INVALID);
    EXPECT_EQ(ImportDocument(head + "<OTHER_ROOT/>", "noroot"), YVM_SERIALIZE_INVALID);
    // A document that expands beyond its limit.
    std::string huge = head + "<YOREL_VOTE_ARCHIVE VERSION=\"3,0,0,0\">";
    // The spaces alone are as long as the limit, so with the tags around them the document is too
    // long. They compress to very little, so the size of the zip gives no warning: the expanded
    // length has to be measured.
    huge.append(YVM_ARCHIVE_MAX_DOCUMENT, ' ');
    huge += "<CLASSES><CLASS NAME=\"Huge\"/></CLASSES></YOREL_VOTE_ARCHIVE>";
    EXPECT_EQ(ImportDocument(huge, "huge"), YVM_SERIALIZE_INVALID);
    // The class stands after the padding, so a reader that stopped at the limit and kept what it
    // had would not create it; the return code checked above covers that case.
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM CLASS"), "0");
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM STUDENT"), "0");

    // A damaged archive imports what is sound; a bad access code is dropped.
    const std::string damaged = document(
        "3,0,0,0",
        "<CLASS NAME=\"Art\" PASSWORD=\"a:b\"><SESSIONS>"
        "<SESSION NAME=\"NoDate\" TYPE=\"TEST\"/>"
        "<SESSION NAME=\"Good\" TYPE=\"HOMEWORK\" DATE=\"03/02/2026\"><QUESTIONS>"
        "<QUESTION WEIGHT=\"1.0\"/>"
        "<QUESTION TYPE=\"MULTIPLE_CHOICE\" WEIGHT=\"2.000000\"><TEXT>plain text</TEXT>"
        "<ANSWERS><ANSWER><![CDATA[A]]></ANSWER><ANSWER CORRECT=\"YES\"><![CDATA[B]]></ANSWER></ANSWERS>"
        "<RESPONSES><STUDENT ID=\"99\" RESPONSE=\"2\" RESPONSE_TIME=\"1\"/>"
        "<STUDENT ID=\"7\" RESPONSE=\"2\" RESPONSE_TIME=\"5\"/></RESPONSES></QUESTION>"
        "</QUESTIONS></SESSION></SESSIONS>"
        "<STUDENTS><STUDENT ID=\"99\"/><STUDENT ID=\"7\" HANDSET=\"3\"/></STUDENTS></CLASS>"
        "<CLASS PASSWORD=\"1\"/>");
    EXPECT_EQ(ImportDocument(damaged, "damaged"), YVM_SERIALIZE_DONE);
    EXPECT_EQ(Value(L"SELECT group_concat(Name || ':' || ifnull(Password, '-'), ',') FROM CLASS"), "Art:-");
    EXPECT_EQ(Value(L"SELECT group_concat(Name || ':' || Type, ',') FROM SESSION"), "Good:65536");
    // The question's text reads back as missing: "plain text" stands outside a CDATA section and
    // is not taken. B, the second answer, is marked as correct and gives 2.
    EXPECT_EQ(Value(L"SELECT group_concat(Type || ':' || ifnull(Text, '-') || ':' || CorrectAnswer, ',') FROM"
                    L" QUESTION"),
              "2:-:2");
    // Student 99's response is gone. Ann's response of 2 matches the correct answer and earns the
    // weight of 2.0.
    EXPECT_EQ(Value(L"SELECT group_concat(Response || ':' || Score, ',') FROM QUESTION_RESPONSE"), "2:2.0");
    EXPECT_EQ(Value(L"SELECT group_concat(HandsetID, ',') FROM CLASS_STUDENT"), "3");
}

// A question's picture comes in only when its entry is a PNG of a size the
// archive allows; any other entry leaves the question without one.
TEST_F(Archive, OnlyAPngEntryGivesAQuestionItsPicture)
{
    std::string png;
    ASSERT_TRUE(YDKEncodeImage(Picture(8, 4), L"image/png", &png));
    // The first eight bytes are the whole PNG signature. The filler after them is no valid chunk,
    // so a check of the signature alone would accept this entry, and only decoding it shows that
    // it is no picture.
    std::string fake = png.substr(0, 8);
    fake.append(400, 'x');
    std::string oversized = png;
    // A valid picture padded to one byte over the limit, so its size is the reason to refuse it.
    oversized.resize(YVM_ARCHIVE_MAX_PICTURE + 1, '\0');
    const struct
    {
        const char* what;
        std::wstring entry;
        std::string bytes;
        bool shown;
    } cases[] = {{"a PNG", L"image_101.png", png, true},
                 {"a PNG signature and noise", L"image_101.png", fake, false},
                 {"a PNG padded past the limit", L"image_101.png", oversized, false},
                 {"a missing entry", L"other.png", png, false}};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A database for each case, pictures1.db to pictures4.db, so the counts below see one
        // import only.
        Fresh(("pictures" + std::to_string(++n) + ".db").c_str());
        // The question asks for image_101.png in all four cases; the last one stores its picture
        // under another name.
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<YOREL_VOTE_ARCHIVE VERSION=\"3,0,0,0\"><CLASSES>"
            "<CLASS NAME=\"Art\"><SESSIONS><SESSION NAME=\"S\" TYPE=\"TEST\" DATE=\"03/02/2026\"><QUESTIONS>"
            "<QUESTION TYPE=\"TRUE_FALSE\" IMAGE=\"image_101.png\"><TEXT>t</TEXT></QUESTION>"
            "</QUESTIONS></SESSION></SESSIONS></CLASS></CLASSES></YOREL_VOTE_ARCHIVE>";
        const std::string path = Home() + "/pictures.yva";
        ASSERT_TRUE(MakeZip(path, {{L"data.xml", xml}, {c.entry, c.bytes}}));
        // A refused picture is not an error of the archive: the result is DONE and the question is
        // still created.
        ASSERT_EQ(Import(path), YVM_SERIALIZE_DONE);
        EXPECT_EQ(Value(L"SELECT COUNT(*) FROM QUESTION"), "1");
        EXPECT_EQ(Value(L"SELECT COUNT(*) FROM QUESTION WHERE Image IS NOT NULL"), c.shown ? "1" : "0");
    }
}

TEST_F(Archive, AFailedExportLeavesAnExistingArchiveAsItWas)
{
    Fill();
    const std::string path = Home() + "/kept.yva";
    ASSERT_EQ(Export(path), YVM_SERIALIZE_DONE);
    const std::string before = ReadFile(path);
    // ReadFile gives an empty string for a file it cannot read, and two empty strings would make
    // the later comparisons pass.
    ASSERT_FALSE(before.empty());
    // A folder that does not exist cannot take the archive: 3, which the
    // gradebook shows.
    EXPECT_EQ(Export(Home() + "/missing/folder/out.yva"), YVM_SERIALIZE_UNREADABLE);
    // The disk fills up while the archive is written.
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the export can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Fill's picture has 90 * 60 = 5400 pixels with three bytes of noise each, about 16 KB, so the
    // archive cannot fit into 8192 bytes. Only the soft limit is lowered, since an ordinary
    // process could not raise a lowered hard limit again.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t result = Export(path);
    // The limit and the signal handling apply to the whole process, so both are restored before
    // the result is checked.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, YVM_SERIALIZE_UNREADABLE);
    EXPECT_EQ(ReadFile(path), before);
    // Nothing to export.
    m_math = nullptr;
    // An empty list gives another code than a file that could not be written, and it too must
    // leave the old archive untouched.
    EXPECT_EQ(Export(path), YVM_SERIALIZE_FAILED);
    EXPECT_EQ(ReadFile(path), before);
    // No temporary file is left beside it.
    FILE* list = popen(("ls " + Home() + " | grep -c part").c_str(), "r");
    char count[16] = {};
    // grep prints its count even when that is 0, so there is a line to read; a failure here means
    // that the command itself did not run.
    ASSERT_NE(std::fgets(count, sizeof(count), list), nullptr);
    pclose(list);
    EXPECT_EQ(std::string(count), "0\n");
}

TEST_F(Archive, ProgressStaysWithinAHundredWhateverTheArchiveCounts)
{
    const std::string students = "<STUDENTS><STUDENT ID=\"1\" FIRST_NAME=\"A\"/><STUDENT ID=\"2\" FIRST_NAME=\"B\"/>"
                                 "<STUDENT ID=\"3\" FIRST_NAME=\"C\"/></STUDENTS>";
    // The number is the count of objects the archive claims, while it really holds three students.
    // With 3, each adds a third, rounded down: 33, 66, 100, then the closing 100. With 1, the
    // value stays at 100 after the first. A negative count gives just the start and the end, and
    // one beyond 32 bits stays at 0 until the end.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"3", {"1:0", "1:33", "1:66", "1:100", "1:100"}},
        {"1", {"1:0", "1:100", "1:100", "1:100", "1:100"}},
        {"-5", {"1:0", "1:100"}},
        {"99999999999", {"1:0", "1:0", "1:0", "1:0", "1:100"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const std::string path = Home() + "/progress.yva";
        ASSERT_TRUE(MakeZip(path, {{L"data.xml", "<YOREL_VOTE_ARCHIVE VERSION=\"3,0,0,0\"><NUMBER_OF_OBJECTS><![CDATA[" +
                                                     std::string(c.first) + "]]></NUMBER_OF_OBJECTS>" + students +
                                                     "</YOREL_VOTE_ARCHIVE>"}}));
        YDKPtr<Progress> progress;
        progress.Attach(new Progress());
        EXPECT_EQ(m_serializer->Import(nullptr, Wide(path).c_str(), nullptr, progress), YVM_SERIALIZE_DONE);
        EXPECT_EQ(progress->seen, c.second);
    }
}

// Every text an archive brings in is cut to what the gradebook keeps, and
// the caller hears once how many were; a name made free with "[n]" stays
// within a name's length too.
TEST_F(Archive, OverLongTextsAreCutToWhatTheGradebookKeepsWithOneNotice)
{
    // Names are kept to 250 characters and the longer texts to 500, so 300 and 600 are both over
    // their limits.
    const std::string name(300, 'c');
    const std::string huge(4 * 1024 * 1024, 'f');
    const std::string long600(600, 't');
    // Seven texts are too long: the first name, the city, the class name, the session name, the
    // question text, the answer and the typed response. The last name is short and does not count.
    const std::string xml =
        "<?xml version=\"1.0\"?><YOREL_VOTE_ARCHIVE VERSION=\"3,0,0,0\"><STUDENTS><STUDENT ID=\"1\" FIRST_NAME=\"" +
        huge + "\" LAST_NAME=\"Lee\" CITY=\"" + name + "\"/></STUDENTS><CLASSES><CLASS NAME=\"" + name +
        "\"><SESSIONS><SESSION NAME=\"" + name +
        "\" TYPE=\"TEST\" DATE=\"03/02/2026\"><QUESTIONS><QUESTION TYPE=\"ALPHA\" WEIGHT=\"1.0\" "
        "NUM_REQUIRED_RESPONSES=\"1\"><TEXT><![CDATA[" +
        long600 + "]]></TEXT><ANSWERS><ANSWER><![CDATA[" + name + "]]></ANSWER></ANSWERS><RESPONSES>"
        "<STUDENT ID=\"1\" RESPONSE_TIME=\"3\"><RESPONSE_ANSWERS><RESPONSE_ANSWER><![CDATA[" +
        long600 + "]]></RESPONSE_ANSWER></RESPONSE_ANSWERS></STUDENT></RESPONSES></QUESTION></QUESTIONS></SESSION>"
                  "</SESSIONS><STUDENTS><STUDENT ID=\"1\"/></STUDENTS></CLASS></CLASSES></YOREL_VOTE_ARCHIVE>";
    const std::string path = Home() + "/long.yva";
    ASSERT_TRUE(MakeZip(path, {{L"data.xml", xml}}));
    // The second round meets a class name that is already taken, which brings in the "[1]" suffix.
    for (int round = 0; round < 2; ++round)
    {
        YDKPtr<Progress> progress;
        progress.Attach(new Progress());
        ASSERT_EQ(m_serializer->Import(nullptr, Wide(path).c_str(), nullptr, progress), YVM_SERIALIZE_DONE);
        // One notice with the total, in each round, and not one for each text.
        EXPECT_EQ(std::count(progress->seen.begin(), progress->seen.end(), "shortened 7"), 1) << round;
    }
    EXPECT_EQ(Value(L"SELECT group_concat(length(Name), ',') FROM CLASS ORDER BY ID"), "250,250");
    // The suffix takes three characters, so the name is cut to 247 before it is added: 247 + 3 =
    // 250. Adding it to a name of full length would give 253.
    EXPECT_EQ(Value(L"SELECT Name FROM CLASS ORDER BY ID DESC LIMIT 1"), std::string(247, 'c') + "[1]");
    EXPECT_EQ(Value(L"SELECT group_concat(length(FirstName) || ':' || length(City), ',') FROM STUDENT"),
              "250:250,250:250");
    EXPECT_EQ(Value(L"SELECT group_concat(length(Name), ',') FROM SESSION"), "250,250");
    EXPECT_EQ(Value(L"SELECT group_concat(length(Text), ',') FROM QUESTION"), "500,500");
    EXPECT_EQ(Value(L"SELECT group_concat(length(Answer), ',') FROM QUESTION_ANSWER"), "250,250");
    EXPECT_EQ(Value(L"SELECT group_concat(length(Answer), ',') FROM RESPONSE_ANSWER"), "500,500");
}

TEST_F(Archive, TheSerializerManagerFindsSerializersByTypeAndCapabilities)
{
    YDKPtr<YVMSerializerManagerImpl> manager;
    // A manager of its own, so that adding and removing serializers does not touch the global one.
    manager.Attach(new YVMSerializerManagerImpl());
    YVMAddSerializers(manager);
    YDKPtr<YOSList> found;
    ASSERT_TRUE(manager->GetSerializers(0x11, 3, &found));
    ASSERT_EQ(found->GetCount(), 1u);
    ASSERT_TRUE(manager->GetSerializers(0x411, 1, &found));
    EXPECT_EQ(found->GetCount(), 0u);
    EXPECT_TRUE(manager->SupportsSerializer(YVM_ARCHIVE_TYPE, 0x11, 1));
    EXPECT_TRUE(manager->SupportsSerializer(YVM_ARCHIVE_TYPE, 0x11, 0));
    EXPECT_FALSE(manager->SupportsSerializer(YVM_ARCHIVE_TYPE, 0x111, 1));
    // Each capability bit asked for must be present. The archive serializer has 1, and 3 above
    // found it, but 7 asks for one more bit; 0 asks for nothing and is met.
    EXPECT_FALSE(manager->SupportsSerializer(YVM_ARCHIVE_TYPE, 0x11, 7));
    EXPECT_FALSE(manager->SupportsSerializer(L"yorel/none", 0x11, 1));
    // A second serializer of that type name replaces the first.
    YDKPtr<YVMSerializer> second;
    second.Attach(new YVMDatabaseSerializerImpl());
    ASSERT_TRUE(manager->AddSerializer(second));
    YDKPtr<YVMSerializer> current;
    ASSERT_TRUE(manager->GetSerializer(YVM_ARCHIVE_TYPE, &current));
    // The pointers are compared, because both serializers have the same type name and could not be
    // told apart by it.
    EXPECT_EQ(current.Get(), second.Get());
    // Removal also takes the replacement, which YVMAddSerializers did not add itself, so it goes
    // by type name and not by object.
    YVMRemoveSerializers(manager);
    EXPECT_FALSE(manager->GetSerializer(YVM_ARCHIVE_TYPE, &current));
}
} // namespace
