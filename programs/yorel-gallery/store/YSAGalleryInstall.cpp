// Installing content: the packs the installation ships, copied once per
// user into the gallery's "install" folder, the gallery of an older
// generation moved into its "upgrade" folder, and what waits in those
// folders (and in the markups' "upgrade" folder) imported into the store.
// The shipped folder is only read: every user gets its packs.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKMD5.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKWalk.h"
#include "YSAGalleryManager.h"
#include "YSAGalleryPackFiles.h"

namespace
{
// Brings waiting content into the store in one fixed run: new shipped packs are copied, an older
// gallery is moved aside, the store is loaded, and then the upgrade folders and the packs are
// imported. The disk carries the state between runs. A folder or pack is removed only after its
// import succeeded, so what failed is found again later. A separate query looks for the same kinds
// of waiting content without changing anything. The storage folder members end in a path
// separator, and names are appended to them directly.
const wchar_t kUpgradeFolder[] = L"upgrade";
const wchar_t kInstallFolder[] = L"install";
const wchar_t kOlderIndex[] = L"index.xml";
// The older gallery waits here while the new one is made, beside it in the
// per-user folder.
const wchar_t kMigrationFolder[] = L"gallery-upgrade";
// In the per-user "app_gallery": "<digest> <file name>" of each shipped pack
// this user has had, one a line.
const wchar_t kShippedList[] = L"shipped-packs.txt";

bool InstallIsFolder(const std::wstring& path)
{
    // stat follows links, so a link to a folder counts as one. A path that cannot be examined
    // counts as no folder.
    struct stat info;
    return ::stat(YDKToUTF8(path.c_str()).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::wstring InstallSeparator()
{
    return std::wstring(1, g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator());
}

std::wstring InstallCurrentFolder(YOSFileSystem* files)
{
    YDKPtr<YOSString> current;
    if (files == nullptr || !files->GetCurrentDirectory(&current) || current.IsNull())
        return std::wstring();
    return std::wstring(current->GetBuffer(), current->GetLength());
}

// The standard folder (or its sub-folder) as a full path; empty when it is
// not there.
std::wstring InstallStandardFolder(uint32_t folderId, const wchar_t* name)
{
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    if (files.IsNull() || !files->ChangeDirectory(folderId) || (name != nullptr && !files->SetCurrentDirectory(name)))
        return std::wstring();
    return InstallCurrentFolder(files);
}

// The MD5 digest of a file as 32 hex digits; empty when it does not read.
std::wstring InstallFileDigest(const std::wstring& path)
{
    // The digest tells two versions of a pack apart when they share a file name.
    YDKPtr<YOSIO> file = YSAOpenFile(path.c_str(), YOS_IO_READ);
    if (file.IsNull())
        return std::wstring();
    YDKMD5 digest;
    digest.Init();
    uint8_t block[8192];
    bool ok = true;
    for (;;)
    {
        uint32_t read = 0;
        // A failed read and an empty one both leave the loop. Only the end-of-file error makes the
        // digest valid, so a file that breaks off halfway yields an empty string and not the
        // digest of its first part.
        if (!file->Read(block, 1, sizeof(block), &read) || read == 0)
        {
            ok = file->GetLastError() == YOS_IO_ERROR_END;
            break;
        }
        digest.Update(block, read);
    }
    file->Close();
    YSA_ITEM_SIGNATURE bytes{};
    digest.Final(bytes.bytes);
    return ok ? YSASignatureText(bytes) : std::wstring();
}

// An older gallery: its "index.xml" loads and its root's VERSION is below
// 3.0.0 (absent counts as 0,0,0,0).
bool IsOlderGallery(const std::wstring& galleryFolder)
{
    if (galleryFolder.empty() || g_oXMLFactory.IsNull())
        return false;
    const std::wstring path = galleryFolder + kOlderIndex;
    // The file must be a regular one before it is opened; a missing index leaves the pointer null
    // and the gallery counts as not older.
    YDKPtr<YOSIO> file = YSAIsRegularFile(path) ? YSAOpenFile(path.c_str(), YOS_IO_READ) : YDKPtr<YOSIO>();
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    if (file.IsNull())
        return false;
    const bool loaded = g_oXMLFactory->CreateDocument(&document) && !document.IsNull() && document->Load(file);
    file->Close();
    if (!loaded || !document->GetDocumentElement(&root) || root.IsNull())
        return false;
    std::wstring text;
    YDK_VERSION version{};
    // The version starts as zeros, so a root without the attribute compares below 3.0 and the
    // gallery counts as older.
    if (ydkwalk::AttributeOf(root, L"VERSION", &text))
        YSAReadVersion(text.c_str(), version);
    return YSACompareVersion(version, 3, 0) < 0;
}
} // namespace

bool YSAGalleryManager::HasContentToInstall() const
{
    if (m_strGalleryStorageFolder.empty())
        return false;
    // One waiting folder is enough, whatever it holds. _InstallGalleryContent tests the same three
    // folders before it loads the store.
    if (InstallIsFolder(m_strGalleryStorageFolder + kUpgradeFolder) ||
        InstallIsFolder(m_strGalleryStorageFolder + kInstallFolder) ||
        (!m_strMarkupsStorageFolder.empty() && InstallIsFolder(m_strMarkupsStorageFolder + kUpgradeFolder)))
        return true;
    if (IsOlderGallery(m_strGalleryStorageFolder))
        return true;
    // Shipped packs this user has not had yet.
    const std::wstring shipped = InstallStandardFolder(YOS_FOLDER_SYSTEM, L"app_gallery");
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    YDKPtr<YOSList> found;
    if (shipped.empty() || files.IsNull() ||
        !files->SetCurrentDirectory((shipped + InstallSeparator() + kInstallFolder).c_str()) ||
        !files->FindFiles(L"*.ycf", &found, 1))
        return false;
    return found->GetCount() != 0;
}

// Builds a line "<digest> <name>" for each shipped pack and copies those whose line is not in the
// user's list. The list is rewritten after the copies, so a run that ends in between copies the
// same packs again.
void YSAGalleryManager::_CopyShippedPacks()
{
    const std::wstring shipped = InstallStandardFolder(YOS_FOLDER_SYSTEM, L"app_gallery");
    const std::wstring listFolder = InstallStandardFolder(YOS_FOLDER_USER, L"app_gallery");
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    YDKPtr<YOSList> found;
    const std::wstring source = shipped + InstallSeparator() + kInstallFolder;
    if (shipped.empty() || m_strGalleryStorageFolder.empty() || files.IsNull() ||
        !files->SetCurrentDirectory(source.c_str()) || !files->FindFiles(L"*.ycf", &found, 1) ||
        found->GetCount() == 0)
        return;
    // On a user's first run the folder for the list may not exist yet. It is made here and its
    // path asked for again below.
    if (listFolder.empty() && files->ChangeDirectory(YOS_FOLDER_USER))
        files->CreateDirectory(L"app_gallery");
    const std::wstring listPath =
        InstallStandardFolder(YOS_FOLDER_USER, L"app_gallery") + InstallSeparator() + kShippedList;

    // A pack counts as had by its name and its bytes: a new version of it
    // comes again.
    std::string text;
    {
        YDKPtr<YOSIO> list = YSAOpenFile(listPath.c_str(), YOS_IO_READ);
        char block[4096];
        uint32_t read = 0;
        // All blocks are joined before any decoding, because a block may end inside a UTF-8
        // character. With no list file the text stays empty and every pack counts as new.
        while (!list.IsNull() && list->Read(block, 1, sizeof(block), &read) && read != 0)
            text.append(block, read);
        if (!list.IsNull())
            list->Close();
    }
    std::vector<std::wstring> had;
    // With "a\nb\n" the starts are 0 and 2, and the next one, 4, ends the loop, so a final line
    // break adds no empty entry. A last line without a break ends at the end of the text.
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        had.push_back(YDKFromUTF8(text.substr(start, end - start).c_str()));
        start = end + 1;
    }

    const std::wstring target = m_strGalleryStorageFolder + kInstallFolder;
    bool listed = false;
    for (const std::wstring& name : ydkwalk::Texts(found))
    {
        const std::wstring from = source + InstallSeparator() + name;
        // An empty digest stands for every reason to pass a pack over: a name that is not plain,
        // no regular file, or a file that does not read.
        const std::wstring digest = IsPlainFileName(name) && YSAIsRegularFile(from) ? InstallFileDigest(from) : L"";
        const std::wstring line = digest + L" " + name;
        if (digest.empty() || std::find(had.begin(), had.end(), line) != had.end())
            continue;
        // The folder is made only once there is a pack to copy, since its mere existence counts as
        // waiting content.
        files->CreateDirectory(target.c_str());
        if (!CopyFile(from.c_str(), (target + InstallSeparator() + name).c_str()))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The shipped content pack '%ls' could not be copied to '%ls'",
                    from.c_str(), target.c_str());
            // The pack is not added to the list, so the next run tries it again.
            continue;
        }
        had.push_back(line);
        listed = true;
    }
    if (!listed)
        return;
    std::string lines;
    for (const std::wstring& line : had)
    {
        if (!line.empty())
            lines += YDKToUTF8(line.c_str()) + "\n";
    }
    // The older line of a pack that came in a new version stays in the list beside the new one. A
    // short write makes the callback answer false.
    YSAWriteWholeFile(listPath, [&lines](YOSIO* io) {
        uint32_t written = 0;
        return io->Write(lines.data(), 1, static_cast<uint32_t>(lines.size()), &written) && written == lines.size();
    });
}

