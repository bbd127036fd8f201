/*
 * Turns the file entries and command words of a command line into a start request. Switches are
 * filtered out, the first decoded path becomes the document and the rest follow in order, while
 * command words set flags and the device id. Nothing is opened here; the caller acts on the
 * result.
 */
#include "YSANotebookStart.h"

#include <cwchar>

bool YSAIsStartSwitch(const std::wstring& entry)
{
    return entry == L"-d" || entry == L"-noui";
}

namespace
{
// Writes `out` only when all three numbers were read: "0X1-0X2-0X3" gives 1, 2 and 3.
bool YSAReadDeviceId(const std::wstring& text, uint32_t out[3])
{
    unsigned int a = 0, b = 0, c = 0;
    // All three numbers must be there; what follows them is not read.
    if (std::swscanf(text.c_str(), L"0X%8X-0X%8X-0X%8X", &a, &b, &c) != 3)
        return false;
    out[0] = a;
    out[1] = b;
    out[2] = c;
    return true;
}

} // namespace

YSA_START_REQUEST YSAReadStartRequest(const std::vector<std::wstring>& files, const std::vector<std::wstring>& commands,
                                      bool* badConnect)
{
    YSA_START_REQUEST request;
    if (badConnect != nullptr)
        *badConnect = false;
    bool first = true;
    for (const std::wstring& entry : files)
    {
        if (entry == L"-d")
            request.showProperties = true;
        if (YSAIsStartSwitch(entry))
            continue;
        const std::wstring path = YSADecodeFileEntry(entry);
        if (path.empty())
            continue;
        if (first)
            request.document = path;
        else
            request.moreFiles.push_back(path);
        first = false;
    }
    for (const std::wstring& command : commands)
    {
        const size_t at = command.find(L"CONNECT");
        if (at != std::wstring::npos)
        {
            // Skips the seven letters and one separator, whatever it is: in "CONNECT:0X1-0X2-0X3"
            // the id starts at 8. A bare "CONNECT" has size 7, fails the bound and counts as bad.
            const size_t start = at + 7 + 1;
            uint32_t id[3];
            if (start <= command.size() && YSAReadDeviceId(command.substr(start), id))
            {
                request.flags |= YSA_START_CONNECT;
                request.device[0] = id[0];
                request.device[1] = id[1];
                request.device[2] = id[2];
            }
            else if (badConnect != nullptr)
                *badConnect = true;
            continue;
        }
        if (command.find(L"CLEAR_FILENAME") != std::wstring::npos)
            request.flags |= YSA_START_CLEAR_FILENAME;
    }
    return request;
}
