/*
 * Prints a self-paced test by expanding an HTML template with the host's questions, saving the
 * page in the temporary folder and handing it to the desktop. Print drives the steps in order:
 * template, questions, page name, expansion, writing, opening. A failed step ends the print, so a
 * missing template or test leaves no file behind. The page name must be chosen before the
 * expansion, because the pictures saved through the callback take their numbers from it. The free
 * helpers turn missing XML, strings and paths into empty text or a fallback instead of raising
 * errors.
 */
#include "YVMVoteViewSelfPacedPrint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKLocale.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKXMLUtils.h"
#include "YOSDebug.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YOSThread.h"
#include "YOSXML.h"
#include "ygs/YGSGraphics.h"
#include "yvm/YVMVoteView.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Taken names are skipped; this many in a row means something else is wrong.
constexpr uint32_t kNameTries = 1000;

// A missing attribute and an empty one both come back as empty text, so callers cannot tell them
// apart.
std::wstring Attribute(YOSXMLElement* element, const wchar_t* name)
{
    YDKPtr<YOSString> value;
    if (element == nullptr || !element->GetAttribute(name, &value) || value.IsNull() || value->GetBuffer() == nullptr)
        return std::wstring();
    return value->GetBuffer();
}

// The element's CDATA sections and text nodes, in order.
std::wstring Content(YOSXMLNode* element)
{
    // Pieces are joined without a separator: a text node "a", a CDATA section "b" and a text node
    // "c" give "abc".
    std::wstring text;
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        const uint32_t kind = child->GetNodeType();
        YDKPtr<YOSXMLCharacterData> data;
        YDKPtr<YOSString> part;
        if ((kind == YOS_XML_CDATA_SECTION_NODE || kind == YOS_XML_TEXT_NODE) &&
            child->QueryInterface(IID_YOSXMLCharacterData, data.Receive()) && data->GetData(&part) &&
            !part.IsNull() && part->GetBuffer() != nullptr)
            text += part->GetBuffer();
        return true;
    });
    return text;
}

// The text of the element's own STRING of that NAME, else the key itself.
// Question strings are usually CDATA, which the kit's lookup does not read.
std::wstring Resolve(YOSXMLElement* question, const std::wstring& key)
{
    YDKPtr<YOSXMLElement> resource;
    resource.Attach(YDKGetChildElement(question, L"RESOURCE"));
    YDKPtr<YOSXMLElement> table;
    table.Attach(YDKGetChildElement(resource, L"STRINGTABLE"));
    YDKPtr<YOSList> strings;
    // Without a string table the key itself is the text, so a question may carry its wording
    // directly in TEXT or ANSWER.
    if (table.IsNull() || !YDKGetChildElements(table, L"STRING", &strings) || strings.IsNull())
        return key;
    // The key stands unless a STRING matches. The first match wins, and if it has no content the
    // result is empty, not the key.
    std::wstring found = key;
    bool done = false;
    YDKPtr<YOSEnumeration> each;
    if (!strings->CreateEnumeration(&each) || each.IsNull())
        return key;
    while (!done && each->HasMore())
    {
        YOSInterface* item = nullptr;
        each->GetNext(&item);
        YDKPtr<YOSXMLElement> string;
        if (item == nullptr || !item->QueryInterface(IID_YOSXMLElement, string.Receive()))
            continue;
        YDKPtr<YOSString> name;
        if (string->GetAttribute(L"NAME", &name) && !name.IsNull() && name->GetBuffer() != nullptr &&
            key == name->GetBuffer())
        {
            found = Content(string);
            done = true;
        }
    }
    return found;
}

bool Exists(const std::wstring& path)
{
    // lstat does not follow links, so a symbolic link counts as a taken name even when its target
    // is gone.
    struct stat info;
    return ::lstat(YDKToUTF8(path.c_str()).c_str(), &info) == 0;
}

