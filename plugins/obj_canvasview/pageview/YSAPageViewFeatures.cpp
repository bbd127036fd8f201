// Object features in the page view: which objects act on a click or a drag
// and how the view overrides their hits, locks, hyperlinks, sounds, the
// players of multimedia objects and their edit-mode mark.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YDKUtils.h"
#include "YDKXMLUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YOMHyperlinks.h"
#include "YOMLinkSafety.h"
#include "YOMMediaProperties.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOSXML.h"
#include "YSASinglePageWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Hit kinds of the edit-mode mark (A) and of objects that act (B).
constexpr YOSGUID kFeatureHitKindA = {0x6B1E4F20, 0x51C7, 0x4D2A, {0x9E, 0x33, 0x0A, 0x71, 0xC4, 0x5D, 0x28, 0x11}};
constexpr YOSGUID kFeatureHitKindB = {0x6B1E4F21, 0x51C7, 0x4D2A, {0x9E, 0x33, 0x0A, 0x71, 0xC4, 0x5D, 0x28, 0x12}};
// Longer link texts are not followed.
constexpr size_t kFeatureLinkLimit = 2048;
constexpr float kFeatureMarkMargin = 10.0f;
// The gestures' state of a press handed to a player.
constexpr uint32_t kFeatureGestureMedia = 5;

// Reads a text value from the object's metadata. False covers a null object, a missing key and a
// value that is not a string. An empty string still returns true, so a caller that needs real text
// has to test for emptiness itself, as HasClickOrDragAction does. A null out asks only whether the
// text is there.
bool FeatureString(YOMObject* object, const wchar_t* key, std::wstring* out)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return false;
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    if (text.IsNull())
        return false;
    if (out != nullptr)
        *out = std::wstring(text->GetBuffer(), text->GetLength());
    return true;
}

// The object must not be null here, unlike in FeatureString. If the factory cannot make the
// string, the metadata keeps its earlier value and the caller is not told.
void FeatureSetString(YOMObject* object, const wchar_t* key, const std::wstring& text, uint32_t flags)
{
    YDKPtr<YOSString> value;
    if (g_oObjectFactory->CreateString(text.c_str(), &value))
        object->SetMetadata(key, value, flags);
}

void FeatureSetByte(YOMObject* object, const wchar_t* key, uint8_t byte)
{
    YDKPtr<YOSData> value;
    if (g_oObjectFactory->CreateData(&byte, 1, 0, &value))
        object->SetMetadata(key, value, 7);
}

// Registers the id with the object factory and keeps the low byte of the result, which is the part
// that is put into a hit value. Without a factory the kind is 0.
uint32_t FeatureHitKind(const YOSGUID& id)
{
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    return factory != nullptr ? factory->RegisterHitKind(&id) & 0xFF : 0;
}

bool FeatureIsContainer(YOMObject* object)
{
    const uint32_t type = object->GetType();
    return type == YOM_OBJECT_GROUP || type == YOM_OBJECT_LAYER || type == YOM_OBJECT_PAGE;
}
} // namespace

uint32_t YSASinglePageWindow::_HitKindA()
{
    return FeatureHitKind(kFeatureHitKindA);
}

uint32_t YSASinglePageWindow::_HitKindB()
{
    return FeatureHitKind(kFeatureHitKindB);
}

// ---- locks and actions

bool YSASinglePageWindow::IsObjectLocked(YOMObject* object)
{
    // The object itself is tested first, then its parents, so a locked group locks everything
    // nested in it. A lock counts when its data has at least one byte and the first byte is not 0;
    // an empty value or a 0 byte lets the climb go on. After 64 levels the object counts as
    // unlocked, which also ends a parent chain that loops.
    YDKPtr<YOMObject> at(object);
    // The climb stops at a layer; a layer's lock is not its objects'.
    for (int depth = 0; !at.IsNull() && depth < 64; ++depth)
    {
        YDKPtr<YOSObject> value;
        if (at->GetMetadata(L"LOCKED", &value) && !value.IsNull())
        {
            YDKPtr<YOSData> data = YOMAs<YOSData>(value);
            if (!data.IsNull() && data->GetSize() > 0 && data->GetData()[0] != 0)
                return true;
        }
        YDKPtr<YOMObject> parent;
        if (!at->GetParent(&parent) || parent.IsNull() || parent->GetType() == YOM_OBJECT_LAYER)
            return false;
        at = parent;
    }
    return false;
}

// A multimedia object counts as acting even without metadata, because a press on it goes to its
// player. Other objects need a non-empty ONCLICK or ONDRAG: a key left with an empty string is no
// action. The hit test, GroupHasAction and FindObjectAtHit all rely on this one answer.
bool YSASinglePageWindow::HasClickOrDragAction(YOMObject* object)
{
    if (object == nullptr)
        return false;
    if (object->GetType() == YOM_OBJECT_MULTIMEDIA)
        return true;
    std::wstring value;
    return (FeatureString(object, L"ONCLICK", &value) && !value.empty()) ||
           (FeatureString(object, L"ONDRAG", &value) && !value.empty());
}

void YSASinglePageWindow::OnObjectHitTest(YOMObject* object, float x, float y, uint32_t, YOSTransform*,
                                          uint32_t pass, uint32_t* hit)
{
    if (pass != YOM_DRAW_PASS_OBJECT || m_bInHitTest || object == nullptr || hit == nullptr)
        return;
    // While this flag is set, a nested hit test notice returns at the top and leaves its hit as it
    // was. Each way out below has to clear the flag again; a return that forgot it would switch
    // off the override for every later hit test.
    m_bInHitTest = true;
    const bool locked = IsObjectLocked(object);
    YOSRECT mark;
    float angle = 0;
    bool on = false;
    // The mark is tested before the action, since a multimedia object always has an action and
    // would otherwise be reported as kind B over its mark as well. A locked object offers no mark.
    if (!locked && object->GetType() == YOM_OBJECT_MULTIMEDIA && GetEditModeMark(object, &mark, &angle, &on))
    {
        YOSPOINT p = {x, y};
        YDKPtr<YOSTransform> turn;
        YOSPOINT a, b;
        float unused = 0;
        // The mark's rectangle is given for the unrotated object, so the point is turned back
        // around the object's centre first. With corners (0,0) and (200,100), an angle of 180 and
        // the point (20,20), the test uses (180,80), which lies in a mark spanning 166 to 190
        // across and 66 to 90 down. If no rotation can be made, the point is tested as it came.
        if (object->GetGeometry(&a, &b, &unused) &&
            g_oGeometryFactory->CreateRotationAt(angle, (a.x + b.x) / 2, (a.y + b.y) / 2, &turn))
            turn->InverseTransformPoint(p);
        if (p.x >= mark.left && p.x <= mark.right && p.y >= mark.top && p.y <= mark.bottom)
        {
            *hit = 0xFFFF0000u | _HitKindA();
            m_bInHitTest = false;
            return;
        }
    }
    if (HasClickOrDragAction(object))
    {
        // Modifier keys reach the object itself, so it can be selected.
        if (_KeyHeld(YWS_KEY_SHIFT) || _KeyHeld(YWS_KEY_CONTROL) || _KeyHeld(YWS_BUTTON_RIGHT))
        {
            m_bInHitTest = false;
            return;
        }
        // The hit the object found for itself decides. Other kinds of hit keep their value here,
        // so a point that missed the object is not turned into an action.
        const uint32_t own = YOMHitKind(*hit);
        // A lock keeps an object in place, not its click or drag action.
        if (own == YOM_HIT_INSIDE || own == 162)
        {
            *hit = 0xFFFF0000u | _HitKindB();
            m_bInHitTest = false;
            return;
        }
    }
    // A locked group with a click or drag action (the activity wizard's
    // objective) is hit through its children: they are not made blind.
    if (object->GetType() != YOM_OBJECT_GROUP && locked && !GroupHasAction(object))
        *hit = 0;
    m_bInHitTest = false;
}

