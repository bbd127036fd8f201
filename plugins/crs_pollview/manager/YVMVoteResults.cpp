/*
 * Writes the current state of the vote model as an XML tree, one kind for a session and one for a
 * question. Each builder makes a Tree, adds a CLASS element with STUDENT rows, and ends with
 * Detach, which hands the root to the caller. The question builder also adds a QUESTION element
 * with its answers and, for text questions, a RESPONSE_TABLE that the student rows refer to by
 * number. Nothing is kept between calls. Without the XML factory the Tree is not valid and the
 * builders return false.
 */
#include "YVMVoteResults.h"

#include <cmath>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSXML.h"
#include "YVMListWalk.h"
#include "YVMManager.h"
#include "YVMVoteViewGlobals.h"

namespace
{
std::wstring Number(int32_t value)
{
    return std::to_wstring(value);
}

// Floor of a ratio in percent; 0 when there is nothing to divide by.
int32_t Percent(float part, float whole)
{
    // 7 points of 9 are 77.8 percent and give 77. The test also catches a negative whole.
    return whole > 0 ? static_cast<int32_t>(std::floor(part / whole * 100)) : 0;
}

std::wstring TextOf(YOSString* text)
{
    // A missing object and a missing buffer both read as empty text; a std::wstring must not be
    // made from a null pointer.
    return text != nullptr && text->GetBuffer() != nullptr ? text->GetBuffer() : L"";
}

bool IsTextType(int32_t type)
{
    // Relies on the text types having neighbouring values from ALPHA to ESSAY. A new type numbered
    // between them would count as text too.
    return type >= YVM_QUESTION_ALPHA && type <= YVM_QUESTION_ESSAY;
}

// One document under construction; its root leaves detached.
class Tree
{
public:
    explicit Tree(const wchar_t* root)
    {
        // A failure leaves m_root null. IsValid has to be asked before anything is added, because
        // Add uses the factory without testing it.
        if (!g_oXMLFactory.IsNull() && g_oXMLFactory->CreateDocument(&m_document) && !m_document.IsNull())
            m_root = Add(m_document, root);
    }
    bool IsValid() const { return !m_root.IsNull(); }
    YOSXMLElement* Root() { return m_root; }