// A folder cannot be moved into itself, so the gallery first moves out to a staging folder, an
// empty gallery is made in its place, and the staged one then becomes its "upgrade" sub-folder.
void YSAGalleryManager::_MigrateOlderGallery()
{
    if (!IsOlderGallery(m_strGalleryStorageFolder))
        return;
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    const std::wstring user = InstallStandardFolder(YOS_FOLDER_USER, nullptr);
    if (files.IsNull() || user.empty())
        return;
    // Drops the trailing separator. The folder is not empty here, because IsOlderGallery answers
    // false for an empty one.
    const std::wstring gallery = m_strGalleryStorageFolder.substr(0, m_strGalleryStorageFolder.size() - 1);
    const std::wstring staged = user + InstallSeparator() + kMigrationFolder;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Moving the older gallery '%ls' to '%ls'", gallery.c_str(), staged.c_str());
    // Each step that fails leaves the older gallery where that step left it.
    if (!files->MoveDirectory(gallery.c_str(), staged.c_str()) || !files->CreateDirectory(gallery.c_str()))
        return;
    // _CopyShippedPacks ran first, so its packs lie in the older gallery's "install" folder and
    // moved along with it. They go back under the new gallery, where they are imported as packs
    // and not as part of the upgrade.
    const std::wstring waiting = staged + InstallSeparator() + kInstallFolder;
    if (InstallIsFolder(waiting))
        files->MoveDirectory(waiting.c_str(), (gallery + InstallSeparator() + kInstallFolder).c_str());
    files->MoveDirectory(staged.c_str(), (gallery + InstallSeparator() + kUpgradeFolder).c_str());
}

