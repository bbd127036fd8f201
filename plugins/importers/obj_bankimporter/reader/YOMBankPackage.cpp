// A question-bank package: its manifest, embedded images, pool and the true
// or false and multiple-choice questions of the pool.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOMBankReader.h"
#include "YOMBankXml.h"
#include "YOSDebug.h"
#include "YOSIO.h"
#include "YOSXML.h"

namespace
{
using yombank::AttributeOf;
using yombank::Wide;

// Reads a package in two stages, with the zip and the result pool shared by the methods of one
// short-lived reader. The manifest comes first and names the pool file and the images. The images
// are loaded before any question, since the text conversion keeps only images already in the
// table. The pool file then takes two passes: its question list registers ids, kinds and points,
// and the question elements add texts and answers to registered ids. A question that cannot be
// used is dropped, while trouble with the whole package sets the result code and a failure text.
const wchar_t kManifest[] = L"imsmanifest.xml";

// A null parent gives a null child, so calls can be nested along a path and only the last result
// needs a test.
YDKPtr<YOSXMLElement> Child(YOSXMLNode* parent, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> child;
    if (parent != nullptr)
        child.Attach(YDKGetChildElement(parent, tag));
    return child;
}

std::vector<YDKPtr<YOSXMLElement>> Children(YOSXMLNode* parent, const wchar_t* tag)
{
    std::vector<YDKPtr<YOSXMLElement>> children;
    YDKForEachChild(parent, [&](YOSXMLNode* node) {
        YDKPtr<YOSXMLElement> element;
        YDKPtr<YOSString> name;
        if (node->GetNodeType() == YOS_XML_ELEMENT_NODE && node->QueryInterface(IID_YOSXMLElement, element.Receive()) &&
            !element.IsNull() && element->GetTagName(&name) && Wide(name) == tag)
            children.push_back(element);
        return true;
    });
    return children;
}

// The open entry's declared size, when it is at most the limit.
bool SizeWithin(YOSZipFileIO* zip, uint64_t limit, uint32_t* size)
{
    *size = 0;
    // False stands for a failed size query as well as for a size over the limit. An image entry of
    // exactly 64 MiB (67108864 bytes) still passes, one byte more does not.
    return zip->GetSize(size) && *size <= limit;
}

// The entry parsed as XML; null when it is missing, too large or no XML.
YDKPtr<YOSXMLDocument> ReadXml(YOSZipFileIO* zip, const std::wstring& name, uint64_t limit, std::wstring* problem)
{
    YDKPtr<YOSXMLDocument> document;
    if (!zip->OpenEntry(name.c_str()))
    {
        *problem = L"the package holds no entry " + name;
        return document;
    }
    uint32_t size = 0;
    if (!SizeWithin(zip, limit, &size))
        *problem = L"the entry " + name + L" is larger than " + std::to_wstring(limit >> 20) + L" MiB";
    else if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) || document.IsNull() ||
             !document->Load(zip))
    {
        // The document may exist although Load failed; it is dropped because callers tell failure
        // by a null document.
        document.Release();
        *problem = L"the entry " + name + L" is no XML";
    }
    zip->CloseEntry();
    return document;
}

bool ReadBytes(YOSZipFileIO* zip, uint32_t size, std::string* bytes)
{
    bytes->resize(size);
    uint32_t done = 0;
    // One Read may deliver less than asked for, so the loop goes on from done. A read of zero
    // bytes counts as failure, or a short entry would loop forever. Size 0 never enters the loop
    // and succeeds.
    while (done < size)
    {
        uint32_t read = 0;
        if (!zip->Read(&(*bytes)[done], 1, size - done, &read) || read == 0)
            return false;
        done += read;
    }
    return true;
}

std::wstring LowerExtension(const std::wstring& source)
{
    const size_t dot = source.rfind(L'.');
    std::wstring extension = dot == std::wstring::npos ? std::wstring() : source.substr(dot + 1);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension;
}

