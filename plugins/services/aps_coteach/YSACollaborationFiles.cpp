/*
 * Decides which paths count as temporary ink documents and deletes only those, writes the blank
 * starting page, and merges cloned student pages into one saved lesson. Both writers build their
 * names from YSACoteachNow, so a hook set through YSASetCoteachClock fixes the names too. The file
 * system's current folder is shared state: TempFolder and YSASaveGroupWork change it and then
 * resolve relative names against it, so no other folder change may come between those steps.
 * Failures come back as an empty path or false.
 */
#include "YSACollaborationFiles.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cwctype>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOMDocumentManager.h"
#include "YOMObjectView.h"
#include "YOSApplication.h"
#include "YOSFileSystem.h"
#include "YOSIds.h"
#include "YSACoteachGlobals.h"
#include "YSAStudentWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
std::function<YOS_SYSTEM_TIME()>& Clock()
{
    static std::function<YOS_SYSTEM_TIME()> clock;
    return clock;
}

YDKPtr<YOSFileSystem> FileSystem()
{
    YDKPtr<YOSFileSystem> files;
    if (!g_oSystem.IsNull())
        g_oSystem->GetFileSystem(&files);
    return files;
}

// The folder's full path, symbolic links resolved; empty when it has none.
std::string RealFolder(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Selecting the folder and asking for the full path of "." turns the folder constant into a path.
// The file system stays in the temporary folder afterwards, so a caller that needs another folder
// must select it again.
std::wstring TempFolder()
{
    YDKPtr<YOSFileSystem> files = FileSystem();
    YDKPtr<YOSString> full;
    if (files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_TEMP) || !files->GetFullPath(L".", &full) ||
        full.IsNull() || full->GetBuffer() == nullptr)
        return std::wstring();
    return full->GetBuffer();
}

// Matches the whole name from left to right, case-sensitive. For "123-45m.ink" the first digits()
// call takes 123, the dash is skipped, the second call takes 45 and the rest "m.ink" matches.
// "123-.ink" fails because digits must follow the dash, and "12.ink.bak" fails because the rest
// must be equal, not merely begin alike.
bool IsTempName(const std::wstring& name)
{
    size_t i = 0;
    const auto digits = [&]
    {
        const size_t start = i;
        while (i < name.size() && name[i] >= L'0' && name[i] <= L'9')
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < name.size() && name[i] == L'-')
    {
        ++i;
        if (!digits())
            return false;
    }
    const std::wstring rest = name.substr(i);
    return rest == L".ink" || rest == L"m.ink";
}

bool Exists(const std::wstring& path)
{
    // lstat looks at the entry itself, so even a link whose target is gone counts as a taken name.
    struct stat status
    {
    };
    return ::lstat(YDKToUTF8(path.c_str()).c_str(), &status) == 0;
}

std::wstring Trimmed(const std::wstring& text)
{
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])))
        ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

// The student's name on the page's top-left, locked so that the gallery's
// users cannot move it off by mistake.
void AddLabel(YOMObjectFactory* factory, YOMPage* page, const std::wstring& deviceName)
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, angle = 0;
    if (!page->GetBounds(&x0, &y0, &x1, &y1, &angle))
        return;
    // On a page with bounds 0, 0, 1024, 768 the label starts at 10.24, 7.68 and is 7.68 high.
    const float x = 0.01f * x1, y = 0.01f * y1, width = x1 - x0, height = 0.01f * (y1 - y0);
    YDKPtr<YOSString> rtf;
    const std::wstring name = Trimmed(deviceName);
    if (g_oGraphicsFactory.IsNull() ||
        !g_oGraphicsFactory->ConvertRichText(name.c_str(), L"Arial", 12, 0xFF000000, 0, 0, &rtf) || rtf.IsNull())
        return;
    const std::wstring text = Trimmed(rtf->GetBuffer() != nullptr ? rtf->GetBuffer() : L"");
    YDKPtr<YOMObject> label, layer;
    if (!factory->CreateText(nullptr, x, y, x + width, y + height, 0, 0, 0, 0, 255, text.c_str(), &label) ||
        label.IsNull())
        return;
    const uint8_t locked = 1;
    YDKPtr<YOSData> mark;
    // The lock is optional: when the data object cannot be made, the label is still added, only
    // without it.
    if (g_oObjectFactory->CreateData(&locked, 1, 0, &mark) && !mark.IsNull())
        label->SetMetadata(L"LOCKED", mark, 0);
    if (page->GetObjectLayer(&layer) && !layer.IsNull())
        layer->AddObject(label);
}
} // namespace

void YSASetCoteachClock(std::function<YOS_SYSTEM_TIME()> clock)
{
    Clock() = std::move(clock);
}