bool YSAGalleryManager::InstallGalleryContent()
{
    return _InstallGalleryContent(nullptr);
}

// Runs the steps in order and answers true only when every import it tried succeeded. "loaded"
// tells the caller whether the store was loaded on the way; it is set to false first, so an early
// return leaves it defined.
bool YSAGalleryManager::_InstallGalleryContent(bool* loaded)
{
    if (loaded != nullptr)
        *loaded = false;
    if (m_strGalleryStorageFolder.empty())
        return false;
    _CopyShippedPacks();
    _MigrateOlderGallery();
    const std::wstring upgrade = m_strGalleryStorageFolder + kUpgradeFolder;
    const std::wstring markups = m_strMarkupsStorageFolder.empty() ? std::wstring()
                                                                    : m_strMarkupsStorageFolder + kUpgradeFolder;
    const std::wstring install = m_strGalleryStorageFolder + kInstallFolder;
    // The store is loaded only when something waits, and before the imports, so that they meet the
    // items already there.
    if (InstallIsFolder(upgrade) || (!markups.empty() && InstallIsFolder(markups)) || InstallIsFolder(install))
    {
        _LoadGalleryContent();
        if (loaded != nullptr)
            *loaded = true;
    }
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    if (files.IsNull())
        return false;

    // From here on the result can only fall: it is the answer of the upgrade import, or true when
    // there was none, and a later failure turns it false.
    bool result = false;
    if (InstallIsFolder(upgrade))
    {
        result = _ImportPackFolder(upgrade, GetGalleryFolderPath(), nullptr, true);
        if (result)
            files->RemoveDirectory(upgrade.c_str(), 1);
        _EnsureItemFolders();
    }
    else
        result = true;
    if (!markups.empty() && InstallIsFolder(markups))
    {
        // A failed import leaves the folder in place, which makes HasContentToInstall answer true
        // again.
        if (_ImportPackFolder(markups, GetMarkupsFolderPath(), nullptr, true))
            files->RemoveDirectory(markups.c_str(), 1);
        else
            result = false;
        _EnsureItemFolders();
    }
    YDKPtr<YOSList> found;
    if (InstallIsFolder(install) && files->SetCurrentDirectory(install.c_str()) &&
        files->FindFiles(L"*.ycf", &found, 1))
    {
        for (const std::wstring& name : ydkwalk::Texts(found))
        {
            // Packs installed so far are already deleted and the others still lie in the folder,
            // so a cancelled run can be taken up again later.
            if (IsWorkCancelled())
                return false;
            const std::wstring pack = install + InstallSeparator() + name;
            // Each pack gets a request of its own, so one that fails does not hold back the
            // others.
            YSA_GALLERY_IMPORT request;
            request.install = true;
            request.files.push_back(pack);
            if (_ImportPacks(request))
                files->RemoveFile(pack.c_str());
            else
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr,
                        L"The content pack '%ls' was not installed; it waits for the next start", pack.c_str());
                result = false;
            }
        }
        // Packs that failed are still in the folder at this point, unlike the upgrade folders,
        // which go only after their whole import succeeded.
        files->RemoveDirectory(install.c_str(), 0);
    }
    return result;
}
