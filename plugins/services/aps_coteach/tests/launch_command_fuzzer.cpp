// Any bytes as the element of a launch command, read as the system
// program's command manager hands it over (the element's NAME as the
// command's name), in a process without a tablet device system: the
// command's files are disposed of. "$T" in the bytes stands for the
// temporary folder and "$H" for the home folder, so that paths reach the
// files laid out before each input. Only the collaboration's own temporary
// documents may go: a lesson of the home folder, a file of the temporary
// folder named otherwise, a link's target and the files of another
// command's name always stay.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKXMLUtils.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YOSXML.h"
#include "YSACoteachLaunch.h"

namespace
{
struct LaunchWorld
{
    LaunchWorld() : core(yorelfuzz::FuzzCore::Get("coteachlaunch"))
    {
        YDKPtr<YOSFileSystem> files;
        YDKPtr<YOSString> full;
        if (!g_oSystem->GetFileSystem(&files) || !files->ChangeDirectory(YOS_FOLDER_TEMP) ||
            !files->GetFullPath(L".", &full))
            std::abort();
        temp = YDKToUTF8(full->GetBuffer());
        home = core.Folder();
    }
    yorelfuzz::FuzzCore& core;
    std::string temp, home;
};

bool Exists(const std::string& path)
{
    struct stat status{};
    return ::lstat(path.c_str(), &status) == 0;
}

void Write(const std::string& path)
{
    std::ofstream(path, std::ios::trunc) << "x";
}

std::string Replaced(std::string text, const std::string& token, const std::string& by)
{
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LaunchWorld* world = new LaunchWorld();
    const std::string& temp = world->temp;
    const std::string lesson = world->home + "/lesson.ink", notes = temp + "/notes.ink", link = temp + "/77.ink";
    for (const char* name : {"/1.ink", "/1m.ink", "/12-34.ink"})
        Write(temp + name);
    Write(lesson);
    Write(notes);
    ::unlink(link.c_str());
    if (::symlink(lesson.c_str(), link.c_str()) != 0)
        std::abort();

    std::string text(reinterpret_cast<const char*>(data), size);
    text = Replaced(Replaced(text, "$T", temp), "$H", world->home);
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    const std::wstring wide = YDKFromUTF8(text.c_str());
    if (g_oXMLFactory->CreateDocument(&document) && document->Parse(wide.c_str()))
        document->GetDocumentElement(&element);
    std::wstring name;
    YDKGetAttributeText(element, L"NAME", name);

    YSA_LAUNCH_FILES files;
    const bool launch = YSAReadLaunchCommand(name.c_str(), element, &files);
    if (launch != (name == YSA_COTEACH_LAUNCH))
        std::abort();
    const bool temp1 = Exists(temp + "/1.ink");
    if (launch && YSALaunchCollaboration(files))
        std::abort();
    // Nothing opens without a tablet device system; nothing else goes.
    if (g_pCollaborateWindow != nullptr || !Exists(lesson) || !Exists(notes) || !Exists(link))
        std::abort();
    if (!launch && Exists(temp + "/1.ink") != temp1)
        std::abort();
    return 0;
}
