// Whether a typed correct answer of a numeric question is a number: all of
// the text converts to a 32-bit float as the Boost lexical cast converts wide
// text (an optional sign, digits with an optional fraction and exponent;
// "nan", "inf" and "infinity" in any case with an optional sign, and "nan"
// with a parenthesised tail). Any thread.
#pragma once

#include <string>

bool YSAIsNumericAnswer(const std::wstring& text);
