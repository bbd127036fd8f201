// The drop folders: lesson files the markup program and the collaboration
// windows leave in "markups" and "collaborativesessions" become markup and
// group-work items named with the date in their file names; a file named
// with an item's signature replaces that item (a markup edited elsewhere).
#include <cstdio>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKWalk.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryManager.h"
#include "yom/YOMObjectModel.h"

namespace
{
const wchar_t kInkExtension[] = L".ink";

// "MM_DD_YYYY_hh_mm_ss" as the markup program names its files; fields that
// do not parse stay 0.
YOS_SYSTEM_TIME ParseDropName(const std::wstring& base)
{
    unsigned short fields[6] = {};
    std::swscanf(base.c_str(), L"%02hu_%02hu_%04hu_%02hu_%02hu_%02hu", &fields[0], &fields[1], &fields[2], &fields[3],
                 &fields[4], &fields[5]);
    YOS_SYSTEM_TIME time{};
    time.month = fields[0];
    time.day = fields[1];
    time.year = fields[2];
    time.hour = fields[3];
    time.minute = fields[4];
    time.second = fields[5];
    return time;
}
} // namespace

bool YSAGalleryManager::ImportInkFolder(const std::wstring& folder, uint32_t kind)
{
    const bool markups = (kind & YSA_INK_MARKUPS) != 0;
    if (!markups && (kind & YSA_INK_GROUP_WORK) == 0)
        return true;
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    YDKPtr<YOSList> found;
    if (folder.empty() || files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_USER) ||
        !files->SetCurrentDirectory(folder.c_str()) || !files->FindFiles(L"*.ink", &found, 1))
        return true;
    const std::wstring top = markups ? GetMarkupsFolderPath() : GetGroupWorkFolderPath();
    const std::wstring separator(1, g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator());
    const std::wstring prefix = folder.back() == separator[0] ? folder : folder + separator;
    for (const std::wstring& name : ydkwalk::Texts(found))
    {
        if (IsWorkCancelled())
            break;
        if (!IsPlainFileName(name) || name.size() <= 4 ||
            name.compare(name.size() - 4, 4, kInkExtension) != 0)
            continue;
        const std::wstring base = name.substr(0, name.size() - 4);
        const std::wstring path = prefix + name;
        YDKPtr<YOMObject> document;
        if (!CreateObjectFromFile(path.c_str(), 0, &document) || document.IsNull() ||
            document->GetType() != YOM_OBJECT_DOCUMENT)
            continue;
        YDKPtr<YOMObject> source;
        if (!markups)
            source = document;
        else if (document->GetChildCount() == 0 || !document->GetChild(0, &source))
            source.Release();
        YDKPtr<YSAGalleryItem> item;
        if (source.IsNull() ||
            !CreateItemFromObject(source, markups ? YSA_IMPORT_MARKUP : YSA_IMPORT_GROUP_WORK, L"",
                                  m_strGalleryStorageFolder.c_str(), &item))
            continue;
        bool named = false;
        if (base.size() == 32)
        {
            // A copy handed out for editing comes back under its item's
            // signature; a name that is not all hex names no item.
            YSA_ITEM_SIGNATURE signature{};
            YSAGalleryItem* old = nullptr;
            if (YSAParseSignatureText(base, signature) && FindItemBySignature(signature, &old) && old != nullptr &&
                old != item.Get())
            {
                YDKPtr<YSAGalleryItem> replaced(old);
                item->Merge(replaced, true);
                RemoveItem(replaced, true, true);
                named = true;
            }
            else
                item->SetName(FormatDateTime(g_oSystem.IsNull() ? YOS_SYSTEM_TIME{} : g_oSystem->GetLocalTime()));
        }
        else
            item->SetName(FormatDateTime(ParseDropName(base)));
        if (!named)
            item->SetFolders(YSAStringSet{top});
        // The dropped file goes only once its item is in the store and saved.
        if (AddItem(item, true) && item->Save())
            files->RemoveFile(path.c_str());
        else
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The dropped file '%ls' stays: its item could not be saved", path.c_str());
    }
    return true;
}
