// Packages as a course-management system exports them, zipped by Python:
// the manifest, the embedded images, the pool's question list and the
// questions and answers read from it.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BankTestSupport.h"
#include "YDKPlatform.h"

using namespace banktest;

namespace
{
// Names pool.dat as the pool's file and "res" as the base of its images, so the href a.png stands
// for the entry res/a.png that Pool() adds. In a pool built on this manifest a.png is the one
// image that can be found; any other src names nothing in the package.
const char kManifest[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest><resources><resource file="pool.dat" baseurl="res"><file href="a.png"/></resource></resources></manifest>)";

// Builds packages in a scratch folder and reads them back with a loader that judges images by
// their first bytes, so no graphics plug-in takes part in these tests.
class BankPackage : public KitCoreTest
{
protected:
    // The scratch folder lies below TMPDIR, so the test run must have that variable set.
    void SetUp() override
    {
        // The base makes the core and binds the kit to it. Its TearDown is not overridden here and
        // releases both again.
        KitCoreTest::SetUp();
        m_scratch = fs::path(std::getenv("TMPDIR")) / "bank";
        // An existing folder is no error, so every test of the fixture can make this call.
        fs::create_directories(m_scratch);
    }

    fs::path Zip(const fs::path& folder, const std::string& name)
    {
        // The archive is opened for writing anew, so one of the same name from an earlier run is
        // replaced.
        const fs::path archive = m_scratch / (name + ".zip");
        // EXPECT and not ASSERT, because a fatal assertion needs a function without a result.
        EXPECT_TRUE(ZipFolder(folder, archive)) << folder;
        return archive;
    }

    // A package of the given files (name → bytes).
    fs::path Package(const std::string& name, const std::map<std::string, std::string>& files)
    {
        return banktest::ZipFiles(m_scratch, name, files);
    }

    // A package of the common manifest and a pool of these questions.
    fs::path Pool(const std::string& name, const std::string& list, const std::string& questions)
    {
        // The list and the questions go in as they stand, so markup meant as text must come
        // escaped: &lt;img src="a.png"&gt; is plain text to the XML parser and becomes a tag when
        // the text is read. The image is no more than the eight signature bytes, which is all
        // LoadPng looks at.
        return Package(name, {{"imsmanifest.xml", kManifest},
                              {"pool.dat", "<POOL><QUESTIONLIST>" + list + "</QUESTIONLIST>" + questions + "</POOL>"},
                              {"res/a.png", "\x89PNG\r\n\x1a\n"}});
    }

    static YOMBankPool Read(const fs::path& archive)
    {
        return YOMBankReadPackage(YDKFromUTF8(archive.string().c_str()).c_str(), &LoadPng);
    }

