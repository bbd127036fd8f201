#include "YMPLog.h"

#include <cstdio>

#include "YMPServiceFactory.h"

namespace
{
YMPLogFunction& LogFunction()
{
    static YMPLogFunction function;
    return function;
}
} // namespace

void YMPServiceFactory::SetLogFunction(const YMPLogFunction& function)
{
    LogFunction() = function;
}

void YMPLog(const char* operation, const std::string& text, YMPConsole console)
{
    std::string line = operation;
    line += ": ";
    line += text;
    const YMPLogFunction& function = LogFunction();
    if (!function.empty())
    {
        function(line.c_str());
        return;
    }
    line += '\n';
    std::FILE* out = console == YMPConsole::Error ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}