// Writes the bytes into a new file; false when the name is taken (errno
// EEXIST) or the write fails, which removes the file again.
bool WriteNewFile(const std::wstring& path, const std::string& bytes)
{
    const std::string name = YDKToUTF8(path.c_str());
    // O_CREAT with O_EXCL tests for the name and creates the file in one step, so an existing file
    // or link makes open fail with EEXIST instead of being overwritten.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may take fewer bytes than asked: of 10 bytes it may take 4, and the next round sends
    // the other 6 from offset 4. With no bytes at all the loop is skipped and an empty file counts
    // as success.
    while (done < bytes.size())
    {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    // close stands first in the condition so that the descriptor is closed even after a short
    // write; a failing close also counts as a failed write.
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    if (!ok)
        ::unlink(name.c_str());
    return ok;
}

// Gives a null pointer when the folder cannot be reached; callers test for that before using it.
YDKPtr<YOSFileSystem> TempFolder()
{
    YDKPtr<YOSFileSystem> files;
    if (!YDKCreateLocaleFileSystem(g_oRoot.Get(), &files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE))
        return YDKPtr<YOSFileSystem>();
    return files;
}

// Accepts a null file system and returns an empty path for every failure, which callers take as
// "no such path".
std::wstring FullPath(YOSFileSystem* files, const std::wstring& name)
{
    YDKPtr<YOSString> path;
    if (files == nullptr || !files->GetFullPath(name.c_str(), &path) || path.IsNull() || path->GetBuffer() == nullptr)
        return std::wstring();
    return path->GetBuffer();
}

// A string the module lacks becomes empty text here, so the page shows nothing in its place.
std::wstring ModuleString(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring();
}
} // namespace

