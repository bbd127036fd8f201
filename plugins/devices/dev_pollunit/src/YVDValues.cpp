/*
 * Implements the question, assessment, response and feedback objects, plus the helpers that turn
 * wide strings into string and array objects and back. Getters and setters lock the object's own
 * mutex for one call, so a single call is consistent but a series of calls is not. Setters that
 * take objects read or clone them before locking and store the result only if that worked, so a
 * refused call keeps the old value. Pictures are cloned on the way in and on the way out.
 */
#include "YVDValues.h"

#include "YDKGlobals.h"
#include "ygs/YGSGraphics.h"
#include "YVMManager.h"

namespace
{
using Guard = std::lock_guard<std::mutex>;

// Clones through the generic object interface, then asks the clone for the image interface. The
// caller's pointer gets its own reference from that query, while the local one is released on
// return. A null image is a failure, so callers that allow empty slots test for null first.
bool Copy(YGSImage* image, YGSImage** out)
{
    *out = nullptr;
    YDKPtr<YOSObject> clone;
    return image != nullptr && image->Clone(&clone) && !clone.IsNull() &&
           clone->QueryInterface(IID_YGSImage, reinterpret_cast<void**>(out)) && *out != nullptr;
}

// The vote model's view of a vote-device question: the four operations the
// two interfaces share read the question; the rest refuse.
class QuestionVoteFace final : public YDKCounted<YVMQuestion>
{
public:
    // Holds a reference to the question, so the question lives at least as long as the face. The
    // question keeps no pointer back, which avoids a reference cycle.
    explicit QuestionVoteFace(YVDQuestion* question) : m_question(question) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        // Asking a face for the vote interface returns the same face with one more reference;
        // asking the question for it builds a new face each time.
        if (out != nullptr && YOSIsEqualId(id, IID_YVMQuestion))
        {
            Retain();
            *out = static_cast<YVMQuestion*>(this);
            return 1;
        }
        // Every other id is the question's, so both share one identity.
        return m_question->QueryInterface(id, out);
    }
    int32_t GetID() override { return static_cast<int32_t>(m_question->GetID()); }
    int32_t GetType() override { return static_cast<int32_t>(m_question->GetType()); }
    YOSBOOL GetText(YOSString** out) override { return m_question->GetText(out); }
    YOSBOOL GetAnswers(YOSArray** out) override { return m_question->GetAnswers(out); }
    YOSBOOL GetCorrectAnswer(int32_t*) override { return 0; }
    YOSBOOL GetWeight(float*) override { return 0; }
    YOSBOOL GetAllowPartialCredit() override { return 0; }
    YOSBOOL GetRequiredResponses(int32_t*) override { return 0; }
    YOSBOOL SetText(const wchar_t*) override { return 0; }
    YOSBOOL SetAnswers(YOSArray*, uint32_t) override { return 0; }
    YOSBOOL SetCorrectAnswer(int32_t) override { return 0; }
    YOSBOOL SetWeight(float) override { return 0; }
    YOSBOOL SetAllowPartialCredit(YOSBOOL) override { return 0; }
    // Refused even if the question holds a picture. Refuse still clears the caller's pointer, so
    // no stale value is left in it.
    YOSBOOL GetImage(YGSBitmapImage** out) override { return Refuse(out); }
    YOSBOOL SetImage(YGSImage*) override { return 0; }
    YOSBOOL GetSession(YVMSession** out) override { return Refuse(out); }
    uint32_t GetResponseCount() override { return 0; }
    YOSBOOL SetResponse(YVMStudent*, int32_t, int32_t) override { return 0; }
    YOSBOOL SetTextResponse(YVMStudent*, YOSArray*, int32_t) override { return 0; }
    YOSBOOL GetResponse(YVMStudent*, int32_t*, int32_t*) override { return 0; }
    YOSBOOL GetTextResponse(YVMStudent*, YOSArray** answers, int32_t*) override { return Refuse(answers); }
    YOSBOOL GetStudentResult(YVMStudent*, YVMStudentResponse** out) override { return Refuse(out); }
    YOSBOOL GetResponses(YOSMap** out) override { return Refuse(out); }
    YOSBOOL GetStatistics(int32_t*, int32_t*, int32_t*) override { return 0; }
    YOSBOOL SetResponseScore(YVMStudent*, float) override { return 0; }
    YOSBOOL GetStudentScore(YVMStudent*, float*, float*) override { return 0; }
    YOSBOOL GetAverageScore(float*, float*) override { return 0; }
    YOSBOOL GetAnswerCount(int32_t, int32_t*, int32_t*) override { return 0; }
    YOSBOOL GetCorrectCount(int32_t*, int32_t*) override { return 0; }

private:
    ~QuestionVoteFace() override = default;
    template <class T> static YOSBOOL Refuse(T** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    YDKPtr<YVDQuestion> m_question;
};

// Callers name only Impl; Interface is deduced from the type of out.
template <class Impl, class Interface> bool Make(Interface** out)
{
    if (out == nullptr)
        return false;
    *out = new Impl();
    return true;
}
} // namespace

