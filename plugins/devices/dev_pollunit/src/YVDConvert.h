// Between the value objects of a vote and their byte forms. Pictures are
// written and read as PNG through the graphics service; a picture that
// cannot be written or read fails the whole conversion, so a peer never
// starts a vote with a question that lost its picture.
#pragma once

#include <vector>

#include "YVDForms.h"

bool YVDQuestionToForm(YVDQuestion* question, YVDQuestionForm* out);
bool YVDQuestionFromForm(const YVDQuestionForm& form, YVDQuestion** out);
bool YVDAssessmentToForm(YVDAssessment* assessment, YVDAssessmentForm* out);
// Fills `assessment`, which is emptied first.
bool YVDAssessmentFromForm(const YVDAssessmentForm& form, YVDAssessment* assessment);
// A list of YVDFeedback; an element of another kind fails.
bool YVDFeedbackToForms(YOSList* feedback, std::vector<YVDFeedbackForm>* out);
bool YVDFeedbackFromForms(const std::vector<YVDFeedbackForm>& forms, YOSList** out);
// The response event (2, 2) of the device numbered `uid`.
bool YVDResponseToEvent(int32_t uid, YVDResponse* response, YVDEventForm* out);
bool YVDResponseFromEvent(const YVDEventForm& event, YVDResponse** out);

// The assessment's bytes, and an assessment made from bytes (false, with
// nothing made, for a form that is refused).
bool YVDWriteAssessmentObject(YVDAssessment* assessment, std::string* out);
bool YVDReadAssessmentObject(const void* bytes, size_t size, YVDAssessment** out);
