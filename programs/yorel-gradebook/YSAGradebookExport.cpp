// Data out: the current class, its students or a session through the
// serializer the teacher picks, first the kind of export, then the file and
// its type in a save dialog whose filters are the serializers of that kind.
#include <sys/stat.h>

#include <algorithm>
#include <cwctype>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YSASelectSerializerDlg.h"
#include "YVMSerializer.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Ties one export kind to the serializer types that belong to it. All the texts are keys or type
// names compared as they stand, none is shown to the teacher directly.
struct ExportKindKeys
{
    // A kind with a single type leaves the second slot null, so whoever walks this array must test
    // for null first.
    const wchar_t* types[2];
    // Key for ModuleText. The text found under it also identifies the kind in CollectExportKinds
    // and Export, so two rows must not share a name text unless they are to be merged.
    const wchar_t* name;
    const wchar_t* description;
};

// Serializers of any other type name are not offered.
const ExportKindKeys kExportKinds[] = {
    {{YVM_ARCHIVE_TYPE, nullptr}, L"STR_EXPORT_CLASS_NAME", L"STR_EXPORT_CLASS_DESCRIPTION"},
    {{L"yorel/vote-archive-class-csv", L"yorel/vote-archive-class-txt"}, L"STR_EXPORT_CLASS_RESULTS_NAME",
     L"STR_EXPORT_CLASS_RESULTS_DESCRIPTION"},
    {{L"yorel/vote-archive-class-sessions-csv", L"yorel/vote-archive-class-sessions-txt"},
     L"STR_EXPORT_CLASS_SESSIONS_RESULTS_NAME", L"STR_EXPORT_CLASS_SESSIONS_RESULTS_DESCRIPTION"},
    {{L"yorel/vote-archive-students-csv", L"yorel/vote-archive-students-txt"}, L"STR_EXPORT_STUDENTS_NAME",
     L"STR_EXPORT_STUDENTS_DESCRIPTION"},
    {{L"yorel/vote-archive-session-csv", L"yorel/vote-archive-session-txt"}, L"STR_EXPORT_SESSIONS_RESULTS_NAME",
     L"STR_EXPORT_SESSIONS_RESULTS_DESCRIPTION"},
};

// Exact, case-sensitive lookup. The result points into the static table, so it stays valid and is
// not to be freed; null means the type is unknown and CollectExportKinds passes over that
// serializer.
const ExportKindKeys* KindOf(const std::wstring& type)
{
    for (const ExportKindKeys& kind : kExportKinds)
        for (const wchar_t* name : kind.types)
            if (name != nullptr && type == name)
                return &kind;
    return nullptr;
}

// A missing string becomes an empty one, since a std::wstring must not be built from a null
// pointer. CollectExportKinds reads the empty result as "not available" and leaves the kind out.
std::wstring ModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

// The name with the type's first extension added unless it ends in one of
// them already (letter case aside), as desktop programs complete a name.
std::wstring CompletedName(const std::wstring& name, const std::vector<std::wstring>& extensions)
{
    // Without an extension there is nothing to add, and an empty name is not turned into a bare
    // ".csv".
    if (extensions.empty() || name.empty())
        return name;
    // Works on a copy, so the name returned keeps the letter case that was typed.
    const auto lowered = [](std::wstring text) {
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        return text;
    };
    const std::wstring lower = lowered(name);
    for (const std::wstring& extension : extensions)
    {
        const std::wstring ending = L"." + lowered(extension);
        // The name must be longer than the ending, so something has to stand before the dot. With
        // the extension "csv", "Grades.CSV" is kept, "grades.v2" becomes "grades.v2.csv" and
        // ".csv" becomes ".csv.csv".
        if (lower.size() > ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
            return name;
    }
    return name + L"." + extensions.front();
}

// Moves the items into a vector by popping them, so the list is empty afterwards. The cast is
// unchecked: hand in only lists that hold serializers, such as the one GetSerializers fills. A
// null list gives an empty vector.
std::vector<YDKPtr<YVMSerializer>> SerializersOf(YOSList* list)
{
    std::vector<YDKPtr<YVMSerializer>> serializers;
    YDKPtr<YOSInterface> item;
    while (list != nullptr && list->PopHead(&item) && !item.IsNull())
    {
        serializers.emplace_back(static_cast<YVMSerializer*>(item.Get()));
        // Clears the pointer before the next PopHead writes into it.
        item.Release();
    }
    return serializers;
}
} // namespace