// Starts at the parent, so the object's own action does not count. The climb goes on while the
// ancestors are groups and ends at the first that is not: for a shape in group A inside group B on
// a layer, A and B are asked and the layer is not.
bool YSASinglePageWindow::GroupHasAction(YOMObject* object)
{
    YDKPtr<YOMObject> at;
    if (object == nullptr || !object->GetParent(&at))
        return false;
    for (int depth = 0; !at.IsNull() && at->GetType() == YOM_OBJECT_GROUP && depth < 64; ++depth)
    {
        if (HasClickOrDragAction(at))
            return true;
        YDKPtr<YOMObject> parent;
        if (!at->GetParent(&parent))
            return false;
        at = parent;
    }
    return false;
}

// Walks down from the container to the object that was hit, taking the child index from each
// level's own hit test. For a shape in a plain group on a layer, the layer's index leads to the
// group, the group's hit test gives the index of the shape, and the shape ends the walk because it
// is no container. On success the caller receives a reference; on failure out stays null.
bool YSASinglePageWindow::FindObjectAtHit(YOMObject* container, uint32_t index, const YOSPOINT& point,
                                          YOMObject** out)
{
    *out = nullptr;
    YDKPtr<YOMObject> at(container);
    for (int depth = 0; !at.IsNull() && depth < 64; ++depth)
    {
        // A group with an action of its own is what was hit, not its child.
        if (index == YOM_HIT_CONTAINER || !FeatureIsContainer(at) ||
            (at->GetType() == YOM_OBJECT_GROUP && HasClickOrDragAction(at)))
        {
            *out = at.Detach();
            return true;
        }
        // An index either names a child directly or says that the child must be looked up by the
        // point. A child that cannot be found ends the search without a result, and the container
        // is not returned in its place.
        YDKPtr<YOMObject> child;
        if (index == YOM_HIT_CHILD_BY_POINT)
            at->GetObjectAt(point.x, point.y, 0, m_transform, &child);
        else
            at->GetChild(index, &child);
        if (child.IsNull())
            return false;
        index = YOMHitChild(child->HitTest(point.x, point.y, 0, m_transform));
        at = child;
    }
    return false;
}

// Finds the object at the point that has a value for the key. It depends on OnObjectHitTest having
// marked the hit as kind B, so a press with Shift or Control held, which leaves the hit unmarked,
// finds no action here.
bool YSASinglePageWindow::GetActionAt(const wchar_t* key, const YOSPOINT& point, YOMObject** out,
                                      std::wstring* value)
{
    if (out != nullptr)
        *out = nullptr;
    YDKPtr<YOMObject> layer(m_container);
    // Without a container of its own the view uses the active child of the page.
    if (layer.IsNull() && !m_page.IsNull())
        m_page->GetActiveChild(&layer);
    if (layer.IsNull())
        return false;
    const uint32_t hit = layer->HitTest(point.x, point.y, 0, m_transform);
    if (YOMHitKind(hit) != _HitKindB())
        return false;
    YDKPtr<YOMObject> object;
    if (!FindObjectAtHit(layer, YOMHitChild(hit), point, &object) || object.IsNull())
        return false;
    std::wstring text;
    // A multimedia object matches any key, even null, and gives an empty value, since its player
    // handles the press. For other objects the key must be present: one that has just ONCLICK is
    // not found when ONDRAG is asked for.
    if (object->GetType() != YOM_OBJECT_MULTIMEDIA && (key == nullptr || !FeatureString(object, key, &text)))
        return false;
    if (value != nullptr)
        *value = text;
    if (out != nullptr)
        *out = object.Detach();
    return true;
}

// True when both points lead to the same object for this key, compared by id and not by pointer.
// The points may differ as long as they stay on one object, or on one group that acts as a whole.
// The value is the one read at the first point.
bool YSASinglePageWindow::IsSameActionAt(const wchar_t* key, const YOSPOINT& first, const YOSPOINT& second,
                                         YOMObject** out, std::wstring* value)
{
    YDKPtr<YOMObject> a, b;
    std::wstring text;
    if (!GetActionAt(key, first, &a, &text) || !GetActionAt(key, second, &b, nullptr) || a->GetId() != b->GetId())
        return false;
    if (value != nullptr)
        *value = text;
    if (out != nullptr)
        *out = a.Detach();
    return true;
}

// Asks the container for the object at the point directly, without the kind B test, so an object
// can be found here though it has neither ONCLICK nor ONDRAG. There is no fallback to the page's
// active child as in GetActionAt.
bool YSASinglePageWindow::HasClickAnimationAt(const YOSPOINT& point)
{
    YDKPtr<YOMObject> layer(m_container), object;
    if (layer.IsNull() || !layer->GetObjectAt(point.x, point.y, 0, m_transform, &object) || object.IsNull())
        return false;
    YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(object);
    return !animation.IsNull() && animation->GetCount(4) > 0;
}

// ---- hyperlinks

