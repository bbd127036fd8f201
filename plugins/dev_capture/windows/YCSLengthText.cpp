/*
 * Turns lengths into text and typed text back into numbers, with inches as the stored unit.
 * Numbers go out with a point and come in with a point or a comma, so what YCSLengthText shows can
 * be read again by YCSReadNumber. Nothing here keeps state between calls.
 */
#include "YCSLengthText.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

#include "YCSCaptureGlobals.h"
#include "YDKPtr.h"
#include "yws/YWSWindowSystem.h"

std::wstring YCSLengthText(double value, bool trimmed)
{
    if (!std::isfinite(value))
        value = 0;
    wchar_t buffer[64] = {};
    std::swprintf(buffer, 64, L"%.2f", value);
    std::wstring text = buffer;
    // A C locale with a decimal comma must not change what is shown.
    for (wchar_t& c : text)
        if (c == L',')
            c = L'.';
    if (trimmed && text.find(L'.') != std::wstring::npos)
    {
        while (!text.empty() && text.back() == L'0')
            text.pop_back();
        if (!text.empty() && text.back() == L'.')
            text.pop_back();
        // A small negative value such as -0.001 prints as -0.00 and is trimmed to -0, which would
        // show a sign on zero.
        if (text == L"-0")
            text = L"0";
    }
    return text;
}

double YCSReadNumber(const std::wstring& text)
{
    std::wstring copy = text;
    for (wchar_t& c : copy)
        if (c == L',')
            c = L'.';
    std::wistringstream in(copy);
    // The classic locale keeps a global C++ locale from changing the decimal point or the
    // grouping.
    in.imbue(std::locale::classic());
    double value = 0;
    if (!(in >> value) || !std::isfinite(value))
        return 0;
    return value;
}

double YCSShownLength(double inches)
{
    return YCSIsUSEnglishLocale() ? inches : inches * YCS_CENTIMETRES_PER_INCH;
}

double YCSTypedInches(double shown)
{
    return YCSIsUSEnglishLocale() ? shown : shown / YCS_CENTIMETRES_PER_INCH;
}

std::wstring YCSWindowText(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull() || text->GetBuffer() == nullptr)
        return std::wstring();
    return text->GetBuffer();
}
