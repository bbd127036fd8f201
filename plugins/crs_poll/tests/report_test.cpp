// Reports: a report folder whose templates use every macro turns a small
// gradebook into pages that html5lib parses strictly and whose links all
// lead somewhere; names stay text; bad and hostile templates fail cleanly.
#include <dirent.h>

#include "ExportTestSupport.h"
#include "YVMReport.h"

using namespace votetest;

namespace
{
const std::string kReportFolder = std::string(CRS_POLL_TEST_DATA) + "/report";

// The page's text after its UTF-16LE mark; "<no mark>" without one.
std::string Page(const std::string& path)
{
    // Needs at least the two bytes of the mark; a missing or shorter file yields the marker text,
    // so a comparison fails with a readable message.
    const std::string bytes = ReadBytes(path);
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0)
        return "<no mark>";
    std::wstring text;
    // Joins byte pairs with the low byte first, so 0x3C 0x00 becomes "<". The casts to uint8_t
    // keep bytes above 0x7F from being sign-extended into the upper half. An odd last byte is
    // dropped by the i + 1 test.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    return YDKToUTF8(text.c_str());
}

// Skips names that start with a dot, which covers "." and "..", and sorts the rest because readdir
// promises no order. A folder that can't be opened gives an empty list, so comparing with the
// expected pages fails instead of crashing.
std::vector<std::string> Files(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Holds the gradebook that the tests read but don't change: one class, three students, one session
// with three questions and one without any. The expected texts and numbers in the tests follow
// from the values set here.
class ReportTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // Angle brackets, an ampersand and quotes in one name, so that a page shows whether each
        // of them was escaped.
        m_class = NewClass(L"Class <7> & \"friends\"");
        m_ann = NewStudent(m_class, L"Ann", L"Lee");
        ASSERT_TRUE(m_ann->SetStudentID(42));
        m_script = NewStudent(m_class, L"<script>alert(1)</script>", L"O'Hara");
        m_absent = NewStudent(m_class, L"Abe", L"Sent");
        // The attendance set for Abe further down must name this day, 25 December 2001, to count
        // for this session.
        m_first = NewSession(m_class, L"Quiz <b>1</b>", YVM_SESSION_TEST, Day(2001, 12, 25, 9));
        m_second = NewSession(m_class, L"Homework", YVM_SESSION_HOMEWORK, Day(2002, 1, 3, 9));
        // 10 possible points of which Ann scores 7.
        YDKPtr<YVMQuestion> trueFalse = NewQuestion(m_first, YVM_QUESTION_TRUE_FALSE);
        ASSERT_TRUE(trueFalse->SetText(L"Is 1 < 2?"));
        ASSERT_TRUE(trueFalse->SetAnswers(Texts({L"Vrai", L"Faux"}), 1));
        ASSERT_TRUE(trueFalse->SetCorrectAnswer(0x1));
        // The weights are 3, 4 and 3, which makes the 10 points. Ann is right on the first two, so
        // she gets 3 + 4 = 7, or 70%.
        ASSERT_TRUE(trueFalse->SetWeight(3.0f));
        YDKPtr<YVMQuestion> choice = NewQuestion(m_first, YVM_QUESTION_MULTIPLE_CHOICE);
        // The third answer is empty on purpose of the page test, which expects its letter to stand
        // alone there. The key 0x2 below is bit 1, the second answer, "two & three".
        ASSERT_TRUE(choice->SetAnswers(Texts({L"one", L"two & three", L"", L"four", L"five"}), 1));
        ASSERT_TRUE(choice->SetCorrectAnswer(0x2));
        ASSERT_TRUE(choice->SetWeight(4.0f));
        YDKPtr<YVMQuestion> alpha = NewQuestion(m_first, YVM_QUESTION_ALPHA);
        ASSERT_TRUE(alpha->SetAnswers(Texts({L"<i>x</i>"}), 1));
        ASSERT_TRUE(alpha->SetWeight(3.0f));
        ASSERT_TRUE(trueFalse->SetResponse(m_ann, 0x1, 1500));
        ASSERT_TRUE(choice->SetResponse(m_ann, 0x2, 900));
        // Doesn't match the accepted answer, so it earns 0 of 3 points; its markup has to come out
        // as text on the page.
        ASSERT_TRUE(alpha->SetTextResponse(m_ann, Texts({L"<b>wrong</b>"}), 1200));
        // Bit 1 is the second answer, "Faux", while the key is 0x1, so this response is wrong.
        // This student leaves the other two questions unanswered.
        ASSERT_TRUE(trueFalse->SetResponse(m_script, 0x2, 1000));
        // Abe has no responses at all, and is the one student marked absent.
        ASSERT_TRUE(m_absent->SetAttendance(Day(2001, 12, 25), m_class, YVM_ATTENDANCE_ABSENT));
        m_out = HomePath("out");
        ::mkdir(m_out.c_str(), 0700);
    }

    // Returns the serializer's result, 0 for done and 1 for failed. The folder of templates is
    // passed as the extra argument, and the page is named relative to m_out. Linked pages land in
    // a folder named after the page without its ending, so "r.html" gets "r/".
    int32_t Export(const wchar_t* type, std::initializer_list<YOSInterface*> objects, const std::string& folder,
                   const std::string& page = "r.html")
    {
        YDKPtr<YOSString> extra;
        g_oObjectFactory->CreateString(Wide(folder).c_str(), &extra);
        YDKPtr<YOSList> list = Collection(objects);
        return Serializer(type)->Export(list, Wide(m_out + "/" + page).c_str(), extra, nullptr);
    }

    // A report folder of the two templates' texts.
    std::string Folder(const std::string& name, const std::string& main, const std::string& data)
    {
        // A name may be used again: mkdir then fails unnoticed and the two templates are written
        // anew, which the loop over bad templates relies on.
        const std::string folder = HomePath(name);
        ::mkdir(folder.c_str(), 0700);
        WriteBytes(folder + "/template.html", main);
        WriteBytes(folder + "/data.html", data);
        return folder;
    }

    // Valid only after an export to the default page "r.html", since the "r" folder is taken from
    // that name. The file name uses the object's ID, not its title, so markup in a title never
    // reaches a path.
    std::string SessionPage(YVMSession* session)
    {
        return m_out + "/r/session" + std::to_string(session->GetID()) + ".html";
    }

    YDKPtr<YVMClass> m_class;
    YDKPtr<YVMStudent> m_ann;
    YDKPtr<YVMStudent> m_script;
    YDKPtr<YVMStudent> m_absent;
    YDKPtr<YVMSession> m_first;
    YDKPtr<YVMSession> m_second;
    std::string m_out;
};