bool YSASinglePageWindow::_ReportLinkFailure(const wchar_t* link)
{
    YDKString shown;
    // The raw link is shown when there is no document to resolve it against or when it cannot be
    // formatted, so the message always names something.
    if (m_document.IsNull() || !FormatHyperlinkDisplayText(link, m_document, &shown))
        shown = YDKString(link);
    const wchar_t* format = YDKGetModuleString(L"STR_HYPERLINK_ERROR_MSG");
    YDKString text;
    text.Format(format != nullptr && *format != 0 ? format : L"The link %ls cannot be followed.", shown.GetBuffer());
    const wchar_t* title = YDKGetModuleString(L"STR_HYPERLINK_ERROR");
    YDKPtr<YWSWindow> parent;
    m_pManager->GetParentWindow(&parent);
    YDKMessageBox(parent, text.GetBuffer(), title != nullptr ? title : L"", 0x40001);
    return false;
}

// False means that the link was not followed: a null link, no document, a text over the limit or a
// reported failure. The length is checked before the link is parsed or shown, and a text that is
// too long is logged by its length alone, without a message box.
bool YSASinglePageWindow::FollowHyperlink(const wchar_t* link)
{
    if (link == nullptr || m_document.IsNull())
        return false;
    if (std::wcslen(link) > kFeatureLinkLimit)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"A link of %u characters was not followed",
                static_cast<unsigned>(std::wcslen(link)));
        return false;
    }
    // Opening a target, showing a message or changing the page can run other code that lets go of
    // this view or its document. The two references keep both alive until the method returns.
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    const uint32_t kind = GetHyperlinkType(link);
    YDKPtr<YWSWindow> parent;
    m_pManager->GetParentWindow(&parent);
    // Links with an empty page or file part are sorted out before the switch, so that they are
    // reported and never looked up as a page or a path.
    if (kind == YOM_LINK_PAGE_EMPTY || kind == YOM_LINK_FILE_EMPTY)
        return _ReportLinkFailure(link);
    // The upper 16 bits hold the class of the link and the lower ones its variant, so 0x00020001
    // goes to case 2. Classes 0 and 1 are web addresses and pages, 2 is a file and 3 an attachment
    // of the document.
    switch (kind >> 16)
    {
    case 0:
        // Anything else is a web address: only the schemes we allow.
        if (YOMOpenLinkTarget(link, false, parent) != YOMLinkOpen::Opened)
            return _ReportLinkFailure(link);
        return true;
    case 1:
    {
        // A negative index means that no such page was found. It must be caught before the cast,
        // which would turn -1 into 4294967295.
        const int32_t index = GetHyperlinkPageIndex(link, document, true);
        if (index < 0)
            return _ReportLinkFailure(link);
        document->SetCurrentPageIndex(static_cast<uint32_t>(index));
        return true;
    }
    case 2:
    case 3:
    {
        // Both cases end in a path that is opened as a file. When no path comes out, the method
        // returns true and shows no message of its own.
        YDKString path;
        if ((kind >> 16) == 2)
        {
            YDKPtr<YOSString> folder;
            m_pManager->GetFolder(&folder);
            if (!GetHyperlinkFilePath(link, folder.IsNull() ? nullptr : folder->GetBuffer(), &path))
                return true;
        }
        else if (FindHyperlinkAttachment(link, document, &path) < 0)
            return true;
        // For files just a refusal is reported here. Any other outcome counts as followed, while a
        // web address in case 0 has to be opened to count.
        if (YOMOpenLinkTarget(path.GetBuffer(), true, parent) == YOMLinkOpen::Refused)
            return _ReportLinkFailure(link);
        return true;
    }
    default: return true;
    }
}

// ---- sounds and players

bool YSASinglePageWindow::ToggleSound(YOMObject* object, YMSMultimediaClip* clip)
{
    if (object == nullptr || clip == nullptr)
        return false;
    YDKPtr<YMSMultimediaPlayer> player;
    // Sound players are kept by object id, apart from the players of multimedia objects in
    // m_players. The same object therefore gets its earlier player back on the next click, and a
    // paused sound can go on from where it was.
    const auto found = m_soundPlayers.find(object->GetId());
    if (found != m_soundPlayers.end())
        player = found->second;
    else
    {
        // The player is entered in the map after it has opened the clip. A failed open leaves no
        // entry, so the next click tries again with a new player.
        if (g_oMultimediaFactory.IsNull() || !g_oMultimediaFactory->CreatePlayer(&player) || player.IsNull() ||
            player->Open(clip, nullptr) != 0)
            return false;
        m_soundPlayers[object->GetId()] = player;
    }
    // A new player passes through the same switch as a known one, so the first click starts a
    // stopped sound, the second pauses it and the third goes on. In any other state nothing is
    // done, and the result is still true.
    switch (player->GetState())
    {
    case YMS_PLAYER_PLAYING: player->Pause(); break;
    case YMS_PLAYER_STOPPED:
    case YMS_PLAYER_PAUSED: player->Play(); break;
    default: break;
    }
    return true;
}

