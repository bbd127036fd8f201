// Data in: gradebook archives (on the event manager's processing thread, the
// window disabled and deaf to the model until one refresh at the end) and
// student lists (on the GTK thread into the selected class).
#include <sys/stat.h>

#include <cwctype>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YDKUtils.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YVMSerializer.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr uint32_t kErrorBoxStyle = 0x40001;

// A key without a string in the module is shown as it stands, so a message or caption does not
// come out empty.
std::wstring TransferText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

std::wstring LowerExtension(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    const size_t dot = path.rfind(L'.');
    // A dot before the last slash belongs to a folder: "/home/a.b/Notes" has no extension, while
    // "/home/a.b/Notes.YVA" gives "yva".
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return L"";
    std::wstring extension = path.substr(dot + 1);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension;
}

// Carries an import to the processing thread. It lives on the heap with its own copy of the path,
// since ImportClasses may have returned before the import ends. RunImportRequest frees it, or
// ImportClasses does when the thread is not started.
struct ImportRequest
{
    YSAGradebookWindow* window; // one reference
    std::wstring path;
    std::wstring type;
};

// Status texts are posted without waiting, so this too is a heap object that holds the window by a
// reference. PostedStatusText gives up both.
struct StatusText
{
    YSAGradebookWindow* window; // one reference
    std::wstring text;
};

// Holds no reference and is not freed by the posted call: it lies on the stack of
// ShowTransferMessage, which waits until the call is over.
struct TransferMessage
{
    YSAGradebookWindow* window;
    bool isExport;
    std::wstring message;
};

uint32_t RunImportRequest(void* argument)
{
    auto* request = static_cast<ImportRequest*>(argument);
    const bool done = request->window->RunClassImport(request->path, request->type);
    // The reference that ImportClasses took goes back after the run, and before the delete, as the
    // request holds the pointer.
    request->window->Release();
    delete request;
    return done ? 1 : 0;
}

uint32_t PostedStatusText(void* argument)
{
    auto* status = static_cast<StatusText*>(argument);
    status->window->SetStatusText(status->text);
    status->window->Release();
    delete status;
    return 1;
}

uint32_t PostedMessageBox(void* argument)
{
    auto* box = static_cast<TransferMessage*>(argument);
    // Runs on the GTK thread, so ShowTransferMessage takes its direct path this time and does not
    // post again.
    box->window->ShowTransferMessage(box->isExport, box->message);
    return 1;
}

uint32_t PostedFinalize(void* window)
{
    return static_cast<uint32_t>(YSAFinalizeImportClasses(window));
}

// The pointer is null when there is no root object or it offers no such interface, so each caller
// tests it before use.
YDKPtr<YVMSerializerManager> SerializerManager()
{
    YDKPtr<YVMSerializerManager> manager;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YVMSerializerManager, reinterpret_cast<void**>(manager.Receive()));
    return manager;
}

// An empty folder is passed as null. Without a window factory the result is null, which both
// importers treat like a cancelled choice.
YDKPtr<YWSFileDialog> OpenDialog(YWSWindow* parent, const std::wstring& folder)
{
    YDKPtr<YWSFileDialog> dialog;
    if (!g_oWindowFactory.IsNull())
        g_oWindowFactory->CreateFileDialog(folder.empty() ? nullptr : folder.c_str(), parent, &dialog);
    return dialog;
}
} // namespace

bool YSAGradebookWindow::GetSerializerByType(const wchar_t* type, YDKPtr<YVMSerializer>& out)
{
    // Releasing first makes sure that a failed look-up leaves out null and not the serializer from
    // an earlier call.
    out.Release();
    const YDKPtr<YVMSerializerManager> manager = SerializerManager();
    return !manager.IsNull() && manager->GetSerializer(type, &out) && !out.IsNull();
}

