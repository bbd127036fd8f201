// The self-paced test's template language on fixture questions, no core:
// one table of template, test and expected page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "YVMSelfPacedTemplate.h"

namespace
{
// Expands small templates over made-up questions and compares the whole page, so a change in the
// template language shows as a changed string. Question and Input build the test to print, and
// Block wraps a question's text in the markers the expansion insists on. Most rules sit in one
// table of cases; separate tests cover the limits, a missing picture and the two template files,
// which are read from disk and expanded in both modes. Nothing is shared between the tests, and
// the picture callback returns names and sizes without drawing anything.
std::string Narrow(const wchar_t* text)
{
    return std::string(text, text + std::wcslen(text));
}

YVM_PRINT_QUESTION Question(const std::wstring& type, const std::wstring& weight, const std::wstring& text,
                            std::vector<std::wstring> answers, bool image = false)
{
    YVM_PRINT_QUESTION question;
    question.type = type;
    question.weight = weight;
    question.text = text;
    question.answers = std::move(answers);
    question.image = image;
    return question;
}

YVM_PRINT_INPUT Input(std::vector<YVM_PRINT_QUESTION> questions, const std::wstring& className = L"7b")
{
    YVM_PRINT_INPUT input;
    input.className = className;
    input.questions = std::move(questions);
    // The units are their own key names, so a page shows which of the two was chosen.
    input.point = L"STR_POINT";
    input.points = L"STR_POINTS";
    input.image = [](uint32_t number) {
        YVM_PRINT_IMAGE image;
        // The picture's number is the question's plus 100, so image_102.png can only come from
        // question 2 and is not mistaken for a printed question number.
        image.name = L"image_" + std::to_wstring(100 + number) + L".png";
        image.width = 640;
        image.height = 480;
        return image;
    };
    return input;
}

// A question block around a normal variant.
std::wstring Block(const std::wstring& normal)
{
    // The empty image part is needed even where no pictures are printed: without both of its
    // markers every question comes out empty, as one of the cases below shows.
    return L"$$FOR_EACH_QUESTION$$$$IMAGE_ONLY$$$$END_IMAGE_ONLY$$" + normal + L"$$END_FOR$$";
}

std::wstring SevenImages()
{
    std::wstring expected;
    for (int n = 1; n <= 7; ++n)
    {
        expected += L"[" + std::to_wstring(n) + L" ./image_" + std::to_wstring(100 + n) + L".png 640x480]";
        // Four pictures come before the first break and two before the second. The seventh follows
        // without a break after it.
        if (n == 4 || n == 6)
            expected += L"<p style=\"page-break-after: always\"/>";
    }
    return expected;
}

TEST(SelfPacedTemplate, ExpandsEachLevelAsTheLanguageFixesIt)
{
    // Two answers for two letters, and below six answers for the five letters of ABCDE. The sixth
    // is printed without a letter, so its row is "(f" where the fifth is "(Ee".
    const YVM_PRINT_QUESTION tf = Question(L"TF", L"1", L"Sky blue?", {L"yes", L"no"});
    const YVM_PRINT_QUESTION six = Question(L"ABCDE", L"2", L"Pick", {L"a", L"b", L"c", L"d", L"e", L"f"});
    std::vector<YVM_PRINT_QUESTION> images;
    // Only the fourth question is marked as an image, yet all seven are expected as pictures: one
    // marked question switches the whole test.
    for (int n = 0; n < 7; ++n)
        images.push_back(Question(L"ABC", L"1", L"page", {L"x"}, n == 3));
    const std::wstring weightBlock = Block(L"$$QUESTION_WEIGHT$$ $$WEIGHT_UNIT$$;");
    std::vector<YVM_PRINT_QUESTION> weights;
    // The unit follows the number read from the text, not its spelling. "1.0", " +1e0" and
    // "1.00005" count as one, and "1,0" is read up to its comma. "0", "0.5" and "x" take the
    // plural, and an empty weight has no unit at all.
    for (const wchar_t* weight : {L"1", L"1.0", L"1.00005", L"0", L"2", L"0.5", L"", L" +1e0", L"1,0", L"x"})
        weights.push_back(Question(L"AB", weight, L"", {}));
    // Each expected page is the whole result. In the nested case the inner END_FOR closes the
    // unknown loop, so the number inside it is lost and the dot after it stays; the second END_FOR
    // ends the questions, and the one left over vanishes, giving "1.2.!".
    const struct
    {
        const char* name;
        std::wstring templateText;
        YVM_PRINT_INPUT input;
        std::wstring expected;
    } cases[] = {
        {"no macros", L"<p>as it stands</p>", Input({tf}), L"<p>as it stands</p>"},
        {"class name escaped", L"a$$CLASS_NAME$$b", Input({}, L"R&D <x>"), L"aR&amp;D &lt;x&gt;b"},
        {"trailing for-each copied", L"x$$CLASS_NAME$$$$FOR_EACH_QUESTION", Input({tf}), L"x7bFOR_EACH_QUESTION"},
        {"no $$ survives", L"$$$$a$$$$", Input({}), L"a"},
        {"unknown markers vanish",
         L"<$$NOPE$$>" + Block(L"($$NOPE$$$$QUESTION_NUMBER$$$$FOR_EACH_ANSWER$$[$$NOPE$$$$ANSWER_NUMBER$$]$$END_FOR$$)"),
         Input({tf}), L"<>(1[T[F)"},
        {"normal variant, text before IMAGE_ONLY never shown",
         L"$$FOR_EACH_QUESTION$$pre$$IMAGE_ONLY$$X$$END_IMAGE_ONLY$$Y$$QUESTION_NUMBER$$$$END_FOR$$",
         Input({tf, six}), L"Y1Y2"},
        {"image variant in image mode",
         L"$$FOR_EACH_QUESTION$$pre$$IMAGE_ONLY$$X$$QUESTION_NUMBER$$$$END_IMAGE_ONLY$$Y$$END_FOR$$",
         Input({tf, Question(L"", L"", L"", {}, true)}), L"X1X2"},
        {"a missing marker empties every question",
         L"<$$FOR_EACH_QUESTION$$$$IMAGE_ONLY$$Y$$QUESTION_NUMBER$$$$END_FOR$$>", Input({tf}), L"<>"},
        {"TF letters", Block(L"$$FOR_EACH_ANSWER$$$$ANSWER_NUMBER$$=$$ANSWER_TEXT$$,$$END_FOR$$"), Input({tf}),
         L"T=yesF=no"},
        {"ABCDE with six answers",
         Block(L"$$FOR_EACH_ANSWER$$($$ANSWER_NUMBER$$$$ANSWER_TEXT$$$$END_FOR$$"), Input({six}),
         L"(Aa(Bb(Cc(Dd(Ee(f"},
        {"text after ANSWER_TEXT dropped",
         Block(L"<ol>$$FOR_EACH_ANSWER$$<li>$$ANSWER_NUMBER$$ $$ANSWER_TEXT$$</li>$$END_FOR$$</ol>"), Input({tf}),
         L"<ol><li>T yes<li>F no</ol>"},
        {"other types have no answers", Block(L"$$QUESTION_TEXT$$[$$FOR_EACH_ANSWER$$$$ANSWER_NUMBER$$$$END_FOR$$]"),
         Input({Question(L"ESSAY", L"1", L"Why", {L"a"}), Question(L"", L"1", L"No type", {L"a"})}),
         L"Why[]No type[]"},
        {"weights", weightBlock, Input(weights),
         L"1 STR_POINT;1.0 STR_POINT;1.00005 STR_POINT;0 STR_POINTS;2 STR_POINTS;0.5 STR_POINTS; ; +1e0 STR_POINT;"
         L"1,0 STR_POINT;x STR_POINTS;"},
        {"seven pictures, breaks after 4 and 6",
         L"$$FOR_EACH_QUESTION$$$$IMAGE_ONLY$$[$$QUESTION_NUMBER$$ $$IMAGE_PATH$$ $$IMAGE_WIDTH$$x$$IMAGE_HEIGHT$$"
         L"$$QUESTION_TEXT$$$$FOR_EACH_ANSWER$$$$ANSWER_TEXT$$$$END_FOR$$]$$END_IMAGE_ONLY$$no$$END_FOR$$",
         Input(images), SevenImages()},
        {"nested loops stay in the block",
         Block(L"$$FOR_EACH_OTHER$$$$QUESTION_NUMBER$$$$END_FOR$$.") + L"$$END_FOR$$!", Input({tf, tf}), L"1.2.!"},
        {"a block never closed gives nothing", L"a$$FOR_EACH_QUESTION$$$$IMAGE_ONLY$$$$END_IMAGE_ONLY$$b", Input({tf}),
         L"a"},
        {"hostile texts stay text",
         Block(L"$$QUESTION_TEXT$$|$$QUESTION_WEIGHT$$|$$FOR_EACH_ANSWER$$$$ANSWER_TEXT$$$$END_FOR$$"),
         Input({Question(L"AB", L"\"><script>", L"<b>x</b>", {L"'&'", std::wstring(L"a\0b", 3)})}),
         L"&lt;b&gt;x&lt;/b&gt;|&quot;&gt;&lt;script&gt;|&#39;&amp;&#39;ab"},
    };
    for (const auto& c : cases)
    {
        const YVM_PRINT_RESULT result = YVMExpandSelfPacedTest(c.templateText, c.input);
        // Odd templates are not errors: even a block that is never closed expands with ok set and
        // just gives less text.
        EXPECT_TRUE(result.ok) << c.name;
        EXPECT_EQ(result.page, c.expected) << c.name;
    }
}

TEST(SelfPacedTemplate, ListsAreCutAndThePageIsBounded)
{
    // Both lists are too long on purpose: 250 questions with 30 answers each.
    std::vector<YVM_PRINT_QUESTION> many(250, Question(L"ABCDE", L"1", L"q", std::vector<std::wstring>(30, L"a")));
    YVM_PRINT_RESULT result = YVMExpandSelfPacedTest(
        Block(L"$$FOR_EACH_ANSWER$$$$ANSWER_NUMBER$$$$END_FOR$$|"), Input(many));
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.questionsCut);
    EXPECT_TRUE(result.answersCut);
    // One bar is printed per question, so the count is the number of questions kept: 199 of the
    // 250.
    EXPECT_EQ(std::count(result.page.begin(), result.page.end(), L'|'), 199);
    // This template prints answer letters alone, and answers past the fifth have none, so the 30
    // answers add up to "ABCDE".
    EXPECT_EQ(result.page.substr(0, 6), L"ABCDE|");