// No class, a failed query, a missing list and an empty list all count as having no sessions.
bool YSAGradebookWindow::ClassHasSessions(YVMClass* owner)
{
    YDKPtr<YOSList> sessions;
    return owner != nullptr && owner->GetSessions(&sessions, 0) && !sessions.IsNull() && sessions->GetCount() > 0;
}

// Asks the serializer manager once per object type and groups what it finds by shown name, in the
// order found. An empty result means there is nothing to offer, and Export then ends without a
// dialog.
std::vector<YSA_EXPORT_KIND> YSAGradebookWindow::CollectExportKinds(uint32_t objectKind)
{
    std::vector<int32_t> objectTypes;
    if (objectKind == kExportClass)
    {
        objectTypes.push_back(YVM_OBJECT_CLASS | YVM_OBJECT_DATA);
        // The form that lists sessions is asked for only when there are some, so a class without
        // sessions does not get that choice.
        if (ClassHasSessions(GetSelectedClass()))
            objectTypes.push_back(YVM_OBJECT_CLASS | YVM_OBJECT_LISTS_SESSIONS | YVM_OBJECT_DATA);
    }
    else if (objectKind == kExportStudents)
        objectTypes.push_back(YVM_OBJECT_STUDENT | YVM_OBJECT_DATA);
    else if (objectKind == kExportSession)
        objectTypes.push_back(YVM_OBJECT_SESSION | YVM_OBJECT_DATA);
    std::vector<YSA_EXPORT_KIND> kinds;
    YDKPtr<YVMSerializerManager> manager;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YVMSerializerManager, reinterpret_cast<void**>(manager.Receive()));
    if (manager.IsNull())
        return kinds;
    for (const int32_t objectType : objectTypes)
    {
        YDKPtr<YOSList> list;
        // A failed query skips this object type only; kinds found for the other one are still
        // offered.
        if (!manager->GetSerializers(objectType, YVM_SERIALIZER_EXPORT, &list) || list.IsNull())
            continue;
        for (const YDKPtr<YVMSerializer>& serializer : SerializersOf(list))
        {
            YDKPtr<YOSString> type;
            serializer->GetType(&type);
            const ExportKindKeys* keys = KindOf(YSAText(type));
            if (keys == nullptr)
                continue;
            const std::wstring name = ModuleText(keys->name);
            const std::wstring description = ModuleText(keys->description);
            if (YSAText(type).empty() || name.empty() || description.empty())
                continue;
            // Serializers whose kinds show the same name share one entry. The csv and txt types of
            // the class results, for example, give one line in the first dialog and two filters in
            // the save dialog.
            auto kind = std::find_if(kinds.begin(), kinds.end(),
                                     [&](const YSA_EXPORT_KIND& known) { return known.name == name; });
            if (kind == kinds.end())
            {
                kinds.push_back(YSA_EXPORT_KIND{name, description, {}});
                // push_back may move the elements and make old iterators invalid, so the new entry
                // is looked up again from the end.
                kind = kinds.end() - 1;
            }
            kind->serializers.push_back(serializer);
        }
    }
    return kinds;
}