// The first decimal integer of the text, as a formatted scan reads it; 1
// when there is none or it does not fit.
int32_t ReadPoints(const std::wstring& text)
{
    if (text.empty())
        return 1;
    // wcstol sets errno on an error but never clears it, so an old ERANGE would turn a good number
    // into 1.
    errno = 0;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // The explicit bounds matter where long has 64 bits and ERANGE comes too late. "12.5" gives
    // 12, "abc" gives 1, and "0" or "-3" are taken as they stand.
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 1;
    return static_cast<int32_t>(value);
}

// Pages follow the questions' trailing numbers (q1, q2, q10), then ids
// without one; equal numbers by the id text, so no question hides another.
struct QuestionKey
{
    bool numbered = false;
    // Kept as digits, not as an integer, so numbers of any length can be compared without
    // overflow.
    std::wstring number; // without leading zeros
    std::wstring id;

    explicit QuestionKey(const std::wstring& text) : id(text)
    {
        size_t start = text.size();
        while (start > 0 && std::iswdigit(text[start - 1]) && text[start - 1] <= L'9')
            --start;
        if (start == text.size())
            return;
        numbered = true;
        number = text.substr(start);
        const size_t first = number.find_first_not_of(L'0');
        number = first == std::wstring::npos ? std::wstring() : number.substr(first);
    }

    bool operator<(const QuestionKey& other) const
    {
        if (numbered != other.numbered)
            return numbered;
        // Without leading zeros the shorter number is the smaller one: 9 comes before 10, which a
        // plain text comparison would reverse. "q0" has an empty number and so comes before "q1".
        if (number.size() != other.number.size())
            return number.size() < other.number.size();
        if (number != other.number)
            return number < other.number;
        // "q1" and "q01" both have the number 1; the ids keep them apart as keys of the ordered
        // map.
        return id < other.id;
    }
};

class PoolReader
{
public:
    PoolReader(YOSZipFileIO* zip, YOMBankPool& pool) : m_zip(zip), m_pool(pool) {}

    void ReadManifest(const YOMBankImageLoader& loadImage);

private:
    void LoadImages(const std::wstring& baseUrl, const std::vector<std::wstring>& sources,
                    const YOMBankImageLoader& loadImage);
    void ReadPool(const std::wstring& file);
    void ReadQuestions(YOSXMLElement* root, const wchar_t* tag, size_t maxAnswers);
    bool ReadAnswers(YOSXMLElement* element, size_t maxAnswers, YOMBankQuestion& question);
    void LeftOut(const std::wstring& reason) { ++m_pool.leftOut[reason]; }

    YOSZipFileIO* m_zip;
    YOMBankPool& m_pool;
    // Holds sources as the manifest writes them, without the base URL, because the src of an img
    // tag is looked up here unchanged.
    YOMBankImageTable m_images;
    // An entry with empty answers is registered but not yet filled.
    std::map<std::wstring, YOMBankQuestion> m_questions; // by id
};

void PoolReader::ReadManifest(const YOMBankImageLoader& loadImage)
{
    std::wstring problem;
    std::wstring file;
    std::wstring baseUrl;
    std::vector<std::wstring> sources;
    const YDKPtr<YOSXMLDocument> manifest = ReadXml(m_zip, kManifest, kBankMaxPool, &problem);
    if (!manifest.IsNull())
    {
        const YDKPtr<YOSXMLElement> resource =
            Child(Child(Child(manifest.Get(), L"manifest").Get(), L"resources").Get(), L"resource");
        file = AttributeOf(resource.Get(), L"file");
        baseUrl = AttributeOf(resource.Get(), L"baseurl");
        for (const YDKPtr<YOSXMLElement>& entry : Children(resource.Get(), L"file"))
            sources.push_back(AttributeOf(entry.Get(), L"href"));
    }
    // Runs before the test for a pool file, so loadImage may be called even when nothing is
    // imported.
    LoadImages(baseUrl, sources, loadImage);
    if (file.empty())
    {
        m_pool.result = YOM_BANK_NOTHING_TO_IMPORT;
        m_pool.failure = manifest.IsNull() ? problem : L"the manifest names no pool file";
        return;
    }
    ReadPool(file);
}