// Makes the player of one multimedia object and enters it in m_players, then matches its
// properties with the object's metadata. If the clip is missing or cannot be opened, no entry is
// made, and the lookups through GetPlayerOf then fail for this object.
void YSASinglePageWindow::PrepareMediaObject(YOMObject* object)
{
    YDKPtr<YOMMultimediaObject> media = YOMAs<YOMMultimediaObject>(object);
    YDKPtr<YMSMultimediaClip> clip;
    if (media.IsNull() || !media->GetClip(&clip) || clip.IsNull() || g_oMultimediaFactory.IsNull())
        return;
    // A second notice of the same object keeps the player it has, and
    // where it is in its clip.
    if (m_players.count(object) != 0)
        return;
    YDKPtr<YMSMultimediaPlayer> player;
    if (!g_oMultimediaFactory->CreatePlayer(&player) || player.IsNull())
        return;
    std::wstring name;
    YDKPtr<YOSObject> value;
    if (object->GetMetadata(L"ATTACHMENT", &value) && !value.IsNull())
    {
        YDKPtr<YOSList> list = YOMAs<YOSList>(value);
        const std::vector<YDKPtr<YOSInterface>> items = YOMItemsOf(list);
        // A name is taken from a list with exactly one entry that is a string. With none, or with
        // two or more, the clip is opened with an empty name.
        YDKPtr<YOSString> entry = items.size() == 1 ? YOMAs<YOSString>(items[0]) : nullptr;
        if (!entry.IsNull())
            name = entry->GetBuffer();
    }
    if (player->Open(clip, name.c_str()) != 0)
        return;
    YOSPOINT a, b;
    float angle = 0;
    // The two corners can lie in any order, so the size uses absolute differences: x values of 300
    // and 100 give a width of 200.
    if (object->GetGeometry(&a, &b, &angle))
        player->SetSize(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    // The map's key is a plain pointer. The reference held in the entry keeps the object alive, so
    // the key cannot come to name another object while the entry exists.
    m_players[object] = {YDKPtr<YOMObject>(object), player};
    // Loading writes metadata, and each write can come back as a change notice. With the flag off
    // OnObjectMetadataChanged ignores those notices instead of sending the values to the player
    // again. The flag belongs to the whole view, so it must be on again once loading ends.
    m_bPropertiesLoaded = false;
    LoadMultimediaProperties(object, player);
    m_bPropertiesLoaded = true;
}

// Makes players for a whole tree, going into groups and layers. A page starts from an empty map,
// which drops the players of the page before it; a call for a group or layer adds to what is
// there, and PrepareMediaObject leaves known objects alone.
void YSASinglePageWindow::PrepareMediaObjects(YOMObject* container)
{
    if (container == nullptr)
        return;
    if (container->GetType() == YOM_OBJECT_PAGE)
        m_players.clear();
    for (uint32_t i = 0; i < container->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (!container->GetChild(i, &child) || child.IsNull())
            continue;
        if (child->GetType() == YOM_OBJECT_MULTIMEDIA)
            PrepareMediaObject(child);
        else if (child->GetType() == YOM_OBJECT_GROUP || child->GetType() == YOM_OBJECT_LAYER)
            PrepareMediaObjects(child);
    }
}

void YSASinglePageWindow::ForgetMediaObject(YOMObject* object)
{
    if (object == nullptr)
        return;
    // The active object is deactivated while its entry is still in the map. Erasing an object that
    // has no entry does nothing.
    if (object == m_activeMedia.Get())
        DeactivateMultimedia();
    m_players.erase(object);
}

void YSASinglePageWindow::ForgetMediaObjects(YOMObject* container)
{
    if (container == nullptr)
        return;
    // A page drops every player at once, including those of objects that are no longer among its
    // children. The walk below then finds no entries left, which does no harm; for groups and
    // layers it is what removes them.
    if (container->GetType() == YOM_OBJECT_PAGE)
    {
        DeactivateMultimedia();
        m_players.clear();
    }
    for (uint32_t i = 0; i < container->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (!container->GetChild(i, &child) || child.IsNull())
            continue;
        if (child->GetType() == YOM_OBJECT_MULTIMEDIA)
            ForgetMediaObject(child);
        else if (child->GetType() == YOM_OBJECT_GROUP || child->GetType() == YOM_OBJECT_LAYER)
            ForgetMediaObjects(child);
    }
}

// Carries a change of the object's metadata to its player. The opposite way, from player to
// metadata, is OnMultimediaEvent, and the two are kept from answering each other by
// m_bPropertiesLoaded and by the comparison at the end.
void YSASinglePageWindow::OnObjectMetadataChanged(YOMObject* object, const wchar_t* key)
{
    // YM_ may stand anywhere in the key, so bookkeeping keys such as _READ_ONLY_YM_EDIT_MODE pass
    // this test too. While LoadMultimediaProperties writes them from PrepareMediaObject, the flag
    // tested last holds them back.
    if (object == nullptr || key == nullptr || m_bDestroying || std::wcsstr(key, L"YM_") == nullptr ||
        !_OnViewThread(POSTED_METADATA, object, nullptr, key) || !m_bPropertiesLoaded)
        return;
    YDKPtr<YMSMultimediaPlayer> player;
    if (!GetPlayerOf(object, &player) || player.IsNull())
        return;
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    if (!object->GetMetadata(key, &value) || value.IsNull())
        return;
    // The value is turned into text by the type of its property, because players take and give
    // their properties as strings.
    GetPropertyValueAsString(GetMultimediaPropertyType(object, key).GetBuffer(), value, &text);
    if (text.IsNull())
        return;
    YDKPtr<YOSString> current;
    // A value the player has already is not set again. This ends the circle in which a set
    // property raises a notice, the notice changes the metadata and the metadata comes back here.
    if (player->GetProperty(key, &current) && !current.IsNull() &&
        std::wcscmp(current->GetBuffer(), text->GetBuffer()) == 0)
        return;
    player->SetProperty(key, text->GetBuffer());
}

// The temporary copy takes a reference that is handed to the caller, and the map keeps its own.
// The player therefore stays usable if its entry is erased while the caller works with it.
bool YSASinglePageWindow::GetPlayerOf(YOMObject* object, YMSMultimediaPlayer** out)
{
    *out = nullptr;
    const auto found = m_players.find(object);
    if (found == m_players.end())
        return false;
    *out = YDKPtr<YMSMultimediaPlayer>(found->second.second).Detach();
    return true;
}

// Compares the pointer with the players in the map and never looks into what it points to.
// OnMultimediaEvent needs this, because the pointer in an event may no longer belong to a living
// player.
bool YSASinglePageWindow::FindObjectOfPlayer(YMSMultimediaPlayer* player, YOMObject** out)
{
    *out = nullptr;
    for (const auto& entry : m_players)
        if (entry.second.second.Get() == player)
        {
            *out = YDKPtr<YOMObject>(entry.second.first).Detach();
            return true;
        }
    return false;
}

// Switches edit mode off in the metadata and in the player, and does so just when the metadata
// says exactly TRUE. Objects without the key are left without it.
void YSASinglePageWindow::ResetEditMode(YOMObject* object, YMSMultimediaPlayer* player)
{
    std::wstring mode;
    if (object == nullptr || !FeatureString(object, L"YM_EDIT_MODE", &mode) || mode != L"TRUE")
        return;
    FeatureSetString(object, L"YM_EDIT_MODE", L"FALSE", 6);
    if (player != nullptr)
        player->SetProperty(L"YM_EDIT_MODE", L"FALSE");
}

// Draws the player's current picture into a new bitmap. A null result means that no preview could
// be made, and callers then keep the one they have.
YDKPtr<YGSBitmapImage> YSASinglePageWindow::MakePreviewImage(YMSMultimediaPlayer* player)
{
    YDKPtr<YGSBitmapImage> copy;
    float w = 0, h = 0;
    if (player == nullptr || g_oGraphicsFactory.IsNull() || !player->GetSize(&w, &h))
        return copy;
    // Whole pixels of the natural size, within what a surface may hold.
    const float width = std::trunc(w), height = std::trunc(h);
    // The test is written as a negated range so that a size that is not a number fails it as well.
    // A size of 320.7 by 240.2 gives 320 by 240 pixels; a width of 0.6 is cut to 0 and refused.
    // Both sides have to pass before the casts to whole numbers below.
    if (!(width >= 1 && height >= 1 && width <= YSA_CANVAS_LIMIT && height <= YSA_CANVAS_LIMIT))
        return copy;
    YDKPtr<YGSGraphics> surface;
    YGSBitmapImage* drawn = nullptr; // the surface's, not retained
    if (!g_oGraphicsFactory->CreateBitmapImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                               &surface) ||
        surface.IsNull())
        return copy;
    player->Draw(surface);
    YDKPtr<YOSObject> clone;
    // The drawn image belongs to the surface, which is released on return, so a clone is handed
    // out in its place.
    if (surface->GetImage(&drawn) && drawn != nullptr && drawn->Clone(&clone) && !clone.IsNull())
        copy = YDKPtr<YGSBitmapImage>(static_cast<YGSBitmapImage*>(clone.Get()));
    return copy;
}

