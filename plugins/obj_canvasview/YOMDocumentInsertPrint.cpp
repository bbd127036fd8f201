// Inserting files (the insert dialog, native files given as data), recent
// files and printing, for the document manager's commands.
#include <algorithm>
#include <string>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentFiles.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMFileDialogs.h"
#include "YOMMessageManager.h"
#include "YOMObjectsFromFiles.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Message boxes of files that cannot be inserted: OK with the warning icon.
constexpr uint32_t kInsertFailureBox = 0x40001;
// DrawPrintPage: header, frame and page number.
constexpr uint32_t kPrintFlags = 11;

// Objects of every layer of the page, detached from it, in order.
std::vector<YDKPtr<YOMObject>> TakeObjectsOfPage(YOMObject* page)
{
    std::vector<YDKPtr<YOMObject>> taken;
    for (const YDKPtr<YOMObject>& layer : YOMChildrenOf(page))
        for (const YDKPtr<YOMObject>& object : YOMChildrenOf(layer))
        {
            layer->RemoveChild(object);
            taken.push_back(object);
        }
    return taken;
}

// One group of the objects, its corners their common bounds.
YDKPtr<YOMObject> GroupOf(const std::vector<YDKPtr<YOMObject>>& objects)
{
    float left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const YDKPtr<YOMObject>& object : objects)
    {
        float l = 0, t = 0, r = 0, b = 0;
        object->GetBounds(&l, &t, &r, &b, nullptr);
        left = first ? l : std::min(left, l);
        top = first ? t : std::min(top, t);
        right = first ? r : std::max(right, r);
        bottom = first ? b : std::max(bottom, b);
        first = false;
    }
    YDKPtr<YOMObject> group;
    if (!YOMGlobals().objectFactory.IsNull())
        YOMGlobals().objectFactory->CreateGroup(nullptr, left, top, right, bottom, 0.0f, YOMListOf(objects), &group);
    return group;
}
} // namespace

void YOMDocumentManagerImpl::_InsertFileDialog()
{
    if (m_host.IsNull() || !m_host->IsEnabled() || m_nBusy != 0 ||
        (m_pEventManager != nullptr && m_pEventManager->IsProcessing()))
        return;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    YDKPtr<YWSFileDialog> dialog;
    if (!CreateFileDialogAtLastPath(m_host, &dialog) || dialog.IsNull())
        return;
    AddInsertFileFilters(dialog);
    if (RunFileDialogAndRememberPath(dialog, m_host) != YWS_RESULT_OK)
        return;
    YDKPtr<YOSString> folder, name;
    dialog->GetFolder(&folder);
    dialog->GetFileName(&name);
    const std::wstring path = std::wstring(folder.IsNull() ? L"" : folder->GetBuffer()) +
                              (name.IsNull() ? L"" : name->GetBuffer());
    const std::wstring extension = YOMFileExtension(path.c_str());
    if (IsDocumentFileType(extension.c_str()))
    {
        OpenOrImport(path.c_str(), 2, true);
        return;
    }
    YDKPtr<YOMObject> object;
    if (CreateObjectFromFile(path.c_str(), 256, &object) && !object.IsNull())
    {
        if (!m_activeView.IsNull())
        {
            YDKPtr<YOMView> view = m_activeView;
            view->Insert(object.Get(), 0);
        }
        return;
    }
    const bool media = IsMediaFileType(extension.c_str());
    const std::wstring text =
        media ? YOMFormatModuleText(L"STR_INVALID_MULTIMEDIA_CLIP_MESSAGE", path)
              : YOMFormatModuleText(L"STR_INVALID_FILE_MESSAGE", path);
    YDKPtr<YWSWindow> host = m_host;
    YDKMessageBox(host, text.c_str(), YOMModuleText(media ? L"STR_INVALID_CLIP_TITLE" : L"STR_INVALID_FILE_TITLE"),
                  kInsertFailureBox);
}

void YOMDocumentManagerImpl::_InsertFromFile(uint32_t n, const wchar_t* path)
{
    if (m_host.IsNull() || !m_host->IsEnabled() || m_activeView.IsNull() || path == nullptr)
        return;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    YDKPtr<YOMObject> loaded;
    if (!LoadNativeDocument(path, &loaded) || loaded.IsNull())
        return;
    YDKPtr<YOMView> view = m_activeView;
    YDKPtr<YOMObject> page;
    if (n < 3 && (!loaded->GetChild(0, &page) || page.IsNull()))
        return;
    switch (n)
    {
    case 0:
    {
        const std::vector<YDKPtr<YOMObject>> objects = TakeObjectsOfPage(page);
        if (objects.size() == 1)
            view->Insert(objects.front().Get(), 0);
        else if (!objects.empty())
        {
            YDKPtr<YOMObject> group = GroupOf(objects);
            if (!group.IsNull())
                view->Insert(group.Get(), 0);
        }
        break;
    }
    case 1: view->Insert(page.Get(), 0); break;
    case 2: view->Insert(page.Get(), 1); break;
    default: view->Insert(loaded.Get(), 0); break;
    }
    m_host->Activate();
}

