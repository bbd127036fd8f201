// The page view's side of activity pages: what its region manager asks of
// it (redraws with the page's content, its selections cleared, work handed
// to the GTK thread) and the activity menu's solve, check and reset.
#include <cmath>
#include <memory>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSASinglePageWindow.h"
#include "yws/YWSWindowSystem.h"

namespace
{
struct PageViewActivityCall
{
    YDKPtr<YOMView> view; // keeps the view and its region manager alive
    std::function<void()> work;
};
} // namespace

void YSASinglePageWindow::RedrawPageRect(const YOSRECT& rect)
{
    if (m_bDestroying || !std::isfinite(rect.left) || !std::isfinite(rect.top) || !std::isfinite(rect.right) ||
        !std::isfinite(rect.bottom))
        return;
    // The page's image holds the answer marks: that part is drawn again.
    if (m_ink && !m_transform.IsNull())
    {
        YOSPOINT a = {rect.left, rect.top}, b = {rect.right, rect.bottom};
        m_transform->TransformPoint(a);
        m_transform->TransformPoint(b);
        m_ink->InvalidateRect({std::floor(std::min(a.x, b.x)) - 2, std::floor(std::min(a.y, b.y)) - 2,
                               std::ceil(std::max(a.x, b.x)) + 2, std::ceil(std::max(a.y, b.y)) + 2});
    }
    InvalidatePageRect(rect);
    UpdateDirtyRect(false);
}

bool YSASinglePageWindow::PostToViewThread(std::function<void()> work)
{
    if (m_pEventManager == nullptr || m_bDestroying)
        return false;
    auto* call = new PageViewActivityCall{YDKPtr<YOMView>(this), std::move(work)};
    const int32_t id = m_pEventManager->PostCall(
        [](void* argument) -> uint32_t {
            std::unique_ptr<PageViewActivityCall> posted(static_cast<PageViewActivityCall*>(argument));
            if (!static_cast<YSASinglePageWindow*>(posted->view.Get())->m_bDestroying)
                posted->work();
            return 0;
        },
        call);
    if (id < 0)
    {
        delete call;
        return false;
    }
    return true;
}

bool YSASinglePageWindow::_RunActivityItem(uint16_t id)
{
    if (g_oWindowTable.IsNull() || !m_regionManager)
        return false;
    if (id == g_oWindowTable->GetItemId(L"MENU_ITEM_SOLVE_ACTIVITY"))
        m_regionManager->SolveActivity(m_page);
    else if (id == g_oWindowTable->GetItemId(L"MENU_ITEM_CHECK_ACTIVITY"))
        m_regionManager->CheckActivity();
    else if (id == g_oWindowTable->GetItemId(L"MENU_ITEM_RESET_ACTIVITY"))
        m_regionManager->ResetActivity(m_page);
    else
        return false;
    Invalidate();
    return true;
}

void YSASinglePageWindow::RefreshActivityMenu()
{
    // The menu is made from the page's activity data each time it opens;
    // an open one follows the new settings at once.
    if (!m_activityMenu.IsNull())
        _PrepareActivityMenu(m_activityMenu);
}
