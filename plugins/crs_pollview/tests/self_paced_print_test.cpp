// Printing a self-paced test through the manager: the host's question
// elements and page pictures into a page of the temporary folder, read back
// by python3's parsers, and handed to a logging desktop opener.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "LoggingOpener.h"
#include "VoteViewTestSupport.h"
#include "YDKLocale.h"
#include "YDKPlatform.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"
#include "YVMVoteViewSelfPacedPrint.h"
#include "ygs/YGSGraphics.h"
#include "yvm/YVMVoteView.h"

namespace
{
using namespace pollviewtest;

// Prints self-paced tests through a manager and reads the written page back, as UTF-16 bytes or
// through a python3 script. A test fills the fixture's TestHost with question elements and prints;
// the manager calls the host back for the list and for the picture of a page question. The test
// learns the page's path from the logging opener, so a page that was written but not opened fails
// as well. The host has to be the manager's callback and a class has to be active before a print,
// which SetUp arranges. The last test goes round the manager and calls the question and template
// readers directly.
const wchar_t kClassName[] = L"Class 7 & <Maths> \"A\"";

// The text as the page holds it: UTF-16 in this machine's order.
std::string Utf16(const std::wstring& text)
{
    std::string bytes;
    for (const wchar_t c : text)
    {
        // A wchar_t is four bytes here and the page has two per unit, so the cast fits the
        // characters these tests look for, which need no surrogate pair: '(' becomes the unit
        // 0x0028.
        const char16_t unit = static_cast<char16_t>(c);
        // The length is given because one byte of an ASCII unit is zero and would end a C string.
        bytes.append(reinterpret_cast<const char*>(&unit), 2);
    }
    return bytes;
}

// Question elements from XML text, and a picture of a colour of its own
// for each question number.
class TestHost : public YVMVoteViewManagerUICallback
{
public:
    // A failed ASSERT leaves this method alone, not the calling test, which then goes on with one
    // question fewer.
    void Add(const std::wstring& xml)
    {
        // The document is stored beside its root element, so that nothing here depends on the
        // element keeping its document alive.
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSXMLElement> element;
        ASSERT_TRUE(YDKStringToXML(xml.c_str(), &document)) << YDKToUTF8(xml.c_str());
        ASSERT_TRUE(document->GetDocumentElement(&element));
        m_documents.push_back(document);
        m_elements.push_back(element);
    }
    YOSBOOL GetQuestions(YOSList** out) override
    {
        *out = nullptr;
        // Without a test the list is not even created: the caller gets 0 and the null set above.
        if (!withTest || !g_oObjectFactory->CreateList(out))
            return 0;
        // The list is new for each call and follows the order of the Add calls, which gives the
        // questions their numbers.
        for (const YDKPtr<YOSXMLElement>& element : m_elements)
            (*out)->AddTail(element);
        return 1;
    }
    YOSBOOL GetQuestionImage(uint32_t number, YGSBitmapImage** image) override
    {
        // Counted before the refusal below, so a missing picture counts as asked for too.
        ++asked;
        YDKPtr<YGSGraphics> graphics;
        // The width tells which picture was printed: question 3 is 43 wide in the first print and
        // 143 in a print of generation 1.
        const uint32_t width = 40 + number + 100 * generation;
        if (number == missingPicture || !g_oGraphicsFactory->CreateBitmapImage(width, 30, &graphics))
            return 0;
        // The factor gives each number its own colour. With generation 1, question 1 has 9 *
        // 0x203040 = 0x121B240, whose top digit runs into the alpha byte; the OR with 0xFF000000
        // keeps that byte opaque, leaving 0xFF21B240.
        graphics->FillRectangle(0, 0, static_cast<float>(width), 30,
                                0xFF000000u | ((number + 8 * generation) * 0x203040u));
        // The caller gets a clone, because the graphics object is released on return. The clone's
        // own pointer goes then too, so the picture lives on by the reference that QueryInterface
        // hands out.
        YGSBitmapImage* drawn = nullptr;
        YDKPtr<YOSObject> copy;
        if (!graphics->GetImage(&drawn) || drawn == nullptr || !drawn->Clone(&copy) ||
            !copy->QueryInterface(IID_YGSBitmapImage, reinterpret_cast<void**>(image)))
            return 0;
        return 1;
    }