    YDKPtr<YOSXMLElement> Add(YOSXMLNode* parent, const wchar_t* name)
    {
        YDKPtr<YOSXMLElement> element;
        // Each failure, a null parent included, gives a null pointer. Nested calls such as
        // AddText(Add(...), text) then do nothing instead of following a null parent.
        if (parent == nullptr || !g_oXMLFactory->CreateElement(name, &element) || element.IsNull() ||
            !parent->AppendChild(element))
            return YDKPtr<YOSXMLElement>();
        return element;
    }
    void AddText(YOSXMLNode* parent, const std::wstring& text)
    {
        YDKPtr<YOSXMLCharacterData> data;
        // A CDATA section keeps characters such as < and & in a question or an answer as they were
        // typed.
        if (parent != nullptr && g_oXMLFactory->CreateCDATASection(text.c_str(), &data) && !data.IsNull())
            parent->AppendChild(data);
    }
    bool Detach(YOSXMLElement** out)
    {
        YDKPtr<YOSXMLElement> root;
        // The root has to leave its document before it is handed out, as the document goes away
        // with the Tree. When that fails, *out stays null as the builder set it.
        if (!m_document->GetDocumentElement(&root) || root.IsNull() || !m_document->RemoveChild(root))
            return false;
        *out = root.Detach();
        return true;
    }

private:
    YDKPtr<YOSXMLDocument> m_document;
    YDKPtr<YOSXMLElement> m_root;
};

void SetName(YOSXMLElement* element, YVMStudent* student)
{
    YDKPtr<YOSString> name;
    GetStudentDisplayName(student, &name);
    element->SetAttribute(L"NAME", TextOf(name).c_str());
}

std::wstring MaskTextOf(int32_t type, int32_t mask)
{
    // Several bits are written one after the other: multiple choice with mask 0x5 gives "AC",
    // true/false with 0x1 gives "TRUE". Mask 0, or another type, gives an empty text.
    std::wstring text;
    if (type == YVM_QUESTION_TRUE_FALSE)
    {
        if (mask & 0x1)
            text += L"TRUE";
        if (mask & 0x2)
            text += L"FALSE";
    }
    else if (type == YVM_QUESTION_MULTIPLE_CHOICE)
        for (int bit = 0; bit < 5; ++bit)
            if (mask & (1 << bit))
                text += static_cast<wchar_t>(L'A' + bit);
    return text;
}

std::wstring TypeTextOf(int32_t type, uint32_t answers)
{
    switch (type)
    {
    case YVM_QUESTION_TRUE_FALSE: return answers >= 2 ? L"TF" : L"";
    case YVM_QUESTION_MULTIPLE_CHOICE:
        // The type names the choices on offer: 4 answers give "ABCD", while 1 or 6 give an empty
        // text.
        return answers >= 2 && answers <= 5 ? std::wstring(L"ABCDE").substr(0, answers) : L"";
    case YVM_QUESTION_ALPHA: return L"ALPHA";
    case YVM_QUESTION_NUMERIC: return L"NUMERIC";
    case YVM_QUESTION_ESSAY: return L"ESSAY";
    default: return L"";
    }
}

std::vector<std::wstring> Strings(YOSArray* array)
{
    std::vector<std::wstring> texts;
    // A null array is tested in the loop condition and gives an empty vector.
    for (uint32_t i = 0; array != nullptr && i < array->GetCount(); ++i)
    {
        // GetAt lends the element.
        YOSInterface* item = nullptr;
        if (array->GetAt(i, &item) && item != nullptr)
            texts.push_back(TextOf(static_cast<YOSString*>(item)));
    }
    return texts;
}
} // namespace

bool YVMBuildSessionResult(YVMSession* session, YOSXMLElement** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (session == nullptr)
        return false;
    Tree tree(L"YM_VOTE_SESSION_RESULT");
    if (!tree.IsValid())
        return false;
    YDKPtr<YVMClass> classObject;
    YDKPtr<YOSList> students;
    // A session without a class still succeeds, with the root element alone.
    if (session->GetClass(&classObject) && !classObject.IsNull())
    {
        YDKPtr<YOSXMLElement> element = tree.Add(tree.Root(), L"CLASS");
        YDKPtr<YOSString> name;
        classObject->GetName(&name);
        float average = 0;
        float possible = 0;
        session->GetStatistics(&average, &possible);
        element->SetAttribute(L"ID", Number(classObject->GetID()).c_str());
        element->SetAttribute(L"NAME", TextOf(name).c_str());
        element->SetAttribute(L"SCORE", Number(Percent(average, possible)).c_str());
        struct Ranked
        {
            // Borrowed from the list in `students`, which is declared outside this block and lives
            // until the function returns.
            YVMStudent* student;
            float percent;
            uint32_t time;
        };
        std::vector<Ranked> ranked;
        classObject->GetStudents(&students);
        ForEach<YVMStudent>(students, [&](YVMStudent* student) {
            float score = 0;
            float points = 0;
            int32_t time = 0;
            // A student without a score is left out of the ranking and so gets no STUDENT row.
            if (!session->GetStudentScore(student, &score, &points, &time))
                return;
            // 0 possible points count as 0 percent instead of dividing by zero.
            const Ranked entry{student, points != 0 ? score / points * 100 : 0.0f, static_cast<uint32_t>(time)};
            // An insertion into a sorted list. With 90, 80 and 80 percent listed, another 80 goes
            // before the first 80 that took longer, or to the end when neither did.
            auto at = ranked.begin();
            // Before the first one it beats: a higher percent, or the same
            // percent in less time; ties keep the class's order.
            while (at != ranked.end() && !(entry.percent > at->percent ||
                                           (entry.percent == at->percent && entry.time < at->time)))
                ++at;
            ranked.insert(at, entry);
        });
        for (const Ranked& each : ranked)
        {
            YDKPtr<YOSXMLElement> student = tree.Add(element, L"STUDENT");
            if (student.IsNull())
                continue;
            student->SetAttribute(L"ID", Number(each.student->GetID()).c_str());
            SetName(student, each.student);
            // Rounded down only here. The order was made from the exact percent, so 80.9 stands
            // before 80.2 though both show 80.
            student->SetAttribute(L"SCORE", Number(static_cast<int32_t>(std::floor(each.percent))).c_str());
            student->SetAttribute(L"RESPONSE_TIME", std::to_wstring(each.time).c_str());
        }
    }
    return tree.Detach(out);
}