// The returned words are meant to follow the path in the caller's log line. The output text is
// assigned on success alone and otherwise stays as it was.
std::wstring YVMReadPrintTemplate(const std::wstring& path, std::wstring* text)
{
    struct stat info;
    if (path.empty() || ::stat(YDKToUTF8(path.c_str()).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return L"missing";
    // The size is checked before reading, so an oversized file is not loaded into memory. A file
    // exactly at the limit passes.
    if (static_cast<uint64_t>(info.st_size) > YVM_PRINT_MAX_TEMPLATE_BYTES)
        return L"larger than 1 MiB";
    YDKString read;
    if (!YDKReadTextFile(path.c_str(), read))
        return L"unreadable";
    if (read.GetLength() == 0)
        return L"empty";
    // Assigning with the length copies the whole text, even past an embedded null character.
    text->assign(read.GetBuffer(), read.GetLength());
    return std::wstring();
}

// Parts that are missing leave their fields empty or at their defaults; a null element gives a
// default question rather than an error.
YVM_PRINT_QUESTION YVMReadPrintQuestion(YOSXMLElement* element)
{
    YVM_PRINT_QUESTION question;
    if (element == nullptr)
        return question;
    question.type = Attribute(element, L"TYPE");
    question.weight = Attribute(element, L"WEIGHT");
    // The comparison is exact, so "image" in lower case does not switch the question to image
    // mode.
    question.image = Attribute(element, L"DATA_TYPE") == L"IMAGE";
    YDKPtr<YOSXMLElement> text;
    text.Attach(YDKGetChildElement(element, L"TEXT"));
    // The content of TEXT serves as the key into the string table and is shown as it stands when
    // no entry matches.
    if (!text.IsNull())
        question.text = Resolve(element, Content(text));
    YDKPtr<YOSList> answers;
    YDKPtr<YOSEnumeration> each;
    if (!YDKGetChildElements(element, L"ANSWER", &answers) || answers.IsNull() ||
        !answers->CreateEnumeration(&each) || each.IsNull())
        return question;
    // One more than the expander prints, so that it sees the cut.
    while (each->HasMore() && question.answers.size() <= YVM_PRINT_MAX_ANSWERS)
    {
        YOSInterface* item = nullptr;
        each->GetNext(&item);
        YDKPtr<YOSXMLElement> answer;
        // The answer's key is looked up through the question element, because the string table is
        // the question's child and not the answer's.
        if (item != nullptr && item->QueryInterface(IID_YOSXMLElement, answer.Receive()))
            question.answers.push_back(Resolve(element, Content(answer)));
    }
    return question;
}

YVMVoteViewSelfPacedPrint::YVMVoteViewSelfPacedPrint(YVMVoteViewManagerUICallback* host) : m_pHost(host) {}

int32_t YVMVoteViewSelfPacedPrint::Retain()
{
    // Without the thread exchange service the count falls back to a plain increment, which is not
    // atomic. Release follows the same rule.
    return !g_oThreadExchange.IsNull() ? g_oThreadExchange->Increment(&m_nRef) : ++m_nRef;
}

int32_t YVMVoteViewSelfPacedPrint::Release()
{
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const int32_t count = !g_oThreadExchange.IsNull() ? g_oThreadExchange->Decrement(&m_nRef) : --m_nRef;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YVMVoteViewSelfPacedPrint::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Just the base interface is answered. The output is already null on refusal, and on success
    // the caller owns one more reference.
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

// Finds the template in the system folder and loads it. A failure is logged here, so Print returns
// without a second line.
bool YVMVoteViewSelfPacedPrint::_ReadTemplate(std::wstring* text)
{
    YDKPtr<YOSFileSystem> files;
    if (!YDKCreateLocaleFileSystem(g_oRoot.Get(), &files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->SetCurrentDirectory(L"crs_pollview"))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: no template folder; nothing printed");
        return false;
    }
    const std::wstring path = FullPath(files, L"self_paced_test.html");
    const std::wstring problem = YVMReadPrintTemplate(path, text);
    if (!problem.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: template %ls %ls; nothing printed", path.c_str(),
                problem.c_str());
        return false;
    }
    return true;
}

bool YVMVoteViewSelfPacedPrint::_ChoosePagePath()
{
    YDKPtr<YOSFileSystem> files = TempFolder();
    // The tick count is a starting point and not a guarantee: if self_paced_test_5000.html exists,
    // 5001 is tried next. Without the system service the search starts at 0.
    m_nPageNumber = !g_oSystem.IsNull() ? g_oSystem->GetTickCount() : 0;
    // Two prints within one tick get two pages.
    for (uint32_t tries = 0; !files.IsNull() && tries < kNameTries; ++tries, ++m_nPageNumber)
    {
        const std::wstring path =
            FullPath(files, L"self_paced_test_" + std::to_wstring(m_nPageNumber) + L".html");
        // This tests the name but creates nothing; Print writes the page after the expansion.
        if (!path.empty() && !Exists(path))
        {
            m_pagePath = path;
            // Pictures start at the page's number, so page 5000 begins with image_5000.png.
            m_nNextImage = m_nPageNumber;
            return true;
        }
    }
    YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: no page name in the temporary folder; nothing printed");
    return false;
}

// Called back for a question's picture while the page is expanded. The result has no name when
// there is no picture or no usable path, but it keeps name and size when encoding or writing
// fails.
YVM_PRINT_IMAGE YVMVoteViewSelfPacedPrint::_SaveImage(uint32_t number)
{
    YVM_PRINT_IMAGE saved;
    YDKPtr<YGSBitmapImage> picture;
    if (m_pHost == nullptr || !m_pHost->GetSelfPacedQuestionImage(number, &picture) || picture.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: no picture of question %u", number);
        return saved;
    }
    saved.width = picture->GetWidth();
    saved.height = picture->GetHeight();
    std::string bytes;
    // Encoding happens once, before the search for a name, so a taken name does not cost a second
    // encoding.
    const bool encoded = YDKEncodeImage(picture, YDKGetImageMimeType(L"png").GetBuffer(), &bytes);
    YDKPtr<YOSFileSystem> files = TempFolder();
    // Each picture gets a name of its own, numbered on from the page's;
    // a name already taken is never written over.
    for (uint32_t tries = 0; !files.IsNull() && tries < kNameTries; ++tries)
    {
        // The counter moves on even when the name turns out to be taken, so the next picture does
        // not try the same number again.
        const std::wstring name = L"image_" + std::to_wstring(m_nNextImage++) + L".png";
        const std::wstring path = FullPath(files, name);
        if (path.empty())
            break;
        if (!encoded)
        {
            // The page still names the picture, as when its file cannot
            // be written.
            if (Exists(path))
                continue;
            YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: picture of question %u not encoded", number);
            saved.name = name;
            return saved;
        }
        if (WriteNewFile(path, bytes))
        {
            saved.name = name;
            return saved;
        }
        // errno still comes from WriteNewFile here. A taken name leads to the next number; another
        // error, such as a full disk, would not be cured by a new name.
        if (errno != EEXIST)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: cannot write %ls", path.c_str());
            saved.name = name;
            return saved;
        }
    }
    // Reached without a temporary folder, without a path or after too many taken names: the size
    // is set but the name is left at its default.
    return saved;
}

bool YVMVoteViewSelfPacedPrint::Print(const wchar_t* className)
{
    // The old path is dropped first, so that GetPagePath does not report an earlier page after a
    // failed print.
    m_pagePath.clear();
    std::wstring text;
    if (!_ReadTemplate(&text))
        return false;
    YDKPtr<YOSList> elements;
    if (m_pHost == nullptr || !m_pHost->GetSelfPacedQuestions(&elements) || elements.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: the host has no test; nothing printed");
        return false;
    }
    YVM_PRINT_INPUT input;
    input.className = className != nullptr ? className : L"";
    input.point = ModuleString(L"STR_POINT");
    input.points = ModuleString(L"STR_POINTS");
    YDKPtr<YOSEnumeration> each;
    // If the list gives no enumeration, the print goes on with no questions instead of failing.
    if (elements->CreateEnumeration(&each) && !each.IsNull())
        // One more than is printed, so that the expander sees the cut.
        while (each->HasMore() && input.questions.size() <= YVM_PRINT_MAX_QUESTIONS)
        {
            YOSInterface* item = nullptr;
            each->GetNext(&item);
            YDKPtr<YOSXMLElement> element;
            if (item != nullptr && item->QueryInterface(IID_YOSXMLElement, element.Receive()))
                input.questions.push_back(YVMReadPrintQuestion(element));
        }
    // This must run before the expansion, since _SaveImage numbers its files from the value set
    // here.
    if (!_ChoosePagePath())
        return false;
    input.image = [this](uint32_t number) { return _SaveImage(number); };
    const YVM_PRINT_RESULT result = YVMExpandSelfPacedTest(text, input);
    // A cut is logged but does not stop the print; the questions that fit are still written.
    if (result.questionsCut)
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: only the first %u questions are printed",
                static_cast<uint32_t>(YVM_PRINT_MAX_QUESTIONS));
    if (result.answersCut)
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: only the first %u answers of a question are printed",
                static_cast<uint32_t>(YVM_PRINT_MAX_ANSWERS));
    if (!result.ok)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: the page would be too large; nothing printed");
        // Clearing the path keeps GetPagePath to pages that were really written.
        m_pagePath.clear();
        return false;
    }
    if (!YDKWriteTextFile(m_pagePath.c_str(), YDKString(result.page.c_str()), false, false))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: cannot write %ls; nothing opened", m_pagePath.c_str());
        m_pagePath.clear();
        return false;
    }
    // The path is kept when opening fails, because the page is on disk by now and can still be
    // found through GetPagePath.
    if (g_oWindowSystem.IsNull() || !g_oWindowSystem->OpenDocument(m_pagePath.c_str()))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewSelfPacedPrint: the desktop did not open %ls", m_pagePath.c_str());
        return false;
    }
    return true;
}
