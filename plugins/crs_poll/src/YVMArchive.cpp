/*
 * Supplies the shared pieces of the archive format: the words for attendance, session and question
 * codes, the progress percentage, and helpers that append elements and format attribute values.
 * One table per kind serves both directions, so a word translates back to the code it came from.
 * The helpers pass over a null element, so the result of a failed append can go straight into the
 * next helper. The serializer's own methods here answer for its type name, description and
 * extension.
 */
#include "YVMArchive.h"

#include <cwchar>
#include <cwctype>

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YVMArchiveFormat.h"
#include "YVMSerializerManagerImpl.h"

namespace
{
struct Word
{
    int32_t code;
    const wchar_t* word;
};
// Attendance and question codes start at 1, which leaves 0 free to mean an unknown word in the
// lookups below.
const Word kAttendance[] = {{1, L"PRESENT"}, {2, L"TARDY"}, {3, L"ABSENT"}, {4, L"EXCUSED"}};
const Word kSessions[] = {{YVM_SESSION_TEST, L"TEST"}, {YVM_SESSION_HOMEWORK, L"HOMEWORK"}, {YVM_SESSION_OTHER, L"OTHER"}};
const Word kQuestions[] = {{1, L"TRUE_FALSE"}, {2, L"MULTIPLE_CHOICE"}, {3, L"MULTIPLE_ANSWER"},
                           {4, L"ALPHA"},      {5, L"NUMERIC"},         {6, L"ESSAY"}};

// An unlisted code gives nullptr, which callers must test before using the word.
template <size_t N> const wchar_t* WordOf(const Word (&table)[N], int32_t code)
{
    for (const Word& entry : table)
        if (entry.code == code)
            return entry.word;
    return nullptr;
}

// The match is exact and case-sensitive; *code is left alone when the word is unknown.
template <size_t N> bool CodeOf(const Word (&table)[N], const std::wstring& word, int32_t* code)
{
    for (const Word& entry : table)
        if (word == entry.word)
        {
            *code = entry.code;
            return true;
        }
    return false;
}
} // namespace

const wchar_t* YVMAttendanceWord(int32_t value)
{
    return WordOf(kAttendance, value);
}

const wchar_t* YVMSessionWord(int32_t type)
{
    return WordOf(kSessions, type);
}

const wchar_t* YVMQuestionWord(int32_t type)
{
    return WordOf(kQuestions, type);
}

int32_t YVMAttendanceCode(const std::wstring& word)
{
    int32_t code = 0;
    return CodeOf(kAttendance, word, &code) ? code : 0;
}

// Reports an unknown word through the result, not through a 0 code, and then leaves *type as the
// caller set it.
bool YVMSessionCode(const std::wstring& word, int32_t* type)
{
    return CodeOf(kSessions, word, type);
}

int32_t YVMQuestionCode(const std::wstring& word)
{
    int32_t code = 0;
    return CodeOf(kQuestions, word, &code) ? code : 0;
}

// Multiplies first, in 64 bits, and rounds down: 2 of 3 gives 200 / 3 = 66. An empty total gives
// 0.
int32_t YVMArchivePercent(int64_t done, int64_t total)
{
    if (total <= 0 || done <= 0)
        return 0;
    if (done >= total)
        return 100;
    return static_cast<int32_t>(done * 100 / total);
}

YDKPtr<YOSXMLElement> YVMAppend(YOSXMLNode* parent, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> element;
    if (parent != nullptr)
        element.Attach(YDKAppendElement(parent, tag));
    return element;
}

void YVMAppendCData(YOSXMLElement* element, const wchar_t* text)
{
    YDKPtr<YOSXMLCharacterData> data;
    if (element != nullptr && !g_oXMLFactory.IsNull() && g_oXMLFactory->CreateCDATASection(text, &data) &&
        !data.IsNull())
        element->AppendChild(data);
}

void YVMSetInt(YOSXMLElement* element, const wchar_t* name, int32_t value)
{
    if (element != nullptr)
        element->SetAttribute(name, std::to_wstring(value).c_str());
}

// Six decimals, so 2.5 becomes 2.500000; the longest float takes 47 characters and fits.
void YVMSetReal(YOSXMLElement* element, const wchar_t* name, float value)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%f", static_cast<double>(value));
    if (element != nullptr)
        element->SetAttribute(name, text);
}

// Month first and zero padded: 7 March 2024 becomes 03/07/2024.
void YVMSetDate(YOSXMLElement* element, const wchar_t* name, const YOS_SYSTEM_TIME& date)
{
    wchar_t text[32];
    std::swprintf(text, 32, L"%.2hd/%.2hd/%.4hd", static_cast<short>(date.month), static_cast<short>(date.day),
                  static_cast<short>(date.year));
    if (element != nullptr)
        element->SetAttribute(name, text);
}

void YVMSetTime(YOSXMLElement* element, const wchar_t* name, const YOS_SYSTEM_TIME& time)
{
    wchar_t text[32];
    std::swprintf(text, 32, L"%.2hd:%.2hd:%.2hd", static_cast<short>(time.hour), static_cast<short>(time.minute),
                  static_cast<short>(time.second));
    if (element != nullptr)
        element->SetAttribute(name, text);
}

YOSBOOL YVMDatabaseSerializerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMSerializer>(this, id, out);
}

YOSBOOL YVMDatabaseSerializerImpl::GetType(YOSString** out)
{
    return out != nullptr && !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(YVM_ARCHIVE_TYPE, out);
}

YOSBOOL YVMDatabaseSerializerImpl::GetDescription(YOSString** out)
{
    return out != nullptr && !g_oObjectFactory.IsNull() &&
           g_oObjectFactory->CreateString(L"Yorelsuite Gradebook Archive", out);
}

YOSBOOL YVMDatabaseSerializerImpl::GetExtension(YOSList** out)
{
    if (out == nullptr || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    YDKPtr<YOSString> extension;
    if (g_oObjectFactory->CreateString(L"yva", &extension))
        (*out)->AddTail(extension);
    return 1;
}