// Runs the whole export: pick a kind, pick a file and serializer, write, report. Cancelling either
// dialog returns before anything is exported.
void YSAGradebookWindow::Export(uint32_t objectKind)
{
    const std::vector<YSA_EXPORT_KIND> kinds = CollectExportKinds(objectKind);
    if (kinds.empty())
        return;
    // The choice travels as the kind's name, both from the hook and from the dialog, and is
    // matched against the kinds again below.
    std::wstring chosen;
    if (m_exportKindHook)
        chosen = m_exportKindHook(kinds);
    else
    {
        YSASelectSerializerDlg dialog;
        dialog.SetTitle(ModuleText(objectKind == kExportClass      ? L"STR_EXPORT_CLASS"
                                   : objectKind == kExportStudents ? L"STR_EXPORT_STUDENTS"
                                                                   : L"STR_EXPORT_SESSION"));
        for (const YSA_EXPORT_KIND& kind : kinds)
            dialog.AddSerializer(kind.name, kind.description);
        if (dialog.DoModal(m_pWindow) != YWS_RESULT_OK)
            return;
        chosen = dialog.GetSelectedName();
    }
    const auto kind =
        std::find_if(kinds.begin(), kinds.end(), [&](const YSA_EXPORT_KIND& known) { return known.name == chosen; });
    // An empty or unknown name, which a hook may return, ends the export just as a cancel does.
    if (chosen.empty() || kind == kinds.end() || kind->serializers.empty())
        return;
    YDKPtr<YWSFileDialog> dialog;
    if (m_saveDialogHook)
        dialog = m_saveDialogHook();
    else if (!g_oWindowFactory.IsNull())
        g_oWindowFactory->CreateSaveFileDialog(m_sLastPath.empty() ? nullptr : m_sLastPath.c_str(), m_pWindow,
                                               &dialog);
    if (dialog.IsNull())
        return;
    // Suggests a file name; if the macro yields nothing, the dialog keeps the name it has.
    YDKPtr<YOSString> untitled;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->GetMacroValue(L"%UNTITLED%", &untitled) && !untitled.IsNull())
        dialog->SetFileName(untitled->GetBuffer());
    YDKPtr<YVMSerializer> serializer;
    std::wstring path;
    if (!ChooseExportFile(dialog, kind->serializers, serializer, &path))
        return;
    const int32_t result = ExportTo(serializer, path);
    // ExportTo returns -1 when it had nothing to run. Any other result, whatever its value, goes
    // to ShowSerializerError.
    if (result != -1)
        ShowSerializerError(true, result);
    // ExportTo sets the progress kind for classes and students. It is put back here, after the
    // result was shown, on every path that reached ExportTo.
    m_nProgressKind = 0;
    SetStatusText(L"");
}

// Fills the dialog with one filter per serializer and shows it until a usable name is given or the
// teacher cancels. Use out and *path only when it returns true. The dialog must come without
// filters of its own.
bool YSAGradebookWindow::ChooseExportFile(YWSFileDialog* dialog, const std::vector<YDKPtr<YVMSerializer>>& serializers,
                                          YDKPtr<YVMSerializer>& out, std::wstring* path)
{
    out.Release();
    if (dialog == nullptr || path == nullptr || serializers.empty())
        return false;
    // Position in this vector equals filter number in the dialog. The plain pointers are kept
    // alive by the caller's serializers vector.
    std::vector<YVMSerializer*> byFilter;
    for (const YDKPtr<YVMSerializer>& serializer : serializers)
    {
        YDKPtr<YOSString> description;
        serializer->GetDescription(&description);
        const uint32_t filter = dialog->AddFilter(0, YSAText(description).c_str());
        // The first filter must get number 0, the second 1 and so on; otherwise the selected
        // filter would later name the wrong serializer.
        if (filter != byFilter.size())
            return false;
        byFilter.push_back(serializer.Get());
        for (const std::wstring& extension : YSAExtensionsOf(serializer))
            dialog->AddFilterPattern(filter, extension.c_str());
    }
    for (;;)
    {
        if (dialog->DoModal(m_pWindow) != YWS_RESULT_OK)
            return false;
        YDKPtr<YOSString> folder, file;
        dialog->GetFolder(&folder);
        dialog->GetFileName(&file);
        // The name is appended to this text directly, so the folder has to end in its separator
        // already.
        m_sLastPath = YSAText(folder);
        // The filter shown at OK names the serializer, whatever the file's name.
        const uint32_t filter = dialog->GetSelectedFilter();
        if (filter >= byFilter.size())
            return false;
        out = YDKPtr<YVMSerializer>(byFilter[filter]);
        // Done before the question about replacing, so the folder is kept even if the teacher then
        // declines.
        SaveLastPath(m_sLastPath);
        // The name is completed here, after the dialog: a file of the
        // completed name that the dialog did not see is asked about.
        const std::wstring typed = YSAText(file);
        const std::wstring name = CompletedName(typed, YSAExtensionsOf(out));
        *path = m_sLastPath + name;
        struct stat info{};
        // The tests run left to right and the question comes last. Typing "grades" under a csv
        // filter gives "grades.csv": if stat finds no such file the path is accepted at once,
        // otherwise the teacher is asked. On No the dialog opens again with the completed name.
        if (name == typed || ::stat(YDKToUTF8(path->c_str()).c_str(), &info) != 0 || _ConfirmReplace(name))
            return true;
        // Not replaced: the teacher chooses another name.
        dialog->SetFileName(name.c_str());
    }
}