    bool withTest = true;
    // Question numbers start at 1, so 0 means that no picture is missing.
    uint32_t missingPicture = 0;
    // Another print's pictures: other sizes and colours.
    uint32_t generation = 0;
    uint32_t asked = 0;

private:
    std::vector<YDKPtr<YOSXMLDocument>> m_documents;
    // Declared after the documents and therefore destroyed before them.
    std::vector<YDKPtr<YOSXMLElement>> m_elements;
};

std::wstring ImageQuestion(int number)
{
    // DATA_TYPE is what makes this a page question. It has no answers, and its weight repeats the
    // number.
    return L"<QUESTION TYPE=\"ABCD\" WEIGHT=\"" + std::to_wstring(number) + L"\" DATA_TYPE=\"IMAGE\"><TEXT>page " +
           std::to_wstring(number) + L"</TEXT></QUESTION>";
}

std::string TempFolderPath()
{
    // The folder's own path is found through a file in it: the full path of "x" ends in "/x", and
    // cutting two characters turns "/tmp/a/x" into "/tmp/a". The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    EXPECT_TRUE(g_oSystem->GetFileSystem(&files));
    EXPECT_TRUE(files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE));
    EXPECT_TRUE(files->GetFullPath(L"x", &path));
    const std::string text = Text(path);
    return text.substr(0, text.size() - 2);
}

class SelfPacedPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder stays the first case's, whose folders are
        // gone by now.
        g_mkdir_with_parents(g_get_tmp_dir(), 0700);
        m_folder = std::string(std::getenv("HOME")) + "/print";
        ::mkdir(m_folder.c_str(), 0700);
        m_opener.reset(new yoreltest::LoggingOpener(m_folder));
        // The model keeps the classes of earlier cases: each case its own.
        static int cases = 0;
        // The first case gets the class name with 1 appended, the second with 2. Check passes the
        // same numbered name on to the script.
        m_className = kClassName + std::to_wstring(++cases);
        m_class = MakeClass(m_className.c_str(), {});
        Activate(m_class);
        m_manager = NewManager();
        m_manager->SetUICallback(&host);
    }
    void TearDown() override
    {
        // The callback is taken out while the host still exists; the fixture's members are
        // destroyed after this method. Clearing the active class keeps it from reaching into the
        // next case.
        m_manager->SetUICallback(nullptr);
        Activate(nullptr);
        m_opener.reset();
    }

    // The one argument the opener was run with.
    std::string PrintAndOpened()
    {
        m_manager->PrintSelfPacedTest();
        std::string opened = m_opener->Opened();
        // One newline stands for one run with one argument; a page opened twice would give two.
        EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
        if (!opened.empty() && opened.back() == '\n')
            opened.pop_back();
        // substr gives an empty string for an empty log, so this fails as an ordinary expectation
        // where front() would be undefined.
        EXPECT_EQ(opened.substr(0, 1), "/");
        EXPECT_TRUE(yoreltest::PathExists(opened)) << opened;
        return opened;
    }
    void PrintAndNothingOpened()
    {
        m_manager->PrintSelfPacedTest();
        // That something did not happen can only be judged after a wait: an opener started by
        // mistake gets 300 ms to leave its trace.
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        EXPECT_FALSE(m_opener->Ran()) << m_opener->Opened();
    }
    // The page through check_self_paced_page.py; its complaints, if any.
    std::string Check(const std::string& page, const std::vector<std::string>& options)
    {
        // The first entry is the program's own name, as argv expects, so PYTHON3 stands here and
        // again as the program to run.
        std::vector<std::string> command = {PYTHON3, CHECK_SELF_PACED_PAGE, page, "--class",
                                            YDKToUTF8(m_className.c_str())};
        command.insert(command.end(), options.begin(), options.end());
        std::string output;
        const int status = YDKRunProcess(PYTHON3, command, YDK_PROCESS_CAPTURE_OUTPUT, &output);
        // An empty string means that the script agreed. Otherwise its output becomes part of the
        // failed comparison and is shown with it.
        return status == 0 ? std::string() : "status " + std::to_string(status) + ": " + output;
    }

    // Declared first, so it is destroyed last, after the manager that was given its address.
    TestHost host;
    std::wstring m_className;
    std::string m_folder;
    std::unique_ptr<yoreltest::LoggingOpener> m_opener;
    YDKPtr<YVMClass> m_class;
    YDKPtr<YVMVoteViewManager> m_manager;
};

