// How the vote layer's assessments, answers and feedback map onto the vote
// protocol's messages, as plain values (no core needed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The protocol's TestOptions of a vote-layer option word.
uint16_t YNDConvertAssessmentFlags(uint32_t options);

// One question element as the device receives it.
struct YNDQuestionForm
{
    int16_t type = 0;
    uint8_t question = 0;
    int8_t requiredResponses = 0;
    int8_t precision = 0;
};

// The element of a vote-layer question; false for a type the protocol cannot
// express (multiple answer among them): the question is left out.
// `firstAnswer` is the first answer text in UTF-8, used by numeric questions.
bool YNDQuestionElementForm(uint32_t voteType, size_t answerCount, const std::string& firstAnswer,
                            uint32_t requiredResponses, uint32_t options, YNDQuestionForm* out);

// Digits after the last "." of a numeric answer, at most 127 (one signed
// byte on the wire).
int8_t YNDNumericPrecision(const std::string& answer);

// The vote-layer value of a choice answer's Response; 0 when the Response is
// not one of 1, 2, 4, 8, 16, 32, 64.
uint32_t YNDConvertChoiceResponse(int response);

struct YNDFeedbackForm
{
    int32_t mode = 0;
    int8_t score = 0;
};
YNDFeedbackForm YNDConvertFeedbackMode(uint32_t kind, int32_t value);

// The value of a submit and of a help request.
constexpr int32_t YND_VOTE_SUBMIT_VALUE = 0x10000;
constexpr int32_t YND_VOTE_HELP_VALUE = 0x20000;

// UTF-8 from a device as wide text for the core: every ill-formed byte and
// every NUL becomes U+FFFD, so nothing after it is cut.
std::wstring YNDWideFromDeviceText(const std::string& text);
