#include "YMPErrorCategory.h"

#include "YMPMessageElement.h"

std::string YMPErrorCategory::message(int code) const
{
    return YMPErrorText(code);
}

const YMPErrorCategory& YMPGetErrorCategory()
{
    static const YMPErrorCategory category;
    return category;
}