TEST_F(SelfPacedPrint, QuestionsPrintEscapedAsUtf16AndThePageIsOpenedOnce)
{
    host.Add(L"<QUESTION TYPE=\"TF\" WEIGHT=\"1\"><TEXT><![CDATA[The sky is blue]]></TEXT>"
             L"<ANSWER>True</ANSWER><ANSWER>False</ANSWER></QUESTION>");
    // The text and the first answer are names in the question's own string table, so the page has
    // to show "Which is prime?" and "Seven" in their place.
    host.Add(L"<QUESTION TYPE=\"ABCD\" WEIGHT=\"2.5\"><TEXT>STR_Q</TEXT>"
             L"<ANSWER>STR_A</ANSWER><ANSWER>b</ANSWER><ANSWER>c</ANSWER><ANSWER>d</ANSWER>"
             L"<RESOURCE><STRINGTABLE><STRING NAME=\"STR_Q\"><![CDATA[Which is prime?]]></STRING>"
             L"<STRING NAME=\"STR_A\">Seven</STRING></STRINGTABLE></RESOURCE></QUESTION>");
    // The weight, the text and the first answer each carry markup that would end the element
    // around them. If one got through unescaped, the script would find an i or a script tag.
    host.Add(L"<QUESTION TYPE=\"ABC\" WEIGHT=\"&quot;&gt;&lt;i&gt;\"><TEXT><![CDATA[<b>x</b></p></ol>"
             L"<script>alert(1)</script>]]></TEXT><ANSWER><![CDATA[</li><i>y</i>]]></ANSWER>"
             L"<ANSWER>&amp;amp;</ANSWER><ANSWER>'</ANSWER></QUESTION>");
    // Without a type the question keeps its text but has no answer letters, hence the empty last
    // --letters below.
    host.Add(L"<QUESTION WEIGHT=\"1\"><TEXT>No type at all</TEXT><ANSWER>never</ANSWER></QUESTION>");
    const std::string page = PrintAndOpened();
    // rfind with position 0 tests for a prefix: it gives 0 only if the path begins with the folder
    // and the page's name.
    EXPECT_EQ(page.rfind(TempFolderPath() + "/self_paced_test_", 0), 0u) << page;
    EXPECT_EQ(Check(page, {"--question", "The sky is blue", "--question", "Which is prime?", "--question",
                           "<b>x</b></p></ol><script>alert(1)</script>", "--question", "No type at all",
                           "--letters", "TF", "--letters", "ABCD", "--letters", "ABC", "--letters", "",
                           "--absent-tag", "script", "--absent-tag", "i"}),
              "");
    // The third question's second answer is itself the text of an escaped ampersand, so the page
    // must hold it escaped once more; a single escape would mean that the text went in raw.
    const std::string text = yoreltest::ReadFile(page);
    EXPECT_EQ(host.asked, 0u) << "no pictures without a page question";
    // The units of the resource archive, singular for a weight of one.
    for (const wchar_t* expected : {L"(1 point)", L"(2.5 points)", L"Seven", L"&amp;amp;", L"&#39;"})
        EXPECT_NE(text.find(Utf16(expected)), std::string::npos) << YDKToUTF8(expected);
}