bool YVDNewQuestion(YVDQuestion** out)
{
    return Make<YVDQuestionImpl>(out);
}
bool YVDNewAssessment(YVDAssessment** out)
{
    return Make<YVDAssessmentImpl>(out);
}
bool YVDNewResponse(YVDResponse** out)
{
    return Make<YVDResponseImpl>(out);
}
bool YVDNewFeedback(YVDFeedback** out)
{
    return Make<YVDFeedbackImpl>(out);
}

bool YVDMakeString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // Without an object factory no string can be made, so the text getters built on this return
    // failure while the plain number getters go on working.
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) && *out != nullptr;
}

bool YVDMakeStringArray(const std::vector<std::wstring>& texts, YOSArray** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // Filled locally and handed over by Detach at the end. If one string fails, the partial array
    // is released and *out stays null.
    YDKPtr<YOSArray> array;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&array) || array.IsNull())
        return false;
    for (const std::wstring& text : texts)
    {
        YDKPtr<YOSString> item;
        if (!YVDMakeString(text, &item))
            return false;
        array->Add(item.Get());
    }
    *out = array.Detach();
    return true;
}

bool YVDTextsOf(YOSArray* array, std::vector<std::wstring>* texts)
{
    // A null array reads as no texts and succeeds, so a caller that wants to refuse null tests for
    // it first, as SetAnswers does. On false, texts holds the items read before the failing one.
    texts->clear();
    const uint32_t count = array != nullptr ? array->GetCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YOSString> text;
        // One missing or non-string item fails the whole read; skipping it would shift the later
        // texts to other positions.
        if (!array->GetAt(i, &item) || item == nullptr ||
            !item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&text)) || text.IsNull())
            return false;
        texts->push_back(YVDTextOf(text.Get()));
    }
    return true;
}

std::wstring YVDTextOf(YOSString* text)
{
    // A null string object and a null buffer both read as empty text. The copy ends at the first
    // null character.
    const wchar_t* buffer = text != nullptr ? text->GetBuffer() : nullptr;
    return buffer != nullptr ? std::wstring(buffer) : std::wstring();
}

// Question

YOSBOOL YVDQuestionImpl::QueryInterface(const YOSIID& id, void** out)
{
    // The vote interface is served by a separate object rather than by a cast, so its pointer
    // differs from the question's.
    if (out != nullptr && YOSIsEqualId(id, IID_YVMQuestion))
    {
        *out = static_cast<YVMQuestion*>(new QuestionVoteFace(this));
        return 1;
    }
    return YOSQueryInterfaceAs<YVDQuestion>(this, id, out);
}

uint32_t YVDQuestionImpl::GetID()
{
    Guard guard(m_lock);
    return m_nId;
}

uint32_t YVDQuestionImpl::GetType()
{
    Guard guard(m_lock);
    return m_nType;
}

YOSBOOL YVDQuestionImpl::GetText(YOSString** out)
{
    Guard guard(m_lock);
    return YVDMakeString(m_text, out);
}

YOSBOOL YVDQuestionImpl::GetAnswers(YOSArray** out)
{
    Guard guard(m_lock);
    // No answers is reported as 0 with a null array, not as an empty array.
    if (m_answers.empty())
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // Built with m_lock held. std::mutex is not recursive, so nothing called from here may come
    // back into this question.
    return YVDMakeStringArray(m_answers, out);
}