// The question text takes one string, the bare file name without its folder. A hook, when set,
// answers in place of the message box.
bool YSAGradebookWindow::_ConfirmReplace(const std::wstring& name)
{
    const std::wstring question = YSAFormatText(L"STR_REPLACE_FILE_FORMAT", {name});
    if (m_questionHook)
        return m_questionHook(question);
    const wchar_t* caption = YDKGetModuleString(L"STR_EXPORT_ERROR_TITLE");
    // Only an explicit Yes permits replacing; any other result of the box counts as No.
    return YDKMessageBox(m_pWindow, question.c_str(), caption != nullptr ? caption : L"",
                         YWS_MB_YES | YWS_MB_NO | YWS_MB_ICON_WARNING) == YWS_MB_YES;
}

// Gathers the selected objects that the serializer's type asks for and hands them over in one
// list. Returns -1 if there is no serializer, no list or no object, else the serializer's own
// result.
int32_t YSAGradebookWindow::ExportTo(YVMSerializer* serializer, const std::wstring& path)
{
    if (serializer == nullptr || g_oObjectFactory.IsNull())
        return -1;
    YDKPtr<YOSList> objects;
    if (!g_oObjectFactory->CreateList(&objects) || objects.IsNull())
        return -1;
    // The type is a set of flags. Class is tested first, then student, then session, and the first
    // match decides the main objects.
    const int32_t type = serializer->GetObjectType();
    if ((type & YVM_OBJECT_CLASS) != 0)
    {
        m_nProgressKind = 1;
        if (const YDKPtr<YVMClass> owner = GetSelectedClass(); !owner.IsNull())
            objects->AddTail(owner.Get());
    }
    else if ((type & YVM_OBJECT_STUDENT) != 0)
    {
        m_nProgressKind = 2;
        std::vector<YDKPtr<YVMStudent>> students;
        CollectStudents(students, true);
        for (const YDKPtr<YVMStudent>& student : students)
            objects->AddTail(student.Get());
    }
    else if ((type & YVM_OBJECT_SESSION) != 0)
    {
        if (const YDKPtr<YVMSession> session = GetSelectedSession(); !session.IsNull())
            objects->AddTail(session.Get());
    }
    // Not part of the chain above: a class type with this flag gets the class first and its
    // sessions after it, so a class with three sessions makes a list of four.
    if ((type & YVM_OBJECT_LISTS_SESSIONS) != 0)
    {
        std::vector<YDKPtr<YVMSession>> sessions;
        CollectSessions(sessions);
        for (const YDKPtr<YVMSession>& session : sessions)
            objects->AddTail(session.Get());
    }
    // Nothing selected, or no students in the class, ends here without calling the serializer.
    if (objects->GetCount() == 0)
        return -1;
    return serializer->Export(objects, path.c_str(), nullptr, m_pListener);
}
