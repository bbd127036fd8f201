// Python's own sqlite3 module reads a repository these tests wrote, while a
// query of ours is still running, and its answers to the query texts are
// the answers of the repository's operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "ContentTestSupport.h"
#include "YDKDatabase.h"
#include "YDKObject.h"

using contenttest::Narrow;
using YICContentPackDTO::YICAssetDataDTO;
using YICContentPackDTO::YICAssetTagDTO;
using YICContentPackDTO::YICEAVDTO;
using YICContentPackDTO::YICFactDTO;

namespace
{
// Asks the same questions of one repository twice, through the database class and through a Python
// script, and compares the answers as text. Both sides end up in this map from a question's label
// to its rows: AskEverything fills m_ours through Add and Join, while Parse reads the script's
// output. Normalise then sorts the rows whose order is not promised, so that the two maps can be
// compared whole. A row must therefore be spelled alike on both sides, down to the field order and
// the bars between fields.
typedef std::map<std::string, std::vector<std::string>> Answers;

// Labels whose statements sort their rows; the others are compared as sets.
bool IsOrdered(const std::string& label)
{
    return label == "GetAges" || label == "GetAssets" || label == "GetMatchingLocales";
}

class ContentInterop : public contenttest::ContentDatabaseTest
{
protected:
    void Add(const std::string& label, const std::string& row) { m_ours[label].push_back(row); }

    // The flag, and not an empty row, tells whether a bar is due: an empty first field must still
    // be followed by one, so that "" and "x" give "|x" and no column is lost.
    static std::string Join(std::initializer_list<std::string> fields)
    {
        std::string row;
        bool first = true;
        for (const std::string& field : fields)
        {
            row += (first ? "" : "|") + field;
            first = false;
        }
        return row;
    }

    // Two lower-case digits a byte, so 10 becomes 0a; the third place in the buffer is for the
    // terminating zero. A null thumbnail gives an empty text, the same as one without bytes.
    static std::string Hex(YOSData* data)
    {
        std::string hex;
        char digits[3];
        for (uint32_t i = 0; data != nullptr && i < data->GetSize(); ++i)
        {
            std::snprintf(digits, sizeof(digits), "%02x", data->GetData()[i]);
            hex += digits;
        }
        return hex;
    }

    // Each group of calls leaves ids for the next, so the order matters. A failed ASSERT returns
    // from this method alone: the test carries on, resets its running query and then compares an
    // incomplete m_ours.
    void AskEverything()
    {
        using contenttest::ElementsOf;
        YDKPtr<YOSList> list;
        ASSERT_TRUE(g_oObjectFactory->CreateList(&list));
        ASSERT_TRUE(m_database->GetSubjects(list));
        for (const std::string& subject : contenttest::TextsOf(list))
            Add("GetSubjects", subject);
        // The list is used again, and leftover subjects would be recorded as locales.
        list->RemoveAll();
        ASSERT_TRUE(m_database->GetSubjectLocales(L"Animals", list));
        for (const std::string& locale : contenttest::TextsOf(list))
            Add("GetSubjectLocales", locale);

        YDKPtr<YOSArray> array;
        ASSERT_TRUE(m_database->GetAges(L"Animals", array));
        for (YOSObject* age : ElementsOf<YOSObject>(array))
            Add("GetAges", std::to_string(YDKObject<unsigned int>::FromElement(age)->GetValue()));

        // Ids are picked out of the answers by name, as they depend on the order in which rows
        // were inserted. Attributes must come first to find colour, then its values to find red. A
        // name that is not found leaves 0 for the later queries.
        int32_t colour = 0;
        int32_t red = 0;
        ASSERT_TRUE(m_database->GetAttributes(L"en_us", L"Animals", 5, 9, 1, array));
        for (YICEAVDTO* a : ElementsOf<YICEAVDTO>(array))
        {
            Add("GetAttributes", Join({std::to_string(a->ID), Narrow(a->Name)}));
            colour = a->Name == L"colour" ? a->ID : colour;
        }
        ASSERT_TRUE(m_database->GetAttributeValues(L"Animals", 5, 9, colour, array));
        for (YICEAVDTO* v : ElementsOf<YICEAVDTO>(array))
        {
            Add("GetAttributeValues", Join({std::to_string(v->ID), Narrow(v->Name)}));
            red = v->Name == L"red" ? v->ID : red;
        }
        ASSERT_TRUE(m_database->GetEntities(L"Animals", 5, 9, colour, red, array));
        for (YICEAVDTO* e : ElementsOf<YICEAVDTO>(array))
            Add("GetEntities", Join({std::to_string(e->ID), Narrow(e->Name)}));
        ASSERT_TRUE(m_database->GetFacts(L"Animals", 5, 9, colour, array));
        for (YICFactDTO* f : ElementsOf<YICFactDTO>(array))
            Add("GetFacts", Join({std::to_string(f->ID), std::to_string(f->Entity.ID), std::to_string(f->Value.ID),
                                  Narrow(f->Entity.Name), Narrow(f->Value.Name), std::to_string(f->AgeMin),
                                  std::to_string(f->AgeMax), std::to_string(f->Negate)}));

        // Adds one row for each pair of asset and tag, so an asset with two tags appears twice and
        // one without tags not at all. Both words go under the same label, in this order, which
        // counts because GetAssets rows are not sorted before the comparison.
        for (uint32_t word : {0x000000u, 0x010101u})
        {
            bool hasDefault = false;
            ASSERT_TRUE(m_database->GetAssets(L"animal", word, hasDefault, array));
            for (YICAssetDataDTO* a : ElementsOf<YICAssetDataDTO>(array))
                for (YICAssetTagDTO* t : ElementsOf<YICAssetTagDTO>(a->Tags))
                    Add("GetAssets", Join({std::to_string(a->ID), Narrow(a->Signature), Narrow(a->Name),
                                           std::to_string(a->Type.IDPrimary), std::to_string(a->Type.IDSecondary),
                                           std::to_string(a->Type.IDTertiary), Narrow(a->Owner),
                                           Narrow(a->DataFileName), Hex(a->Thumbnail), Narrow(a->NameOverride),
                                           Narrow(a->LocaleOverride), std::to_string(a->AccessControl),
                                           Narrow(a->Source), std::to_string(t->ID), std::to_string(t->DefaultAsset)}));
        }

        YDKString translated;
        YDKString plural;
        ASSERT_TRUE(m_database->GetTranslation(L"en_us", L"dog", translated, plural));
        Add("GetTranslation", Join({Narrow(translated), Narrow(plural)}));
        ASSERT_TRUE(m_database->GetMatchingLocales(L"en_us", array));
        for (const std::string& locale : contenttest::TextsOf(array))
            Add("GetMatchingLocales", locale);
    }

