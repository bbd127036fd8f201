// The byte forms in which vote assessments, feedback, events and the device
// list cross between processes: u32 little-endian numbers, UTF-32 texts,
// images as a presence byte then a PNG stream.
//
// Everything read comes from another process, so the reader is bounded:
// every count is checked against the bytes left, texts are capped at 4096
// characters, images at 4 MiB, assessments at 199 questions, and a form with
// bytes after its end is refused. A refused form fills nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "YVDDevices.h"

constexpr uint32_t YVD_FORM_MAX_TEXT = 4096;
constexpr size_t YVD_FORM_MAX_IMAGE = 4u << 20;
constexpr uint32_t YVD_FORM_MAX_QUESTIONS = 199;

// An empty image is an absent one.
struct YVDQuestionForm
{
    uint32_t type = 0;
    uint32_t id = 0;
    std::wstring text;
    std::vector<std::wstring> answers;
    std::vector<std::wstring> secondTexts;
    std::vector<std::string> answerImages;
    std::string image;
    uint32_t extraValue = 0;
    bool operator==(const YVDQuestionForm& other) const;
};

struct YVDAssessmentForm
{
    uint32_t options = 0;
    bool entry = false;
    std::vector<YVDQuestionForm> questions;
    bool operator==(const YVDAssessmentForm& other) const;
};

struct YVDFeedbackForm
{
    int32_t studentId = -1;
    int32_t unit = -1;
    uint32_t kind = 0xFFFFFFFFu;
    int32_t value = -1;
    std::wstring text;
    bool operator==(const YVDFeedbackForm& other) const;
};

// Groups 1 and 2 with codes 0 and 1 carry only the device; the response
// event (2, 2) carries the response too.
struct YVDEventForm
{
    uint32_t group = 0;
    uint32_t code = 0;
    int32_t uid = -1;
    int32_t questionId = -1;
    int32_t studentId = -1;
    int32_t unit = -1;
    int32_t value = -1;
    std::vector<uint32_t> values;
    std::vector<std::wstring> texts;
    bool IsResponse() const { return group == YVD_GROUP_ASSESSMENT && code == YVD_CODE_RESPONSE; }
    bool operator==(const YVDEventForm& other) const;
};

// Writers append to `out`; they fail only on a value no reader would take
// (a text, image or question count over its cap).
bool YVDWriteQuestion(const YVDQuestionForm& question, std::string* out);
bool YVDWriteAssessment(const YVDAssessmentForm& assessment, std::string* out);
bool YVDWriteFeedbackList(const std::vector<YVDFeedbackForm>& feedback, std::string* out);
bool YVDWriteEvent(const YVDEventForm& event, std::string* out);
bool YVDWriteDeviceList(const std::vector<YVD_MSGBUS_DEVICE>& devices, std::string* out);

// Readers take one whole block.
bool YVDReadQuestion(const void* bytes, size_t size, YVDQuestionForm* out);
bool YVDReadAssessment(const void* bytes, size_t size, YVDAssessmentForm* out);
bool YVDReadFeedbackList(const void* bytes, size_t size, std::vector<YVDFeedbackForm>* out);
bool YVDReadEvent(const void* bytes, size_t size, YVDEventForm* out);
bool YVDReadDeviceList(const void* bytes, size_t size, std::vector<YVD_MSGBUS_DEVICE>* out);
