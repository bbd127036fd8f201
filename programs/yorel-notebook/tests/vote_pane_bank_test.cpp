// Questions imported from a question-bank package as the vote pane sees
// them: one question per page, numbered in page order, each read as the
// poll asks it (type, answers, the correct one).
#include <filesystem>
#include <string>
#include <vector>

#include "BankTestSupport.h"
#include "VotePaneTestSupport.h"
#include "YOMBankimporterImpl.h"
#include "YSAVoteQuestion.h"

namespace
{
using votetest::VotePaneTest;

// The pages' vote question objects of the package, copied.
std::vector<YDKPtr<YOMObject>> ImportedQuestions(YOMObjectFactory* model, const std::string& archive)
{
    std::vector<YDKPtr<YOMObject>> questions;
    YDKPtr<YOMBankimporterImpl> importer;
    // The importer gets the test's model and the global graphics factory, so the questions are
    // built by the same object factory that later holds the pages.
    importer.Attach(new YOMBankimporterImpl(model, g_oGraphicsFactory));
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    // EXPECT, not ASSERT: a fatal assertion returns void, which a function returning a vector
    // cannot do. After a failed load the list has no document to offer, and the early return below
    // hands back an empty vector.
    EXPECT_EQ(0u, importer->Load(list, YDKFromUTF8(archive.c_str()).c_str(), nullptr, nullptr, 0));
    YOSInterface* head = nullptr; // the list's
    YDKPtr<YOMDocument> document;
    if (!list->GetHead(&head) || !head->QueryInterface(IID_YOMDocument, document.Receive()))
        return questions;
    for (uint32_t i = 0; i < document->GetChildCount(); ++i)
    {
        // Only the first object on the first layer of a page is taken. If one link of the chain
        // fails, the page adds nothing, so the vector gets shorter and the caller's size check
        // notices.
        YDKPtr<YOMObject> page, layer, vote;
        YDKPtr<YOSObject> copy;
        YDKPtr<YOMObject> object;
        if (document->GetChild(i, &page) && page->GetChild(0, &layer) && layer->GetChild(0, &vote) &&
            vote->Clone(&copy) && copy->QueryInterface(IID_YOMObject, object.Receive()))
            questions.push_back(object);
    }
    return questions;
}

TEST_F(VotePaneTest, ImportedBankQuestionsArePolledOnePerPage)
{
    const std::filesystem::path archive = std::filesystem::path(std::getenv("HOME")) / "animals.zip";
    ASSERT_TRUE(banktest::ZipFolder(std::filesystem::path(BANK_FIXTURES) / "basic", archive));
    const std::vector<YDKPtr<YOMObject>> questions = ImportedQuestions(m_model, archive.string());
    // Fatal, because the loops below index questions[0] to questions[2].
    ASSERT_EQ(3u, questions.size());
    Pages(3);
    for (uint32_t i = 0; i < 3; ++i)
        Put(questions[i], i);
    MakePane();
    // Numbers count from 1 while the index counts from 0: questions[0] must read "1" and
    // questions[2] must read "3".
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Meta(questions[i], L"YM_VOTE_QUESTION_NUMBER"), std::to_wstring(i + 1)) << i;

    YVMVoteViewManagerUICallback* ui = m_fake->GetUICallback();
    ASSERT_NE(ui, nullptr);
    YDKPtr<YOSList> listed;
    ASSERT_TRUE(ui->GetQuestions(&listed));
    ASSERT_EQ(3u, listed->GetCount());
    struct Expected
    {
        bool trueFalse;
        size_t answers;
        // One bit per answer, lowest bit first: 1u << 4 is 16 and marks the fifth of five answers,
        // 1u << 1 is 2 and marks the second.
        uint32_t correctMask;
        float weight;
        const wchar_t* text;
    };
    // The first text mixes a line break, a bare ampersand, an entity name that XML does not define
    // and two characters beyond ASCII, so dropped or doubly escaped text shows up here.
    const Expected expected[] = {{false, 5, 1u << 4, 250, L"One\nTwo $5 & \u263a &bogus; \u00e9"},
                                 {true, 2, 1u << 1, 1, L"Cats can climb trees."},
                                 {false, 4, 1u << 1, 2, L"Which animal is this?"}};
    YDKPtr<YOSEnumeration> walk;
    ASSERT_TRUE(listed->CreateEnumeration(&walk));
    // The bound of 3 keeps i inside expected; the count asserted above is what proves that no
    // question was left out.
    for (uint32_t i = 0; i < 3 && walk->HasMore(); ++i)
    {
        YOSInterface* item = nullptr; // the list's
        YDKPtr<YOSXMLElement> element;
        walk->GetNext(&item);
        ASSERT_TRUE(item != nullptr && item->QueryInterface(IID_YOSXMLElement, element.Receive()));
        const YSA_VOTE_QUESTION question = YSAReadVoteQuestion(element);
        EXPECT_TRUE(question.valid) << i;
        EXPECT_EQ(expected[i].trueFalse, question.trueFalse) << i;
        EXPECT_EQ(expected[i].answers, question.answers.size()) << i;
        EXPECT_EQ(expected[i].correctMask, question.correctMask) << i;
        EXPECT_FLOAT_EQ(expected[i].weight, question.weight) << i;
        // Image references follow the text (their wording is the importer's).
        EXPECT_EQ(0u, question.text.find(expected[i].text)) << i;
    }
}
} // namespace
