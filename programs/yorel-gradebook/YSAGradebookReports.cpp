// Reports: the teacher picks one of the installed report packages that fit
// the selection; the vote model's one report serializer of its object type
// writes it into this process's private temporary folder under the first
// free "yorel_report_N" name, and the desktop's viewer shows it.
#include <fcntl.h>
#include <unistd.h>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YDKUtils.h"
#include "YOSFileSystem.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YSASelectReportDlg.h"
#include "YVMSerializer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The first free "yorel_report_N.<extension>" of the folder, made empty and
// exclusively so no other process or report takes it meanwhile.
std::wstring ClaimReportFile(const std::wstring& folder, const std::wstring& extension)
{
    for (int n = 0; n < 100000; ++n)
    {
        const std::wstring path = folder + L"/yorel_report_" + std::to_wstring(n) + L"." + extension;
        // O_EXCL makes the existence test and the creation one step, so a name can't be taken
        // between the two. With files 0 and 1 already present for the extension "html", the third
        // pass creates yorel_report_2.html. Mode 0600 keeps the file to the current user.
        const int fd = ::open(YDKToUTF8(path.c_str()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            return path;
        }
        // Only a name already in use is worth another number. Other errors, such as a missing
        // folder or a full disk, would most likely repeat for each name, so they end the search
        // with an empty path.
        if (errno != EEXIST)
            return L"";
    }
    return L"";
}
} // namespace

// Builds the bit mask that the report dialog is constructed with. A selected session adds 0x400,
// so a class export gives 0x210 without one and 0x610 with one. Zero means the object kind has no
// reports, and GenerateReport then stops before creating the dialog.
uint32_t YSAGradebookWindow::ReportMask(uint32_t objectKind)
{
    const bool session = !GetSelectedSession().IsNull();
    if (objectKind == kExportClass)
        return 0x210 | (session ? 0x400 : 0);
    if (objectKind == kExportStudents)
        return 0x120 | (session ? 0x400 : 0);
    return 0;
}

// Succeeds only when exactly one serializer matches; none or several both give false. The out
// pointer is released first, so it is null after a failure even if the caller passed one in use.
bool YSAGradebookWindow::FindReportSerializer(int32_t capabilities, int32_t objectType, YDKPtr<YVMSerializer>& out)
{
    out.Release();
    YDKPtr<YVMSerializerManager> manager;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YVMSerializerManager, reinterpret_cast<void**>(manager.Receive()));
    YDKPtr<YOSList> list;
    if (manager.IsNull() || !manager->GetSerializers(objectType, capabilities, &list) || list.IsNull() ||
        list->GetCount() != 1)
        return false;
    YDKPtr<YOSInterface> item;
    if (!list->PopHead(&item) || item.IsNull())
        return false;
    // The cast is unchecked and relies on GetSerializers filling the list with serializers only.
    out = YDKPtr<YVMSerializer>(static_cast<YVMSerializer*>(item.Get()));
    return true;
}

// Returns the path of the written report, or an empty string when the choice is cancelled, nothing
// fits the selection or a step fails.
std::wstring YSAGradebookWindow::GenerateReport(uint32_t objectKind)
{
    const uint32_t mask = ReportMask(objectKind);
    if (mask == 0)
        return L"";
    YSASelectReportDlg dialog(mask);
    std::wstring folder;
    uint32_t objectType = 0;
    if (m_reportChooserHook)
    {
        // The hook stands in for the dialog and answers with an index into its reports. The
        // negative test must come before the conversion to size_t; -1 counts as a cancelled
        // choice.
        const int chosen = m_reportChooserHook(dialog.GetReports());
        if (chosen < 0 || size_t(chosen) >= dialog.GetReports().size())
            return L"";
        folder = dialog.GetReports()[size_t(chosen)].path;
        objectType = dialog.GetReports()[size_t(chosen)].objectType;
    }
    else
    {
        if (dialog.DoModal(m_pWindow) != YWS_RESULT_OK)
            return L"";
        folder = dialog.GetSelectedReportPath();
        objectType = dialog.GetSelectedObjectType();
    }
    YDKPtr<YVMSerializer> serializer;
    if (folder.empty() || !FindReportSerializer(YVM_SERIALIZER_EXPORT, int32_t(objectType) | YVM_OBJECT_REPORT, serializer))
        return L"";
    YDKPtr<YOSList> objects;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&objects) || objects.IsNull())
        return L"";
    // The serializer's own type flags, not objectKind, decide what goes into the list.
    const int32_t flags = serializer->GetObjectType();
    // The single class or student goes in first, so it stays at the head, ahead of the listed
    // objects added below. A missing selection adds nothing here.
    if ((flags & YVM_OBJECT_CLASS) != 0)
    {
        if (const YDKPtr<YVMClass> owner = GetSelectedClass(); !owner.IsNull())
            objects->AddTail(owner.Get());
    }
    else if ((flags & YVM_OBJECT_STUDENT) != 0)
    {
        if (const YDKPtr<YVMStudent> student = GetSelectedStudent(); !student.IsNull())
            objects->AddTail(student.Get());
    }
    // At most one kind of list is added, with classes taking precedence over sessions and sessions
    // over students.
    if ((flags & YVM_OBJECT_LISTS_CLASSES) != 0)
    {
        std::vector<YDKPtr<YVMClass>> classes;
        CollectClasses(classes);
        for (const YDKPtr<YVMClass>& owner : classes)
            objects->AddTail(owner.Get());
    }
    else if ((flags & YVM_OBJECT_LISTS_SESSIONS) != 0)
    {
        std::vector<YDKPtr<YVMSession>> sessions;
        CollectSessions(sessions);
        for (const YDKPtr<YVMSession>& session : sessions)
            objects->AddTail(session.Get());
    }
    else if ((flags & YVM_OBJECT_LISTS_STUDENTS) != 0)
    {
        std::vector<YDKPtr<YVMStudent>> students;
        CollectStudents(students, true);
        for (const YDKPtr<YVMStudent>& student : students)
            objects->AddTail(student.Get());
    }
    // Checked before a file name is claimed, so an empty selection leaves no empty file behind.
    if (objects->GetCount() == 0)
        return L"";
    // Stays "html" unless the serializer offers extensions, of which the first is used.
    std::wstring extension = L"html";
    YDKPtr<YOSList> extensions;
    YDKPtr<YOSInterface> first;
    if (serializer->GetExtension(&extensions) && !extensions.IsNull() && extensions->PopHead(&first) &&
        !first.IsNull())
        extension = YSAText(static_cast<YOSString*>(first.Get()));
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> temporary;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE) || !files->GetCurrentDirectory(&temporary) ||
        temporary.IsNull())
        return L"";
    const std::wstring path = ClaimReportFile(YSAText(temporary), extension);
    if (path.empty())
        return L"";
    YDKPtr<YOSString> templates;
    if (!g_oObjectFactory->CreateString(folder.c_str(), &templates))
        return L"";
    // Kind 3 is set only while Export runs with the listener; it and the status text are reset
    // before the result is checked, so a failed export clears them too.
    m_nProgressKind = 3;
    const int32_t result = serializer->Export(objects, path.c_str(), templates, m_pListener);
    m_nProgressKind = 0;
    SetStatusText(L"");
    if (result != YVM_SERIALIZE_DONE)
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The report '%ls' was not written (%d)", folder.c_str(), result);
        return L"";
    }
    // A set hook receives the path instead of the desktop's viewer. With neither available the
    // report is still written and its path returned.
    if (m_openDocumentHook)
        m_openDocumentHook(path);
    else if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->OpenDocument(path.c_str());
    return path;
}