    // One folder for all tests of the fixture, and nothing here empties it. Files of an earlier
    // package of the same name would be zipped again with the new ones, so each package needs a
    // name of its own.
    fs::path m_scratch;
};

// A line of the question list. Empty points leave the attribute out altogether, so a caller that
// passes "" gets a question without points and not one with an empty value.
std::string Listed(const std::string& id, const std::string& type, const std::string& points = "")
{
    return "<QUESTION id=\"" + id + "\" class=\"" + type + "\"" + (points.empty() ? "" : " points=\"" + points + "\"") +
           "/>";
}

// A question element with answers a1.. of these texts, the correct one named.
std::string Question(const std::string& tag, const std::string& id, const std::vector<std::string>& answers,
                     const std::string& correct, const std::string& text = "Question")
{
    std::string xml = "<" + tag + " id=\"" + id + "\"><BODY><TEXT>" + text + "</TEXT></BODY>";
    for (const std::string& answer : answers)
    {
        // An answer is given as "id:text" and split at its first colon: "a10:ten" has the id a10
        // and the text ten, and later colons belong to the text. Without a colon npos + 1 wraps to
        // 0, and the whole string serves as both.
        const size_t colon = answer.find(':');
        xml += "<ANSWER id=\"" + answer.substr(0, colon) + "\"><TEXT>" + answer.substr(colon + 1) + "</TEXT></ANSWER>";
    }
    // The correct id is written even when it is empty or names no answer; the test of dropped
    // questions needs both.
    return xml + "<GRADABLE><CORRECTANSWER answer_id=\"" + correct + "\"/></GRADABLE></" + tag + ">";
}

// Fixes the tag of the question element alone. The class in the question list comes from Listed(),
// and the two may differ, as one row below shows.
std::string MC(const std::string& id, const std::vector<std::string>& answers, const std::string& correct,
               const std::string& text = "Question")
{
    return Question("QUESTION_MULTIPLECHOICE", id, answers, correct, text);
}

// Puts order, texts, images and correctness into one string to compare: answers are parted by
// commas, the items within one by bars, an image's source stands in brackets and a star follows
// the correct answer. "Fox,Cardinal|[blue.PNG]*" would be two answers, the second with a text and
// an image, and right.
std::wstring Answers(const YOMBankQuestion& question)
{
    std::wstring text;
    for (const YOMBankAnswer& answer : question.answers)
        text += (text.empty() ? L"" : L",") + Text(answer.items) + (answer.correct ? L"*" : L"");
    return text;
}

// Keeps the order of the pool, so comparing the string checks the order and the number of
// questions as well as the ids.
std::wstring Ids(const YOMBankPool& pool)
{
    std::wstring ids;
    for (const YOMBankQuestion& question : pool.questions)
        ids += (ids.empty() ? L"" : L",") + question.id;
    return ids;
}

TEST_F(BankPackage, TheFixturePackageReadsAsItsPagesWill)
{
    const fs::path archive = Zip(fs::path(BANK_FIXTURES) / "basic", "basic");
    const YOMBankPool pool = Read(archive);
    ASSERT_EQ(YOM_BANK_OK, pool.result) << pool.failure;
    // q1, q2, q10 in the numbers' order; q6's blank text and the three other
    // classes are left out and counted.
    EXPECT_EQ(L"q1,q2,q10", Ids(pool));
    // The whole map is compared, so an additional reason fails the test just as a wrong count
    // does.
    EXPECT_EQ((std::map<std::wstring, int>{{L"class QUESTION_MULTIPLEANSWER", 1},
                                           {L"class QUESTION_ESSAY", 1},
                                           {L"class QUESTION_MATCH", 1},
                                           {L"no text", 1}}),
              pool.leftOut);
    ASSERT_EQ(3u, pool.questions.size());
    const YOMBankQuestion& q1 = pool.questions[0];
    EXPECT_EQ(YOM_BANK_MULTIPLE_CHOICE, q1.kind);
    EXPECT_EQ(250, q1.points);
    // The line break is part of the text, and &bogus;, which names no known character, stays as it
    // was written.
    EXPECT_EQ(L"One\nTwo $5 & \u263A &bogus; \u00E9", Text(q1.items));
    // Seven answers, the sixth correct: four wrong ones, then the correct one
    // in the place kept for it.
    EXPECT_EQ(L"w1,w2,w3,w4,right*", Answers(q1));
    const YOMBankQuestion& q2 = pool.questions[1];
    EXPECT_EQ(YOM_BANK_TRUE_FALSE, q2.kind);
    EXPECT_EQ(1, q2.points);
    // Three text items and no image; the bars mark where one item ends and the next begins.
    EXPECT_EQ(L"Cats can|climb|trees.", Text(q2.items));
    EXPECT_EQ(L"True,False*", Answers(q2));
    const YOMBankQuestion& q10 = pool.questions[2];
    EXPECT_EQ(2, q10.points);
    // Images by the manifest's sources; answers in the pool's order.
    EXPECT_EQ(L"Which animal is this?|[red.png]", Text(q10.items));
    // The source blue.PNG keeps its capitals, and the image follows the text of its own answer.
    EXPECT_EQ(L"Fox,Robin*,Cardinal|[blue.PNG],Ladybird", Answers(q10));

    // The same package twice reads the same.
    const YOMBankPool again = Read(archive);
    // Equal ids in equal order let the loop below compare the questions index by index.
    EXPECT_EQ(Ids(pool), Ids(again));
    for (size_t i = 0; i < pool.questions.size(); ++i)
    {
        EXPECT_EQ(pool.questions[i].items, again.questions[i].items);
        EXPECT_EQ(Answers(pool.questions[i]), Answers(again.questions[i]));
    }
}

TEST_F(BankPackage, QuestionsAndAnswersAsTheirPoolsHoldThem)
{
    struct Row
    {
        const char* what;
        std::string list;
        std::string questions;
        std::wstring ids;
        // The answers of the first question after sorting, not of the first one listed: in the
        // first row those of 12, although 102 is listed before it.
        std::wstring firstAnswers;
    };
    // In the second row q7 has a number and so comes before alpha and beta, which follow by name;
    // the expected answers are therefore those of q7, with False right. The third answer of the
    // true/false row, Maybe, is dropped, as such a question has two. In the row of equal ids "a: "
    // has no text and falls out, and the second b takes the place of the first, which is why
    // "second" stands before "right". In the last row none.png is not in the package, and the
    // answer's text remains without it.
    const std::vector<Row> rows = {
        {"numeric ids 12 and 102 both survive, in their numbers' order",
         Listed("102", "QUESTION_MULTIPLECHOICE") + Listed("12", "QUESTION_MULTIPLECHOICE"),
         MC("102", {"a:x", "b:y"}, "a") + MC("12", {"a:u", "b:v"}, "b"), L"12,102", L"u,v*"},
        {"ids without a number come after those with one",
         Listed("beta", "QUESTION_TRUEFALSE") + Listed("q7", "QUESTION_TRUEFALSE") + Listed("alpha", "QUESTION_TRUEFALSE"),
         Question("QUESTION_TRUEFALSE", "beta", {"t:True", "f:False"}, "t") +
             Question("QUESTION_TRUEFALSE", "q7", {"t:True", "f:False"}, "f") +
             Question("QUESTION_TRUEFALSE", "alpha", {"t:True", "f:False"}, "t"),
         L"q7,alpha,beta", L"True,False*"},
        {"answers a2, a10, a1 keep the pool's order", Listed("q1", "QUESTION_MULTIPLECHOICE"),
         MC("q1", {"a2:two", "a10:ten", "a1:one"}, "a1"), L"q1", L"two,ten,one*"},
        {"a true/false question whose second answer is right", Listed("q1", "QUESTION_TRUEFALSE"),
         Question("QUESTION_TRUEFALSE", "q1", {"t:True", "f:False", "x:Maybe"}, "f"), L"q1", L"True,False*"},
        {"a question element tagged multiple-answer completes a listed one", Listed("q1", "QUESTION_MULTIPLECHOICE"),
         Question("QUESTION_MULTIPLEANSWER", "q1", {"a:x", "b:y"}, "b"), L"q1", L"x,y*"},
        {"an answer without text is passed over, an equal id replaces",
         Listed("q1", "QUESTION_MULTIPLECHOICE"), MC("q1", {"a: ", "b:first", "c:right", "b:second"}, "c"), L"q1",
         L"second,right*"},
        {"the img of an answer, the image in the package", Listed("q1", "QUESTION_MULTIPLECHOICE"),
         MC("q1", {"a:&lt;img src=\"a.png\"&gt;", "b:&lt;img src=\"none.png\"&gt;no"}, "a"), L"q1", L"[a.png]*,no"},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        // The running number gives each row a package of its own, rows0, rows1 and so on, in the
        // shared scratch folder.
        const YOMBankPool pool = Read(Pool("rows" + std::to_string(n++), row.list, row.questions));
        EXPECT_EQ(YOM_BANK_OK, pool.result) << row.what << ": " << YDKToUTF8(pool.failure.c_str());
        EXPECT_EQ(row.ids, Ids(pool)) << row.what;
        // Without a question the comparison of the ids has already failed, and there is no first
        // one to look at.
        if (!pool.questions.empty())
        {
            EXPECT_EQ(row.firstAnswers, Answers(pool.questions[0])) << row.what;
        }
    }
}

TEST_F(BankPackage, PointsReadAsTheirFirstInteger)
{
    // The integer ends at the first character that is no digit, so "2.5" gives 2, and a leading
    // blank is passed over. Where there is no integer, or one too large for an int as 99999999999
    // is, the points are 1. The empty row stands for a missing attribute.
    const std::vector<std::pair<std::string, int>> rows = {{"", 1}, {"2.5", 2}, {"x", 1}, {"250", 250},
                                                           {" 7 points", 7}, {"99999999999", 1}};
    std::string list;
    std::string questions;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // The ids q1 to q6 rise with the rows, so sorting by number keeps the rows' order and
        // index i means the same in both lists.
        const std::string id = "q" + std::to_string(i + 1);
        list += Listed(id, "QUESTION_TRUEFALSE", rows[i].first);
        questions += Question("QUESTION_TRUEFALSE", id, {"t:True", "f:False"}, "t");
    }
    const YOMBankPool pool = Read(Pool("points", list, questions));
    ASSERT_EQ(rows.size(), pool.questions.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].second, pool.questions[i].points) << "points \"" << rows[i].first << "\"";
}