YOS_SYSTEM_TIME YSACoteachNow()
{
    // Without a hook and without a system the result is a zeroed time.
    if (Clock())
        return Clock()();
    return g_oSystem.IsNull() ? YOS_SYSTEM_TIME{} : g_oSystem->GetLocalTime();
}

// The name is tested before the disk is touched. The folders are compared after realpath on both
// sides, so a temporary folder reached through a symbolic link still matches its real spelling,
// while a subfolder of it does not.
bool YSAIsCollaborationTempFile(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    if (path.empty() || slash == std::wstring::npos || !IsTempName(path.substr(slash + 1)))
        return false;
    const std::string narrow = YDKToUTF8(path.c_str());
    struct stat status
    {
    };
    if (::lstat(narrow.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const std::wstring temp = TempFolder();
    // Keeping the slash matters for a file in the root: "/12.ink" gives "/", where cutting before
    // it would leave an empty string that realpath refuses.
    const std::string folder = RealFolder(narrow.substr(0, narrow.rfind('/') + 1));
    return !temp.empty() && !folder.empty() && folder == RealFolder(YDKToUTF8(temp.c_str()));
}

bool YSARemoveCollaborationTempFile(const std::wstring& path)
{
    if (path.empty())
        return false;
    if (!YSAIsCollaborationTempFile(path))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls is no collaboration file: it is left alone", path.c_str());
        return false;
    }
    YDKPtr<YOSFileSystem> files = FileSystem();
    if (files.IsNull() || !files->RemoveFile(path.c_str()))
        return false;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Removed temp file %ls", path.c_str());
    return true;
}

// Nothing is padded: 7 ms, 5 s, 30 min, 14 h on 9 March 2024 gives "753014932024.ink". Being
// digits only, the name passes IsTempName, so YSARemoveCollaborationTempFile can delete the file
// later.
std::wstring YSABlankDocumentName(const YOS_SYSTEM_TIME& t)
{
    wchar_t name[96];
    std::swprintf(name, 96, L"%d%d%d%d%d%d%d.ink", t.milliseconds, t.second, t.minute, t.hour, t.day, t.month, t.year);
    return name;
}

// 14:05:30 on 9 March 2024 gives "03_09_2024_14_05_30.ink", and copy 2 gives
// "03_09_2024_14_05_30_2.ink"; copies 0 and 1 add no suffix. The underscore after the first digits
// makes IsTempName fail, so a saved lesson is not taken for a temporary file.
std::wstring YSAGroupWorkName(const YOS_SYSTEM_TIME& t, uint32_t copy)
{
    wchar_t name[96];
    std::swprintf(name, 96, L"%02d_%02d_%04d_%02d_%02d_%02d", t.month, t.day, t.year, t.hour, t.minute, t.second);
    std::wstring result = name;
    if (copy > 1)
        result += L"_" + std::to_wstring(copy);
    return result + L".ink";
}

// Builds from the inside out, because each creator takes the list of its children: an empty object
// list goes into the layer, the layer into the page, the page into the document. Nothing is
// written before the Save at the end, so the earlier returns leave no file behind.
std::wstring YSACreateBlankDocumentFile()
{
    YDKPtr<YOMObjectFactory> factory = YSACoteachObjectFactory();
    YDKPtr<YOMSerializerManager> serializers;
    YDKPtr<YOMSerializer> ink;
    if (factory.IsNull() || g_oRoot.IsNull() ||
        !g_oRoot->GetInterface(IID_YOMSerializerManager, serializers.Receive()) || serializers.IsNull() ||
        !serializers->FindSerializer(L"ink", &ink) || ink.IsNull())
        return std::wstring();
    YDKPtr<YOSList> objects = NewList(), layers = NewList(), pages = NewList(), documents = NewList();
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
    if (objects.IsNull() || !factory->CreateLayer(nullptr, objects, &layer) || layer.IsNull())
        return std::wstring();
    layers->AddTail(layer.Get());
    if (!factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, layers, &page) || page.IsNull())
        return std::wstring();
    pages->AddTail(page.Get());
    if (!factory->CreateDocument(nullptr, pages, &document) || document.IsNull())
        return std::wstring();
    document->SetCurrentPage(page);
    document->FinishBuild();
    documents->AddTail(document.Get());
    const std::wstring temp = TempFolder();
    if (temp.empty())
        return std::wstring();
    const std::wstring path = temp + L"/" + YSABlankDocumentName(YSACoteachNow());
    if (ink->Save(documents, path.c_str(), 0, 0, nullptr, nullptr, 1) != YOM_SERIALIZER_OK)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The blank collaboration page could not be written to %ls", path.c_str());
        return std::wstring();
    }
    return path;
}