// Offers one filter for each fitting serializer, then finds the type by the extension of the file
// chosen, not by the filter that was active. True with an empty type means that a file was chosen
// whose extension no serializer claims; what happens then is up to the caller.
bool YSAGradebookWindow::ChooseImportFile(YWSFileDialog* dialog, int32_t capabilities,
                                          const std::vector<int32_t>& objectTypes, std::wstring* path,
                                          std::wstring* type)
{
    const YDKPtr<YVMSerializerManager> manager = SerializerManager();
    if (dialog == nullptr || path == nullptr || type == nullptr || manager.IsNull())
        return false;
    std::vector<YDKPtr<YVMSerializer>> serializers;
    for (const int32_t objectType : objectTypes)
    {
        YDKPtr<YOSList> list;
        if (!manager->GetSerializers(objectType, capabilities, &list) || list.IsNull())
            continue;
        YDKPtr<YOSInterface> item;
        while (list->PopHead(&item) && !item.IsNull())
        {
            auto* serializer = static_cast<YVMSerializer*>(item.Get());
            // Object types are combined flags such as YVM_OBJECT_CLASS | YVM_OBJECT_DATA. Testing
            // for equality keeps out a serializer that shares just some of them.
            if (serializer->GetObjectType() == objectType)
                serializers.emplace_back(serializer);
            item.Release();
        }
    }
    if (serializers.empty())
        return false;
    // A vector keeps the serializers' order, so if two claim one extension, the search below takes
    // the first.
    std::vector<std::pair<std::wstring, std::wstring>> typeByExtension;
    for (const YDKPtr<YVMSerializer>& serializer : serializers)
    {
        YDKPtr<YOSString> name, description;
        serializer->GetType(&name);
        serializer->GetDescription(&description);
        const uint32_t filter = dialog->AddFilter(0, YSAText(description).c_str());
        for (const std::wstring& extension : YSAExtensionsOf(serializer))
        {
            dialog->AddFilterPattern(filter, extension.c_str());
            // The dot is put in front because LowerExtension looks for one. "YVA" becomes "yva"
            // this way and compares equal to a file's extension, which goes through the same
            // function.
            typeByExtension.emplace_back(LowerExtension(L"." + extension), YSAText(name));
        }
    }
    // Leaving here on a cancelled dialog keeps the remembered folder unchanged.
    if (dialog->DoModal(m_pWindow) != 1)
        return false;
    YDKPtr<YOSString> folder, file;
    dialog->GetFolder(&folder);
    dialog->GetFileName(&file);
    // The folder is remembered for the next dialog. Folder and file name are joined as they come,
    // so the folder's text has to end in its slash.
    m_sLastPath = YSAText(folder);
    SaveLastPath(m_sLastPath);
    *path = m_sLastPath + YSAText(file);
    type->clear();
    const std::wstring extension = LowerExtension(*path);
    for (const auto& [known, name] : typeByExtension)
        if (known == extension)
        {
            *type = name;
            break;
        }
    return true;
}

// Without a path the user is asked for one; a path given skips the dialog. Both then pass the same
// checks. The type found by the dialog is not used, since the extension test below admits a single
// kind of file.
void YSAGradebookWindow::ImportClasses(const wchar_t* path)
{
    std::wstring file = path != nullptr ? path : L"";
    if (file.empty())
    {
        const YDKPtr<YWSFileDialog> dialog = m_openDialogHook ? m_openDialogHook() : OpenDialog(m_pWindow, m_sLastPath);
        std::wstring type;
        if (dialog.IsNull() || !ChooseImportFile(dialog, YVM_SERIALIZER_IMPORT, {YVM_OBJECT_CLASS | YVM_OBJECT_DATA},
                                                 &file, &type))
            return;
    }
    const std::string bytes = YDKToUTF8(file.c_str());
    struct stat info{};
    // Missing files, folders and paths that do not convert are dropped without a message. stat
    // takes bytes, hence the conversion to UTF-8.
    if (bytes.empty() || ::stat(bytes.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    // Only archives come in this way, whatever the dialog's filter was.
    if (LowerExtension(file) != L"yva")
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"'%ls' is no gradebook archive: it is ignored", file.c_str());
        return;
    }
    if (m_pEventManager == nullptr)
        return;
    // The reference has to be taken before the thread starts, because the import could otherwise
    // finish and release the window first.
    Retain();
    auto* request = new ImportRequest{this, file, YVM_ARCHIVE_TYPE};
    if (!m_pEventManager->StartProcessingThread(&RunImportRequest, request, true))
    {
        // The thread did not take the request, so RunImportRequest will not run and both the
        // reference and the request are given up here.
        Release();
        delete request;
        // Only a named file can come while the window is disabled: a later
        // launch's, which the teacher asked for as much as the running one.
        if (path != nullptr && *path != L'\0')
        {
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"An import runs already: '%ls' is imported after it", file.c_str());
            m_waitingImports.push_back(file);
        }
    }
}