TEST_F(BankPackage, PackagesThatImportNothingSayWhy)
{
    struct Row
    {
        const char* what;
        fs::path archive;
        int32_t result;
        std::wstring failure;
        std::wstring leftOut;
    };
    const fs::path text = m_scratch / "plain.zip";
    // The name ends in .zip and the content is text, so the refusal has to come from the content.
    yoreltest::WriteFile(text.string(), "not an archive");
    // The last row drops six questions for six reasons, one each: q1 is listed without an element,
    // q2 is an essay, the third has an empty id, q3 names no correct answer, q4 has a single
    // answer, and q5 names c where the answers are a and b. The class is judged from the list, as
    // q2 has no element either and still counts as an essay.
    const std::vector<Row> rows = {
        {"a text file named .zip", text, YOM_BANK_NOT_ZIP, L"the file is no zip archive", L""},
        {"no manifest", Package("nomanifest", {{"pool.dat", "<POOL/>"}}), YOM_BANK_NOTHING_TO_IMPORT,
         L"the package holds no entry imsmanifest.xml", L""},
        {"an empty file attribute",
         Package("emptyfile", {{"imsmanifest.xml", "<manifest><resources><resource file=\"\"/></resources></manifest>"}}),
         YOM_BANK_NOTHING_TO_IMPORT, L"the manifest names no pool file", L""},
        {"a pool that is no XML", Package("badpool", {{"imsmanifest.xml", kManifest}, {"pool.dat", "<POOL><"}}),
         YOM_BANK_NOTHING_TO_IMPORT, L"the entry pool.dat is no XML", L""},
        {"a pool without its question list", Package("nolist", {{"imsmanifest.xml", kManifest}, {"pool.dat", "<POOL/>"}}),
         YOM_BANK_NOTHING_TO_IMPORT, L"the pool pool.dat has no QUESTIONLIST", L""},
        {"every question dropped",
         Pool("dropped",
              Listed("q1", "QUESTION_TRUEFALSE") + Listed("q2", "QUESTION_ESSAY") + Listed("", "QUESTION_TRUEFALSE") +
                  Listed("q3", "QUESTION_TRUEFALSE") + Listed("q4", "QUESTION_MULTIPLECHOICE") +
                  Listed("q5", "QUESTION_MULTIPLECHOICE"),
              Question("QUESTION_TRUEFALSE", "q3", {"t:True", "f:False"}, "") +
                  MC("q4", {"a:only"}, "a") + MC("q5", {"a:x", "b:y"}, "c")),
         YOM_BANK_NOTHING_TO_IMPORT, L"no question of the pool pool.dat can be imported",
         L"class QUESTION_ESSAY=1;fewer than two answers=1;no correct answer=1;no id=1;no question element=1;"
         L"the correct answer is not among the answers=1;"},
    };
    for (const Row& row : rows)
    {
        const YOMBankPool pool = Read(row.archive);
        EXPECT_EQ(row.result, pool.result) << row.what;
        EXPECT_EQ(row.failure, pool.failure) << row.what;
        EXPECT_TRUE(pool.questions.empty()) << row.what;
        std::wstring leftOut;
        // A std::map is walked in the order of its keys, so the expected string lists the reasons
        // sorted, whatever the order of the questions.
        for (const auto& [reason, count] : pool.leftOut)
            leftOut += reason + L"=" + std::to_wstring(count) + L";";
        EXPECT_EQ(row.leftOut, leftOut) << row.what;
    }
}