    YVM_PRINT_INPUT input = Input(many);
    // A question expands to "q some text", 11 characters, so the 199 kept would need 2189, well
    // over the 1000 allowed.
    input.maxPageChars = 1000;
    result = YVMExpandSelfPacedTest(Block(L"$$QUESTION_TEXT$$ some text"), input);
    EXPECT_FALSE(result.ok);
    // A page over the limit is given up as a whole; the caller gets no cut-off page.
    EXPECT_TRUE(result.page.empty());
}

TEST(SelfPacedTemplate, AMissingPictureLeavesEmptyPathAndZeroSize)
{
    YVM_PRINT_INPUT input = Input({Question(L"", L"", L"", {}, true)});
    // A default picture stands for one that could not be made. Its path must be empty altogether,
    // without the "./" that goes before a real name.
    input.image = [](uint32_t) { return YVM_PRINT_IMAGE(); };
    const YVM_PRINT_RESULT result = YVMExpandSelfPacedTest(
        L"$$FOR_EACH_QUESTION$$$$IMAGE_ONLY$$<img src=\"$$IMAGE_PATH$$\" width=\"$$IMAGE_WIDTH$$\" "
        L"height=\"$$IMAGE_HEIGHT$$\">$$END_IMAGE_ONLY$$$$END_FOR$$",
        input);
    EXPECT_EQ(result.page, L"<img src=\"\" width=\"0\" height=\"0\">");
}

