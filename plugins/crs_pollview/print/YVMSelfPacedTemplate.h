// The self-paced test's template language: literal HTML with macros between
// "$$" delimiters at the test, question and answer levels, and the markers
// IMAGE_ONLY / END_IMAGE_ONLY choosing the question variant of tests made of
// page pictures. Plain text in, plain text out: no core needed, so the
// fuzz target and the table tests run it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Longer lists come from no real lesson; they are cut.
constexpr size_t YVM_PRINT_MAX_QUESTIONS = 199;
constexpr size_t YVM_PRINT_MAX_ANSWERS = 26;
// A larger template is refused unread.
constexpr size_t YVM_PRINT_MAX_TEMPLATE_BYTES = 1024 * 1024;
// The page is never larger (characters); a larger expansion fails whole.
constexpr size_t YVM_PRINT_MAX_PAGE_CHARS = 8 * 1024 * 1024;

// One question as the template sees it, its texts already resolved.
struct YVM_PRINT_QUESTION
{
    std::wstring type;   // "TF", "AB" ... "ABCDE"; anything else has no answers
    std::wstring weight; // the attribute's text; empty when absent
    bool image = false;  // DATA_TYPE "IMAGE"
    std::wstring text;
    std::vector<std::wstring> answers;
};

// A saved question picture: its bare file name (empty when none was saved)
// and its size in pixels.
struct YVM_PRINT_IMAGE
{
    std::wstring name;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct YVM_PRINT_INPUT
{
    std::wstring className;
    std::vector<YVM_PRINT_QUESTION> questions;
    std::wstring point;  // the unit of a weight of one
    std::wstring points; // of any other weight
    // The picture of question n (from 1), asked once per question in image
    // mode only; may be empty (no pictures).
    std::function<YVM_PRINT_IMAGE(uint32_t)> image;
    size_t maxPageChars = YVM_PRINT_MAX_PAGE_CHARS;
};

struct YVM_PRINT_RESULT
{
    bool ok = false;           // false: the page outgrew the limit, nothing to write
    bool questionsCut = false; // more than YVM_PRINT_MAX_QUESTIONS
    bool answersCut = false;   // a question had more than YVM_PRINT_MAX_ANSWERS
    std::wstring page;
};

YVM_PRINT_RESULT YVMExpandSelfPacedTest(const std::wstring& templateText, const YVM_PRINT_INPUT& input);

// & < > " ' as entities; every other character as it is.
std::wstring YVMHtmlEscape(const std::wstring& text);

// The weight's text read as a C-locale decimal (a point as the mark, in
// single precision) lies strictly between 0.9999 and 1.0001.
bool YVMWeightIsOne(const std::wstring& weight);