    static Answers Parse(const std::string& output)
    {
        Answers answers;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line))
        {
            const size_t tab = line.find('\t');
            // Everything before the first tab is the label and the rest is the row. A line without
            // a tab becomes a label with one empty row, so stray output of the script shows up as
            // a difference.
            answers[line.substr(0, tab)].push_back(tab == std::string::npos ? "" : line.substr(tab + 1));
        }
        return answers;
    }

    // Sorting keeps duplicates, so a row returned twice by one side and once by the other still
    // makes the answers differ.
    static void Normalise(Answers& answers)
    {
        for (auto& answer : answers)
            if (!IsOrdered(answer.first))
                std::sort(answer.second.begin(), answer.second.end());
    }

    Answers m_ours;
};
} // namespace

TEST_F(ContentInterop, PythonReadsTheRepositoryAlongsideAndAgreesWithEveryQuery)
{
    CreateAndOpen();
    for (const contenttest::TestPack& pack : contenttest::PacksAB())
        ASSERT_EQ(Write(pack), "");

    // A query of another connection of ours holds its read lock meanwhile.
    YDKPtr<YOSDatabase> other;
    ASSERT_TRUE(YDKOpenDatabase(other, contenttest::Wide(m_path).c_str(), L"SQLITE"));
    YDKPtr<YOSDatabaseQuery> running;
    ASSERT_TRUE(other->CreateQuery(L"SELECT Name FROM Subject", &running));
    // The query is left unfinished on purpose: it stays open through the script's run and
    // AskEverything, until Reset ends it. Resetting earlier would leave nothing for the other
    // readers to work alongside.
    ASSERT_TRUE(running->Run());
    const contenttest::ToolResult python = contenttest::RunTool(
        std::string(CONTENT_PYTHON3) + " " + contenttest::Quoted(contenttest::SourceFile("content_db_probe.py")) +
        " queries " + contenttest::Quoted(m_path));
    AskEverything();
    running->Reset();
    // Checked after the reset; the script's output, printed on failure, says what went wrong
    // there.
    ASSERT_EQ(python.status, 0) << python.output;

    Answers theirs = Parse(python.output);
    Normalise(theirs);
    Normalise(m_ours);
    EXPECT_EQ(theirs, m_ours);
    // Every question had an answer to compare.
    EXPECT_EQ(m_ours.size(), 10u);
    // Looked up after the size check because operator[] would add a missing label.
    EXPECT_EQ(m_ours["GetAssets"].size(), 4u);
}
