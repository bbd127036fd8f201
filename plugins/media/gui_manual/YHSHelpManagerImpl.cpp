#include "YHSHelpManagerImpl.h"

#include <sstream>
#include <vector>

#include "YDKGlobals.h"
#include "YDKLocale.h"
#include "YDKPlatform.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"

namespace
{
const wchar_t* const kArchive = L"yorelhelp.zip";
const wchar_t* const kPages = L"YorelHelp";
const wchar_t* const kEntryPage = L"Default_CSH.htm";

std::wstring Text(YOSString* text)
{
    return text == nullptr ? std::wstring() : std::wstring(text->GetBuffer(), text->GetLength());
}

std::wstring CurrentFolder(YOSFileSystem* files)
{
    YDKPtr<YOSString> folder;
    return files->GetCurrentDirectory(&folder) ? Text(folder) : std::wstring();
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Why the archive may not be unpacked, or empty when it may: every name is
// listed first ("unzip -Z1"), and the long listing shows link entries.
std::string RefuseArchive(const std::string& archive)
{
    std::string names;
    if (YDKRunProcess("unzip", {"unzip", "-Z1", archive}, YDK_PROCESS_CAPTURE_OUTPUT, &names) != 0)
        return "it cannot be listed";
    for (const std::string& name : Lines(names))
        if (const char* refusal = YHSRefuseEntryName(name))
            return std::string("the entry '") + name + "' is " + refusal;
    std::string details;
    if (YDKRunProcess("zipinfo", {"zipinfo", "-s", archive}, YDK_PROCESS_CAPTURE_OUTPUT, &details) != 0)
        return "it cannot be listed";
    for (const std::string& line : Lines(details))
        if (line.size() > 10 && line[0] == 'l' && line.find_first_not_of("rwxsStT-", 1) >= 10)
            return "it holds the link entry '" + line + "'";
    return std::string();
}
} // namespace

std::string YHSPercentEncode(const std::wstring& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : YDKToUTF8(text.c_str()))
    {
        if (IsUnreserved(c))
            encoded.push_back(static_cast<char>(c));
        else
        {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    return encoded;
}

std::string YHSHelpURL(const std::wstring& page, const wchar_t* topic)
{
    std::string url = "file://" + YHSPercentEncode(page);
    if (topic != nullptr && *topic != 0)
        url += "#" + YHSPercentEncode(topic);
    return url;
}

const char* YHSRefuseEntryName(const std::string& name)
{
    if (name.empty())
        return "empty";
    if (name[0] == '/')
        return "absolute";
    if (name.find('\\') != std::string::npos)
        return "a name with a backslash";
    size_t begin = 0;
    while (begin <= name.size())
    {
        const size_t end = std::min(name.find('/', begin), name.size());
        if (name.compare(begin, end - begin, "..") == 0)
            return "outside the folder";
        begin = end + 1;
    }
    return nullptr;
}

YOSBOOL YHSHelpManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YHSHelpManager>(this, id, out);
}

YOSBOOL YHSHelpManagerImpl::ShowHelp(const wchar_t* topic)
{
    // The locale's variant of the pages' folder ("YorelHelp[de_de]").
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> page;
    if (!YDKCreateLocaleFileSystem(m_pRoot, &files) || files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_HELP) || !files->SetCurrentDirectory(kPages) ||
        !files->GetFullPath(kEntryPage, &page) || page.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to find help directory");
        return 0;
    }
    const std::string url = YHSHelpURL(Text(page), topic);
    if (!YDKExecuteProcessArgv(L"xdg-open", {url}, 0, nullptr, g_oDebug.Get()))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to execute the '%s' command", "xdg-open");
        return 0;
    }
    return 1;
}

void YHSHelpManagerImpl::InstallHelp()
{
    YDKPtr<YOSFileSystem> files;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_HELP))
        return;
    YDKPtr<YOSString> full;
    uint32_t attributes = 0;
    if (!files->GetFullPath(kArchive, &full) || Text(full).empty() ||
        !files->GetFileAttributes(Text(full).c_str(), &attributes))
        return;
    const std::string archive = YDKToUTF8(Text(full).c_str());
    const std::string folder = YDKToUTF8(CurrentFolder(files).c_str());
    const std::string refusal = RefuseArchive(archive);
    if (!refusal.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The help archive '%s' is not unpacked: %s", archive.c_str(), refusal.c_str());
        return;
    }
    const int status = YDKRunProcess("unzip", {"unzip", "-oq", archive, "-d", folder + "/"}, YDK_PROCESS_QUIET);
    if (status < 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to execute the '%ls' command", L"unzip");
        return;
    }
    if (status != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"unzip ended with status %d on the help archive '%s'; it is kept", status,
                archive.c_str());
        return;
    }
    files->RemoveFile(Text(full).c_str());
}