void YSAGradebookWindow::_ImportWaiting()
{
    // Starts nothing while a thread is still processing; the files stay queued in the order they
    // came.
    if (m_waitingImports.empty() || m_pEventManager == nullptr || m_pEventManager->IsProcessing())
        return;
    // The name is copied and taken off the queue before the import starts. If the start is
    // refused, ImportClasses queues it again, and an entry left in place would then be there
    // twice.
    const std::wstring next = m_waitingImports.front();
    m_waitingImports.pop_front();
    ImportClasses(next.c_str());
}

bool YSAGradebookWindow::RunClassImport(const std::wstring& path, const std::wstring& type)
{
    // The window stays deaf to the model for the whole import and listens again at the end. Every
    // path has to reach _ListenToDatabase below, so an early return in between would leave the
    // window out of date from then on.
    _StopListeningToDatabase();
    YDKPtr<YVMSerializer> serializer;
    int32_t result = -1;
    if (GetSerializerByType(type.c_str(), serializer) &&
        serializer->GetObjectType() == (YVM_OBJECT_CLASS | YVM_OBJECT_DATA))
    {
        // ShowProgress picks its text by this number, so it is set before Import starts reporting
        // to the listener. 1 stands for classes and 2 for students.
        m_nProgressKind = 1;
        m_nShortenedTexts = 0;
        result = serializer->Import(nullptr, path.c_str(), nullptr, m_pListener);
        ShowSerializerError(false, result);
        if (result == YVM_SERIALIZE_DONE)
            ShowShortenedTexts();
        m_nProgressKind = 0;
        // With the progress kind back at 0 no text matches, so this empty record clears the status
        // bar.
        YVM_PROGRESS_RECORD none{};
        ShowProgress(none);
        if (result == YVM_SERIALIZE_DONE)
        {
            // The refresh belongs on the GTK thread. From the processing thread it is posted and
            // waited for, so the window listens again after the refresh and not in the middle of
            // it.
            if (std::this_thread::get_id() == m_gtkThread)
                FinalizeImportClasses();
            else if (m_pEventManager != nullptr)
            {
                const int32_t call = m_pEventManager->PostCall(&PostedFinalize, this);
                if (call != -1)
                    m_pEventManager->WaitForCall(call);
            }
        }
    }
    else
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"No archive serializer '%ls': '%ls' is not imported", type.c_str(),
                path.c_str());
    _ListenToDatabase();
    return result == YVM_SERIALIZE_DONE;
}

// Unlike a class import, this runs to its end on the calling thread and keeps listening to the
// model, so the window learns of the new students as they are added. The selected class is passed
// to the serializer as the target.
void YSAGradebookWindow::ImportStudents()
{
    const YDKPtr<YVMClass> owner = GetSelectedClass();
    if (owner.IsNull())
        return;
    const YDKPtr<YWSFileDialog> dialog = m_openDialogHook ? m_openDialogHook() : OpenDialog(m_pWindow, m_sLastPath);
    std::wstring path, type;
    if (dialog.IsNull() ||
        !ChooseImportFile(dialog, YVM_SERIALIZER_IMPORT, {YVM_OBJECT_STUDENT | YVM_OBJECT_DATA}, &path, &type))
        return;
    YDKPtr<YVMSerializer> serializer;
    // A file of another extension names no serializer: ignored, no message.
    if (type.empty() || !GetSerializerByType(type.c_str(), serializer) ||
        serializer->GetObjectType() != (YVM_OBJECT_STUDENT | YVM_OBJECT_DATA))
        return;
    m_nProgressKind = 2;
    m_nShortenedTexts = 0;
    const int32_t result = serializer->Import(nullptr, path.c_str(), owner.Get(), m_pListener);
    ShowSerializerError(false, result);
    if (result == YVM_SERIALIZE_DONE)
        ShowShortenedTexts();
    m_nProgressKind = 0;
    // The empty text clears the bar and the remembered progress text with it.
    SetStatusText(L"");
}