void YSASinglePageWindow::_StoreMultimediaValue(YOMObject* object, YMSMultimediaPlayer* player, const wchar_t* key,
                                                YOSObject* value)
{
    YDKPtr<YOMDocument> document(m_document);
    // The value and the preview picture that shows it go into one change group.
    // SaveMultimediaProperties has a group open already when it calls this, so the groups nest and
    // each begin needs its end.
    if (!document.IsNull())
        document->BeginChangeGroup(0);
    // The preview shows the clip as its properties leave it.
    player->SetProperty(L"YMS_PREVIEW_IMAGE", L"TRUE");
    object->SetMetadata(key, value, 0);
    YDKPtr<YGSBitmapImage> preview = MakePreviewImage(player);
    YDKPtr<YOMMultimediaObject> media = YOMAs<YOMMultimediaObject>(object);
    // Without a new picture the value is stored all the same and the earlier preview stays. The
    // player must leave its preview mode either way, so the reset below does not depend on this.
    if (!preview.IsNull() && !media.IsNull())
        media->SetPreviewImage(preview);
    player->SetProperty(L"YMS_PREVIEW_IMAGE", L"FALSE");
    if (!document.IsNull())
        document->EndChangeGroup(0);
}

// Copies the player's serialized properties into the metadata where they differ. The keys come
// from the object, so a property without a metadata entry is not picked up here. The result is
// true when at least one value was stored.
bool YSASinglePageWindow::SaveMultimediaProperties(YOMObject* object, YMSMultimediaPlayer* player)
{
    YDKPtr<YOSList> keys;
    if (object == nullptr || player == nullptr || !object->GetMetadataKeys(&keys) || keys.IsNull())
        return false;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    if (!document.IsNull())
        document->BeginChangeGroup(0);
    bool stored = false;
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(keys))
    {
        YDKPtr<YOSString> key = YOMAs<YOSString>(item);
        if (key.IsNull() || std::wcsstr(key->GetBuffer(), L"YM_") == nullptr ||
            !IsMultimediaPropertySerialized(object, key->GetBuffer()))
            continue;
        const YDKString type = GetMultimediaPropertyType(object, key->GetBuffer());
        YDKPtr<YOSString> current, kept;
        YDKPtr<YOSObject> value, old;
        if (!player->GetProperty(key->GetBuffer(), &current) || current.IsNull() ||
            !SetPropertyValueFromString(type.GetBuffer(), current, &value) || value.IsNull())
            continue;
        if (object->GetMetadata(key->GetBuffer(), &old) && !old.IsNull())
            GetPropertyValueAsString(type.GetBuffer(), old, &kept);
        YDKPtr<YOSString> now;
        // The new value is turned back into text so that both sides are compared in the form their
        // type writes. Comparing the player's raw text could take another spelling of the same
        // value for a change and store it and its preview for nothing.
        GetPropertyValueAsString(type.GetBuffer(), value, &now);
        if (!kept.IsNull() && !now.IsNull() && std::wcscmp(kept->GetBuffer(), now->GetBuffer()) == 0)
            continue;
        _StoreMultimediaValue(object, player, key->GetBuffer(), value);
        stored = true;
    }
    if (!document.IsNull())
        document->EndChangeGroup(0);
    return stored;
}