TEST_F(ReportTest, AClassSessionsReportFillsEveryMacroIntoPagesABrowserCanRead)
{
    ASSERT_EQ(Export(L"yorel/vote-report-class-sessions", {m_class, m_first, m_second}, kReportFolder), 0);
    // Two links to each session made one page each.
    EXPECT_EQ(Files(m_out + "/r"), (std::vector<std::string>{"session" + std::to_string(m_first->GetID()) + ".html",
                                                              "session" + std::to_string(m_second->GetID()) +
                                                                  ".html"}));
    const std::string main = Page(m_out + "/r.html");
    EXPECT_NE(main.find("<h1>Class &lt;7&gt; &amp; &quot;friends&quot;</h1>"), std::string::npos) << main;
    EXPECT_NE(main.find("&lt;script&gt;alert(1)&lt;/script&gt;  O&#39;Hara"), std::string::npos) << main;
    // Looks for the opening of the tag anywhere on the page, so one place that forgets to escape
    // the student's name is enough to fail.
    EXPECT_EQ(main.find("<script"), std::string::npos);
    EXPECT_NE(main.find("Sessions: 2 Students: 3"), std::string::npos) << main;
    EXPECT_NE(main.find("Ann  Lee #42"), std::string::npos) << main;
    // Month first and a two-digit year, from the first session's day of 25 December 2001.
    EXPECT_NE(main.find("<td>12/25/01</td>"), std::string::npos) << main;
    // Main-page links go into the page folder, every character escaped.
    EXPECT_NE(main.find("href=\"&#X0072;&#X002F;&#X0073;"), std::string::npos) << main;

    const std::string first = Page(SessionPage(m_first));
    const std::string second = Page(SessionPage(m_second));
    // Ann's row: 10 possible points, 7 scored, 70.0%. The last two cells, 3 and 2, fit her three
    // responses, of which two are correct.
    EXPECT_NE(first.find("<td>Ann  Lee</td><td>present</td><td>10 (70%)</td><td>7</td><td>70.0%</td><td>3</td>"
                         "<td>2</td>"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("<td>absent</td><td>"), std::string::npos) << first;
    // With no responses the score cells hold dashes instead of a zero, and the list shows one
    // [none] for each of the three questions.
    EXPECT_NE(first.find("<td>-</td><td>-</td><td>[none][none][none]</td>"), std::string::npos) << first;
    EXPECT_NE(first.find("Is 1 &lt; 2?"), std::string::npos) << first;
    // The true/false label is V, the initial of the answer "Vrai", while the multiple choice
    // question below is labelled by position: the second answer is (B).
    EXPECT_NE(first.find("correct V. Vrai / V"), std::string::npos) << first;
    EXPECT_NE(first.find("correct (B). two &amp; three / (B)"), std::string::npos) << first;
    // The empty third answer gives just its letter, in the long form and in the short form alike.
    EXPECT_NE(first.find("<li> | (C) | (C) | "), std::string::npos) << first;
    // The typed answer is escaped both times it appears. Behind it stand the response time of 1200
    // and 0 points, as against 1500 and 3 points for the true/false question below.
    EXPECT_NE(first.find("&lt;b&gt;wrong&lt;/b&gt;/&lt;b&gt;wrong&lt;/b&gt; t1200 p0"), std::string::npos) << first;
    EXPECT_NE(first.find("[V. Vrai/V t1500 p3]"), std::string::npos) << first;
    // The first page has no previous page, the last no next one.
    EXPECT_EQ(first.find(">prev<"), std::string::npos);
    EXPECT_NE(first.find(">next<"), std::string::npos);
    EXPECT_NE(second.find(">prev<"), std::string::npos);
    EXPECT_EQ(second.find(">next<"), std::string::npos);
    // The homework session has no questions, so its page has a dash here.
    EXPECT_NE(second.find("questions -"), std::string::npos) << second;

    // The checker starts at the main page and reports through its exit code, where 0 means that it
    // found nothing wrong.
    EXPECT_EQ(RunCommand(std::string(CRS_POLL_PYTHON) + " " + CRS_POLL_REPORT_CHECK + " " + m_out + "/r.html"), 0);
}

TEST_F(ReportTest, EachReportKindListsItsOwnPages)
{
    // The smallest start of a page that still passes the strict parse, so the cases can add just
    // the macros they are about.
    const std::string link = "<!DOCTYPE html><title>t</title>";
    struct Case
    {
        const wchar_t* type;
        // Raw pointers: the fixture's members hold the references for as long as the cases are
        // used.
        std::vector<YOSInterface*> objects;
        std::string main;
        std::vector<std::string> pages;
    };
    const std::string ann = std::to_string(m_ann->GetID());
    const std::string classId = std::to_string(m_class->GetID());
    const std::string first = std::to_string(m_first->GetID());
    const std::string second = std::to_string(m_second->GetID());
    // The first object is the one the report is about, and those after it are the entries to list.
    // The last case passes two of the three students and expects two pages, so the pages follow
    // the objects given, not the class's full roster.
    const Case cases[] = {
        {L"yorel/vote-report-class-students", {m_class, m_ann},
         "$$FOR_EACH_STUDENT$$<a href=\"$$STUDENT_HYPERLINK$$\">s</a>$$END_FOR$$",
         {"student" + ann + ".html"}},
        {L"yorel/vote-report-student-sessions", {m_ann, m_second},
         "$$FOR_EACH_SESSION$$$$CLASS_NAME$$<a href=\"$$SESSION_HYPERLINK$$\">s</a>$$END_FOR$$",
         {"session" + second + ".html"}},
        {L"yorel/vote-report-student-classes", {m_ann, m_class},
         "$$FOR_EACH_CLASS$$<a href=\"$$CLASS_HYPERLINK$$\">c</a>$$END_FOR$$", {"class" + classId + ".html"}},
        {L"yorel/vote-report-session", {m_first, m_ann, m_script},
         "$$SESSION_NAME$$ $$CLASS_NAME$$$$FOR_EACH_STUDENT$$<a href=\"$$STUDENT_HYPERLINK$$\">s</a>$$END_FOR$$",
         {"student" + ann + ".html", "student" + std::to_string(m_script->GetID()) + ".html"}},
    };
    int round = 0;
    for (const Case& entry : cases)
    {
        // Each round has its own template folder and page name, so Files finds no pages from the
        // round before.
        const std::string folder = Folder("kind" + std::to_string(round), link + entry.main,
                                          link + "<a href=\"$$PAGE_HOME$$\">home</a>");
        // The counter moves on only here, after the folder name has used it: round 0 pairs "kind0"
        // with "k0.html".
        const std::string page = "k" + std::to_string(round++) + ".html";
        // The list is built by hand because the cases keep vectors, while the fixture's Export
        // takes an initializer list.
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOSInterface* item : entry.objects)
            list->AddTail(item);
        YDKPtr<YOSString> extra;
        g_oObjectFactory->CreateString(Wide(folder).c_str(), &extra);
        ASSERT_EQ(Serializer(entry.type)->Export(list, Wide(m_out + "/" + page).c_str(), extra, nullptr), 0)
            << YDKToUTF8(entry.type);
        // Taking five characters off removes ".html", so "k0.html" leads to the folder "k0".
        EXPECT_EQ(Files(m_out + "/" + page.substr(0, page.size() - 5)), entry.pages) << YDKToUTF8(entry.type);
        EXPECT_EQ(RunCommand(std::string(CRS_POLL_PYTHON) + " " + CRS_POLL_REPORT_CHECK + " " + m_out + "/" + page), 0);
    }
    // A class is current only inside the session loop of a student report.
    const std::string outside = Folder("outside", link + "$$CLASS_NAME$$", link);
    // The same macro works inside $$FOR_EACH_SESSION$$ in the second case above, so it is its
    // place that makes this export fail.
    EXPECT_EQ(Export(L"yorel/vote-report-student-sessions", {m_ann, m_first}, outside, "o.html"), 1);
    EXPECT_FALSE(Exists(m_out + "/o.html"));
}

