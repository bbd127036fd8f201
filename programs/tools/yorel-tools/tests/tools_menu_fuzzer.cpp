// Any bytes (each one character) as an application's TOOL_MENU and ICON
// PARAMs, read as the applications menu reads them. Nothing may crash, leak
// or read out of bounds; the manifest stays as it was.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "YDKServices.h"
#include "YDKXMLUtils.h"
#include "YOSCore.h"
#include "YOSXML.h"
#include "YDKApplicationMenu.h"
#include "YSAToolsWindow.h"

namespace
{
char g_folder[] = "/tmp/yorel-toolmenufuzz-XXXXXX";
YOSCore* g_pCore = nullptr;

int RemoveMenuFuzzEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void StopMenuFuzz()
{
    YDKReleaseCoreServices();
    g_pCore->Release();
    ::nftw(g_folder, RemoveMenuFuzzEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void StartMenuFuzz()
{
    if (::mkdtemp(g_folder) == nullptr)
        std::abort();
    ::setenv("HOME", g_folder, 1);
    ::setenv("YOREL_APPLICATION_DIR", g_folder, 1);
    g_pCore = CreateCore(2);
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    if (!YDKBindCoreServices(root, nullptr))
        std::abort();
    std::atexit(&StopMenuFuzz);
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pCore == nullptr)
        StartMenuFuzz();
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