YOSBOOL YVDQuestionImpl::GetAnswerImages(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    Guard guard(m_lock);
    YDKPtr<YOSArray> array;
    if (m_answerImages.empty() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&array) ||
        array.IsNull())
        return 0;
    // An answer without a picture keeps its place as an empty slot.
    for (const YDKPtr<YGSImage>& image : m_answerImages)
    {
        YDKPtr<YGSImage> copy;
        // An empty slot leaves copy null and is added as it is; a picture that cannot be cloned
        // fails the whole call. With pictures for answers 0 and 2 only, the array still has three
        // entries.
        if (!image.IsNull() && !Copy(image.Get(), &copy))
            return 0;
        array->Add(copy.Get());
    }
    *out = array.Detach();
    return 1;
}

YOSBOOL YVDQuestionImpl::GetImage(YGSImage** out)
{
    if (out == nullptr)
        return 0;
    Guard guard(m_lock);
    return Copy(m_image.Get(), out);
}

uint32_t YVDQuestionImpl::GetExtraValue()
{
    Guard guard(m_lock);
    return m_nExtra;
}

YOSBOOL YVDQuestionImpl::SetID(uint32_t id)
{
    Guard guard(m_lock);
    m_nId = id;
    return 1;
}

YOSBOOL YVDQuestionImpl::SetType(uint32_t type)
{
    Guard guard(m_lock);
    m_nType = type;
    return 1;
}

YOSBOOL YVDQuestionImpl::SetText(YOSString* text)
{
    // The text is read before the lock is taken, so the string object's code does not run under
    // it. A null string clears the text.
    std::wstring value = YVDTextOf(text);
    Guard guard(m_lock);
    m_text = std::move(value);
    return 1;
}

YOSBOOL YVDQuestionImpl::SetAnswers(YOSArray* answers)
{
    std::vector<std::wstring> texts;
    // Null is refused here, while an empty array is accepted and clears the answers.
    if (answers == nullptr || !YVDTextsOf(answers, &texts))
        return 0;
    Guard guard(m_lock);
    m_answers = std::move(texts);
    return 1;
}

YOSBOOL YVDQuestionImpl::SetAnswerImages(YOSArray* images)
{
    if (images == nullptr)
        return 0;
    std::vector<YDKPtr<YGSImage>> copies;
    for (uint32_t i = 0; i < images->GetCount(); ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YGSImage> image, copy;
        if (!images->GetAt(i, &item))
            return 0;
        // A null item is kept as a null copy, so picture i still belongs to answer i. An item that
        // is no image, or cannot be cloned, refuses the whole list before the old one is touched.
        if (item != nullptr &&
            (!item->QueryInterface(IID_YGSImage, reinterpret_cast<void**>(&image)) || !Copy(image.Get(), &copy)))
            return 0;
        copies.push_back(std::move(copy));
    }
    Guard guard(m_lock);
    m_answerImages = std::move(copies);
    return 1;
}

YOSBOOL YVDQuestionImpl::SetImage(YGSImage* image)
{
    YDKPtr<YGSImage> copy;
    // Copy fails on null, so passing null leaves the present image in place and does not clear it.
    if (!Copy(image, &copy))
        return 0;
    Guard guard(m_lock);
    m_image = std::move(copy);
    return 1;
}

YOSBOOL YVDQuestionImpl::SetExtraValue(uint32_t value)
{
    Guard guard(m_lock);
    m_nExtra = value;
    return 1;
}

std::vector<std::wstring> YVDQuestionImpl::GetSecondTexts()
{
    Guard guard(m_lock);
    return m_secondTexts;
}

void YVDQuestionImpl::SetSecondTexts(std::vector<std::wstring> texts)
{
    Guard guard(m_lock);
    m_secondTexts = std::move(texts);
}

// Assessment

YOSBOOL YVDAssessmentImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVDAssessment>(this, id, out);
}

uint32_t YVDAssessmentImpl::GetOptions()
{
    Guard guard(m_lock);
    return m_nOptions;
}

YOSBOOL YVDAssessmentImpl::SetOptions(uint32_t options)
{
    Guard guard(m_lock);
    m_nOptions = options;
    return 1;
}