// False means that the event is not a player event and may be handled elsewhere. Once the type
// matches the result is true, even when the event is ignored.
bool YSASinglePageWindow::OnMultimediaEvent(YOSEvent* event)
{
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != YOMEventType(YOM_TYPE_PLAYER))
        return false;
    const YOS_EVENT_RECORD* record = event->GetData();
    // The event names a player: only the view's own are asked anything.
    const void* named = record != nullptr ? YOSEventData(record) : nullptr;
    if (named == nullptr || m_bDestroying)
        return true;
    YDKPtr<YOMView> hold(this);
    if (YOSEventGroup(id) == YMS_EVENT_GROUP_PLAYER)
    {
        // A sound that ended is made again by the next click.
        for (auto sound = m_soundPlayers.begin(); sound != m_soundPlayers.end();)
            sound = sound->second.Get() == named && sound->second->GetState() == YMS_PLAYER_STOPPED
                        ? m_soundPlayers.erase(sound)
                        : std::next(sound);
        return true;
    }
    YDKPtr<YOMObject> object;
    YDKPtr<YMSMultimediaPlayer> player;
    // The named pointer serves just to find the object. From here on the work is done on the
    // player from the map, which is held by a reference for the rest of the method.
    if (YOSEventGroup(id) != YMS_EVENT_GROUP_CLIP ||
        !FindObjectOfPlayer(static_cast<YMSMultimediaPlayer*>(const_cast<void*>(named)), &object) ||
        object.IsNull() || !GetPlayerOf(object, &player) || player.IsNull())
        return true;
    if (YOSEventCode(id) == YMS_EVENT_CLIP_PLAY_STATE)
    {
        // The record's size is checked before it is read as the longer type; a record that is too
        // short counts as not playing.
        const bool playing = record->size >= sizeof(YMS_PLAY_STATE_EVENT_RECORD) &&
                             reinterpret_cast<const YMS_PLAY_STATE_EVENT_RECORD*>(record)->playing != 0;
        // A new picture of the clip.
        RedrawPageArea(object->GetBoundsAt(nullptr));
        // A clip pressed into playing shows its first frame under the press.
        bool pressed = false;
        // Two things must hold for a press: one of the three lowest button bits is set, and a
        // gesture of this view was handed to a player. A button held for something else does not
        // count.
        if (playing && !g_oWindowSystem.IsNull() && (g_oWindowSystem->GetButtonState() & 0x7) != 0)
            for (const auto& gesture : m_gestures)
                pressed = pressed || gesture.second.state == kFeatureGestureMedia;
        UpdateDirtyRect(pressed);
        return true;
    }
    if (YOSEventCode(id) != YMS_EVENT_CLIP_NOTIFY || record->size < sizeof(YMS_CLIP_NOTIFY_EVENT_RECORD))
        return true;
    const auto* notify = reinterpret_cast<const YMS_CLIP_NOTIFY_EVENT_RECORD*>(record);
    // The texts are read through the accessor that comes with each of them. Without an accessor
    // the text is null, and the notice is dropped below.
    const auto text = [](YOSString* value, YOSEventAccessor accessor) -> YOSString* {
        return accessor != nullptr ? static_cast<YOSString*>(accessor(value, 1)) : nullptr;
    };
    YOSString* name = text(notify->name, notify->nameAccessor);
    YOSString* property = text(notify->value, notify->valueAccessor);
    if (name == nullptr || property == nullptr || std::wcscmp(name->GetBuffer(), YMS_PROPERTY_CHANGED) != 0 ||
        property->GetLength() == 0)
        return true;
    // For this notice the value field carries the name of the changed property, not its new
    // content. The content is asked of the player afterwards.
    const std::wstring key(property->GetBuffer(), property->GetLength());
    if (IsMultimediaPropertyReadOnly(object, key.c_str()))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                L"MULTIMEDIA: Property changed on a read only property!: %ls\n", key.c_str());
        return true;
    }
    const YDKString type = GetMultimediaPropertyType(object, key.c_str());
    YDKPtr<YOSString> current;
    YDKPtr<YOSObject> value, old;
    const bool had = object->GetMetadata(key.c_str(), &old) && !old.IsNull();
    // When the player no longer has a value, the entry in the metadata is removed too, by storing
    // null. A property that was absent on both sides causes no change.
    if (!player->GetProperty(key.c_str(), &current) || current.IsNull())
    {
        if (had)
            object->SetMetadata(key.c_str(), nullptr, 0);
        return true;
    }
    if (!SetPropertyValueFromString(type.GetBuffer(), current, &value) || value.IsNull())
        return true;
    YDKPtr<YOSString> kept, now;
    if (had)
        GetPropertyValueAsString(type.GetBuffer(), old, &kept);
    GetPropertyValueAsString(type.GetBuffer(), value, &now);
    if (!kept.IsNull() && !now.IsNull() && std::wcscmp(kept->GetBuffer(), now->GetBuffer()) == 0)
        return true;
    // The player has the value already: the view only keeps it.
    const bool loaded = m_bPropertiesLoaded;
    // With the flag off, the metadata change made below is not sent back to the player by
    // OnObjectMetadataChanged. The earlier state is put back rather than true, because the notice
    // can arrive while PrepareMediaObject is still loading, and the flag has to stay off then.
    m_bPropertiesLoaded = false;
    // A serialized property is stored inside a change group together with a new preview. Any other
    // is just noted in the metadata, and the preview stays as it is.
    if (IsMultimediaPropertySerialized(object, key.c_str()))
        _StoreMultimediaValue(object, player, key.c_str(), value);
    else
        object->SetMetadata(key.c_str(), value, 6);
    m_bPropertiesLoaded = loaded;
    return true;
}

void YSASinglePageWindow::_OfferFlashPlayer(YOMObject* media)
{
    YDKPtr<YOMMultimediaObject> clipped = YOMAs<YOMMultimediaObject>(media);
    YDKPtr<YMSMultimediaClip> clip;
    YDKPtr<YOSString> type;
    // The offer is made for clips of type swf in any letter case; other types return without a
    // message.
    if (clipped.IsNull() || !clipped->GetClip(&clip) || clip.IsNull() || !clip->GetType(&type) || type.IsNull() ||
        wcscasecmp(type->GetBuffer(), L"swf") != 0)
        return;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOSString> name;
    m_pManager->GetName(&name);
    YDKPtr<YWSWindow> parent;
    m_pManager->GetParentWindow(&parent);
    const wchar_t* text = YDKGetModuleString(L"STR_INSTALL_FLASH");
    // The page is opened after OK. Cancel or any other answer ends the offer, and an address that
    // is missing from the module's strings does nothing.
    if (YDKMessageBox(parent, text != nullptr ? text : L"", name.IsNull() ? L"" : name->GetBuffer(),
                      YWS_MB_OK | YWS_MB_CANCEL) != YWS_MB_OK)
        return;
    const wchar_t* page = YDKGetModuleString(L"STR_FLASH_INSTALL_WEBPAGE");
    if (page != nullptr && *page != 0 && !g_oWindowSystem.IsNull() && !g_oWindowSystem->OpenURL(page))
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"The page %ls could not be opened", page);
}

void YSASinglePageWindow::OnWindowGroup163Code4(YWSWindow* window, uint8_t button, float x, float y, int32_t kind,
                                                int32_t id, int32_t device, int32_t flags, uint32_t)
{
    if (window == nullptr || window != m_canvas.Get() || m_bDestroying || m_document.IsNull())
        return;
    YDKPtr<YOMView> hold(this);
    const YWS_INPUT_INFO info = {kind, id, device, flags};
    YOSPOINT point;
    // Double clicks reach a player with the selection tool alone, and the point has to be
    // convertible to page coordinates.
    if (GetInputTool(info, nullptr) != YOM_TOOL_SELECTION || !_ToPagePoint({x, y}, &point))
        return;
    // The edited text takes its own double clicks.
    YDKPtr<YSATextObjectEditorWindow> editor;
    YDKPtr<YWSWindow> frame;
    float fx = 0, fy = 0, fw = 0, fh = 0;
    // The editor's frame is compared with x and y as the window gave them, not with the page
    // point. The edges belong to the frame.
    if (GetTextEditor(&editor) && editor->GetFrame(&frame) && !frame.IsNull() && frame->GetPosition(&fx, &fy) &&
        frame->GetSize(&fw, &fh) && x >= fx && x <= fx + fw && y >= fy && y <= fy + fh)
        return;
    YDKPtr<YOMObject> object;
    YDKPtr<YMSMultimediaPlayer> player;
    YOSPOINT inPlayer;
    // The player becomes the active one before it gets the double click. If ActivateMultimedia
    // refuses because a press is still held by a player, the click is dropped.
    if (FindMultimediaAt(point, &object, &player, &inPlayer) && ActivateMultimedia(object, player))
        player->OnDoubleClick(button, inPlayer.x, inPlayer.y);
}

