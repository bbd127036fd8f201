// Small text tests the outside programs' readers share.
#pragma once

#include <cstring>
#include <string>

inline bool YMSContains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

inline bool YMSStartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Only absolute paths go on a command line, so no file name is taken for
// an option.
inline bool YMSIsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}
