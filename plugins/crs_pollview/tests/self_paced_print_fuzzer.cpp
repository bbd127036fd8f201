// Any bytes as a self-paced test template (one byte a character), the first
// byte choosing image mode, over a fixed test whose texts are hostile: the
// page stays within its limit and no question, answer or class text reaches
// it unescaped.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "YVMSelfPacedTemplate.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// No template byte makes this character, so whatever follows it in the
// page came from the test's texts.
constexpr wchar_t kMark = 0x2603;
const std::wstring kRaw = L"<b>&\"'</b>";
const std::wstring kEscaped = L"&lt;b&gt;&amp;&quot;&#39;&lt;/b&gt;";
const std::wstring kHostile = std::wstring(1, kMark) + kRaw;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::wstring text;
    for (size_t i = 1; i < size; ++i)
        text.push_back(static_cast<wchar_t>(data[i]));
    YVM_PRINT_INPUT input;
    input.className = kHostile;
    input.point = L"point";
    input.points = L"points";
    input.maxPageChars = 1 << 20;
    const wchar_t* types[] = {L"TF", L"ABCDE", L"ESSAY", L""};
    for (int i = 0; i < 4; ++i)
    {
        YVM_PRINT_QUESTION question;
        question.type = types[i];
        question.weight = i == 0 ? L"1" : kHostile;
        question.image = i == 1 && (data[0] & 1) != 0;
        question.text = kHostile;
        question.answers.assign(6, kHostile);
        input.questions.push_back(question);
    }
    uint32_t asked = 0;
    input.image = [&asked](uint32_t number) {
        ++asked;
        YVM_PRINT_IMAGE image;
        image.name = L"image_" + std::to_wstring(number) + L".png";
        image.width = 640;
        image.height = 480;
        return image;
    };
    const YVM_PRINT_RESULT result = YVMExpandSelfPacedTest(text, input);
    Check(result.page.size() <= input.maxPageChars);
    Check(result.ok || result.page.empty());
    Check((data[0] & 1) != 0 || asked == 0);
    for (size_t at = result.page.find(kMark); at != std::wstring::npos; at = result.page.find(kMark, at + 1))
        Check(result.page.compare(at + 1, kEscaped.size(), kEscaped) == 0);
    return 0;
}
