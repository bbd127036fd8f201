// PAGE_COTEACH: the document manager writes the current page for the
// collaboration windows and asks the system program to show it there.
#include "YDKGlobals.h"
#include "YOMDocumentFiles.h"
#include "YOMDocumentManagerImpl.h"
#include "YOSApplication.h"
#include "YOSFileSystem.h"
#include "collaboration/YOMCollaboration.h"

namespace
{
// The suite's temporary folder, read from a file system object of our own:
// the process's current folder never changes (other threads load and save
// with relative paths).
std::wstring TemporaryFolder()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> folder;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_TEMP) || !files->GetCurrentDirectory(&folder) || folder.IsNull() ||
        folder->GetBuffer() == nullptr)
        return std::wstring();
    return folder->GetBuffer();
}
} // namespace

bool YOMDocumentManagerImpl::OnCollaborate()
{
    YDKPtr<YOMSerializerManager> serializers = YOMFindSerializerManager();
    YDKPtr<YOMSerializer> serializer;
    if (serializers.IsNull() || !serializers->FindSerializer(L"ink", &serializer) || serializer.IsNull())
        return false;
    YDKPtr<YOMPage> page;
    if (m_document.IsNull() || !m_document->GetCurrentPage(&page) || page.IsNull())
        return false;
    const std::wstring folder = TemporaryFolder();
    if (folder.empty())
        return false;
    const YOS_SYSTEM_TIME now =
        m_collaborationClock ? m_collaborationClock() : (g_oSystem.IsNull() ? YOS_SYSTEM_TIME{} : g_oSystem->GetLocalTime());
    YOMCollaborationFiles files;
    if (!YOMWriteCollaborationFiles(page, serializer, folder, now, &files))
        return false;
    YDK_LOG(YOS_LOG_ERROR, static_cast<YOMDocumentManager*>(this), L"Created temp files %ls and %ls for collaborate",
            files.full.c_str(), files.flat.c_str());
    // Without a system program the files stay; nothing is said.
    YDKPtr<YOSApplication> system;
    const std::wstring command = YOMCollaborationCommand(files);
    if (!command.empty() && !g_oApplicationManager.IsNull() &&
        g_oApplicationManager->FindApplication(L"bus:system", &system) && !system.IsNull())
    {
        YDKPtr<YOSApplicationInstance> instance;
        system->Launch(command.c_str(), &instance);
    }
    return true;
}