TEST_F(ReportTest, BadTemplatesFailWithoutAMainPage)
{
    const std::string head = "<!DOCTYPE html><title>t</title>";
    // One hundred starts and as many ends: the text is balanced, so only a limit on depth can
    // refuse it.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "$$IF_CLASS_HAS_STUDENTS$$";
    for (int i = 0; i < 100; ++i)
        deep += "$$END_IF$$";
    // The text in front names the fault and is printed when a check fails.
    const std::pair<const char*, std::string> cases[] = {
        {"unknown macro", "$$NO_SUCH_MACRO$$"},
        {"unknown condition", "$$IF_RAINING$$x$$END_IF$$"},
        {"unknown loop", "$$FOR_EACH_DAY$$x$$END_FOR$$"},
        {"unclosed marker", "text $$CLASS_NAME"},
        {"condition without end", "$$IF_CLASS_HAS_STUDENTS$$x"},
        {"loop without end", "$$FOR_EACH_STUDENT$$x"},
        {"end without start", "x$$END_IF$$"},
        {"else outside a condition", "$$FOR_EACH_STUDENT$$$$ELSE$$$$END_FOR$$"},
        {"crossed ends", "$$IF_CLASS_HAS_STUDENTS$$$$FOR_EACH_STUDENT$$$$END_IF$$$$END_FOR$$"},
        {"100 nested conditions", deep},
        {"loops nested 30 deep, which would never end", [] {
             // With the class's three students at each level the body would run 3^30 times, about
             // 2 * 10^14, so the refusal has to come before the loops are run.
             std::string loops;
             for (int i = 0; i < 30; ++i)
                 loops += "$$FOR_EACH_STUDENT$$";
             loops += "x";
             for (int i = 0; i < 30; ++i)
                 loops += "$$END_FOR$$";
             return loops;
         }()},
        {"a question macro without a question", "$$QUESTION_TEXT$$"},
    };
    for (const auto& entry : cases)
    {
        // The detail template is just the valid head, so a failure can only come from the main
        // one. The same folder and page name serve all cases.
        const std::string folder = Folder("bad", head + entry.second, head);
        EXPECT_EQ(Export(L"yorel/vote-report-class-sessions", {m_class}, folder, "bad.html"), 1) << entry.first;
        EXPECT_FALSE(Exists(m_out + "/bad.html")) << entry.first;
    }
    // The counterpart to the cases above: a balanced condition with an ELSE passes the check,
    // which needs no objects or folder.
    EXPECT_TRUE(YVMCheckReportTemplate(L"$$IF_A$$$$ELSE$$$$END_IF$$"));
    // No folder, no objects, no template; progress still ends.
    YDKPtr<Progress> progress;
    progress.Attach(new Progress());
    YDKPtr<YOSList> none = Collection({});
    EXPECT_EQ(Serializer(L"yorel/vote-report-class-sessions")
                  ->Export(none, Wide(m_out + "/r.html").c_str(), nullptr, progress),
              1);
    // Even an export that fails at once reports 0 and then 100, so whoever shows the progress
    // isn't left waiting.
    EXPECT_EQ(progress->seen, (std::vector<std::string>{"2:0", "2:100"}));
    // Now there is an object but still no folder, which must fail by itself.
    YDKPtr<YOSList> list = Collection({m_class});
    EXPECT_EQ(Serializer(L"yorel/vote-report-class-sessions")->Export(list, Wide(m_out + "/r.html").c_str(), nullptr,
                                                                      nullptr),
              1);
    // HomePath only names the path here; nothing creates that folder.
    EXPECT_EQ(Export(L"yorel/vote-report-class-sessions", {m_class}, HomePath("missing")), 1);
    // One check for all three failed exports above, as they share this target.
    EXPECT_FALSE(Exists(m_out + "/r.html"));
}

