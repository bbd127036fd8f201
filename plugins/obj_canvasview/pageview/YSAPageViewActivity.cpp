// The page view's side of activity pages: what its region manager asks of
// it (redraws with the page's content, its selections cleared, work handed
// to the GTK thread), the activity menu's solve, check and reset, and the
// page's activity clip that opens that menu.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YSASinglePageWindow.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The clip library's id of the clip on every activity page.
constexpr YOSGUID kActivityClipId = {0x2741AA6C, 0xAC9A, 0x4639, {0x8B, 0x2A, 0x27, 0xE5, 0x9A, 0x9E, 0xFD, 0xA5}};
// Clips larger than this are no activity clip (it is a short sound).
constexpr long kActivityClipLimit = 4 * 1024 * 1024;

std::wstring ActivityText(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? text->GetBuffer() : L"";
}

// The bytes of a file of at most the limit; false when it cannot be read.
bool ActivityFileBytes(const std::wstring& path, std::string* bytes)
{
    const std::string name = YDKToUTF8(path.c_str());
    struct stat info{};
    if (name.empty() || ::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kActivityClipLimit)
        return false;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes->assign(static_cast<size_t>(info.st_size), '\0');
    const size_t read = bytes->empty() ? 0 : std::fread(&(*bytes)[0], 1, bytes->size(), file);
    std::fclose(file);
    return read == bytes->size();
}

// The file a clip plays.
std::wstring ActivityClipFile(YMSMultimediaClip* clip)
{
    YDKPtr<YOSString> name;
    return clip != nullptr && clip->GetFileName(&name) ? ActivityText(name) : std::wstring();
}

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

bool YSASinglePageWindow::IsActivityClip(YOMObject* object)
{
    YDKPtr<YOSObject> activity;
    YDKPtr<YOMMultimediaObject> media = YOMAs<YOMMultimediaObject>(object);
    if (media.IsNull() || m_page.IsNull() || !m_page->GetMetadata(L"SAVED_ACTIVITY_DATA", &activity) ||
        activity.IsNull())
        return false;
    YDKPtr<YMSMultimediaClip> clip, library;
    YDKPtr<YMSMultimediaFactory> factory = YOMBoundService(g_oMultimediaFactory);
    if (!media->GetClip(&clip) || clip.IsNull() || factory.IsNull() || !factory->FindClip(kActivityClipId, &library) ||
        library.IsNull())
        return false;
    YOSGUID id{};
    YDKPtr<YMSMultimediaManager> manager = YOMBoundService(g_oMultimediaDevices);
    if (!manager.IsNull() && manager->GetClipId(clip, &id) && std::memcmp(&id, &kActivityClipId, sizeof(id)) == 0)
        return true;
    // A saved lesson keeps a copy of the clip's file.
    const std::wstring file = ActivityClipFile(clip), own = ActivityClipFile(library);
    if (file.empty() || own.empty())
        return false;
    if (file == own)
        return true;
    std::string bytes, ownBytes;
    return ActivityFileBytes(file, &bytes) && ActivityFileBytes(own, &ownBytes) && bytes == ownBytes;
}

void YSASinglePageWindow::PlaceActivityMenuAt(YOMObject* clip)
{
    // The middle of the clip, in the scroll window's coordinates.
    const YOSRECT r = clip->GetBoundingRect();
    const YOSPOINT at = _ToCanvasPoint({(r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f});
    const YOSPOINT scrolled = GetScrollOffset();
    m_activityMenuPoint = {at.x - scrolled.x, at.y - scrolled.y};
}

void YSASinglePageWindow::ShowActivityMenuAt(YOMObject* clip)
{
    if (clip == nullptr || m_pWindow == nullptr || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    PlaceActivityMenuAt(clip);
    ShowActivityMenu();
}