// Both images begin with the PNG signature, so the loader would take either; the size alone keeps
// big.png from it.
TEST_F(BankPackage, ImagesAboveTheCapAreNotRead)
{
    // 65 MiB of zeros deflate to a small entry that declares its size.
    const fs::path archive = Package(
        "large", {{"imsmanifest.xml",
                   "<manifest><resources><resource file=\"pool.dat\" baseurl=\"res\"><file href=\"big.png\"/>"
                   "<file href=\"a.png\"/></resource></resources></manifest>"},
                  {"pool.dat", "<POOL><QUESTIONLIST>" + Listed("q1", "QUESTION_MULTIPLECHOICE") + "</QUESTIONLIST>" +
                                   MC("q1", {"a:x", "b:y"}, "a",
                                      "&lt;img src=\"big.png\"&gt;&lt;img src=\"a.png\"&gt;") +
                                   "</POOL>"},
                  {"res/a.png", "\x89PNG\r\n\x1a\n"},
                  {"res/big.png", std::string("\x89PNG\r\n\x1a\n") + std::string(65u << 20, '\0')}});
    std::vector<std::wstring> offered;
    const YOMBankPool pool = YOMBankReadPackage(
        YDKFromUTF8(archive.string().c_str()).c_str(),
        [&](const std::wstring& source, const std::wstring& extension, const std::string& bytes) {
            // Noted before the bytes are judged, so an image that the loader refused would show up
            // here as well.
            offered.push_back(source + L"." + extension);
            return LoadPng(source, extension, bytes);
        });
    ASSERT_EQ(1u, pool.questions.size());
    // The source a.png and its extension png, joined by a dot. big.png was never offered, although
    // the question names it first.
    EXPECT_EQ(std::vector<std::wstring>{L"a.png.png"}, offered);
    // The question stays, without the image that was not read.
    EXPECT_EQ(L"[a.png]", Text(pool.questions[0].items));
}
} // namespace