TEST_F(SelfPacedPrint, PagesPrintAsDistinctPicturesWithBreaksAfterFourAndSix)
{
    for (int number = 1; number <= 7; ++number)
        host.Add(ImageQuestion(number));
    // Picture names of the coming ticks already taken: they are skipped,
    // never written over.
    const std::string folder = TempFolderPath();
    const uint32_t now = g_oSystem->GetTickCount();
    // Every second tick is taken, 100 names in all: from 5000 on, 5000, 5002 and so on to 5198,
    // while 5001 stays free. The naming therefore meets used and unused names in turn.
    for (uint32_t tick = now; tick < now + 200; tick += 2)
        yoreltest::WriteFile(folder + "/image_" + std::to_string(tick) + ".png", "taken");
    const std::string page = PrintAndOpened();
    EXPECT_EQ(host.asked, 7u);
    EXPECT_EQ(Check(page, {"--images", "7"}), "");
    // ASSERT stops at the first changed file instead of reporting up to a hundred.
    for (uint32_t tick = now; tick < now + 200; tick += 2)
        ASSERT_EQ(yoreltest::ReadFile(folder + "/image_" + std::to_string(tick) + ".png"), "taken");

    // A second print at once (its page number falls among the first one's
    // picture numbers): its page and pictures are new files, the first
    // print's pictures stay as they were.
    host.generation = 1;
    const std::string second = PrintAndOpened();
    EXPECT_NE(second, page);
    EXPECT_EQ(Check(page, {"--images", "7"}), "");
    // Both pages are checked after the second print, so a picture of the first that was replaced
    // or lost would show here.
    EXPECT_EQ(Check(second, {"--images", "7"}), "");
}

TEST_F(SelfPacedPrint, APageWithoutItsPictureStillPrints)
{
    for (int number = 1; number <= 3; ++number)
        host.Add(ImageQuestion(number));
    // The host refuses question 2, while 1 and 3 still get pictures 41 and 43 wide.
    host.missingPicture = 2;
    const std::string page = PrintAndOpened();
    const std::string text = yoreltest::ReadFile(page);
    EXPECT_NE(text.find(Utf16(L"src=\"\" width=\"0\" height=\"0\"")), std::string::npos);
    EXPECT_NE(text.find(Utf16(L"width=\"43\" height=\"30\"")), std::string::npos) << "the others are there";
}

TEST_F(SelfPacedPrint, NothingIsWrittenOrOpenedWithoutATestAClassOrATemporaryFolder)
{
    // The question is there from the start, so the missing test, class or folder is the one thing
    // that stops a print.
    host.Add(ImageQuestion(1));
    host.withTest = false;
    PrintAndNothingOpened();
    host.withTest = true;

    Activate(nullptr);
    PrintAndNothingOpened();
    Activate(m_class);

    // The temporary folder cannot be made: a file stands in its place.
    const std::string folder = TempFolderPath();
    const std::string aside = folder + ".aside";
    ASSERT_EQ(::rename(folder.c_str(), aside.c_str()), 0);
    yoreltest::WriteFile(folder, "not a folder");
    PrintAndNothingOpened();
    ::unlink(folder.c_str());
    // The plain file has to be gone by now, because rename cannot put a directory over a file.
    ASSERT_EQ(::rename(aside.c_str(), folder.c_str()), 0);
    // The same manager prints again once the folder is back, which shows that the folder was the
    // cause and that a failed print does not block the next.
    PrintAndOpened();
}

