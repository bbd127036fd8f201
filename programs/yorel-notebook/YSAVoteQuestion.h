// A question object's question as the vote pane reads it from the element
// of its YM_VOTE_QUESTION metadata. The element comes from lesson files
// (question banks, other teachers), so what it may cost is bounded: texts
// are cut, answers and string tables limited.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class YOSXMLElement;

// Texts longer than this are cut; answers beyond the count are not read;
// a string table of more entries is not used.
constexpr size_t YSA_QUESTION_TEXT_LIMIT = 4096;
constexpr size_t YSA_QUESTION_ANSWER_LIMIT = 26;
constexpr size_t YSA_QUESTION_STRING_LIMIT = 1000;

struct YSA_VOTE_QUESTION
{
    // Only a question whose TYPE is known and whose answers fit it is polled.
    bool valid = false;
    int32_t type = 0; // the vote model's: 1 true/false, 2 multiple choice, 4 alphanumeric, 5 numeric, 6 essay
    bool trueFalse = false;
    bool image = false; // DATA_TYPE="IMAGE": shown as the picture of its page
    float weight = 1.0f;
    uint32_t requiredResponses = 0;
    std::wstring text;
    std::vector<std::wstring> answers;
    uint32_t correctMask = 0;
};

// Reads the element; a null element gives an invalid question.
YSA_VOTE_QUESTION YSAReadVoteQuestion(YOSXMLElement* element);