YOSBOOL YVDAssessmentImpl::GetQuestions(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSList> list;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
        return 0;
    Guard guard(m_lock);
    // The list receives the held questions themselves, not clones, so a change made through the
    // list is seen by the assessment as well. The list is separate, though: adding to it or
    // removing from it does not alter m_questions.
    for (const YDKPtr<YVDQuestion>& question : m_questions)
        list->AddTail(question.Get());
    *out = list.Detach();
    return 1;
}

YOSBOOL YVDAssessmentImpl::HasEntryQuestions()
{
    Guard guard(m_lock);
    return m_bEntry;
}

YOSBOOL YVDAssessmentImpl::AddQuestion(YVDQuestion* question)
{
    if (question == nullptr)
        return 0;
    // Asked before m_lock is taken, because GetType locks the question. The type is sampled at
    // this moment, so set it before adding the question.
    const bool entry = YVDIsEntryQuestionType(question->GetType());
    Guard guard(m_lock);
    m_questions.emplace_back(question);
    // Adding can only turn the flag on; RemoveQuestion and ClearQuestions are what turn it off.
    m_bEntry = m_bEntry || entry;
    return 1;
}

YOSBOOL YVDAssessmentImpl::RemoveQuestion(YVDQuestion* question)
{
    Guard guard(m_lock);
    // Taken before the loop and compared at the end to tell whether anything was removed.
    const size_t before = m_questions.size();
    std::vector<YDKPtr<YVDQuestion>> kept;
    // Compares pointers, not ids. A question added twice loses both entries in one call, and the
    // others keep their order.
    for (YDKPtr<YVDQuestion>& held : m_questions)
        if (held.Get() != question)
            kept.push_back(std::move(held));
    m_questions = std::move(kept);
    // The removed question may have been the only entry question, so the flag is worked out again
    // from those left. GetType locks each question while this lock is held: the order is
    // assessment first, then question.
    m_bEntry = false;
    for (const YDKPtr<YVDQuestion>& held : m_questions)
        m_bEntry = m_bEntry || YVDIsEntryQuestionType(held->GetType());
    return m_questions.size() != before;
}

YOSBOOL YVDAssessmentImpl::ClearQuestions()
{
    // Declared before the guard so that it is destroyed after it: the questions are released once
    // m_lock is free, and their destructors do not run under it.
    std::vector<YDKPtr<YVDQuestion>> gone;
    Guard guard(m_lock);
    gone.swap(m_questions);
    m_bEntry = false;
    return 1;
}

// Response

YOSBOOL YVDResponseImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVDResponse>(this, id, out);
}

int32_t YVDResponseImpl::GetStudentID()
{
    Guard guard(m_lock);
    return m_nStudent;
}

int32_t YVDResponseImpl::GetUnit()
{
    Guard guard(m_lock);
    return m_nUnit;
}

YOSBOOL YVDResponseImpl::SetStudentID(int32_t id)
{
    Guard guard(m_lock);
    m_nStudent = id;
    return 1;
}

YOSBOOL YVDResponseImpl::SetUnit(int32_t unit)
{
    Guard guard(m_lock);
    m_nUnit = unit;
    return 1;
}

int32_t YVDResponseImpl::GetQuestionID()
{
    Guard guard(m_lock);
    return m_nQuestion;
}

YOSBOOL YVDResponseImpl::SetQuestionID(int32_t id)
{
    Guard guard(m_lock);
    m_nQuestion = id;
    return 1;
}

int32_t YVDResponseImpl::GetResponse()
{
    Guard guard(m_lock);
    // Texts win over values, whatever the values hold. Without texts, the values {3} read as 3,
    // {1, 4} as YVD_RESPONSE_MULTIPLE and none as -1.
    if (!m_texts.empty())
        return YVD_RESPONSE_TEXT;
    if (m_values.size() > 1)
        return YVD_RESPONSE_MULTIPLE;
    // Nothing answered reads as -1, like the other fields left unset.
    return m_values.empty() ? -1 : static_cast<int32_t>(m_values.front());
}

int32_t YVDResponseImpl::GetResponses(uint32_t* values, uint32_t capacity)
{
    Guard guard(m_lock);
    const uint32_t count = static_cast<uint32_t>(m_values.size());
    // A null buffer asks for the count only, so a caller can size its buffer and call again. The
    // values may change between the two calls, which is why the capacity is checked anew.
    if (values == nullptr)
        return static_cast<int32_t>(count);
    // All or nothing: three values and room for two give -1, and the buffer is not written.
    if (capacity < count)
        return -1;
    std::copy(m_values.begin(), m_values.end(), values);
    return static_cast<int32_t>(count);
}

