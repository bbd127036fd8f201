// Any bytes as a hyperlink and a folder (split at the first zero byte, each
// byte one character): parsed, converted both ways, resolved against a
// small document, shown and taken apart as a path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CanvasFuzzEnvironment.h"
#include "YOMDocumentFiles.h"
#include "YOMHyperlinks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static canvasfuzz::Environment environment;
    std::wstring link, folder;
    size_t i = 0;
    for (; i < size && data[i] != 0; ++i)
        link += static_cast<wchar_t>(data[i]);
    for (++i; i < size; ++i)
        folder += static_cast<wchar_t>(data[i]);
    YDKString argument, out;
    ParseHyperlink(link.c_str(), &argument);
    ConvertFileHyperlink(link.c_str(), folder.c_str(), &out, true);
    ConvertFileHyperlink(link.c_str(), folder.c_str(), &out, false);
    GetHyperlinkFilePath(link.c_str(), folder.c_str(), &out);
    FormatHyperlinkDisplayText(link.c_str(), nullptr, &out);
    GetHyperlinkPageIndex(link.c_str(), nullptr, true);
    GetFolderOfPath(link.c_str());
    GetFileNameOfPath(folder.c_str());
    return 0;
}
