// Where a toolbox shows: on the interactive display's monitor when there is
// one, else on the monitor under the pointer, at its work area's left edge;
// always inside the work area of the monitor holding it. Its position is
// kept in the user's registry, "Applications\Tools".
#include <algorithm>
#include <string>

#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKUtils.h"
#include "YSAToolsGlobals.h"
#include "YSAToolsWindow.h"
#include "yis/YISManager.h"

namespace
{
constexpr uint32_t kPlacementUserScope = 1;
constexpr uint32_t kPlacementApplications = 2;

std::wstring PlacementValueName(bool mainToolbox)
{
    return L"Window " + std::to_wstring(mainToolbox ? 1 : 0) + L" Location";
}
} // namespace

void YSAToolsWindow::ShowWindow(bool force)
{
    if (m_pWindow == nullptr || m_pWindow->IsDestroyed())
        return;
    float storedX = 0, storedY = 0;
    bool stored = false;
    {
        YDKRegistryKey key(kPlacementUserScope, kPlacementApplications, L"Tools");
        // A value of any other size counts as none.
        stored = !key.IsNull() && key.GetFloatPair(PlacementValueName(m_bMain).c_str(), &storedX, &storedY);
    }
    if (!stored || force)
    {
        uint32_t target = g_oWindowSystem->GetCurrentMonitor();
        if (YISManager* interactive = YSAToolsState().interactiveManager.Get())
        {
            const int32_t display = interactive->GetDisplayMonitor();
            if (display != -1)
                target = static_cast<uint32_t>(display);
        }
        // A toolbox that never showed stands where it was made, which is no
        // place of its own: it goes to the target like one on another monitor.
        if (!m_bShownOnce || target != GetWindowMonitor(m_pWindow))
        {
            YOSRECT area{};
            float width = 0, height = 0;
            if (g_oWindowSystem->GetMonitorRect(1u, target, &area) && m_pWindow->GetSize(&width, &height))
            {
                const float middle = area.top + (area.bottom - area.top) / 2 - height / 2;
                m_pWindow->Move(area.left, std::max(middle, YSA_TOOLBOX_MIN_TOP));
            }
        }
    }
    YDKKeepWindowOnScreen(m_pWindow, 1u, GetWindowMonitor(m_pWindow));
    m_pWindow->Show(1);
    m_bShownOnce = true;
}

void YSAToolsWindow::SaveLocation()
{
    if (m_pWindow == nullptr || m_pWindow->IsDestroyed() || !m_pWindow->IsVisible())
        return;
    float x = 0, y = 0;
    if (!m_pWindow->GetPosition(&x, &y))
        return;
    YDKRegistryKey key(kPlacementUserScope, kPlacementApplications, L"Tools");
    if (!key.IsNull())
        key.SetFloatPair(PlacementValueName(m_bMain).c_str(), x, y);
}