TEST_F(ReportTest, PagesThatLinkToEachOtherAreMadeOnceEach)
{
    const std::string head = "<!DOCTYPE html><title>t</title>";
    // Each session's page lists both sessions, itself included. Following links without
    // remembering which pages are made would never end.
    const std::string folder =
        Folder("cycle", head + "$$FOR_EACH_SESSION$$<a href=\"$$SESSION_HYPERLINK$$\">s</a>$$END_FOR$$",
               head + "$$FOR_EACH_SESSION$$<a href=\"$$SESSION_HYPERLINK$$\">s</a>$$END_FOR$$");
    ASSERT_EQ(Export(L"yorel/vote-report-class-sessions", {m_class, m_first, m_second}, folder), 0);
    // The main page and the two detail pages hold six links in all, yet there are just two files.
    EXPECT_EQ(Files(m_out + "/r").size(), 2u);
    // Links on detail pages name the page alone: it lies beside them.
    EXPECT_EQ(RunCommand(std::string(CRS_POLL_PYTHON) + " " + CRS_POLL_REPORT_CHECK + " " + m_out + "/r.html"), 0);

    // Nested conditions within the limit, with and without ELSE.
    const std::string nested = Folder(
        "nested",
        head + "$$IF_CLASS_HAS_STUDENTS$$a$$IF_PREVIOUS$$b$$ELSE$$c$$END_IF$$d$$END_IF$$"
               "$$IF_PREVIOUS$$e$$IF_CLASS_HAS_STUDENTS$$f$$ELSE$$g$$END_IF$$$$END_IF$$|",
        head);
    // The main page has no previous page. The first condition gives a, then c from the inner ELSE,
    // then d. The second is skipped whole, and its inner ELSE and END_IF must be matched to the
    // inner condition, or g would slip out. That leaves "acd" and the closing bar.
    ASSERT_EQ(Export(L"yorel/vote-report-class-sessions", {m_class}, nested, "n.html"), 0);
    // Compares the entire page, so stray text from a branch not taken would show.
    EXPECT_EQ(Page(m_out + "/n.html"), head + "acd|");
}
} // namespace
