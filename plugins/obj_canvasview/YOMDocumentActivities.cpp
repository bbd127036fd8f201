// The document manager's activity pages: PAGE_NEW_ACTIVITY,
// PAGE_EDIT_ACTIVITY and PAGE_REFRESH_ACTIVITY run the activity wizard over
// the host window and put the pages it made into the document as one change.
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMFileDialogs.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "yic/YICLessonWizard.h"

namespace
{
constexpr uint32_t kEditActivity = 0x2003;
constexpr uint32_t kRefreshActivity = 0x2004;
// An error icon and OK.
constexpr uint32_t kWizardErrorBox = 0x80001;

const wchar_t* FailureText(uint32_t result)
{
    switch (result)
    {
    case YIC_WIZARD_LOAD_FAILED: return L"STR_ERROR_ACTIVITY_WIZARD_LOAD_GENERAL";
    case YIC_WIZARD_EDIT_FAILED: return L"STR_ERROR_ACTIVITY_WIZARD_EDIT_GENERAL";
    case YIC_WIZARD_REFRESH_FAILED: return L"STR_ERROR_ACTIVITY_WIZARD_REFRESH_GENERAL";
    default: return nullptr;
    }
}

// The pages among the container's children, in order (at most 65535).
std::vector<YDKPtr<YOMObject>> PagesOf(YOMObject* container)
{
    std::vector<YDKPtr<YOMObject>> pages;
    if (container == nullptr)
        return pages;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(container))
    {
        if (pages.size() == 0xFFFF)
            break;
        if (child->GetType() == YOM_OBJECT_PAGE)
            pages.push_back(child);
    }
    return pages;
}
} // namespace

bool YOMDocumentManagerImpl::_ActivityCommand(uint32_t code)
{
    if (code != YOM_COMMAND_PAGE_NEW_ACTIVITY && code != kEditActivity && code != kRefreshActivity)
        return false;
    YDKPtr<YICLessonWizardFactory> factory = YOMGlobals().wizardFactory;
    if (factory.IsNull() || m_document.IsNull())
        return true;
    // The wizard's modal loop may close the window and drop us.
    YDKPtr<YOMDocumentManagerImpl> self(this);
    YDKPtr<YOMDocument> document = m_document;
    const uint32_t mode = code == YOM_COMMAND_PAGE_NEW_ACTIVITY ? YIC_WIZARD_NEW
                          : code == kEditActivity               ? YIC_WIZARD_EDIT
                                                                : YIC_WIZARD_REFRESH;
    YDKPtr<YOSObject> description;
    if (mode != YIC_WIZARD_NEW)
    {
        YDKPtr<YOMPage> current;
        if (!document->GetCurrentPage(&current) || current.IsNull() ||
            !current->GetMetadata(YIC_SAVED_ACTIVITY_DATA, &description) || description.IsNull())
            return true;
    }
    YDKPtr<YICLessonWizardWindow> wizard;
    if (!factory->CreateWizardWindow(&wizard) || wizard.IsNull())
        return true;
    YDKPtr<YWSWindow> host = m_host;
    const uint32_t result = wizard->DoModal(host, mode, description);
    if (result == YIC_WIZARD_FINISHED)
    {
        YDKPtr<YOMObject> container;
        if (wizard->GetPages(&container) && !container.IsNull())
            _PlaceActivityPages(PagesOf(container), mode == YIC_WIZARD_NEW);
    }
    else if (mode != YIC_WIZARD_NEW && FailureText(result) != nullptr)
        YDKMessageBox(host, YOMModuleText(FailureText(result)),
                      YOMModuleText(mode == YIC_WIZARD_EDIT ? L"STR_EDIT_ACTIVITY" : L"STR_UPDATE_CHOICES"),
                      kWizardErrorBox);
    // The steps, the wizard and the dialog hold each other until released.
    wizard->ReleaseSteps();
    wizard->Close();
    return true;
}

void YOMDocumentManagerImpl::_PlaceActivityPages(const std::vector<YDKPtr<YOMObject>>& pages, bool add)
{
    if (m_document.IsNull())
        return;
    YDKPtr<YOMDocument> document = m_document;
    YDKPtr<YOMView> view = m_activeView;
    document->BeginUpdate();
    for (const YDKPtr<YOMObject>& page : pages)
    {
        YDKPtr<YOMPage> current;
        document->GetCurrentPage(&current);
        // A new activity replaces a blank current page, an edited one its
        // own page: the page object keeps its place and its transitions.
        if (!current.IsNull() && (!add || IsBlankPage(current)))
        {
            if (!view.IsNull())
                view->ResetSelection();
            if (add)
            {
                YOSPOINT first{}, second{};
                float angle = 0;
                current->GetGeometry(&first, &second, &angle);
                ResizeObjectTo(current, first.x + YOM_PAGE_WIDTH, first.y + YOM_PAGE_HEIGHT);
            }
            else
                ResetPage(current, YOM_PAGE_ACTIVITY_RESET);
            CopyPageProperties(current, page, YOM_PAGE_ACTIVITY_RESET);
            continue;
        }
        // The wizard's container keeps its own pages.
        YDKPtr<YOSObject> copy;
        if (add && !view.IsNull() && page->Clone(&copy) && !copy.IsNull())
            view->Insert(copy, YOM_INSERT_OBJECTS);
    }
    document->EndUpdate(0);
}