std::wstring YSASaveGroupWork(const std::vector<YSAStudentWindow*>& students, YWSWindow* host)
{
    YDKPtr<YOMCanvasViewFactory> views = YSACoteachViewFactory();
    YDKPtr<YOMObjectFactory> factory = YSACoteachObjectFactory();
    YDKPtr<YOMDocumentManager> manager;
    YDKPtr<YOMDocument> work;
    const std::wstring title = YSACoteachString(L"STR_MULTI_VIEW_WINDOW");
    if (views.IsNull() || factory.IsNull() ||
        !views->CreateDocumentManager(host, title.c_str(), YOM_DM_NEVER_ASK_SAVE, &manager) || manager.IsNull())
        return std::wstring();
    manager->Open(nullptr, 0, nullptr);
    if (!manager->GetDocument(&work) || work.IsNull())
        return std::wstring();
    // Pages the opened document brings along are taken out, so that only student pages remain.
    // Index 0 is removed each time because the later pages move up, and the count is read once, so
    // the loop ends even if a removal fails.
    for (uint32_t count = work->GetPageCount(); count > 0; --count)
        work->RemoveChildAt(0);
    for (YSAStudentWindow* student : students)
    {
        YDKPtr<YOMDocument> document;
        if (student == nullptr || !student->GetDocument(&document) || document.IsNull())
            continue;
        const uint32_t count = document->GetChildCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOMObject> child;
            YDKPtr<YOSObject> copy;
            // Pages are cloned, so adding them to the lesson and labelling them leaves the
            // student's own document unchanged. Children of other types and failed clones are
            // skipped.
            if (!document->GetChild(i, &child) || child.IsNull() || child->GetType() != YOM_OBJECT_PAGE ||
                !child->Clone(&copy) || copy.IsNull())
                continue;
            YOMPage* page = static_cast<YOMPage*>(static_cast<YOMObject*>(copy.Get()));
            if (!work->AppendChild(page))
                continue;
            AddLabel(factory, page, student->GetDeviceName());
        }
    }
    if (work->GetPageCount() > 0)
        work->SetCurrentPageIndex(0);
    YDKPtr<YOSFileSystem> files = FileSystem();
    if (files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_USER))
        return std::wstring();
    // The result is not checked, since the folder may exist already; selecting it next is the real
    // test.
    files->CreateDirectory(L"collaborativesessions");
    if (!files->SetCurrentDirectory(L"collaborativesessions"))
        return std::wstring();
    // Two collaborations closed within one second keep both lessons.
    const YOS_SYSTEM_TIME now = YSACoteachNow();
    std::wstring path;
    // Copy 1 is the plain name, and each name already taken moves on to the next suffix, up to
    // _9999. If all are taken the path stays empty and nothing is saved.
    for (uint32_t copy = 1; copy < 10000 && path.empty(); ++copy)
    {
        YDKPtr<YOSString> full;
        if (!files->GetFullPath(YSAGroupWorkName(now, copy).c_str(), &full) || full.IsNull())
            return std::wstring();
        if (!Exists(full->GetBuffer()))
            path = full->GetBuffer();
    }
    if (path.empty())
        return path;
    if (!manager->Save(path.c_str()))
    {
        YDK_LOG(YOS_LOG_ERROR, host, L"The group work could not be saved to %ls", path.c_str());
        path.clear();
    }
    else
        YDK_LOG(YOS_LOG_STATUS, host, L"Group work saved to %ls", path.c_str());
    YSANotifyGalleryGroupWork();
    return path;
}

void YSANotifyGalleryGroupWork()
{
    YDKPtr<YOSApplication> gallery;
    YDKPtr<YOSList> instances;
    YOSInterface* head = nullptr;
    if (g_oApplicationManager.IsNull() || !g_oApplicationManager->FindApplication(L"bus:gallery", &gallery) ||
        gallery.IsNull() || !gallery->GetInstances(&instances) || instances.IsNull() || !instances->PopHead(&head) ||
        head == nullptr)
        return;
    // Only the first instance is told. Attach hands the popped pointer to a smart pointer, and the
    // query is needed because the list yields plain interfaces.
    YDKPtr<YOSInterface> first;
    first.Attach(head);
    YDKPtr<YOSApplicationInstance> instance;
    if (first->QueryInterface(IID_YOSApplicationInstance, instance.Receive()) && !instance.IsNull())
        instance->SendCommandLine(L"IMPORT_GROUP_WORK");
}

void YSAToggleToolsProgram()
{
    YDKPtr<YOSApplication> tools;
    YDKPtr<YOSApplicationInstance> instance;
    if (!g_oApplicationManager.IsNull() && g_oApplicationManager->FindApplication(L"bus:tools", &tools) &&
        !tools.IsNull())
        tools->Launch(L"<TOGGLE>", &instance);
}