void YOMDocumentManagerImpl::_OpenRecentFile(uint32_t n)
{
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    if (messages.IsNull())
        return;
    const std::vector<std::wstring> recent = messages->GetRecentFiles();
    if (n < recent.size())
        OpenOrImport(recent[n].c_str(), 1, false);
}

// ---- printing

std::wstring YOMDocumentManagerImpl::_JobName()
{
    const std::wstring name = GetFileNameOfPath(m_filePath.c_str()).GetBuffer();
    return name.empty() ? YOMModuleText(L"STR_UNTITLED") : name;
}

void YOMDocumentManagerImpl::_PrintPages(YGSPrinterGraphics* graphics, const std::vector<uint32_t>& numbers)
{
    const std::wstring name = _JobName();
    graphics->BeginPrintJob(name.c_str());
    const uint32_t count = m_document.IsNull() ? 0 : m_document->GetPageCount();
    for (uint32_t number : numbers)
    {
        YDKPtr<YOMObject> page;
        if (number >= 1 && number <= count && m_document->GetChild(number - 1, &page) && !page.IsNull())
            DrawPrintPage(graphics, page, kPrintFlags, name.c_str(), nullptr, number);
    }
    graphics->EndPrintJob();
}

void YOMDocumentManagerImpl::Print()
{
    if (m_host.IsNull() || !m_host->IsEnabled() || m_document.IsNull() || g_oWindowFactory.IsNull())
        return;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    YDKPtr<YOMDocument> document = m_document;
    const uint32_t count = document->GetPageCount();
    const uint32_t current = static_cast<uint32_t>(std::max(document->GetCurrentPageIndex(), 0)) + 1;
    // A selection of pages only counts as one.
    std::vector<uint32_t> selected;
    if (!m_activeView.IsNull())
    {
        YDKPtr<YOMObject> selection;
        YDKPtr<YOMView> view = m_activeView;
        if (view->GetSelection(&selection) && !selection.IsNull())
            for (const YDKPtr<YOMObject>& object : YOMChildrenOf(selection))
            {
                const int32_t index = object->GetType() == YOM_OBJECT_PAGE ? document->IndexOfPage(object) : -1;
                if (index < 0)
                {
                    selected.clear();
                    break;
                }
                selected.push_back(static_cast<uint32_t>(index) + 1);
            }
    }
    uint32_t kinds = YWS_PRINT_ALL | YWS_PRINT_TYPED;
    if (!selected.empty())
        kinds |= YWS_PRINT_SELECTION;
    if (_Policy(5, 14))
        kinds |= YWS_PRINT_CURRENT;
    YDKPtr<YWSPrintDialog> dialog;
    if (!g_oWindowFactory->CreatePrintDialog(1, count, kinds, &dialog) || dialog.IsNull())
        return;
    if ((kinds & YWS_PRINT_CURRENT) != 0)
        dialog->SetRange(YWS_PRINT_CURRENT, current, nullptr, 0);
    else if (!selected.empty())
        dialog->SetRange(YWS_PRINT_TYPED, current, selected.data(), static_cast<uint32_t>(selected.size()));
    else
        dialog->SetRange(YWS_PRINT_ALL, current, nullptr, 0);
    if (dialog->DoModal(m_host) != YWS_RESULT_OK)
        return;
    std::vector<uint32_t> numbers;
    switch (dialog->GetRangeKind())
    {
    case YWS_PRINT_SELECTION: numbers = selected; break;
    case YWS_PRINT_CURRENT: numbers.push_back(current); break;
    case YWS_PRINT_TYPED:
        numbers.resize(dialog->GetPages(nullptr, 0));
        numbers.resize(dialog->GetPages(numbers.data(), static_cast<uint32_t>(numbers.size())));
        break;
    default:
        for (uint32_t i = 1; i <= count; ++i)
            numbers.push_back(i);
        break;
    }
    YDKPtr<YGSPrinterGraphics> graphics;
    if (!dialog->GetPrinterGraphics(&graphics) || graphics.IsNull())
        return;
    _PrintPages(graphics, numbers);
}

void YOMDocumentManagerImpl::PrintCurrentPage(bool cue)
{
    if (cue)
        PlayCue(L"AUDIO_PRINT_PAGE");
    PrintCurrentPage();
}

void YOMDocumentManagerImpl::PrintCurrentPage()
{
    if (m_document.IsNull() || g_oGraphicsFactory.IsNull())
        return;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    YDKPtr<YGSGraphics> graphics;
    YDKPtr<YGSPrinterGraphics> printer;
    if (!g_oGraphicsFactory->CreateDefaultPrinterGraphics(&graphics) || graphics.IsNull() ||
        !graphics->QueryInterface(IID_YGSPrinterGraphics, printer.Receive()) || printer.IsNull())
        return;
    const int32_t current = m_document->GetCurrentPageIndex();
    if (current >= 0)
        _PrintPages(printer, {static_cast<uint32_t>(current) + 1});
}