// Our own templates, as staged: every macro in use, no "$$" left in either
// mode, and the German one in German.
TEST(SelfPacedTemplate, OurTemplatesUseEveryMacroAndLeaveNoDelimiter)
{
    const struct
    {
        const char* file;
        const wchar_t* word;
    } templates[] = {{"self_paced_test[en_us].html", L"Question"}, {"self_paced_test[de_de].html", L"Frage"}};
    for (const auto& each : templates)
    {
        std::ifstream file(std::string(SELF_PACED_TEMPLATES) + "/" + each.file, std::ios::binary);
        // The extra parentheses keep the compiler from reading this line as the declaration of a
        // function.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that could not be opened also reads as empty, so this catches a missing template
        // too.
        ASSERT_FALSE(bytes.empty()) << each.file;
        const std::wstring text(bytes.begin(), bytes.end()); // ASCII apart from the texts checked
        for (const wchar_t* macro :
             {L"CLASS_NAME", L"FOR_EACH_QUESTION", L"END_FOR", L"IMAGE_ONLY", L"END_IMAGE_ONLY", L"QUESTION_NUMBER",
              L"QUESTION_TEXT", L"QUESTION_WEIGHT", L"WEIGHT_UNIT", L"FOR_EACH_ANSWER", L"ANSWER_NUMBER",
              L"ANSWER_TEXT", L"IMAGE_PATH", L"IMAGE_WIDTH", L"IMAGE_HEIGHT"})
            EXPECT_NE(text.find(std::wstring(L"$$") + macro + L"$$"), std::wstring::npos) << each.file << " "
                                                                                         << Narrow(macro);
        for (const bool images : {false, true})
        {
            // Only the first question carries the image flag. In the image pass the second one's
            // picture, image_102.png, must appear all the same.
            const YVM_PRINT_RESULT result = YVMExpandSelfPacedTest(
                text, Input({Question(L"TF", L"1", L"Q one", {L"yes", L"no"}, images),
                             Question(L"ABCDE", L"2", L"Q two", {L"a", L"b", L"c", L"d", L"e"})}));
            ASSERT_TRUE(result.ok);
            EXPECT_EQ(result.page.find(L"$$"), std::wstring::npos) << each.file;
            EXPECT_NE(result.page.find(images ? L"./image_102.png" : L"Q two"), std::wstring::npos) << each.file;
            EXPECT_NE(result.page.find(images ? each.word : L"<b>E.</b> e"), std::wstring::npos) << each.file;
            // The end tag shows that the text after the question loop was copied as well.
            EXPECT_NE(result.page.find(L"</html>"), std::wstring::npos) << each.file;
        }
    }
}
} // namespace