void PoolReader::LoadImages(const std::wstring& baseUrl, const std::vector<std::wstring>& sources,
                            const YOMBankImageLoader& loadImage)
{
    for (const std::wstring& source : sources)
    {
        const std::wstring entry = baseUrl + L"/" + source;
        if (!m_zip->OpenEntry(entry.c_str()))
            continue;
        uint32_t size = 0;
        std::string bytes;
        // An image that is too large, unreadable or refused by the loader stays out of m_images,
        // and its img tags then yield no item. An empty loadImage is tested for because calling it
        // would throw.
        if (!SizeWithin(m_zip, kBankMaxImage, &size))
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The image %ls of a question bank is larger than %u MiB; left out\n",
                    entry.c_str(), unsigned(kBankMaxImage >> 20));
        else if (ReadBytes(m_zip, size, &bytes) && loadImage && loadImage(source, LowerExtension(source), bytes))
            m_images.insert(source);
        m_zip->CloseEntry();
    }
}

void PoolReader::ReadPool(const std::wstring& file)
{
    std::wstring problem;
    const YDKPtr<YOSXMLDocument> document = ReadXml(m_zip, file, kBankMaxPool, &problem);
    const YDKPtr<YOSXMLElement> root = Child(document.Get(), L"POOL");
    const YDKPtr<YOSXMLElement> list = Child(root.Get(), L"QUESTIONLIST");
    // Null passes down from document to root to list, so this one test covers all three. The
    // failure text then checks them in that order, as a load problem also leaves root null.
    if (list.IsNull())
    {
        m_pool.result = YOM_BANK_NOTHING_TO_IMPORT;
        m_pool.failure = !problem.empty() ? problem
                         : root.IsNull()  ? L"the pool " + file + L" has no POOL"
                                          : L"the pool " + file + L" has no QUESTIONLIST";
        return;
    }
    for (const YDKPtr<YOSXMLElement>& entry : Children(list.Get(), L"QUESTION"))
    {
        const std::wstring questionClass = AttributeOf(entry.Get(), L"class");
        int32_t kind = 0;
        if (questionClass == L"QUESTION_TRUEFALSE")
            kind = YOM_BANK_TRUE_FALSE;
        else if (questionClass == L"QUESTION_MULTIPLECHOICE")
            kind = YOM_BANK_MULTIPLE_CHOICE;
        const std::wstring id = AttributeOf(entry.Get(), L"id");
        if (kind == 0)
        {
            LeftOut(L"class " + questionClass);
            continue;
        }
        if (id.empty())
        {
            LeftOut(L"no id");
            continue;
        }
        YOMBankQuestion question;
        question.id = id;
        question.kind = kind;
        question.points = ReadPoints(AttributeOf(entry.Get(), L"points"));
        // A repeated id replaces the earlier entry; no answers are lost, since none are read
        // before the list is done.
        m_questions[id] = question;
    }
    // An id filled by one call is skipped by the next, so the order of the calls decides between
    // elements with the same id. The number is the most answers a question keeps.
    ReadQuestions(root.Get(), L"QUESTION_MULTIPLECHOICE", 5);
    ReadQuestions(root.Get(), L"QUESTION_MULTIPLEANSWER", 5);
    ReadQuestions(root.Get(), L"QUESTION_TRUEFALSE", 2);

    // m_questions is sorted by id text, which puts q10 before q2; this second map gives the page
    // order.
    std::map<QuestionKey, YOMBankQuestion> ordered;
    for (auto& [id, question] : m_questions)
    {
        if (question.answers.empty())
            LeftOut(L"no question element");
        else
            ordered.emplace(QuestionKey(id), std::move(question));
    }
    for (auto& entry : ordered)
        m_pool.questions.push_back(std::move(entry.second));
    if (m_pool.questions.empty())
    {
        m_pool.result = YOM_BANK_NOTHING_TO_IMPORT;
        m_pool.failure = L"no question of the pool " + file + L" can be imported";
    }
}

