// Any bytes as question HTML (one character a byte, UTF-8 read as is): the
// items are never empty runs, never start or end with a blank, and only
// images of the table appear.
#include <cstdlib>
#include <string>

#include "FuzzCore.h"
#include "YOMBankReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("bank-text");
    std::wstring html;
    for (size_t i = 0; i < size; ++i)
        html += static_cast<wchar_t>(data[i]);
    const YOMBankImageTable images = {L"a.png"};
    YOMBankItems items;
    const bool any = YOMBankConvertHtml(html, images, &items);
    if (any != !items.empty())
        std::abort();
    for (const YOMBankItem& item : items)
    {
        if (item.image ? item.text != L"a.png"
                       : item.text.empty() || item.text.front() == L' ' || item.text.back() == L' ')
            std::abort();
    }
    int counter = 1;
    YOMBankItemsToPlainText(items, &counter, L"see %d");
    return 0;
}