void YSASinglePageWindow::OnWindowGroup163Code7(YWSWindow* window, uint32_t character)
{
    if (window == nullptr || (window != m_canvas.Get() && window != m_pWindow) || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> object;
    YDKPtr<YMSMultimediaPlayer> player;
    // The result is not used: it would also require a frame, and a typed character has no
    // position. An active object and its player are enough.
    GetActiveMultimedia(&object, &player, nullptr, nullptr);
    if (!object.IsNull() && !player.IsNull())
        player->OnCharacter(character);
}

// Matches the player and the metadata by the list the player gives in YM_PROPERTIES, an XML text
// with PROPERTY elements under PROPERTIES. A writable property that the object has goes to the
// player; one that the object lacks is taken from the player. If the list is missing or has
// another root, the result is false and nothing has been changed.
bool YSASinglePageWindow::LoadMultimediaProperties(YOMObject* object, YMSMultimediaPlayer* player)
{
    YDKPtr<YOSString> text;
    YDKPtr<YOSXMLDocument> xml;
    YDKPtr<YOSXMLElement> root;
    YDKPtr<YOSString> tag;
    if (object == nullptr || player == nullptr || !player->GetProperty(L"YM_PROPERTIES", &text) || text.IsNull() ||
        !YDKStringToXML(text->GetBuffer(), &xml) || xml.IsNull() || !xml->GetDocumentElement(&root) ||
        root.IsNull() || !root->GetTagName(&tag) || tag.IsNull() || std::wcscmp(tag->GetBuffer(), L"PROPERTIES") != 0)
        return false;
    YDKPtr<YOSList> properties;
    if (!YDKGetChildElements(root, L"PROPERTY", &properties) || properties.IsNull())
        return false;
    const auto attribute = [](YOSXMLElement* element, const wchar_t* name, std::wstring* out) {
        YDKPtr<YOSString> value;
        if (!element->GetAttribute(name, &value) || value.IsNull())
            return false;
        *out = value->GetBuffer();
        return true;
    };
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(properties))
    {
        YDKPtr<YOSXMLElement> property = YOMAs<YOSXMLElement>(item);
        std::wstring name, readOnly, serialize, type;
        if (property.IsNull() || !attribute(property, L"NAME", &name) || name.empty())
            continue;
        // Missing attributes fall to the cautious side: without READ_ONLY="FALSE" a property is
        // read-only, without SERIALIZE="TRUE" it is not saved, and without TYPE it is a STRING. An
        // element with just NAME="YM_EDIT_MODE" is thus a read-only, unsaved string.
        const bool ro = !attribute(property, L"READ_ONLY", &readOnly) || readOnly != L"FALSE";
        const bool saved = attribute(property, L"SERIALIZE", &serialize) && serialize == L"TRUE";
        if (!attribute(property, L"TYPE", &type))
            type = L"STRING";
        // Values are kept by their type: an XML value as its element.
        YDKPtr<YOSObject> stored;
        // Looked up before anything is written, since it decides the direction for this property.
        // A read-only value that the metadata already has is neither sent to the player nor
        // replaced here.
        const bool had = object->GetMetadata(name.c_str(), &stored) && !stored.IsNull();
        YDKPtr<YOSString> text;
        if (!ro && had)
            GetPropertyValueAsString(type.c_str(), stored, &text);
        if (!text.IsNull())
            player->SetProperty(name.c_str(), text->GetBuffer());
        // What the list says about the property is kept beside it under derived keys, for example
        // _READ_ONLY_YM_EDIT_MODE, _SERIALIZE_YM_EDIT_MODE and _TYPE_YM_EDIT_MODE. They are
        // written anew at each load.
        FeatureSetByte(object, (L"_READ_ONLY_" + name).c_str(), ro ? 1 : 0);
        FeatureSetByte(object, (L"_SERIALIZE_" + name).c_str(), saved ? 1 : 0);
        FeatureSetString(object, (L"_TYPE_" + name).c_str(), type, 7);
        YDKPtr<YOSString> current;
        YDKPtr<YOSObject> value;
        if (!had && player->GetProperty(name.c_str(), &current) && !current.IsNull() &&
            SetPropertyValueFromString(type.c_str(), current, &value) && !value.IsNull())
            object->SetMetadata(name.c_str(), value, saved ? 0 : 7);
    }
    return true;
}

// Builds the transform from the player's coordinates to the page; callers use its inverse to bring
// a page point into the player. Without useSize there is no scaling and the size is ignored. The
// result is null for an object without geometry and for one with almost no width or height, since
// such a frame could not be inverted.
YDKPtr<YOSTransform> YSASinglePageWindow::_PlayerFrame(YOMObject* object, float width, float height, bool useSize)
{
    YDKPtr<YOSTransform> frame;
    YOSPOINT a, b;
    float angle = 0;
    if (object == nullptr || !object->GetGeometry(&a, &b, &angle))
        return frame;
    // The area is widened by half the line width on each side. Corners (100,50) and (300,150) with
    // a line of 4 give left 98, top 48, a width of 204 and a height of 104.
    const float grow = object->GetLineWidth() / 2;
    const float left = std::min(a.x, b.x) - grow, top = std::min(a.y, b.y) - grow;
    const float w = std::fabs(b.x - a.x) + 2 * grow, h = std::fabs(b.y - a.y) + 2 * grow;
    if (w < 0.0001f || h < 0.0001f || (useSize && (width < 0.0001f || height < 0.0001f)))
        return frame;
    if (!g_oGeometryFactory->CreateTransform(&frame))
        return frame;
    // The order matters: scale in player units, move to the page, then turn around the centre in
    // page units. With the area of 204 by 104 at (98,48) and a player of 102 by 52, the scale is
    // 2; the player's middle (51,26) becomes (102,52), then (200,100), the centre, which the turn
    // leaves in place.
    if (useSize)
        frame->Scale(w / width, h / height);
    frame->Translate(left, top);
    frame->RotateAt(angle, left + w / 2, top + h / 2);
    return frame;
}

