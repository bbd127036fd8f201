/*
 * Tries the conversion to float, keeping only whether it succeeds.
 */
#include "YSATypedAnswer.h"

#include <boost/lexical_cast.hpp>

bool YSAIsNumericAnswer(const std::wstring& text)
{
    float value = 0;
    return boost::conversion::try_lexical_convert(text, value);
}