TEST(SelfPacedPrintInput, QuestionElementsAndTemplateFilesAreReadAsTheyStand)
{
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    ASSERT_TRUE(YDKStringToXML(L"<QUESTION TYPE=\"ABC\" WEIGHT=\"0.5\" DATA_TYPE=\"IMAGE\"><TEXT>K</TEXT>"
                               L"<ANSWER>K</ANSWER><ANSWER/><ANSWER><![CDATA[a]]>b</ANSWER><ANSWER>L</ANSWER>"
                               L"<RESOURCE><STRINGTABLE><STRING NAME=\"K\"><![CDATA[<key>]]></STRING>"
                               L"<STRING NAME=\"L\"/></STRINGTABLE></RESOURCE></QUESTION>",
                               &document));
    ASSERT_TRUE(document->GetDocumentElement(&element));
    YVM_PRINT_QUESTION read = YVMReadPrintQuestion(element);
    EXPECT_EQ(read.type, L"ABC");
    EXPECT_EQ(read.weight, L"0.5");
    EXPECT_TRUE(read.image);
    EXPECT_EQ(read.text, L"<key>");
    // Four ways to write an answer: a name in the string table, an empty element, CDATA joined
    // with plain text to "ab", and a name whose entry is empty. The last gives an empty text, not
    // the name "L".
    EXPECT_EQ(read.answers, (std::vector<std::wstring>{L"<key>", L"", L"ab", L""}));

    std::wstring many = L"<QUESTION TYPE=\"ABCDE\">";
    for (int i = 0; i < 40; ++i)
        many += L"<ANSWER>x</ANSWER>";
    ASSERT_TRUE(YDKStringToXML((many + L"</QUESTION>").c_str(), &document));
    ASSERT_TRUE(document->GetDocumentElement(&element));
    read = YVMReadPrintQuestion(element);
    EXPECT_TRUE(read.text.empty() && read.weight.empty() && !read.image);
    // The reader stops one past the limit instead of taking all 40, and the extra answer lets the
    // expansion report that it cut the list.
    EXPECT_EQ(read.answers.size(), YVM_PRINT_MAX_ANSWERS + 1) << "one more, so that the cut is seen";

    const std::string folder = std::string(std::getenv("HOME")) + "/templates";
    ::mkdir(folder.c_str(), 0700);
    // A problem word goes with an empty text, and an empty problem with the decoded template.
    const struct
    {
        const char* name;
        // The UTF-16 cases give their length because the bytes contain zeros: 8 is the mark and
        // three units, while 5 leaves half a unit at the end, which makes the file unreadable.
        std::string bytes;
        std::wstring problem;
        std::wstring text;
    } cases[] = {
        {"utf8", "<p>\xc3\xa4$$CLASS_NAME$$</p>", L"", L"<p>\u00e4$$CLASS_NAME$$</p>"},
        {"utf16", std::string("\xff\xfe<\0p\0>\0", 8), L"", L"<p>"},
        {"empty", "", L"empty", L""},
        {"large", std::string(YVM_PRINT_MAX_TEMPLATE_BYTES + 1, 'a'), L"larger than 1 MiB", L""},
        {"odd", std::string("\xff\xfe<\0p", 5), L"unreadable", L""},
    };
    for (const auto& c : cases)
    {
        const std::string path = folder + "/" + c.name + ".html";
        yoreltest::WriteFile(path, c.bytes);
        std::wstring text;
        EXPECT_EQ(YVMReadPrintTemplate(YDKFromUTF8(path.c_str()), &text), c.problem) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::wstring text;
    EXPECT_EQ(YVMReadPrintTemplate(YDKFromUTF8((folder + "/none.html").c_str()), &text), L"missing");
    EXPECT_EQ(YVMReadPrintTemplate(YDKFromUTF8(folder.c_str()), &text), L"missing") << "a folder";

    // The staged template of the user's language, another one's for others.
    for (const auto& locale : {std::make_pair(L"de_de", "[de_de]"), std::make_pair(L"en_us", "[en_us]"),
                               std::make_pair(L"fr_fr", "[")})
    {
        YDKPtr<YOSFileSystem> files;
        YDKPtr<YOSString> path;
        ASSERT_TRUE(YDKCreateLocaleFileSystemForLocale(g_oRoot.Get(), locale.first, &files));
        ASSERT_TRUE(files->ChangeDirectory(YOS_FOLDER_SYSTEM) && files->SetCurrentDirectory(L"crs_pollview"));
        ASSERT_TRUE(files->GetFullPath(L"self_paced_test.html", &path));
        // For French the test asks for a bracketed language and does not say which, while German
        // and US English must get their own file.
        EXPECT_NE(Text(path).find(std::string("/self_paced_test") + locale.second), std::string::npos) << Text(path);
        EXPECT_EQ(YVMReadPrintTemplate(path->GetBuffer(), &text), L"") << Text(path);
    }
}
} // namespace
