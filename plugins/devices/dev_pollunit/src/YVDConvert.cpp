/*
 * Copies votes between their interface objects and plain form structs, which the YVDRead and
 * YVDWrite calls turn from and into bytes. One direction walks an assessment down to its
 * questions, answers and pictures; the other builds the questions first and then fills the
 * assessment. The object and form conversions gather their result in a local and hand it over
 * after the last step that can fail, so a refused conversion leaves the caller's object as it was.
 * No state is kept between calls.
 */
#include "YVDConvert.h"

#include <algorithm>

#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YVDValues.h"

namespace
{
// Collects the elements as T, each with its own reference. A null collection fails, an empty one
// succeeds with nothing added. On a failure half way `out` keeps the elements before it, so
// callers pass a local vector and drop it.
template <class T> bool Each(YOSCollection* collection, const YOSIID& id, std::vector<YDKPtr<T>>* out)
{
    YDKPtr<YOSEnumeration> items;
    if (collection == nullptr || !collection->CreateEnumeration(&items) || items.IsNull())
        return false;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<T> typed;
        if (!items->GetNext(&item) || item == nullptr || !item->QueryInterface(id, reinterpret_cast<void**>(&typed)))
            return false;
        out->push_back(std::move(typed));
    }
    return true;
}

// A null image succeeds with an empty string, the form's mark for "no picture". An encoder that
// yields no bytes therefore has to count as a failure, or the picture would vanish unnoticed.
bool Encode(YGSImage* image, std::string* png)
{
    png->clear();
    return image == nullptr || (YDKEncodeImage(image, L"image/png", png) && !png->empty());
}

bool Decode(const std::string& png, YGSImage** out)
{
    YDKPtr<YGSBitmapImage> bitmap;
    if (!YDKDecodeImage(png.data(), png.size(), L"image/png", &bitmap) || bitmap.IsNull())
        return false;
    *out = bitmap.Detach();
    return true;
}
} // namespace

bool YVDQuestionToForm(YVDQuestion* question, YVDQuestionForm* out)
{
    if (question == nullptr)
        return false;
    YVDQuestionForm form;
    form.type = question->GetType();
    form.id = question->GetID();
    form.extraValue = question->GetExtraValue();
    YDKPtr<YOSString> text;
    if (question->GetText(&text))
        form.text = YVDTextOf(text.Get());
    YDKPtr<YOSArray> answers, images;
    // A question that reports no answers is converted without them; answers that exist but cannot
    // be turned into text fail the whole question.
    if (question->GetAnswers(&answers) && !YVDTextsOf(answers.Get(), &form.answers))
        return false;
    // Second texts are read from this plug-in's own question class; another implementation of
    // YVDQuestion yields a null cast and goes without.
    if (auto* own = dynamic_cast<YVDQuestionImpl*>(question))
        form.secondTexts = own->GetSecondTexts();
    const uint32_t pictures = question->GetAnswerImages(&images) ? images->GetCount() : 0;
    for (uint32_t i = 0; i < pictures; ++i)
    {
        YOSInterface* item = nullptr; // borrowed; none for an answer without a picture
        YDKPtr<YGSImage> picture;
        // The slot is added before the picture is looked at, so positions stay aligned: pictures
        // on answers 0 and 2 of three give {png, "", png}.
        form.answerImages.emplace_back();
        if (!images->GetAt(i, &item) ||
            (item != nullptr && !item->QueryInterface(IID_YGSImage, reinterpret_cast<void**>(&picture))) ||
            !Encode(picture.Get(), &form.answerImages.back()))
            return false;
    }
    YDKPtr<YGSImage> image;
    if (question->GetImage(&image) && !Encode(image.Get(), &form.image))
        return false;
    *out = std::move(form);
    return true;
}

bool YVDQuestionFromForm(const YVDQuestionForm& form, YVDQuestion** out)
{
    YDKPtr<YVDQuestion> question;
    YDKPtr<YOSString> text;
    if (out == nullptr || !YVDNewQuestion(&question) || !YVDMakeString(form.text, &text))
        return false;
    question->SetType(form.type);
    question->SetID(form.id);
    question->SetExtraValue(form.extraValue);
    question->SetText(text.Get());
    YDKPtr<YOSArray> answers;
    // Without answers nothing is set, and the question keeps the state it was created with.
    if (!form.answers.empty() && (!YVDMakeStringArray(form.answers, &answers) || !question->SetAnswers(answers.Get())))
        return false;
    // Relies on YVDNewQuestion making a YVDQuestionImpl; the cast is not checked at run time.
    static_cast<YVDQuestionImpl*>(question.Get())->SetSecondTexts(form.secondTexts);
    if (!form.answerImages.empty())
    {
        YDKPtr<YOSArray> images;
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&images) || images.IsNull())
            return false;
        for (const std::string& png : form.answerImages)
        {
            // An answer without a picture keeps its place as an empty slot.
            YDKPtr<YGSImage> picture;
            if (!png.empty() && !Decode(png, &picture))
                return false;
            images->Add(picture.Get());
        }
        if (!question->SetAnswerImages(images.Get()))
            return false;
    }
    YDKPtr<YGSImage> image;
    if (!form.image.empty() && (!Decode(form.image, &image) || !question->SetImage(image.Get())))
        return false;
    *out = question.Detach();
    return true;
}