YOSBOOL YVDResponseImpl::GetTexts(YOSArray** out)
{
    Guard guard(m_lock);
    // An empty list is reported as failure with a null array, as in YVDQuestionImpl::GetAnswers.
    if (m_texts.empty())
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return YVDMakeStringArray(m_texts, out);
}

YOSBOOL YVDResponseImpl::SetResponse(uint32_t value)
{
    Guard guard(m_lock);
    // Replaces the values but not the texts, so a response that still holds texts goes on reading
    // as YVD_RESPONSE_TEXT.
    m_values.assign(1, value);
    return 1;
}

YOSBOOL YVDResponseImpl::SetResponses(const uint32_t* values, uint32_t count)
{
    // Null is allowed only with a count of 0, which clears the values.
    if (values == nullptr && count != 0)
        return 0;
    Guard guard(m_lock);
    m_values.assign(values, values + count);
    return 1;
}

YOSBOOL YVDResponseImpl::SetTexts(YOSArray* texts)
{
    std::vector<std::wstring> copy;
    // Null clears the texts here, unlike SetAnswers, which refuses it. A failed read returns
    // before the stored texts are touched.
    if (texts != nullptr && !YVDTextsOf(texts, &copy))
        return 0;
    // SetTextList takes the lock itself; holding m_lock across this call would deadlock.
    SetTextList(std::move(copy));
    return 1;
}

int32_t YVDResponseImpl::GetValue()
{
    Guard guard(m_lock);
    return m_nValue;
}

YOSBOOL YVDResponseImpl::SetValue(int32_t value)
{
    Guard guard(m_lock);
    m_nValue = value;
    return 1;
}

std::vector<uint32_t> YVDResponseImpl::Values()
{
    Guard guard(m_lock);
    // Returned by value: the copy is made under the lock, and the caller can walk it without
    // holding one.
    return m_values;
}

std::vector<std::wstring> YVDResponseImpl::Texts()
{
    Guard guard(m_lock);
    return m_texts;
}

void YVDResponseImpl::SetTextList(std::vector<std::wstring> texts)
{
    Guard guard(m_lock);
    m_texts = std::move(texts);
}

// Feedback

YOSBOOL YVDFeedbackImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVDFeedback>(this, id, out);
}

int32_t YVDFeedbackImpl::GetStudentID()
{
    Guard guard(m_lock);
    return m_nStudent;
}

int32_t YVDFeedbackImpl::GetUnit()
{
    Guard guard(m_lock);
    return m_nUnit;
}

uint32_t YVDFeedbackImpl::GetKind()
{
    Guard guard(m_lock);
    return m_nKind;
}

int32_t YVDFeedbackImpl::GetValue()
{
    Guard guard(m_lock);
    return m_nValue;
}

YOSBOOL YVDFeedbackImpl::GetText(YOSString** out)
{
    Guard guard(m_lock);
    // An empty text still yields a string object, so 0 means that the string could not be made,
    // not that there is no text.
    return YVDMakeString(m_text, out);
}

YOSBOOL YVDFeedbackImpl::SetStudentID(int32_t id)
{
    Guard guard(m_lock);
    m_nStudent = id;
    return 1;
}

YOSBOOL YVDFeedbackImpl::SetUnit(int32_t unit)
{
    Guard guard(m_lock);
    m_nUnit = unit;
    return 1;
}

YOSBOOL YVDFeedbackImpl::SetKind(uint32_t kind)
{
    Guard guard(m_lock);
    m_nKind = kind;
    return 1;
}

YOSBOOL YVDFeedbackImpl::SetValue(int32_t value)
{
    Guard guard(m_lock);
    m_nValue = value;
    return 1;
}

YOSBOOL YVDFeedbackImpl::SetText(YOSString* text)
{
    // Read before locking, as in YVDQuestionImpl::SetText; a null string stores an empty text.
    std::wstring value = YVDTextOf(text);
    Guard guard(m_lock);
    m_text = std::move(value);
    return 1;
}
