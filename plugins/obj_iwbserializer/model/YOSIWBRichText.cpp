#include "YOSIWBRichText.h"

void YOSIWBStyleFromRun(const YOS_RTF_RUN& run, YOSSVGTextStyle* style)
{
    style->SetFontSize(run.fontSize);
    YOSSVGColor fill(static_cast<uint8_t>(run.red & 0xFF), static_cast<uint8_t>(run.green & 0xFF),
                     static_cast<uint8_t>(run.blue & 0xFF));
    style->SetFillColor(&fill);
    YOSSVGColor white(255, 255, 255);
    style->SetSecondColor(&white);
    style->SetFontStyle(YDKString(L"normal"));
    style->SetFontWeight(YDKString(L"normal"));
    style->SetAlignment(YDKString(L"left"));
    style->SetDecoration(0);
    if (run.italic)
        style->SetFontStyleValue(3);
    if (run.underline)
        style->SetDecoration(1);
    if (run.bold)
        style->SetFontWeight(YDKString(L"bold"));
    static const wchar_t* const kAlignments[] = {L"left", L"right", L"center", L"justify"};
    if (run.alignment >= 0 && run.alignment <= 3)
        style->SetAlignment(YDKString(kAlignments[run.alignment]));
    style->SetFontFamily(run.fontFamily.IsEmpty() ? YDKString(L"") : run.fontFamily);
}