// One question that cannot be converted fails the assessment, and `out` stays untouched.
bool YVDAssessmentToForm(YVDAssessment* assessment, YVDAssessmentForm* out)
{
    YDKPtr<YOSList> list;
    std::vector<YDKPtr<YVDQuestion>> questions;
    if (assessment == nullptr || !assessment->GetQuestions(&list) || !Each(list.Get(), IID_YVDQuestion, &questions))
        return false;
    YVDAssessmentForm form;
    form.options = assessment->GetOptions();
    form.entry = assessment->HasEntryQuestions();
    form.questions.resize(questions.size());
    for (size_t i = 0; i < questions.size(); ++i)
        if (!YVDQuestionToForm(questions[i].Get(), &form.questions[i]))
            return false;
    *out = std::move(form);
    return true;
}

bool YVDAssessmentFromForm(const YVDAssessmentForm& form, YVDAssessment* assessment)
{
    if (assessment == nullptr)
        return false;
    // All questions are built before the target is emptied: if the third of five is refused, the
    // assessment still has its old questions.
    std::vector<YDKPtr<YVDQuestion>> questions;
    for (const YVDQuestionForm& q : form.questions)
    {
        questions.emplace_back();
        if (!YVDQuestionFromForm(q, &questions.back()))
            return false;
    }
    // The entry flag follows the questions themselves, not the sender's word.
    assessment->ClearQuestions();
    assessment->SetOptions(form.options);
    for (const YDKPtr<YVDQuestion>& question : questions)
        assessment->AddQuestion(question.Get());
    return true;
}

bool YVDFeedbackToForms(YOSList* feedback, std::vector<YVDFeedbackForm>* out)
{
    std::vector<YDKPtr<YVDFeedback>> items;
    // A null list fails here, while an empty one goes on and gives an empty vector.
    if (!Each(feedback, IID_YVDFeedback, &items))
        return false;
    std::vector<YVDFeedbackForm> forms(items.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        YVDFeedback* f = items[i].Get();
        forms[i].studentId = f->GetStudentID();
        forms[i].unit = f->GetUnit();
        forms[i].kind = f->GetKind();
        forms[i].value = f->GetValue();
        YDKPtr<YOSString> text;
        // Feedback without a text is no failure; its form keeps an empty string.
        if (f->GetText(&text))
            forms[i].text = YVDTextOf(text.Get());
    }
    *out = std::move(forms);
    return true;
}

// Builds the list in the order of the forms. The smart pointers free what was made so far when a
// step fails.
bool YVDFeedbackFromForms(const std::vector<YVDFeedbackForm>& forms, YOSList** out)
{
    YDKPtr<YOSList> list;
    if (out == nullptr || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
        return false;
    for (const YVDFeedbackForm& form : forms)
    {
        YDKPtr<YVDFeedback> f;
        YDKPtr<YOSString> text;
        if (!YVDNewFeedback(&f) || !YVDMakeString(form.text, &text))
            return false;
        f->SetStudentID(form.studentId);
        f->SetUnit(form.unit);
        f->SetKind(form.kind);
        f->SetValue(form.value);
        f->SetText(text.Get());
        list->AddTail(f.Get());
    }
    *out = list.Detach();
    return true;
}

bool YVDResponseToEvent(int32_t uid, YVDResponse* response, YVDEventForm* out)
{
    if (response == nullptr)
        return false;
    YVDEventForm form;
    form.group = YVD_GROUP_ASSESSMENT;
    form.code = YVD_CODE_RESPONSE;
    form.uid = uid;
    form.questionId = response->GetQuestionID();
    form.studentId = response->GetStudentID();
    form.unit = response->GetUnit();
    form.value = response->GetValue();
    // The plug-in's own response hands over its values directly. Another implementation is asked
    // twice, first with a null buffer for the count and then for the values.
    if (auto* own = dynamic_cast<YVDResponseImpl*>(response))
        form.values = own->Values();
    else
    {
        // A negative count becomes 0 here, since converted to size_t it would ask for an enormous
        // buffer.
        form.values.resize(static_cast<size_t>(std::max(response->GetResponses(nullptr, 0), 0)));
        if (response->GetResponses(form.values.data(), static_cast<uint32_t>(form.values.size())) < 0)
            return false;
    }
    YDKPtr<YOSArray> texts;
    if (response->GetTexts(&texts) && !YVDTextsOf(texts.Get(), &form.texts))
        return false;
    *out = std::move(form);
    return true;
}

bool YVDResponseFromEvent(const YVDEventForm& event, YVDResponse** out)
{
    YDKPtr<YVDResponse> response;
    // Events other than responses are refused before an object is made.
    if (out == nullptr || !event.IsResponse() || !YVDNewResponse(&response))
        return false;
    response->SetQuestionID(event.questionId);
    response->SetStudentID(event.studentId);
    response->SetUnit(event.unit);
    response->SetValue(event.value);
    response->SetResponses(event.values.data(), static_cast<uint32_t>(event.values.size()));
    // Counts on YVDNewResponse returning a YVDResponseImpl, as the question conversion does with
    // its own class.
    static_cast<YVDResponseImpl*>(response.Get())->SetTextList(event.texts);
    *out = response.Detach();
    return true;
}

bool YVDWriteAssessmentObject(YVDAssessment* assessment, std::string* out)
{
    YVDAssessmentForm form;
    return YVDAssessmentToForm(assessment, &form) && YVDWriteAssessment(form, out);
}

bool YVDReadAssessmentObject(const void* bytes, size_t size, YVDAssessment** out)
{
    YVDAssessmentForm form;
    YDKPtr<YVDAssessment> assessment;
    // The bytes are parsed in full before an assessment is created, and a half-filled one is freed
    // by its smart pointer.
    if (out == nullptr || !YVDReadAssessment(bytes, size, &form) || !YVDNewAssessment(&assessment) ||
        !YVDAssessmentFromForm(form, assessment.Get()))
        return false;
    *out = assessment.Detach();
    return true;
}