bool YVMBuildQuestionResult(YVMQuestion* question, YOSXMLElement** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (question == nullptr)
        return false;
    // Stays null for a question outside a session; the result then has no CLASS element and NUMBER
    // 0.
    YDKPtr<YVMSession> session;
    question->GetSession(&session);
    const int32_t type = question->GetType();
    Tree tree(L"YM_VOTE_QUESTION_RESULT");
    if (!tree.IsValid())
        return false;
    YDKPtr<YVMClass> classObject;
    if (!session.IsNull() && session->GetClass(&classObject) && !classObject.IsNull())
    {
        YDKPtr<YOSXMLElement> element = tree.Add(tree.Root(), L"CLASS");
        YDKPtr<YOSString> name;
        classObject->GetName(&name);
        element->SetAttribute(L"ID", Number(classObject->GetID()).c_str());
        element->SetAttribute(L"NAME", TextOf(name).c_str());
        YDKPtr<YOSXMLElement> table;
        // Added before the QUESTION element, and for text types alone. With other types `table`
        // stays null and is not used.
        if (IsTextType(type))
            table = tree.Add(tree.Root(), L"RESPONSE_TABLE");
        // Links a student's row to an entry of the table: the row's RESPONSE and the entry's ID
        // carry the same number. It rises for students with an answer, so if the second and the
        // fourth answered they get 1 and 2.
        int32_t n = 1;
        YDKPtr<YOSList> students;
        classObject->GetStudents(&students);
        ForEach<YVMStudent>(students, [&](YVMStudent* student) {
            YDKPtr<YOSXMLElement> row = tree.Add(element, L"STUDENT");
            if (row.IsNull())
                return;
            row->SetAttribute(L"ID", Number(student->GetID()).c_str());
            SetName(row, student);
            int32_t time = 0;
            if (IsTextType(type))
            {
                YDKPtr<YOSArray> texts;
                if (question->GetTextResponse(student, &texts, &time) && !texts.IsNull() && texts->GetCount() != 0)
                {
                    row->SetAttribute(L"RESPONSE", Number(n).c_str());
                    float score = 0;
                    float possible = 0;
                    question->GetStudentScore(student, &score, &possible);
                    // A score within 0.0001 of 0 counts as no points. Any other score, a part of
                    // the points included, reads as YES.
                    row->SetAttribute(L"CORRECT", std::fabs(score) >= 0.0001f ? L"YES" : L"NO");
                    YDKPtr<YOSXMLElement> response = tree.Add(table, L"RESPONSE");
                    if (!response.IsNull())
                    {
                        response->SetAttribute(L"ID", Number(n).c_str());
                        for (const std::wstring& text : Strings(texts))
                            tree.AddText(tree.Add(response, L"TEXT"), text);
                    }
                    ++n;
                }
                else
                    time = 0;
            }
            else
            {
                int32_t mask = 0;
                // A failed read may have set one of the two, so both go back to 0: the row appears
                // with an empty RESPONSE and time 0.
                if (!question->GetResponse(student, &mask, &time))
                    mask = time = 0;
                row->SetAttribute(L"RESPONSE", MaskTextOf(type, mask).c_str());
            }
            row->SetAttribute(L"RESPONSE_TIME", Number(time).c_str());
        });
    }
    YDKPtr<YOSXMLElement> element = tree.Add(tree.Root(), L"QUESTION");
    // The QUESTION element is required; without it the tree is given up and *out stays null.
    if (element.IsNull())
        return false;
    YDKPtr<YOSString> text;
    question->GetText(&text);
    tree.AddText(tree.Add(element, L"TEXT"), TextOf(text));
    YDKPtr<YOSArray> answerArray;
    question->GetAnswers(&answerArray);
    const std::vector<std::wstring> answers = Strings(answerArray);
    int32_t correct = 0;
    if (!question->GetCorrectAnswer(&correct))
        correct = 0;
    // `position` picks the text and `bit` the same choice in the response masks: the third choice
    // is position 2 and bit 0x4. The caller must keep `position` below answers.size().
    auto addChoice = [&](size_t position, int32_t bit) {
        YDKPtr<YOSXMLElement> answer = tree.Add(element, L"ANSWER");
        if (answer.IsNull())
            return;
        int32_t matching = 0;
        int32_t responded = 0;
        // Counts the students who chose this bit against those who answered at all. The percent is
        // cut to a whole number, so 1 of 3 gives 33.
        question->GetAnswerCount(bit, &matching, &responded);
        if ((correct & bit) != 0)
            answer->SetAttribute(L"CORRECT", L"YES");
        // No answers yet: 0 percent.
        answer->SetAttribute(L"SCORE", Number(responded > 0 ? matching * 100 / responded : 0).c_str());
        answer->SetAttribute(L"COUNT", Number(matching).c_str());
        tree.AddText(answer, answers[position]);
    };
    if (IsTextType(type))
    {
        int32_t required = 0;
        // A text question has no mask of correct choices. A required count other than 0 marks all
        // its answers as correct, and a count of 0 marks none.
        const bool marked = question->GetRequiredResponses(&required) && required != 0;
        for (const std::wstring& answer : answers)
        {
            YDKPtr<YOSXMLElement> item = tree.Add(element, L"ANSWER");
            if (item.IsNull())
                continue;
            if (marked)
                item->SetAttribute(L"CORRECT", L"YES");
            tree.AddText(item, answer);
        }
    }
    else if (type == YVM_QUESTION_TRUE_FALSE && answers.size() >= 2)
    {
        // The order matches MaskTextOf: the first answer is TRUE with bit 0x1, the second FALSE
        // with bit 0x2.
        addChoice(0, 0x1);
        addChoice(1, 0x2);
    }
    else if (type == YVM_QUESTION_MULTIPLE_CHOICE && answers.size() >= 2)
        for (size_t i = 0; i < answers.size() && i < 5; ++i)
            addChoice(i, 1 << i);
    element->SetAttribute(L"TYPE", TypeTextOf(type, static_cast<uint32_t>(answers.size())).c_str());
    int32_t number = 0;
    if (!session.IsNull())
    {
        YDKPtr<YOSList> questions;
        session->GetQuestions(&questions);
        int32_t at = 0;
        ForEach<YVMQuestion>(questions, [&](YVMQuestion* each) {
            ++at;
            // Compared by id and not by pointer. The first match gives the place counted from 1; a
            // question that is not in the list keeps 0.
            if (number == 0 && each->GetID() == question->GetID())
                number = at;
        });
    }
    element->SetAttribute(L"NUMBER", Number(number).c_str());
    float average = 0;
    float possible = 0;
    question->GetAverageScore(&average, &possible);
    element->SetAttribute(L"SCORE", Number(Percent(average, possible)).c_str());
    return tree.Detach(out);
}