// Finds the multimedia object under a page point, its player and the point in the player's own
// coordinates. Both outputs are null unless the result is true, and the caller then owns a
// reference to each.
bool YSASinglePageWindow::FindMultimediaAt(const YOSPOINT& point, YOMObject** object, YMSMultimediaPlayer** player,
                                           YOSPOINT* inPlayer)
{
    *object = nullptr;
    *player = nullptr;
    YDKPtr<YOMObject> layer(m_container);
    if (layer.IsNull())
        return false;
    // Both hit kinds are accepted, so a point on the edit-mode mark finds the object as well. This
    // view's OnObjectHitTest sets these kinds.
    const uint32_t hit = layer->HitTest(point.x, point.y, 0, m_transform);
    const uint32_t kind = YOMHitKind(hit);
    YDKPtr<YOMObject> found;
    YDKPtr<YMSMultimediaPlayer> played;
    if ((kind != _HitKindA() && kind != _HitKindB()) || !FindObjectAtHit(layer, YOMHitChild(hit), point, &found) ||
        found.IsNull() || found->GetType() != YOM_OBJECT_MULTIMEDIA || !GetPlayerOf(found, &played))
        return false;
    // The size starts at 0 and the result of GetSize is not tested: a player that gives no size
    // leaves the zeros, and _PlayerFrame then returns null.
    float w = 0, h = 0;
    played->GetSize(&w, &h);
    // A player without a picture takes no input.
    YDKPtr<YOSTransform> frame = _PlayerFrame(found, w, h, true);
    if (frame.IsNull())
        return false;
    YOSPOINT p = point;
    frame->InverseTransformPoint(p);
    if (inPlayer != nullptr)
        *inPlayer = p;
    *object = found.Detach();
    *player = played.Detach();
    return true;
}

// Makes the given pair active and first takes leave of the one before it. A null object or player
// just ends the current activity. False means that a player still holds a press, and nothing has
// been changed; asking for the pair that is already active returns true before that check.
bool YSASinglePageWindow::ActivateMultimedia(YOMObject* object, YMSMultimediaPlayer* player)
{
    if (object == m_activeMedia.Get() && player == m_activePlayer.Get())
        return true;
    for (const auto& gesture : m_gestures)
        if (gesture.second.multimediaPress)
            return false;
    if (!m_activeMedia.IsNull())
    {
        // What the user changed in the clip stays with the lesson.
        YDKPtr<YOMObject> leaving(m_activeMedia);
        YDKPtr<YMSMultimediaPlayer> playing(m_activePlayer);
        if (!playing.IsNull())
        {
            // Edit mode is switched off before the properties are saved, so that the saved state
            // is not the one of a clip being edited.
            playing->SetFocus(0);
            ResetEditMode(leaving, playing);
            SaveMultimediaProperties(leaving, playing);
        }
        // The view's own windows take the keyboard again here. If another player follows, the
        // block below takes it from them once more.
        if (m_pWindow != nullptr)
            m_pWindow->SetTakesKeyboard(1);
        if (!m_canvas.IsNull())
            m_canvas->SetTakesKeyboard(1);
    }
    if (object != nullptr && player != nullptr)
    {
        player->SetFocus(1);
        // The canvas gives up the keyboard, not the pointer pressing the player.
        m_bHandingKeyboardToPlayer = true;
        if (m_pWindow != nullptr)
            m_pWindow->SetTakesKeyboard(0);
        if (!m_canvas.IsNull())
            m_canvas->SetTakesKeyboard(0);
        m_bHandingKeyboardToPlayer = false;
    }
    m_bMultimediaPressed = false;
    // Object and player are set together or not at all: if either is null, both members become
    // null.
    m_activeMedia = YDKPtr<YOMObject>(player != nullptr ? object : nullptr);
    m_activePlayer = YDKPtr<YMSMultimediaPlayer>(object != nullptr ? player : nullptr);
    m_activeFrame.Release();
    if (!m_activePlayer.IsNull())
    {
        float w = 0, h = 0;
        m_activePlayer->GetSize(&w, &h);
        // The frame is worked out here from the object's present geometry, and GetActiveMultimedia
        // reuses it. It stays null for a player without a size, which makes that method return
        // false while object and player remain set.
        m_activeFrame = _PlayerFrame(m_activeMedia, w, h, true);
    }
    return true;
}

// Each output may be null when it is not wanted. The references are handed out whatever the
// result, so a caller that ignores it has to test the pointers. True also requires a frame, that
// is, a usable conversion of points.
bool YSASinglePageWindow::GetActiveMultimedia(YOMObject** object, YMSMultimediaPlayer** player, const YOSPOINT* page,
                                              YOSPOINT* inPlayer)
{
    if (object != nullptr)
        *object = YDKPtr<YOMObject>(m_activeMedia).Detach();
    if (player != nullptr)
        *player = YDKPtr<YMSMultimediaPlayer>(m_activePlayer).Detach();
    // Without a frame the page point is passed on unchanged, so inPlayer is in the player's
    // coordinates only when the result is true.
    if (page != nullptr && inPlayer != nullptr)
    {
        *inPlayer = *page;
        if (!m_activeFrame.IsNull())
            m_activeFrame->InverseTransformPoint(*inPlayer);
    }
    return !m_activeMedia.IsNull() && !m_activePlayer.IsNull() && !m_activeFrame.IsNull();
}

// ---- the edit-mode mark

bool YSASinglePageWindow::GetEditModeMark(YOMObject* object, YOSRECT* mark, float* angle, bool* on)
{
    std::wstring mode, enabled;
    if (object == nullptr || !FeatureString(object, L"YM_EDIT_MODE", &mode) ||
        (FeatureString(object, L"YM_EDIT_MODE_ENABLED", &enabled) && enabled == L"FALSE") || m_editModeOn.IsNull())
        return false;
    *on = mode == L"TRUE";
    YOSPOINT a, b;
    if (!object->GetGeometry(&a, &b, angle))
        return false;
    // The mark keeps its pixel size at every zoom.
    const float scale = m_fZoom > 0 ? 1.0f / m_fZoom : 1.0f;
    const float w = static_cast<float>(m_editModeOn->GetWidth()) * scale;
    const float h = static_cast<float>(m_editModeOn->GetHeight()) * scale;
    const float mx = kFeatureMarkMargin * scale, my = kFeatureMarkMargin * scale;
    *mark = {0, 0, 0, 0};
    // The object must be larger than the mark and one margin, measured in whole units. With 12 and
    // 5 the limit is 17: a width of 17.9 is cut to 17 and gets no mark, while 18 does.
    if (!(std::fabs(std::trunc(b.x - a.x)) > w + mx && std::fabs(std::trunc(b.y - a.y)) > h + my))
        return true;
    // The mark sits one margin inside the corner b, wherever b lies. With a.x 0 and b.x 200 it
    // runs from 183 to 195; with the corners swapped, b.x is 0 and it runs from 5 to 17. The
    // vertical side below follows the same rule.
    if (a.x < b.x)
        mark->left = b.x - mx - w;
    else
        mark->left = b.x + mx;
    mark->right = mark->left + w;
    if (b.y > a.y)
        mark->top = b.y - my - h;
    else
        mark->top = b.y + my;
    mark->bottom = mark->top + h;
    return true;
}