void PoolReader::ReadQuestions(YOSXMLElement* root, const wchar_t* tag, size_t maxAnswers)
{
    for (const YDKPtr<YOSXMLElement>& element : Children(root, tag))
    {
        const auto found = m_questions.find(AttributeOf(element.Get(), L"id"));
        if (found == m_questions.end() || !found->second.answers.empty())
            continue;
        // Filled as a copy and stored only when complete, so non-empty answers always mean a
        // finished question. On failure the entry is erased, which keeps it from being counted
        // again as having no question element.
        YOMBankQuestion question = found->second;
        const YDKPtr<YOSXMLElement> text = Child(Child(element.Get(), L"BODY").Get(), L"TEXT");
        if (text.IsNull() || !YOMBankConvertHtml(YOMBankElementText(text.Get()), m_images, &question.items))
        {
            LeftOut(L"no text");
            m_questions.erase(found);
            continue;
        }
        if (!ReadAnswers(element.Get(), maxAnswers, question))
        {
            m_questions.erase(found);
            continue;
        }
        found->second = std::move(question);
    }
}

bool PoolReader::ReadAnswers(YOSXMLElement* element, size_t maxAnswers, YOMBankQuestion& question)
{
    const std::wstring correct =
        AttributeOf(Child(Child(element, L"GRADABLE").Get(), L"CORRECTANSWER").Get(), L"answer_id");
    if (correct.empty())
    {
        LeftOut(L"no correct answer");
        return false;
    }
    // In the pool's order, so the letters match the printed bank; the last
    // place is kept for the correct answer.
    std::vector<std::pair<std::wstring, YOMBankItems>> answers;
    bool seenCorrect = false;
    for (const YDKPtr<YOSXMLElement>& answer : Children(element, L"ANSWER"))
    {
        // With a limit of 5 and the sixth answer correct, the first four are kept, the fifth is
        // passed over and the sixth takes the last place. The list can thus be full only after the
        // correct answer was seen, and this break never loses it.
        if (answers.size() >= maxAnswers)
            break;
        const std::wstring id = AttributeOf(answer.Get(), L"id");
        if (id.empty())
            continue;
        const bool isCorrect = id == correct;
        if (isCorrect)
            seenCorrect = true;
        else if (!seenCorrect && answers.size() + 1 == maxAnswers)
            continue;
        YOMBankItems items;
        const YDKPtr<YOSXMLElement> text = Child(answer.Get(), L"TEXT");
        if (text.IsNull() || !YOMBankConvertHtml(YOMBankElementText(text.Get()), m_images, &items))
        {
            if (isCorrect)
            {
                LeftOut(L"the correct answer has no text");
                return false;
            }
            continue;
        }
        // A repeated id replaces the earlier text but keeps its place, so each id, and with it the
        // correct mark, occurs once.
        const auto same = std::find_if(answers.begin(), answers.end(),
                                       [&](const std::pair<std::wstring, YOMBankItems>& a) { return a.first == id; });
        if (same != answers.end())
            same->second = std::move(items);
        else
            answers.emplace_back(id, std::move(items));
    }
    // seenCorrect is set before the text is read, but a correct answer without text has already
    // returned, so here it means that the answer is stored.
    if (!seenCorrect || answers.size() < 2)
    {
        LeftOut(seenCorrect ? L"fewer than two answers" : L"the correct answer is not among the answers");
        return false;
    }
    for (auto& [id, items] : answers)
        question.answers.push_back(YOMBankAnswer{std::move(items), id == correct});
    return true;
}
} // namespace

YOMBankPool YOMBankReadPackage(const wchar_t* path, const YOMBankImageLoader& loadImage)
{
    YOMBankPool pool;
    YDKPtr<YOSZipFileIO> zip;
    if (path == nullptr || g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull() ||
        !zip->Open(path, YOS_IO_READ))
    {
        pool.result = YOM_BANK_NOT_ZIP;
        pool.failure = L"the file is no zip archive";
        return pool;
    }
    // The reader borrows the zip and the pool. As a temporary it is gone at the end of this
    // statement, before the zip is closed and the pool returned.
    PoolReader(zip.Get(), pool).ReadManifest(loadImage);
    zip->Close();
    return pool;
}