// Builds the text from what the serializer reports and what the window is doing. An import at 40
// percent during operation 1 shows the importing-classes string followed by "... 40 %"; at 0 the
// number is left out. A pair that does not match gives an empty text, which clears the bar.
void YSAGradebookWindow::ShowProgress(const YVM_PROGRESS_RECORD& progress)
{
    const wchar_t* key = nullptr;
    const int32_t operation = m_nProgressKind;
    if (progress.kind == YVM_PROGRESS_IMPORT && operation == 1)
        key = L"STR_PROGRESS_IMPORTING_CLASSES";
    else if (progress.kind == YVM_PROGRESS_IMPORT && operation == 2)
        key = L"STR_PROGRESS_IMPORTING_STUDENTS";
    else if (progress.kind == YVM_PROGRESS_EXPORT && operation == 1)
        key = L"STR_PROGRESS_EXPORTING_CLASSES";
    else if (progress.kind == YVM_PROGRESS_EXPORT && operation == 2)
        key = L"STR_PROGRESS_EXPORTING_STUDENTS";
    else if (progress.kind == YVM_PROGRESS_EXPORT && operation == 3)
        key = L"STR_PROGRESS_GENERATING_REPORT";
    std::wstring text;
    if (key != nullptr)
    {
        text = TransferText(key) + L"...";
        if (progress.percentage != 0)
            text += L" " + std::to_wstring(progress.percentage) + L" %";
    }
    {
        // The model reports every object; the text changes once a percent.
        std::lock_guard<std::mutex> hold(m_progressMutex);
        // An empty text is passed on even when repeated, so a request to clear the bar is not
        // lost.
        if (text == m_lastProgressText && !text.empty())
            return;
        m_lastProgressText = text;
    }
    // The lock has to be released by now: SetStatusText takes the same mutex for an empty text,
    // and a std::mutex locked twice by one thread would hang.
    if (std::this_thread::get_id() == m_gtkThread)
    {
        SetStatusText(text);
        return;
    }
    // Off the GTK thread the text is posted, not waited for: the serializer
    // goes on while the GTK thread shows it.
    if (m_pEventManager == nullptr)
        return;
    // The posted call may run after this function has returned, so it gets a reference to the
    // window and its own copy of the text. Both are taken back if the call cannot be posted.
    Retain();
    auto* status = new StatusText{this, text};
    if (m_pEventManager->PostCall(&PostedStatusText, status) == -1)
    {
        Release();
        delete status;
    }
}

void YSAGradebookWindow::ShowSerializerError(bool isExport, int32_t result)
{
    // Callers pass every result in. Those other than unreadable and invalid, success among them,
    // show no message.
    const wchar_t* key = result == YVM_SERIALIZE_UNREADABLE ? L"STR_ERROR_CANNOT_OPEN_FILE"
                         : result == YVM_SERIALIZE_INVALID  ? L"STR_ERROR_INVALID_FILE"
                                                            : nullptr;
    if (key != nullptr)
        ShowTransferMessage(isExport, TransferText(key));
}

void YSAGradebookWindow::ShowShortenedTexts()
{
    // exchange reads the count and clears it in one step, so the same shortened texts are not
    // reported twice.
    const int32_t count = m_nShortenedTexts.exchange(0);
    if (count > 0)
        ShowTransferMessage(false, YSAFormatText(L"STR_TEXTS_SHORTENED_FORMAT",
                                                  {count, m_nNameLimit.load(), m_nTextLimit.load()}));
}

void YSAGradebookWindow::ShowTransferMessage(bool isExport, const std::wstring& message)
{
    if (std::this_thread::get_id() != m_gtkThread)
    {
        // The box can stay on the stack because this thread waits for the call to end. The
        // serializer's thread therefore stands still until the user has closed the message. If the
        // call cannot be posted, the message is not shown.
        TransferMessage box{this, isExport, message};
        const int32_t call = m_pEventManager != nullptr ? m_pEventManager->PostCall(&PostedMessageBox, &box) : -1;
        if (call != -1)
            m_pEventManager->WaitForCall(call);
        return;
    }
    const std::wstring caption = TransferText(isExport ? L"STR_EXPORT_ERROR_TITLE" : L"STR_IMPORT_ERROR_TITLE");
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"%ls: %ls", caption.c_str(), message.c_str());
    // A hook, when set, takes the place of the dialog and gets the same caption and message.
    if (m_messageBoxHook)
        m_messageBoxHook(caption, message);
    else
        YDKMessageBox(m_pWindow, message.c_str(), caption.c_str(), kErrorBoxStyle);
}

// Touches the status bar directly and so belongs on the GTK thread; ShowProgress posts its texts
// there through PostedStatusText.
void YSAGradebookWindow::SetStatusText(const std::wstring& text)
{
    // An emptied status bar shows the next operation's first text again,
    // even when the last one ended with the same.
    if (text.empty())
    {
        std::lock_guard<std::mutex> hold(m_progressMutex);
        m_lastProgressText.clear();
    }
    // Without a status bar or a pane the text still reaches the hook below.
    if (!m_oStatusBar.IsNull() && m_nStatusPartId != YWS_ID_NONE)
        m_oStatusBar->SetPaneText(m_nStatusPartId, text.c_str());
    if (m_statusHook)
        m_statusHook(text);
}
