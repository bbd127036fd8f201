// Any bytes (each one character) as an application's TOOL_MENU and ICON
// PARAMs, read as the applications menu reads them. Nothing may crash, leak
// or read out of bounds; the manifest stays as it was.

#include <cstdlib>
#include <string>

#include "FuzzCore.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"
#include "YDKApplicationMenu.h"
#include "YSAToolsWindow.h"

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("toolmenufuzz");
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    if (!YDKStringToXML(text.c_str(), &document) || document.IsNull() || !document->GetDocumentElement(&element))
        return 0;
    uint8_t level = 0;
    std::wstring command;
    const bool listed = YSAReadToolMenu(element, &level, &command);
    Check(listed == (level != YDK_MENU_NO_LEVEL));
    // A command line is the element written out, in quotes.
    Check(command.empty() || (command.size() >= 2 && command.front() == L'"' && command.back() == L'"'));
    YDKMenuCommandHasRawQuote(element);
    // The manifest is left as it was: reading again gives the same.
    uint8_t again = 0;
    std::wstring second;
    YSAReadToolMenu(element, &again, &second);
    Check(again == level && second == command);
    YSAElementCharacters(element);
    return 0;
}
