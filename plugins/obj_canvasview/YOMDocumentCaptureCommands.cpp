// The document manager's screen capture window and page transition dialog:
// the window is made on first use and then lives as long as the manager
// (with YOM_DM_SCREEN_CAPTURE, which stays set only while the window can be
// made), SCREEN_CAPTURE starts a capture in it, and PAGE_TRANSITION_DIALOG
// runs the dialog over the document, the active view's selected pages and
// the page template.
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMPageObjects.h"
#include "capture/YSAScreenCaptureWindow.h"
#include "dialogs/YSAPageTransitionDlg.h"

YSAScreenCaptureWindow* YOMDocumentManagerImpl::GetScreenCaptureWindow()
{
    _CreateCaptureWindow();
    return m_pCaptureWindow;
}

void YOMDocumentManagerImpl::_CreateCaptureWindow()
{
    if (m_pCaptureWindow != nullptr || (m_nFlags & YOM_DM_SCREEN_CAPTURE) == 0 || m_bDestroying)
        return;
    // Without a window system there is nothing to capture with.
    if (!g_oWindowFactory.IsNull())
        m_pCaptureWindow = new YSAScreenCaptureWindow();
    if (m_pCaptureWindow == nullptr || m_pCaptureWindow->GetWindow() == nullptr)
    {
        // No display: the command goes off.
        if (m_pCaptureWindow != nullptr)
            m_pCaptureWindow->Release();
        m_pCaptureWindow = nullptr;
        m_nFlags &= ~YOM_DM_SCREEN_CAPTURE;
        const uint32_t code = YOM_COMMAND_SCREEN_CAPTURE;
        UpdateCommandStates(&code, 1);
        return;
    }
    if (!m_listener.IsNull())
        m_pCaptureWindow->AddListener(m_listener);
}

void YOMDocumentManagerImpl::_ReleaseCaptureWindow()
{
    if (m_pCaptureWindow == nullptr)
        return;
    YSAScreenCaptureWindow* window = m_pCaptureWindow;
    m_pCaptureWindow = nullptr;
    // A capture still running gives the desktop back, and nothing it
    // delivered reaches a manager on its way out.
    if (!m_listener.IsNull())
        window->RemoveListener(m_listener);
    window->FinishCapture(true);
    window->Release();
}

bool YOMDocumentManagerImpl::_CaptureCommand(uint32_t code)
{
    if (code == YOM_COMMAND_SCREEN_CAPTURE)
    {
        _CreateCaptureWindow();
        if (m_pCaptureWindow != nullptr && !g_oWindowSystem.IsNull())
            g_oWindowSystem->PostCommand(m_pCaptureWindow->GetWindow(), YSA_CAPTURE_START, 3);
        return true;
    }
    if (code != YOM_COMMAND_PAGE_TRANSITION_DIALOG)
        return false;
    if (m_document.IsNull())
        return true;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    // A page sorter's selection is of pages; a page view's is not, and the
    // dialog then works on the current page.
    YDKPtr<YOSList> pages = YOMNewList();
    YDKPtr<YOMObject> selection;
    if (!m_activeView.IsNull() && m_activeView->GetSelection(&selection) && !selection.IsNull())
        for (const YDKPtr<YOMObject>& object : YOMChildrenOf(selection))
            if (object->GetType() == YOM_OBJECT_PAGE && !pages.IsNull())
                pages->AddTail(object);
    const bool notPages = pages.IsNull() || pages->GetCount() == 0;
    YDKPtr<YOMDocument> document = m_document;
    YDKPtr<YOMPage> pageTemplate = m_pageTemplate;
    YSAPageTransitionDlg dialog(document, notPages ? nullptr : pages.Get(), pageTemplate, notPages);
    if (dialog.DoModal(m_host) == 1)
    {
        const std::vector<YOMView*> views = m_views;
        for (YOMView* view : views)
            view->RefreshAll();
    }
    return true;
}
