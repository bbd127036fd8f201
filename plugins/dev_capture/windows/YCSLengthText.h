// Lengths as the capture windows show and read them: stored in inches,
// shown in inches in the "en_us" locale and in centimetres elsewhere, always
// with a point before the hundredths whatever the process's C locale says;
// and the text a control shows.
#pragma once

#include <string>

class YWSWindow;

constexpr double YCS_CENTIMETRES_PER_INCH = 2.54;

// The value with two decimals ("%.2f"); `trimmed` drops trailing zeros and
// then a trailing point (2.50 shows as 2.5, 3.00 as 3).
std::wstring YCSLengthText(double value, bool trimmed);
// The number the text begins with (blanks before it allowed, a comma taken
// for the point); 0 for an empty text or one that holds no number.
double YCSReadNumber(const std::wstring& text);

// Inches as this process shows them, and back.
double YCSShownLength(double inches);
double YCSTypedInches(double shown);

// The control's text; empty for none.
std::wstring YCSWindowText(YWSWindow* window);
