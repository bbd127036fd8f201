// Removing the installed version of a pack inside the import's transaction,
// and making the data file changes final or undoing them with it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "YDKObject.h"
#include "YICDatabase.h"
#include "YICPackImportExport.h"
#include "YICPackSupport.h"

namespace
{
const char kSetAsideEnding[] = ".delete";
const char kTemporaryEnding[] = ".tmp";
const char kDataEnding[] = ".ink";

bool YICEndsWith(const std::string& text, const char* ending)
{
    const size_t length = std::strlen(ending);
    return text.size() >= length && text.compare(text.size() - length, length, ending) == 0;
}

// A missing file counts as removed.
bool YICRemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// The names of the real folders (never links), or of everything else, in a
// folder.
std::vector<std::string> YICFolderEntries(const std::string& folder, bool folders)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        struct stat info = {};
        if (name != "." && name != ".." && ::lstat((folder + "/" + name).c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode) == folders)
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}
} // namespace

bool YICPackImportExport::RemoveContentPack(YICDatabase& db)
{
    _ReportProgress(5, 0);
    bool result = db.DeletePackGroups(m_installed);
    if (result)
    {
        _ReportProgress(5, 20);
        result = _RenamePackAssetFiles(db) && db.DeletePackAssets(m_installed);
    }
    if (result)
    {
        _ReportProgress(5, 40);
        result = db.DeletePackTranslations(m_installed);
    }
    if (result)
    {
        _ReportProgress(5, 60);
        result = db.DeletePackFacts(m_installed);
    }
    if (result)
    {
        _ReportProgress(5, 80);
        result = db.DeleteContentPack(m_installed);
    }
    _ReportProgress(5, 100);
    if (result)
        YDK_LOG(YOS_LOG_STATUS, this, L"Successfully removed installed version of content pack %ls\n",
                m_pack.Path.GetBuffer());
    else
        YDK_LOG(YOS_LOG_ERROR, this, L"Error removing installed version of content pack %ls\n",
                m_pack.Path.GetBuffer());
    return result;
}

bool YICPackImportExport::_RenamePackAssetFiles(YICDatabase& db)
{
    YDKPtr<YOSList> files;
    // The database layer refuses any name that is not a data file name.
    if (!db.GetPackAssetFiles(m_installed, files))
        return false;
    YDKPtr<YOSEnumeration> enumeration;
    if (files.IsNull() || !files->CreateEnumeration(&enumeration))
        return true;
    while (enumeration->HasMore())
    {
        YOSInterface* element = nullptr;
        enumeration->GetNext(&element);
        YDKObject<YDKString>* boxed = YDKObject<YDKString>::FromElement(element);
        if (boxed == nullptr)
            return false;
        const std::wstring path = m_assetFolder + L"/" + boxed->GetValue().GetBuffer();
        const std::string osPath = yicpack::ToOS(path);
        if (::rename(osPath.c_str(), (osPath + kSetAsideEnding).c_str()) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Unable to rename file '%ls' to '%ls%hs'\n", path.c_str(), path.c_str(),
                    kSetAsideEnding);
            return false;
        }
        m_setAsideFiles.push_back(path);
    }
    return true;
}

bool YICPackImportExport::CommitFiles()
{
    m_copiedFiles.clear();
    for (const std::wstring& path : m_setAsideFiles)
        if (!YICRemoveFile(yicpack::ToOS(path) + kSetAsideEnding))
            YDK_LOG(YOS_LOG_ERROR, this, L"Error removing file %ls\n", path.c_str());
    m_setAsideFiles.clear();
    return true;
}

bool YICPackImportExport::RollbackFiles()
{
    // The new files first: a kept signature's old file returns to their path.
    for (const std::wstring& path : m_copiedFiles)
    {
        const std::string osPath = yicpack::ToOS(path);
        if (!YICRemoveFile(osPath) || !YICRemoveFile(osPath + kTemporaryEnding))
            YDK_LOG(YOS_LOG_ERROR, this, L"Error removing file %ls\n", path.c_str());
    }
    m_copiedFiles.clear();
    for (const std::wstring& path : m_setAsideFiles)
    {
        const std::string osPath = yicpack::ToOS(path);
        if (::rename((osPath + kSetAsideEnding).c_str(), osPath.c_str()) != 0)
            YDK_LOG(YOS_LOG_ERROR, this, L"Error restoring file %ls\n", path.c_str());
    }
    m_setAsideFiles.clear();
    return true;
}

bool YICPackImportExport::RecoverAssetFiles(YICDatabase& db)
{
    // An import that ended without its commit or rollback (a crash) leaves
    // set-aside and temporary files; the rows tell which set-aside file is
    // still the asset's data.
    const std::string root = yicpack::ToOS(m_assetFolder);
    for (const std::string& first : YICFolderEntries(root, true))
        for (const std::string& second : YICFolderEntries(root + "/" + first, true))
        {
            const std::string folder = root + "/" + first + "/" + second;
            for (const std::string& name : YICFolderEntries(folder, false))
            {
                const std::string path = folder + "/" + name;
                const YDKString widePath(path.c_str());
                if (YICEndsWith(name, ".ink.tmp"))
                {
                    YICRemoveFile(path);
                    YDK_LOG(YOS_LOG_ERROR, this, L"Removed temporary asset file %ls\n", widePath.GetBuffer());
                    continue;
                }
                if (!YICEndsWith(name, ".ink.delete"))
                    continue;
                const std::string dataName = name.substr(0, name.size() - std::strlen(kSetAsideEnding));
                YICContentPackDTO::YICAssetDataDTO asset;
                asset.Signature = dataName.substr(0, dataName.size() - std::strlen(kDataEnding)).c_str();
                int32_t id = 0;
                const bool referenced = yicpack::IsSignature(asset.Signature) && asset.BuildDataLocation() &&
                                        asset.DataFolder == YDKString((first + "/" + second + "/").c_str()) &&
                                        db.GetAssetID(asset.Signature.GetBuffer(), id);
                if (referenced && ::rename(path.c_str(), (folder + "/" + dataName).c_str()) == 0)
                {
                    YDK_LOG(YOS_LOG_ERROR, this, L"Restored asset file %ls\n", widePath.GetBuffer());
                    continue;
                }
                YICRemoveFile(path);
                YDK_LOG(YOS_LOG_ERROR, this, L"Removed set-aside asset file %ls\n", widePath.GetBuffer());
            }
        }
    return true;
}
