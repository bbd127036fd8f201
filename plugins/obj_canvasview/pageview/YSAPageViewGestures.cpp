// Object gestures of the page view: what the selection tool's press, motion
// and release of each input do to objects - select, toggle, add, move,
// resize, rotate, the rubber band, two-finger moves, the trash can, drags
// out of the view - and the click and drag features of objects.
#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMPastePlacement.h"
#include "YOSSystem.h"
#include "YSASinglePageWindow.h"
#include "yom/YOMFacets.h"
#include "yom/YOMInteraction.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The states a GestureRecord can be in. OnSelectionDown picks one, motion may turn Click into Drag
// or Band into TwoFingers, and OnSelectionUp finishes by the state it finds. None is also what
// GetSelectionState answers for an input without a record, so a hovering input and a refused press
// look alike.
constexpr uint32_t kGestureNone = 0;
constexpr uint32_t kGestureClick = 1;
constexpr uint32_t kGestureBand = 2;
constexpr uint32_t kGestureRotate = 3;
constexpr uint32_t kGestureHandle = 4;
constexpr uint32_t kGestureMedia = 5;
constexpr uint32_t kGestureFeature = 6;
constexpr uint32_t kGestureEditMark = 7;
constexpr uint32_t kGestureDrag = 8;
constexpr uint32_t kGestureTwoFingers = 9;
// The modes are bit sets. OnSelectionDown reads 0x1 as "do not share a held selection" and 0x2 as
// "join the inputs that hold it"; OnSelectionMove needs 0x10 before a click may become a drag. The
// tablet value contains the touch bits too (0x312 & 0x12 is 0x12), so code that means fingers must
// also check that the record's type is 2.
constexpr uint32_t kGestureModeMouse = 0x11;
constexpr uint32_t kGestureModeTouch = 0x12;
constexpr uint32_t kGestureModeTablet = 0x312;
// Squared page distances: a click becomes a drag, two touches a gesture.
constexpr float kGestureDragDistance = 25.0f;
// 16 is a travel of 4 page units, 25 one of 5. Two fingers on empty space are therefore recognised
// slightly before either of them starts to draw a band.
constexpr float kGestureTwoFingerDistance = 16.0f;
constexpr float kGestureRotationStep = 45.0f;
constexpr uint32_t kGestureLongTouch = 700;
// Two-finger object gesture thresholds (canvas pixels, degrees).
constexpr float kGestureFingerMove = 15.0f;
constexpr float kGestureFingerTurn = 5.0f;
constexpr float kGestureFingerScale = 10.0f;
constexpr YWS_INPUT_INFO kGestureDefaultInput = {1, -1, -1, 1};

// The squared distance saves the root where only a comparison is needed; the limits it is compared
// with are squared as well.
float GestureSquared(const YOSPOINT& a, const YOSPOINT& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

float GestureDistance(const YOSPOINT& a, const YOSPOINT& b)
{
    return std::sqrt(GestureSquared(a, b));
}

// Degrees 0 to 360 of the way from a to b (clockwise on screen).
float GestureAngle(const YOSPOINT& a, const YOSPOINT& b)
{
    // With y growing downwards a positive angle runs clockwise. atan2 answers -180 to 180, hence
    // the lift by 360 below: from (0,0) to (0,-10) gives -90, which becomes 270.
    float angle = static_cast<float>(std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI);
    if (angle < 0)
        angle += 360.0f;
    return angle;
}

// The change of an angle folded into -180 to 180.
float GestureTurn(float from, float to)
{
    // fmod keeps the sign of the difference, so both sides have to be folded. From 350 to 10 the
    // difference is -340, which becomes a turn of 20 and not almost a full circle backwards.
    float turn = std::fmod(to - from, 360.0f);
    if (turn > 180.0f)
        turn -= 360.0f;
    else if (turn < -180.0f)
        turn += 360.0f;
    return turn;
}

YOSPOINT GestureMiddle(const YOSPOINT& a, const YOSPOINT& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Missing metadata, a null value and a value that is not a string all give the empty string, so
// callers can compare the result directly without telling these cases apart.
std::wstring GestureString(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    if (object != nullptr && object->GetMetadata(key, &value) && !value.IsNull() &&
        !(text = YOMAs<YOSString>(value)).IsNull())
        return std::wstring(text->GetBuffer(), text->GetLength());
    return std::wstring();
}

bool GestureFlagSet(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return false;
    // A value that is not a data block counts as set by merely being there. A data block counts by
    // its first byte, and an empty one is not set.
    YDKPtr<YOSData> data = YOMAs<YOSData>(value);
    return data.IsNull() || (data->GetSize() > 0 && data->GetData()[0] != 0);
}
} // namespace

bool YSASinglePageWindow::_KeyHeld(uint32_t code) const
{
    return !g_oWindowSystem.IsNull() && (g_oWindowSystem->IsKeyDown(code) & YWS_KEY_HELD) != 0;
}

// The type decides before the id: a record of type 2 is a touch whatever its id, and only the
// others are split into tablet and mouse.
uint32_t YSASinglePageWindow::_InputMode(const InputRecord& record) const
{
    if (record.type == 2)
        return kGestureModeTouch;
    return record.id == YSA_INPUT_TABLET ? kGestureModeTablet : kGestureModeMouse;
}

uint32_t YSASinglePageWindow::GetSelectionState(uint32_t input) const
{
    const auto found = m_gestures.find(input);
    return found != m_gestures.end() ? found->second.state : kGestureNone;
}

// The value is a set of bits chosen by _TwoFingerStep: 1 moves, 2 resizes, 4 turns. Zero means
// that nothing has been decided yet, and it is also the answer for a null or unknown selection.
uint32_t YSASinglePageWindow::GetTwoFingerValue(YOMObject* selection) const
{
    const auto found = selection != nullptr ? m_twoFingerValues.find(selection->GetId()) : m_twoFingerValues.end();
    return found != m_twoFingerValues.end() ? found->second : 0;
}

// Starts a selection update for the input, at most one at a time. The uid is kept in the record so
// that _CloseBracket ends the update under the uid it was begun with, even if the input's tools
// have changed by then.
void YSASinglePageWindow::_OpenBracket(uint32_t input)
{
    GestureRecord& gesture = _Gesture(input);
    const uint32_t uid = GetInputToolsUid(input);
    if (!_HasToolsUid(input) || gesture.bracket)
        return;
    BeginUpdateSelection(uid);
    gesture.bracket = true;
    gesture.bracketUid = uid;
}

// Does nothing when no bracket is open, so the first caller decides what "changed" says. A drag
// can close with true, and the general close with false in _EndGesture then has no effect.
void YSASinglePageWindow::_CloseBracket(uint32_t input, bool changed)
{
    const auto found = m_gestures.find(input);
    if (found == m_gestures.end() || !found->second.bracket)
        return;
    found->second.bracket = false;
    EndUpdateSelection(changed, found->second.bracketUid);
}

bool YSASinglePageWindow::_SelectionHitAt(const YOSPOINT& point, uint32_t, YOMObject** out, uint32_t* code)
{
    *out = nullptr;
    *code = 0;
    const auto mouse = m_inputSelections.find(YSA_INPUT_MOUSE);
    // A selection answers its frame and handles; inside, its members count.
    YDKPtr<YOMObject> under;
    // The topmost question is put to the page as well, because a selection that reports no hit may
    // still have one of its members under the point; that case is turned into an inside hit below.
    if (!m_container.IsNull())
        m_container->GetObjectAt(point.x, point.y, 0, m_transform, &under);
    for (const YDKPtr<YOMObject>& selection : m_selections)
    {
        // What the mouse holds is the mouse's.
        if (mouse != m_inputSelections.end() && mouse->second == selection.Get())
            continue;
        uint32_t hit = selection->HitTest(point.x, point.y, 0, m_transform);
        if (YOMHitKind(hit) == YOM_HIT_NONE && !under.IsNull() && IsInSelection(selection, under))
            hit = YOMMakeHitCode(YOM_HIT_INSIDE, 0, YOM_HIT_CONTAINER);
        const uint32_t kind = YOMHitKind(hit);
        if (kind == YOM_HIT_INSIDE || kind == YOM_HIT_HANDLE)
        {
            // A later selection in the list replaces an earlier match, so the reference handed out
            // before must be given back first. The caller owns the one that remains.
            if (*out != nullptr)
                (*out)->Release();
            *out = YDKPtr<YOMObject>(selection).Detach();
            *code = hit;
        }
    }
    return *out != nullptr;
}

// Answers a copy, so callers can loop over the holders while inputs are attached or detached. A
// null or unheld selection gives an empty list.
std::vector<uint32_t> YSASinglePageWindow::_Holders(YOMObject* selection) const
{
    const auto found = selection != nullptr ? m_attachedInputs.find(selection->GetId()) : m_attachedInputs.end();
    return found != m_attachedInputs.end() ? found->second : std::vector<uint32_t>();
}

// True means that the press is fully dealt with and OnSelectionDown must stop; false means that
// the input is the only holder and the normal press goes on. In the false case the input is
// already attached.
bool YSASinglePageWindow::_JoinSelection(uint32_t input, YOMObject* selection)
{
    const auto attached = m_attachedInputs.find(selection->GetId());
    std::vector<uint32_t> holders;
    if (attached != m_attachedInputs.end())
        holders = attached->second;
    // The input's own entry does not count as another holder, otherwise a finger that is still
    // listed would join itself.
    holders.erase(std::remove(holders.begin(), holders.end(), input), holders.end());
    if (holders.empty())
    {
        AttachInputToSelection(input, selection);
        return false;
    }
    const GestureRecord first = _Gesture(holders[0]);
    // A drag, rotation or resize that is already running takes no second input. The newcomer is
    // not attached and its state stays at None, so its motion and release leave the objects alone.
    if (first.dragging || first.state == kGestureRotate || first.state == kGestureHandle)
        return true;
    // Both records share the geometry taken by the first press, because _TwoFingerStep works from
    // the record of the first holder alone. The bracket and change group flags are not copied:
    // they stay with the input that opened them, so each is ended once.
    GestureRecord& mine = _Gesture(input);
    mine.state = first.state;
    mine.transient = first.transient;
    mine.grabbed = first.grabbed;
    mine.first = first.first;
    mine.second = first.second;
    mine.angle = first.angle;
    mine.haveGeometry = first.haveGeometry;
    AttachInputToSelection(input, selection);
    return true;
}

// ---- press

void YSASinglePageWindow::OnSelectionDown(uint32_t input, uint32_t mode)
{
    const auto found = m_inputRecords.find(input);
    if (found == m_inputRecords.end() || m_document.IsNull())
        return;
    // Keeps the view alive until the method returns, whatever the calls into players, message
    // boxes and tools do in between.
    YDKPtr<YOMView> hold(this);
    InputRecord& record = found->second;
    const YOSPOINT point = record.current;
    m_pendingRecognition.clear();
    YDKPtr<YOMObject> combined;
    GetSelectedObjects(&combined);
    {
        // A clone made by a drag feature is what the restarted gesture drags.
        const GestureRecord kept = _Gesture(input);
        // Everything is reset except what a clone drag needs when OnSelectionMove presses a second
        // time: the clone, its flag, and the note that a change group is open. Losing those flags
        // would leave a group without its end.
        GestureRecord& fresh = _Gesture(input);
        fresh = GestureRecord();
        fresh.cloneDrag = kept.cloneDrag;
        fresh.grabbed = kept.cloneDrag ? kept.grabbed : YDKPtr<YOMObject>();
        fresh.changeGroup = kept.changeGroup;
        fresh.timed = record.type == 2;
        // Without a system object both this time and the one read at the release are 0, so the
        // difference stays below the long-touch limit and the touch counts as a click.
        fresh.pressTime = g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
    }
    // The band starts without size at the press point. Later steps move only right and bottom, so
    // left and top remain the corner where the press happened.
    const YOSRECT band = {point.x, point.y, point.x, point.y};
    m_rubberBands[input] = band;
    // Other buttons have their record reset and the cursor updated but get no state, so no object
    // is touched by them.
    if (record.button != YWS_BUTTON_LEFT)
        return UpdateCursor(point.x, point.y, record.info);
    const bool cloneDrag = _Gesture(input).cloneDrag;
    YDKPtr<YOMObject> clone = cloneDrag ? _Gesture(input).grabbed : YDKPtr<YOMObject>();
    YDKPtr<YOMObject> selection;
    uint32_t selectionHit = 0;
    // A selection whose frame, handle or member is under the point is used again; otherwise the
    // input gets a free one. Without either the press ends here with the state still None.
    if (!_SelectionHitAt(point, input, &selection, &selectionHit) && !GetFreeSelection(&selection))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"OnSelectionDown: ERROR: Cannot retrieve selection object!");
        return;
    }
    if ((mode & 0x1) != 0)
    {
        // In this mode a selection held by another input is refused outright; the press goes on
        // only if nobody holds it or this input is its single holder.
        const auto attached = m_attachedInputs.find(selection->GetId());
        if (attached != m_attachedInputs.end() && !attached->second.empty() &&
            !(attached->second.size() == 1 && attached->second[0] == input))
            return;
        AttachInputToSelection(input, selection);
    }
    else if ((mode & 0x2) != 0 && _JoinSelection(input, selection))
        return;
    YDKPtr<YOMObject> layer(m_container);
    if (layer.IsNull() && !m_page.IsNull())
        m_page->GetActiveChild(&layer);
    if (layer.IsNull())
        return;
    const uint32_t pageHit = layer->HitTest(point.x, point.y, 0, m_transform);
    const uint32_t k = YOMHitKind(pageHit);
    uint32_t selectionKind = YOMHitKind(selectionHit);
    YDKPtr<YOMObject> under;
    layer->GetObjectAt(point.x, point.y, 0, m_transform, &under);
    // The frame of a selection can cover gaps between its members. A point in such a gap is no hit
    // on the selection, so the press can reach an unselected object there or start a band.
    if (selectionKind == YOM_HIT_INSIDE && (under.IsNull() || !IsInSelection(combined, under)))
        selectionKind = YOM_HIT_NONE;
    GestureRecord& gesture = _Gesture(input);
    // The member of the selection under the point (a stroke's collection).
    const auto memberAt = [&](const YOSPOINT& at) {
        YDKPtr<YOMObject> member;
        YDKPtr<YOMObject> object;
        if (!layer->GetObjectAt(at.x, at.y, 0, m_transform, &object) || object.IsNull())
            return member;
        // A stroke inside a selected stroke collection is not a child of the selection itself, so
        // the collection that contains it is answered instead. The result is null when the object
        // under the point is not selected.
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(selection))
        {
            YDKPtr<YOMObject> inner;
            if (child->GetId() == object->GetId() ||
                (child->GetType() == YOM_OBJECT_STROKE_COLLECTION && child->FindChild(object->GetId(), &inner)))
                member = child;
        }
        return member;
    };
    const auto readGeometry = [&gesture]() {
        // This snapshot is the base of all later steps: resizing, rotating and two-finger moves
        // return to it before they apply the whole way since the press, and grid snapping measures
        // from it.
        gesture.haveGeometry = !gesture.grabbed.IsNull() &&
                               gesture.grabbed->GetGeometry(&gesture.first, &gesture.second, &gesture.angle);
    };
    // A handle comes before whatever the page has at the same point, so an object lying under the
    // frame does not steal a resize. Only a clone drag passes it by, since it must grab the clone.
    if (selectionKind == YOM_HIT_HANDLE && !cloneDrag)
    {
        DeactivateMultimedia();
        selection->SetDragging(1);
        gesture.handle = YOMHitHandle(selectionHit);
        // The hit code names the child whose handle was hit. If that index is out of range the
        // member under the point is taken, and failing that the first child, so grabbed stays null
        // only if the selection offers no child.
        const uint32_t index = YOMHitChild(selectionHit);
        YDKPtr<YOMObject> member;
        if (index < selection->GetChildCount())
            selection->GetChild(index, &member);
        if (member.IsNull())
            member = memberAt(point);
        if (member.IsNull() && selection->GetChildCount() > 0)
            selection->GetChild(0, &member);
        gesture.grabbed = member;
        readGeometry();
        // All steps up to the release form one change of the document. The flag makes _EndGesture
        // close the group, or _ForgetGestures if the document goes first.
        m_document->BeginChangeGroup(0);
        gesture.changeGroup = true;
        if (gesture.handle == YOM_HANDLE_ROTATION)
        {
            gesture.state = kGestureRotate;
            // The pivot is fixed at the press: corners (0,0) and (100,40) give (50,20). It can
            // stay for the whole gesture because every step starts again from the geometry saved
            // here.
            gesture.centre = GestureMiddle(gesture.first, gesture.second);
            // The flag is added to those the member already has. _EndGesture sets the grabbed
            // child's flags to 0, which takes it away again.
            if (!member.IsNull() && m_pManager->GetSnapToAngle())
                selection->SetChildFlags(member, selection->GetChildFlags(member) | YOM_SELECTION_FOLLOW_ROTATION);
        }
        else
            gesture.state = kGestureHandle;
    }
    else if (cloneDrag || k != _HitKindB())
    {
        const uint32_t uid = GetInputToolsUid(input);
        if (k == _HitKindA() && !cloneDrag)
        {
            YDKPtr<YOMObject> media;
            YDKPtr<YMSMultimediaPlayer> player;
            YOSPOINT inPlayer;
            if (FindMultimediaAt(point, &media, &player, &inPlayer))
                ActivateMultimedia(media, player);
            else
                DeactivateMultimedia();
            // While any input holds a player pressed this press gets no state, so its release does
            // not flip the edit mark.
            bool pressing = false;
            for (const auto& other : m_gestures)
                pressing = pressing || other.second.multimediaPress;
            if (!pressing)
                gesture.state = kGestureEditMark;
        }
        else if (selectionKind == YOM_HIT_INSIDE && !cloneDrag)
        {
            DeactivateMultimedia();
            // The whole selection is kept, so that a drag moves all its members; if the press
            // turns out to be a plain click, the release narrows it to the object clicked. The
            // stored copy lets the release see that the object had been selected before.
            StorePreviousSelection(input);
            gesture.grabbed = memberAt(point);
            readGeometry();
            gesture.state = kGestureClick;
            _OpenBracket(input);
        }
        else if (k == YOM_HIT_INSIDE || cloneDrag)
        {
            DeactivateMultimedia();
            YDKPtr<YOMObject> object = clone;
            if (object.IsNull())
                FindObjectAtHit(layer, YOMHitChild(pageHit), point, &object);
            // Only the top-level object of the layer is grabbed.
            while (!object.IsNull())
            {
                // Climbs until the parent is the layer, or until there is no parent, so a hit deep
                // in a group grabs the group.
                YDKPtr<YOMObject> parent;
                if (!object->GetParent(&parent) || parent.IsNull() || parent.Get() == layer.Get())
                    break;
                object = parent;
            }
            // Locked objects and running animations stay where they are.
            if (object.IsNull() || !IsSelectable(object))
            {
                // The state is still None at this point, so motion and release do nothing to the
                // object, though the input stays attached until its release.
                gesture.grabbed.Release();
                return;
            }
            // With a key held the selection is not changed yet: the release toggles or adds for a
            // click, and OnSelectionMove adds the object if the press becomes a movement.
            const bool toggle = _KeyHeld(YWS_KEY_CONTROL), add = _KeyHeld(YWS_KEY_SHIFT);
            if (toggle)
                StorePreviousSelection(input);
            else
                ClearPreviousSelection(input);
            gesture.grabbed.Release();
            gesture.state = kGestureClick;
            if (!toggle && !add)
            {
                // Marks a selection that exists only because of this press. After a drag it is
                // cleared again; after a plain click it stays.
                gesture.transient = true;
                if (_HasToolsUid(input))
                    SelectOnly(selection, object, uid);
            }
            // This has to follow SelectOnly, because memberAt finds only children of the
            // selection. If it finds none, for instance because something else lies on top, the
            // object itself is taken, provided that it was really selected.
            gesture.grabbed = memberAt(point);
            if (gesture.grabbed.IsNull() && IsInSelection(selection, object))
                gesture.grabbed = object;
            readGeometry();
            _OpenBracket(input);
        }
        else
        {
            DeactivateMultimedia();
            // The old selection is stored before it is cleared: a band drawn with shift or control
            // brings it back at each step and adds to it or toggles against it.
            StorePreviousSelection(input);
            ClearCurrentSelections(false);
            gesture.state = kGestureBand;
            _OpenBracket(input);
        }
    }
    else
    {
        YDKPtr<YOMObject> media;
        if (GetActionAt(nullptr, point, &media, nullptr))
        {
            YDKPtr<YOMObject> object;
            YDKPtr<YMSMultimediaPlayer> player;
            YOSPOINT inPlayer;
            if (FindMultimediaAt(point, &object, &player, &inPlayer))
            {
                YDKPtr<YOSObject> settings;
                if (IsActivityClip(object))
                {
                    // Its menu opens at the release; the sound stays silent.
                    DeactivateMultimedia();
                    // Only remembered here, and not for the tablet or during a replay. The release
                    // moves it into a local and opens the menu after _EndGesture.
                    if (mode != kGestureModeTablet && !m_bReplaying)
                        m_activityClip = object;
                }
                else if (!(mode == kGestureModeTablet && object->GetMetadata(L"YM_ACTIVITY_SETTINGS", &settings) &&
                           !settings.IsNull()))
                {
                    // One press on a player at a time, whichever input it comes from; a second
                    // input on a medium neither activates nor presses it.
                    bool pressing = false;
                    for (const auto& other : m_gestures)
                        pressing = pressing || other.second.multimediaPress;
                    if (!pressing && ActivateMultimedia(object, player))
                    {
                        SetMultimediaPressed(true);
                        player->OnMouseDown(YWS_BUTTON_LEFT, inPlayer.x, inPlayer.y);
                        // Set only after the player has accepted the activation and received the
                        // mouse press. Other inputs read it to keep away, and the end of this
                        // method turns it into the media state.
                        gesture.multimediaPress = true;
                    }
                }
            }
            else if (GetPlayerOf(media, &player))
                DeactivateMultimedia(); // a player without a picture takes no input
            else
            {
                DeactivateMultimedia();
                // Remembered for the release, which offers a player for it. The message below
                // appears only if the medium really has a clip; otherwise nothing is shown at the
                // press.
                m_currentMedia = media;
                YDKPtr<YOMMultimediaObject> clipped = YOMAs<YOMMultimediaObject>(media);
                YDKPtr<YMSMultimediaClip> clip;
                YDKPtr<YOSString> type;
                if (!clipped.IsNull() && clipped->GetClip(&clip) && !clip.IsNull())
                {
                    clip->GetType(&type);
                    // A missing or empty resource string falls back to the English text, so the
                    // type of the clip is still reported.
                    const wchar_t* format = YDKGetModuleString(L"STR_UNPLAYABLE_MULTIMEDIA_CLIP_MESSAGE");
                    YDKString text;
                    text.Format(format != nullptr && *format != 0 ? format : L"Clips of the type %ls cannot be played.",
                                type.IsNull() ? L"" : type->GetBuffer());
                    const wchar_t* title = YDKGetModuleString(L"STR_INVALID_CLIP_TITLE");
                    YDKPtr<YWSWindow> parent;
                    m_pManager->GetParentWindow(&parent);
                    YDKMessageBox(parent, text.GetBuffer(), title != nullptr ? title : L"", 0x40001);
                }
            }
            // A medium without a player waits for the release too (Flash).
            if (_Gesture(input).multimediaPress || !m_currentMedia.IsNull() || !m_activityClip.IsNull())
                _Gesture(input).state = kGestureMedia;
        }
        else
        {
            DeactivateMultimedia();
            gesture.state = kGestureFeature;
        }
    }
    // The record is looked up again because players, dialogs and tools have run since the iterator
    // at the top was taken, and the input may be gone.
    const auto again = m_inputRecords.find(input);
    if (again != m_inputRecords.end())
        UpdateCursor(point.x, point.y, again->second.info);
    const uint32_t state = GetSelectionState(input);
    if (state == kGestureClick || state == kGestureRotate || state == kGestureHandle)
        selection->UpdateSelectionProperties(state);
    UpdateDirtyRect(false);
}

// ---- motion

void YSASinglePageWindow::_RestoreGrabbedGeometry(GestureRecord& gesture)
{
    // Undoes the previous step. Each step then applies the whole way from the press, so rounding,
    // snapping and minimum sizes do not add up from one motion to the next.
    if (gesture.haveGeometry && !gesture.grabbed.IsNull())
        gesture.grabbed->SetGeometry(gesture.first, gesture.second, gesture.angle);
}

// Unlike resizing, this does not go back to a saved geometry: the record keeps the offset already
// applied and the children get only the difference. With 10 applied and 12 wanted they move by 2.
// That works for any number of children without a snapshot of each.
void YSASinglePageWindow::_MoveSelection(uint32_t input, YOMObject* selection, const YOSPOINT& delta)
{
    GestureRecord& gesture = _Gesture(input);
    YOSPOINT wanted = delta;
    if (m_pManager->GetSnapToGrid() && gesture.haveGeometry)
    {
        // The grabbed object's first corner lands on the grid.
        const float grid = static_cast<float>(std::max<uint32_t>(1, m_pManager->GetGridSpacing()));
        // With a corner at 13, a travel of 9 and a grid of 10, 22 rounds to 20 and the offset
        // becomes 7. Every child gets the same offset, so the members keep their distances and
        // only the grabbed one is sure to meet the grid.
        wanted.x = std::round((gesture.first.x + delta.x) / grid) * grid - gesture.first.x;
        wanted.y = std::round((gesture.first.y + delta.y) / grid) * grid - gesture.first.y;
    }
    const float dx = wanted.x - gesture.moved.x, dy = wanted.y - gesture.moved.y;
    if (std::fabs(dx) < 0.0001f && std::fabs(dy) < 0.0001f)
        return;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(selection))
        child->Offset(dx, dy);
    gesture.moved = wanted;
}

// Carries out one step for the input's state. OnSelectionUp calls it too, for the last step of a
// resize or rotation, so these branches must give the same result when repeated at the same point.
void YSASinglePageWindow::OnSelectionMove(uint32_t input, uint32_t mode)
{
    const auto found = m_inputRecords.find(input);
    if (found == m_inputRecords.end())
        return;
    YDKPtr<YOMView> hold(this);
    InputRecord& record = found->second;
    const uint32_t state = GetSelectionState(input);
    YDKPtr<YOMObject> selection;
    if (!GetInputSelection(input, &selection))
    {
        // An input without a selection is normal while it hovers and only sets the cursor. With a
        // state there should be a selection, so its absence is logged.
        if (state != kGestureNone)
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"OnSelectionMove: ERROR: No selection object found!");
        else
            UpdateCursor(record.current.x, record.current.y, record.info);
        return;
    }
    GestureRecord& gesture = _Gesture(input);
    const YOSPOINT start = record.start, current = record.current;
    const float travelled = GestureSquared(start, current);
    switch (state)
    {
    case kGestureHandle:
    case kGestureRotate:
    {
        if (gesture.grabbed.IsNull())
            break;
        // The area is marked before and after the step, so that both the place the frame leaves
        // and the one it takes are repainted.
        AddSelectionDirtyRect(selection);
        _RestoreGrabbedGeometry(gesture);
        if (state == kGestureHandle)
        {
            const bool grid = m_pManager->GetSnapToGrid() != 0;
            const float spacing = grid ? static_cast<float>(m_pManager->GetGridSpacing()) : 0.0f;
            // The aspect is kept when the key and the object's setting differ.
            const bool keep = _KeyHeld(YWS_KEY_SHIFT) != IsFixedAspectRatio(gesture.grabbed);
            // The shift key inverts the object's own setting: a fixed-ratio object keeps its
            // aspect without the key and is free with it, and other objects behave the other way
            // round.
            const uint32_t dragMode = (grid ? YOM_DRAG_SNAP_TO_GRID : 0) | (keep ? YOM_DRAG_KEEP_ASPECT : 0);
            selection->DragChildHandle(gesture.grabbed, gesture.handle, current.x - start.x, current.y - start.y,
                                       dragMode, spacing);
        }
        else
        {
            // The hit is tested after the geometry was put back, so the pointer is compared with
            // the selection as it stood at the press, not as the last step turned it. Snapping
            // needs the pointer on one of the snap handles; anywhere else the turn is free.
            const uint32_t hit = selection->HitTest(current.x, current.y, 0, m_transform);
            const uint32_t handle = YOMHitHandle(hit);
            const bool snap = m_pManager->GetSnapToAngle() && YOMHitKind(hit) == YOM_HIT_HANDLE &&
                              (handle & YOM_HANDLE_SNAP_ROTATION) == YOM_HANDLE_SNAP_ROTATION &&
                              handle != YOM_HANDLE_ROTATION;
            // The difference is passed on unfolded. Around (50,20), going from (50,0) to (70,20)
            // runs from 270 to 0 and gives -270, which leaves the object in the same position as a
            // turn of 90.
            const float turn = GestureAngle(gesture.centre, current) - GestureAngle(gesture.centre, start);
            selection->RotateChild(gesture.grabbed, turn, snap ? YOM_ROTATE_SNAP : 0, kGestureRotationStep);
        }
        AddSelectionDirtyRect(selection);
        UpdateDirtyRect(false);
        break;
    }
    case kGestureBand:
    {
        if ((mode & kGestureModeTouch) == kGestureModeTouch && travelled > kGestureTwoFingerDistance)
        {
            // Fingers already in the two-finger state are counted as well, so a finger that starts
            // a band later joins a page gesture that is under way.
            std::vector<uint32_t> banding;
            for (const auto& other : m_gestures)
                if ((other.second.state == kGestureBand || other.second.state == kGestureTwoFingers) &&
                    m_inputRecords.count(other.first) != 0 && m_inputRecords[other.first].type == 2)
                    banding.push_back(other.first);
            if (banding.size() >= 2)
            {
                // Two fingers on empty space move the page, not a band.
                for (uint32_t each : banding)
                {
                    // A band that had begun is dropped: its bracket closes as unchanged and its
                    // rectangle is removed. Entry 0 belongs to the page, not to a selection, and
                    // is reset so that the page gesture is decided afresh.
                    _Gesture(each).state = kGestureTwoFingers;
                    _CloseBracket(each, false);
                    SetRubberBand(each, nullptr);
                }
                m_twoFingerValues[0] = 0;
                UpdateDirtyRect(false);
                return;
            }
        }
        if (travelled > kGestureDragDistance)
            UpdateSelectionRectangle(input, current, false);
        break;
    }
    case kGestureClick:
    {
        YDKPtr<YOMObject> atStart;
        uint32_t startHit = 0;
        if ((_KeyHeld(YWS_KEY_SHIFT) || _KeyHeld(YWS_KEY_CONTROL)) &&
            !(_SelectionHitAt(start, input, &atStart, &startHit) && atStart.Get() == selection.Get()))
        {
            // With shift or control the press left the object out of the selection. It is added at
            // the first motion, so that a drag takes it along with the others, and it is looked up
            // at the start point because the pointer may have left it by now.
            YDKPtr<YOMObject> object;
            if (!m_container.IsNull() && m_container->GetObjectAt(start.x, start.y, 0, m_transform, &object) &&
                !object.IsNull())
            {
                gesture.transient = true;
                const uint32_t uid = GetInputToolsUid(input);
                if (_HasToolsUid(input))
                    AddToSelection(selection, object, uid);
                YDKPtr<YOMObject> last;
                const uint32_t count = selection->GetChildCount();
                // The last child of the selection serves as the grabbed one, and the object itself
                // if the selection is still empty. Its geometry is read anew, since the press may
                // have saved none or that of another member.
                gesture.grabbed = count > 0 && selection->GetChild(count - 1, &last) ? last : object;
                gesture.haveGeometry = gesture.grabbed->GetGeometry(&gesture.first, &gesture.second, &gesture.angle);
            }
        }
        if ((mode & 0x10) == 0 || travelled <= kGestureDragDistance)
            break;
        // Once dragged, a touch can no longer count as a long touch at its release.
        gesture.timed = false;
        // All inputs that hold the selection go into the drag together, so the motion of either
        // finger runs the drag step. An unheld selection is dragged by this input alone.
        std::vector<uint32_t> holders = _Holders(selection);
        if (holders.empty())
            holders.push_back(input);
        for (uint32_t each : holders)
        {
            _Gesture(each).dragging = true;
            _Gesture(each).state = kGestureDrag;
        }
        m_twoFingerValues[selection->GetId()] = 0;
        GestureRecord& mine = _Gesture(input);
        if (!mine.grabbed.IsNull())
        {
            // The group begins only here, so a plain click opens none. It is ended at the release,
            // or in _DragStep when the selection leaves the view.
            m_document->BeginChangeGroup(0);
            mine.changeGroup = true;
            _DragStep(input, selection, false);
        }
        break;
    }
    case kGestureDrag:
        if (!gesture.grabbed.IsNull() && !_Holders(selection).empty())
            _DragStep(input, selection, false);
        break;
    case kGestureTwoFingers:
        // The page follows the fingers (the touch path's page gesture).
        break;
    case kGestureFeature:
    {
        UpdateCursor(current.x, current.y, record.info);
        YDKPtr<YOMObject> source;
        std::wstring value;
        // The feature fires once the pointer has left the place where it was pressed. During
        // motion FireFeature lets only a clone through; other drag actions wait for the release.
        if (GetActionAt(L"ONDRAG", start, &source, &value) && !IsSameActionAt(L"ONDRAG", start, current, nullptr, nullptr) &&
            FireFeature(input, L"ONDRAG", 0, start))
        {
            // The gesture starts again on the clone.
            DetachInputFromSelection(input, selection);
            // The press is replayed at its original point, then one motion brings the clone to
            // where the pointer is now. The state cannot be Feature after that press, because the
            // clone flag skips that branch, so this call does not repeat itself endlessly.
            const YOSPOINT kept = record.current;
            record.current = record.start;
            OnSelectionDown(input, mode);
            const auto again = m_inputRecords.find(input);
            if (again == m_inputRecords.end())
                return;
            again->second.current = kept;
            OnSelectionMove(input, mode);
        }
        break;
    }
    default:
    {
        // While another input holds a player pressed, hovering with this one sends nothing to any
        // player, since it would disturb that press.
        bool other = false;
        for (const auto& each : m_gestures)
            other = other || (each.first != input && each.second.multimediaPress);
        if (!other)
        {
            YDKPtr<YOMObject> media;
            YDKPtr<YMSMultimediaPlayer> player;
            YOSPOINT inPlayer;
            // During a press the active player is asked first, so that it gets the motion that
            // belongs to its press; otherwise the player under the pointer is told of the hover.
            if (m_bMultimediaPressed && GetActiveMultimedia(&media, &player, &current, &inPlayer))
                player->OnMouseMove(record.button, inPlayer.x, inPlayer.y);
            else if (FindMultimediaAt(current, &media, &player, &inPlayer))
                player->OnMouseMove(record.button, inPlayer.x, inPlayer.y);
        }
        UpdateCursor(current.x, current.y, record.info);
        break;
    }
    }
}

// ---- drag steps

bool YSASinglePageWindow::_DragStep(uint32_t input, YOMObject* selection, bool final)
{
    // The selection may be deleted or handed over below and is still needed afterwards, hence the
    // extra reference. The method returns true only when the drag has left the view: everything is
    // cleaned up then, and the caller must not go on with the gesture.
    YDKPtr<YOMObject> keep(selection);
    AddSelectionDirtyRect(selection);
    if (!selection->IsDragging())
        selection->SetDragging(1);
    if (final)
        selection->SetDragging(0);
    const uint32_t id = selection->GetId();
    std::vector<uint32_t> holders = _Holders(selection);
    if (holders.empty())
        holders.push_back(input);
    bool over = false;
    if (holders.size() == 1)
    {
        // With a single holder left its record is used, which need not be that of the input passed
        // in.
        const auto found = m_inputRecords.find(holders[0]);
        if (found == m_inputRecords.end())
            return false;
        InputRecord& record = found->second;
        const YOSPOINT canvas = record.type == 2 ? record.canvas[2] : _ToCanvasPoint(record.current);
        const YOSRECT visible = _VisibleArea();
        const bool outside = canvas.x < visible.left || canvas.x > visible.right || canvas.y < visible.top ||
                             canvas.y > visible.bottom;
        YDKPtr<YWSWindow> running;
        // The handover happens only for a single holder outside the visible area, with no input
        // counted as down and no drag source already running.
        if (outside && GetNumberOfInputsDown(record.id) == 0 && !m_pManager->GetDragSource(&running))
        {
            // Out of the view: the selection goes on as a drag and drop.
            GestureRecord& gesture = _Gesture(input);
            _CloseBracket(input, true);
            gesture.state = kGestureNone;
            gesture.dragging = false;
            gesture.handle = 0;
            m_lastPress = record.start;
            // Up to two groups can be open, one from the start of the drag and one from
            // CloneObject. Each is ended according to its own flag and the flag is cleared, so
            // that no later clean-up ends it a second time.
            if (gesture.changeGroup)
                m_document->EndChangeGroup(0);
            gesture.changeGroup = false;
            if (gesture.cloneDrag)
                m_document->EndChangeGroup(0);
            gesture.cloneDrag = false;
            selection->SetDragging(0);
            if (record.type == 1)
                record.down = false;
            // Copied before the calls that follow, because the record belongs to a map that they
            // may change. The drag starts from the press point, not from where the pointer left
            // the view.
            const YOSPOINT from = record.start;
            UpdateDirtyRect(false);
            StartDrag(input, from.x, from.y, selection);
            return true;
        }
        UpdateTrashHover(record.current.x, record.current.y, holders, selection, &over);
        if (!over)
            over = IsOverTrashCan(canvas, true);
        _Gesture(input).overTrash = over;
        // A release over the trash can makes no last move, since the objects are deleted just
        // below. While the drag goes on they follow the pointer even over the can.
        if (!(final && over))
            _MoveSelection(input, selection, {record.current.x - record.start.x, record.current.y - record.start.y});
    }
    else
        _TwoFingerStep(holders, selection, final, &over);
    if (final)
    {
        m_twoFingerValues[id] = 0;
        if (over)
        {
            for (uint32_t each : holders)
                _Gesture(each).overTrash = false;
            YDKPtr<YOSList> objects = YOMListOf(YOMChildrenOf(selection));
            SetObjectsVisible(objects, true);
            _CloseBracket(input, true);
            DeleteSelection(selection);
        }
    }
    AddSelectionDirtyRect(selection);
    UpdateDirtyRect(false);
    return false;
}

// Decides once per gesture what two fingers do, then applies it anew from the press at each step.
// It needs at least two holders, which _DragStep ensures by calling it only when the list holds
// more than one; it does nothing unless the first two are touches.
void YSASinglePageWindow::_TwoFingerStep(const std::vector<uint32_t>& holders, YOMObject* selection, bool final,
                                         bool* over)
{
    *over = false;
    const auto a = m_inputRecords.find(holders[0]), b = m_inputRecords.find(holders[1]);
    if (a == m_inputRecords.end() || b == m_inputRecords.end() || a->second.type != 2 || b->second.type != 2)
        return;
    const InputRecord& p = a->second;
    const InputRecord& q = b->second;
    GestureRecord& gesture = _Gesture(holders[0]);
    uint32_t& g = m_twoFingerValues[selection->GetId()];
    const float turn = GestureTurn(GestureAngle(p.start, q.start), GestureAngle(p.current, q.current));
    // Measured in canvas pixels, so the same finger movement is recognised at every zoom. It is
    // converted to page units only where the resize is computed.
    const float stretch = GestureDistance(p.canvas[2], q.canvas[2]) - GestureDistance(p.canvas[0], q.canvas[0]);
    if (g == 0)
    {
        const float moved = GestureDistance(GestureMiddle(p.canvas[0], q.canvas[0]), GestureMiddle(p.canvas[2], q.canvas[2]));
        // Moving and turning can be chosen together, resizing only if neither applies. A middle
        // that went 16 pixels with a turn of 6 degrees gives 1 + 4 = 5; a middle that went 3
        // pixels with a turn of 1 degree and fingers 12 pixels further apart gives 2. The value
        // then stays until it is reset.
        g = moved > kGestureFingerMove ? 1 : 0;
        if (std::fabs(turn) > kGestureFingerTurn)
            g |= 4;
        if (g == 0 && std::fabs(stretch) > kGestureFingerScale)
            g = 2;
        if (g == 0)
            return;
    }
    if (gesture.grabbed.IsNull())
        return;
    if ((g & 5) != 0)
    {
        const YOSPOINT middle = GestureMiddle(p.current, q.current);
        UpdateTrashHover(middle.x, middle.y, holders, selection, over);
        if (!*over)
            *over = IsOverTrashCan(_ToCanvasPoint(middle), true);
        if (final && *over)
            return;
        // The saved geometry comes back first, then the turn, then the shift by the way the middle
        // of the fingers has gone. Skipping the restore would apply the whole turn and way again
        // at each motion.
        _RestoreGrabbedGeometry(gesture);
        if ((g & 4) != 0)
            selection->RotateChild(gesture.grabbed, turn, 0, 0);
        const YOSPOINT from = GestureMiddle(p.start, q.start);
        if ((g & 1) != 0)
            gesture.grabbed->Offset(middle.x - from.x, middle.y - from.y);
    }
    if ((g & 2) != 0)
    {
        _RestoreGrabbedGeometry(gesture);
        YOSPOINT points[YOM_HANDLE_COUNT];
        if (!gesture.grabbed->GetHandlePoints(m_transform, points))
            return;
        const float a = gesture.angle;
        // Picks an even handle index that steps back by two with each quarter turn: an angle of 0
        // gives 12 & 7 = 4, 90 gives 2, 180 gives 0 and 270 gives 6. The handle opposite, four
        // further on, serves as the anchor.
        const uint32_t h = static_cast<uint32_t>(10 - 2 * static_cast<int>(std::floor((a - 45) / 90))) & 7;
        const uint32_t anchor = (h + 4) & 7;
        const float length = GestureDistance(points[h], points[anchor]);
        const float zoom = m_fZoom > 0 ? m_fZoom : 1.0f;
        // A shape without extent along this line has no ratio to scale by, and the division below
        // would fail.
        if (length < 0.0001f)
            return;
        // The share by which the length grows: with a length of 100, a stretch of 50 pixels and a
        // zoom of 2 it is 125 / 100 - 1 = 0.25. The handle then moves a quarter of the way from
        // anchor to handle further out; fingers coming together give a negative share.
        const float r = (length + stretch / zoom) / length - 1;
        selection->DragChildHandle(gesture.grabbed, h, r * (points[h].x - points[anchor].x),
                                   r * (points[h].y - points[anchor].y), 0, 0);
    }
}

// ---- release

void YSASinglePageWindow::_ForgetGestures()
{
    // The document that goes keeps no change group or bracket of ours open.
    std::vector<uint32_t> inputs;
    // The ids are gathered first, so that the loop does not walk the map while the calls inside it
    // work on the records.
    for (const auto& gesture : m_gestures)
        inputs.push_back(gesture.first);
    for (uint32_t input : inputs)
    {
        _CloseBracket(input, false);
        GestureRecord& gesture = _Gesture(input);
        if (!m_document.IsNull() && gesture.changeGroup)
            m_document->EndChangeGroup(0);
        if (!m_document.IsNull() && gesture.cloneDrag)
            m_document->EndChangeGroup(0);
    }
    // The records may go only after the loop above, since their flags are the sole note of which
    // brackets and groups are open.
    m_gestures.clear();
    m_previousSelections.clear();
    m_twoFingerValues.clear();
    m_rubberBands.clear();
    m_players.clear();
    m_soundPlayers.clear();
    m_activeMedia.Release();
    m_activePlayer.Release();
    m_activeFrame.Release();
    m_currentMedia.Release();
    m_bMultimediaPressed = false;
}

// The common end of a gesture: it closes what is still open, drops the record and sets the input's
// selection free. Detaching comes last, because the steps before it still work on the selection.
void YSASinglePageWindow::_EndGesture(uint32_t input, YOMObject* selection)
{
    _CloseBracket(input, false);
    const auto found = m_gestures.find(input);
    if (found != m_gestures.end())
    {
        GestureRecord& gesture = found->second;
        if (gesture.changeGroup && !m_document.IsNull())
            m_document->EndChangeGroup(0);
        if (gesture.cloneDrag && !m_document.IsNull())
            m_document->EndChangeGroup(0);
        // The flags were meant for this gesture only, such as following a rotation. They are reset
        // before the record is erased, because it holds the only pointer to the grabbed child.
        if (!gesture.grabbed.IsNull() && selection != nullptr)
            selection->SetChildFlags(gesture.grabbed, 0);
        m_gestures.erase(found);
    }
    SetRubberBand(input, nullptr);
    const auto record = m_inputRecords.find(input);
    const YWS_INPUT_INFO info = input == YSA_INPUT_TABLET ? YWS_INPUT_INFO{3, -1, -1, 1}
                                : record != m_inputRecords.end() ? record->second.info
                                                                 : kGestureDefaultInput;
    if (record != m_inputRecords.end() && input != YSA_INPUT_TABLET)
        UpdateCursor(record->second.current.x, record->second.current.y, info);
    YDKPtr<YOMEditorTools> tools;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    // A selection outlives its gesture only while the input's current tool is the selection tool;
    // if the tool has changed meanwhile, its members are let go.
    if (selection != nullptr && manager != nullptr && manager->GetEditorTools(info, &tools) && !tools.IsNull() &&
        tools->GetTool(nullptr) != YOM_TOOL_SELECTION)
        selection->RemoveAllChildren();
    UpdateDirtyRect(false);
    ClearPreviousSelection(input);
    DetachInputFromSelection(input, selection);
}

// Finishes the gesture by its state and then goes through _EndGesture. Two paths leave earlier,
// each having done its own clean-up: a drag handed over to drag and drop, and a click that changed
// the page.
void YSASinglePageWindow::OnSelectionUp(uint32_t input, uint32_t mode)
{
    const auto found = m_inputRecords.find(input);
    if (found == m_inputRecords.end())
        return;
    YDKPtr<YOMView> hold(this);
    const uint32_t now = g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
    YDKPtr<YOMObject> selection;
    if (!GetInputSelection(input, &selection))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"OnSelectionUp: ERROR: No selection object found!");
        m_gestures.erase(input);
        SetRubberBand(input, nullptr);
        return;
    }
    // A copy, not a reference: following a link or running a dialog may remove the input's record
    // while its points are still needed.
    const InputRecord record = found->second;
    const YOSPOINT start = record.start, current = record.current;
    const uint32_t state = GetSelectionState(input);
    // A click may change the page (a link) or the document: what follows
    // checks that the page is still the one pressed.
    const YDKPtr<YOMObject> page(m_page);
    const uint32_t uid = GetInputToolsUid(input);
    YDKPtr<YOMObject> activityClip;
    if (record.button == YWS_BUTTON_LEFT)
        switch (state)
        {
        case kGestureClick:
        {
            GestureRecord& gesture = _Gesture(input);
            // Only a touch that never became a drag is still timed. After 700 ticks it leaves the
            // selection as it is and just names the input for the menu.
            if (record.type == 2 && gesture.timed && now - gesture.pressTime >= kGestureLongTouch)
            {
                // A long touch asks for the context menu.
                m_nContextMenuInput = input;
                break;
            }
            YDKPtr<YOMObject> object;
            if (m_container.IsNull() || !m_container->GetObjectAt(current.x, current.y, 0, m_transform, &object) ||
                object.IsNull() || !_HasToolsUid(input))
                break;
            const bool toggle = _KeyHeld(YWS_KEY_CONTROL), add = _KeyHeld(YWS_KEY_SHIFT);
            if (!toggle && !add)
            {
                // Asked before SelectOnly changes the selection. It makes the second click on a
                // text object open the editor, while the first only selects it; the tablet and
                // inputs still counted as down do not start editing.
                const bool again = WasPreviouslySelected(input, object);
                SelectOnly(selection, object, uid);
                if (object->GetType() == YOM_OBJECT_TEXT && again && mode != kGestureModeTablet &&
                    GetNumberOfInputsDown(input) == 0)
                    BeginTextEditing(object);
            }
            else if (toggle && WasPreviouslySelected(input, object))
                RemoveFromSelection(selection, object, uid);
            else
                AddToSelection(selection, object, uid);
            break;
        }
        case kGestureBand:
            _Gesture(input).state = kGestureNone;
            UpdateSelectionRectangle(input, current, true);
            break;
        case kGestureRotate:
            // The last step while still dragging: the snap reads the drag mode.
            AddSelectionDirtyRect(selection);
            OnSelectionMove(input, mode);
            selection->SetDragging(0);
            AddSelectionDirtyRect(selection);
            break;
        case kGestureHandle:
            // Out of drag mode first: a resized medium takes its new preview
            // from the last step.
            AddSelectionDirtyRect(selection);
            selection->SetDragging(0);
            OnSelectionMove(input, mode);
            AddSelectionDirtyRect(selection);
            break;
        case kGestureMedia:
        {
            YDKPtr<YOMObject> media;
            YDKPtr<YMSMultimediaPlayer> player;
            YOSPOINT inPlayer;
            if (GetActiveMultimedia(&media, &player, &current, &inPlayer) && IsMultimediaPressed())
            {
                SetMultimediaPressed(false);
                player->OnMouseUp(YWS_BUTTON_LEFT, inPlayer.x, inPlayer.y);
            }
            else if (!m_currentMedia.IsNull())
            {
                YDKPtr<YOMObject> unplayed = m_currentMedia;
                // Cleared before the question, so that anything running during it does not find
                // the medium waiting a second time.
                m_currentMedia.Release();
                // The question runs a nested loop: the gesture is done first.
                if (m_gestures.count(input) != 0)
                    _Gesture(input).multimediaPress = false;
                _OfferFlashPlayer(unplayed);
            }
            else if (!m_activityClip.IsNull())
            {
                // Its menu runs a nested loop: it opens once the gesture is done.
                activityClip = m_activityClip;
                m_activityClip.Release();
            }
            if (m_gestures.count(input) != 0)
                _Gesture(input).multimediaPress = false;
            break;
        }
        case kGestureFeature:
            // Released on the same feature it is a click. Otherwise the drag action fires,
            // provided that the pointer has left its place too; phase 2 lets through the actions
            // that motion held back.
            if (IsSameActionAt(L"ONCLICK", start, current, nullptr, nullptr))
                FireFeature(input, L"ONCLICK", 2, start);
            else if (!IsSameActionAt(L"ONDRAG", start, current, nullptr, nullptr))
                FireFeature(input, L"ONDRAG", 2, start);
            break;
        case kGestureEditMark:
        {
            YDKPtr<YOMObject> media;
            YDKPtr<YMSMultimediaPlayer> player;
            YOSPOINT inPlayer;
            if (FindMultimediaAt(current, &media, &player, &inPlayer) ||
                (!m_container.IsNull() && m_container->GetObjectAt(current.x, current.y, 0, m_transform, &media) &&
                 !media.IsNull()))
            {
                YDKPtr<YOSObject> value;
                YDKPtr<YOSString> text;
                bool on = false;
                // Anything other than the text TRUE counts as off, so an object without the entry
                // is switched on by the first click.
                if (media->GetMetadata(L"YM_EDIT_MODE", &value) && !(text = YOMAs<YOSString>(value)).IsNull())
                    on = std::wstring(text->GetBuffer()) == L"TRUE";
                YDKPtr<YOSString> next;
                if (g_oObjectFactory->CreateString(on ? L"FALSE" : L"TRUE", &next))
                    media->SetMetadata(L"YM_EDIT_MODE", next, 6);
                AddDirtyRect(media->GetBoundsAt(nullptr));
            }
            break;
        }
        case kGestureDrag:
        {
            // The drag has gone on outside the view and _DragStep has already closed the bracket
            // and groups, so _EndGesture must not run here.
            if (_DragStep(input, selection, true))
                return;
            GestureRecord& gesture = _Gesture(input);
            if (gesture.cloneDrag && !m_document.IsNull())
                m_document->EndChangeGroup(0);
            gesture.cloneDrag = false;
            // The drop comes before the drag's own group is ended, so what it changes belongs to
            // the same document change as the move.
            if (m_regionManager)
                m_regionManager->DropObjects(selection, current);
            if (gesture.changeGroup && !m_document.IsNull())
                m_document->EndChangeGroup(0);
            gesture.changeGroup = false;
            if (gesture.transient && _HasToolsUid(input))
            {
                _CloseBracket(input, true);
                ClearSelection(selection, uid);
            }
            // When one of two fingers lifts, the drag is over for both. The other goes back to
            // None, so its further motion does not move the objects and its release only cleans
            // up.
            for (uint32_t each : _Holders(selection))
                if (each != input)
                {
                    _Gesture(each).state = kGestureNone;
                    _Gesture(each).dragging = false;
                }
            break;
        }
        case kGestureTwoFingers:
        {
            std::vector<uint32_t> touches;
            for (const auto& each : m_inputRecords)
                if (each.second.type == 2)
                    touches.push_back(each.first);
            TrackTwoFingerGesture(touches, true);
            const uint32_t commands[] = {0x4000, 0x4001, 0x4002};
            m_pManager->UpdateCommandStates(commands, 3);
            break;
        }
        default: break;
        }
    // The local pointer holds a reference to the old page, so the comparison cannot be misled by a
    // new page at the same address.
    if (m_page.Get() != page.Get())
    {
        // The click took us elsewhere: the gesture's objects are gone.
        m_gestures.erase(input);
        SetRubberBand(input, nullptr);
        ClearPreviousSelection(input);
        DetachInputFromSelection(input, selection);
        return;
    }
    _EndGesture(input, selection);
    if (!activityClip.IsNull())
        ShowActivityMenuAt(activityClip);
}

// ---- the rubber band

void YSASinglePageWindow::UpdateSelectionRectangle(uint32_t input, const YOSPOINT& point, bool final)
{
    const bool toggle = _KeyHeld(YWS_KEY_CONTROL), add = _KeyHeld(YWS_KEY_SHIFT);
    YDKPtr<YOMObject> selection;
    if (!GetInputSelection(input, &selection))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                L"UpdateSelectionRectangle: ERROR: No selection object found!");
        return;
    }
    const uint32_t uid = GetInputToolsUid(input);
    if (!_HasToolsUid(input))
        return;
    // Each step starts again from the selection before the band, or from nothing, so objects drop
    // out when the band shrinks.
    if (toggle || add)
        RestorePreviousSelection(input);
    else
        selection->RemoveAllChildren();
    YOSRECT band = {point.x, point.y, point.x, point.y};
    const auto found = m_rubberBands.find(input);
    if (found != m_rubberBands.end())
        band = found->second;
    YOSRECT old = band;
    // Normalising works on a copy, because the stored band must keep its press corner: pressed at
    // (80,60) and pulled to (20,10) it stays {80,60,20,10}, while the rectangle used for testing
    // becomes {20,10,80,60}. The old area is marked so that the previous outline disappears.
    AddDirtyRect(NormalizeRect(old));
    band.right = point.x;
    band.bottom = point.y;
    if (final)
        SetRubberBand(input, nullptr);
    else
        SetRubberBand(input, &band);
    YOSRECT rect = band;
    NormalizeRect(rect);
    AddDirtyRect(rect);
    YDKPtr<YOSList> result = YOMNewList(), strokes = YOMNewList();
    const auto inside = [&rect](float x, float y) {
        return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
    };
    YDKPtr<YOMObject> layer(m_container);
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(layer))
    {
        if (!IsSelectable(child) || IsInSelection(selection, child))
            continue;
        float l = 0, t = 0, r = 0, b = 0;
        if (!child->GetBounds(&l, &t, &r, &b, nullptr))
            continue;
        YOSRECT bounds = {l, t, r, b};
        NormalizeRect(bounds);
        // An object without width and height is tested as a point inside the band rather than by
        // overlap.
        const bool point = std::fabs(bounds.right - bounds.left) < 0.0001f &&
                           std::fabs(bounds.bottom - bounds.top) < 0.0001f;
        const bool covered = point ? inside(bounds.left, bounds.top) : RectsOverlap(bounds, rect);
        if (!covered)
            continue;
        // Touching is enough for other objects, but a stroke has to lie wholly inside the band, so
        // crossing a line of writing does not pick it up.
        if (child->GetType() != YOM_OBJECT_STROKE)
            result->AddTail(child);
        else if (inside(bounds.left, bounds.top) && inside(bounds.right, bounds.bottom))
            strokes->AddTail(child);
    }
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    if (strokes->GetCount() > 0 && factory != nullptr)
    {
        // Wholly covered strokes are selected as one collection.
        YDKPtr<YOSList> ordered;
        // The sorted list replaces the collected one only if it is complete; otherwise a stroke
        // would be lost from the selection.
        if (GetSelectedChildrenInOrder(layer, strokes, &ordered) && !ordered.IsNull() &&
            ordered->GetCount() == strokes->GetCount())
            strokes = ordered;
        YDKPtr<YOMObject> collection;
        if (factory->CreateStrokeCollection(nullptr, strokes, &collection) && !collection.IsNull())
        {
            collection->AttachToSelection(selection);
            result->AddTail(collection);
        }
    }
    // With both keys held adding wins here, so nothing is deselected by the band.
    if (add)
        AddListToSelection(selection, result, uid);
    else if (toggle)
        ToggleListWithPrevious(input, selection, result);
    else
        ReplaceSelection(selection, uid, result);
    UpdateDirtyRect(false);
}

// ---- features

bool YSASinglePageWindow::FireFeature(uint32_t input, const wchar_t* key, uint32_t phase, const YOSPOINT& point)
{
    // During a replay features do not act. The false result also stops OnSelectionMove from
    // restarting the gesture on a clone.
    if (m_bReplaying)
        return false;
    YDKPtr<YOMObject> object;
    std::wstring value;
    if (!GetActionAt(key, point, &object, &value))
        return false;
    const bool drag = std::wstring(key) == L"ONDRAG";
    if (drag && phase != 2 && value != L"CLONE")
        return false;
    if (value == L"HYPERLINK")
    {
        const std::wstring link = GestureString(object, L"HYPERLINK");
        return !link.empty() && FollowHyperlink(link.c_str());
    }
    if (value == L"CLONE")
        return GestureFlagSet(object, L"CLONE") && CloneObject(input, object, drag);
    if (value == L"AUDIO")
    {
        YDKPtr<YOSObject> sound;
        if (!object->GetMetadata(L"AUDIO", &sound) || sound.IsNull())
            return false;
        YDKPtr<YMSMultimediaClip> clip = YOMAs<YMSMultimediaClip>(sound);
        if (clip.IsNull())
        {
            // The sound may also be wrapped in a list, which is accepted only with exactly one
            // entry; any other count leaves the clip null and the feature does nothing.
            const std::vector<YDKPtr<YOSInterface>> items = YOMItemsOf(YOMAs<YOSList>(sound));
            if (items.size() == 1)
                clip = YOMAs<YMSMultimediaClip>(items[0]);
        }
        return !clip.IsNull() && ToggleSound(object, clip);
    }
    if (value == L"ANIMATION")
    {
        YDKPtr<YOSObject> animation;
        const std::wstring names = GestureString(object, L"ANIMATES");
        if (!object->GetMetadata(L"ANIMATION", &animation) || animation.IsNull())
            return false;
        // An object that names no other plays its own click animation.
        std::vector<YDKPtr<YOMObject>> targets;
        if (names.empty())
            targets.push_back(YDKPtr<YOMObject>(object));
        // Starting at 1 with an empty string keeps the loop from running, as the object itself is
        // already the only target.
        size_t from = names.empty() ? 1 : 0;
        while (from <= names.size())
        {
            // The last name has no colon after it, so the search result is capped at the length.
            // "A:B" gives A from 0 to 1, then B from 2 to 3, and ends with the position at 4.
            // Empty names are skipped, and of several objects with one name the first is taken.
            const size_t colon = std::min(names.find(L':', from), names.size());
            const std::wstring name = names.substr(from, colon - from);
            for (const YDKPtr<YOMObject>& child : YOMChildrenOf(m_container))
                if (!name.empty() && GestureString(child, L"OBJECT_NAME") == name)
                {
                    targets.push_back(child);
                    break;
                }
            from = colon + 1;
        }
        // The animation dialog writes the kinds as a list, the activity
        // wizard as an array.
        const YDKPtr<YOSList> list = YOMAs<YOSList>(animation);
        const YDKPtr<YOSArray> array = YOMAs<YOSArray>(animation);
        YOSCollection* kinds = !list.IsNull() ? static_cast<YOSCollection*>(list.Get()) : array.Get();
        for (const YDKPtr<YOMObject>& target : targets)
            PlayNextClickAnimation(target, kinds);
        return true;
    }
    return false;
}

// Puts a copy of the object on the layer. For a click the copy is finished here; for a drag it
// stays in the gesture record, and the restarted press picks it up.
bool YSASinglePageWindow::CloneObject(uint32_t input, YOMObject* object, bool forDrag)
{
    YDKPtr<YOSObject> copied;
    if (object == nullptr || m_document.IsNull() || !object->Clone(&copied) || copied.IsNull())
        return false;
    YDKPtr<YOMObject> clone = YOMAs<YOMObject>(copied);
    YDKPtr<YOMObject> layer(m_container);
    if (clone.IsNull() || layer.IsNull())
        return false;
    ClearObjectAnimation(clone, m_page, false);
    // Opened after the checks above, so that none of their early returns leaves a group without
    // its end.
    m_document->BeginChangeGroup(0);
    if (!forDrag)
    {
        // Repeated clones do not cover each other.
        float w = 0, h = 0;
        _PageSize(&w, &h);
        // Only the click clone is shifted. A drag clone stays exactly over its original, so that
        // the replayed press point lies on it.
        const YOSPOINT offset = ComputeInsertPosition(layer, false, YOMListOf({clone}), w, h, m_transform);
        clone->Offset(offset.x, offset.y);
    }
    // The copy must not be a source of copies itself, so its clone settings go, and the click and
    // drag actions too where they say CLONE; other actions stay. The lock goes as well, because a
    // locked object cannot be grabbed.
    clone->SetMetadata(L"CLONE", nullptr, 0);
    clone->SetMetadata(L"CLONE_Z_ORDER", nullptr, 0);
    if (GestureString(clone, L"ONDRAG") == L"CLONE")
        clone->SetMetadata(L"ONDRAG", nullptr, 0);
    if (GestureString(clone, L"ONCLICK") == L"CLONE")
        clone->SetMetadata(L"ONCLICK", nullptr, 0);
    clone->SetMetadata(L"LOCKED", nullptr, 0);
    YDKPtr<YOMObject> at(object);
    int32_t index = -1;
    // Finds the position of the ancestor that lies directly on the layer, since the object may be
    // inside a group. If none is found within 64 levels the index stays -1 and the copy is
    // appended on top.
    for (int depth = 0; !at.IsNull() && depth < 64; ++depth)
    {
        YDKPtr<YOMObject> parent;
        if (!at->GetParent(&parent) || parent.IsNull())
            break;
        if (parent.Get() == layer.Get())
        {
            index = layer->IndexOfChild(at);
            break;
        }
        at = parent;
    }
    // With the original at 3, BELOW inserts at 3, BOTTOM at 0 and no setting at 4, just above the
    // original; TOP appends.
    const std::wstring order = GestureString(object, L"CLONE_Z_ORDER");
    bool placed = false;
    if (order == L"TOP" || index < 0)
        placed = layer->AppendChild(clone) != 0;
    else if (order == L"BELOW")
        placed = layer->InsertChild(clone, static_cast<uint32_t>(index)) != 0;
    else if (order == L"BOTTOM")
        placed = layer->InsertChild(clone, 0) != 0;
    else
        placed = layer->InsertChild(clone, static_cast<uint32_t>(index) + 1) != 0;
    // A copy that could not be placed ends its group here even for a drag, because no gesture will
    // take it over.
    if (!forDrag || !placed)
    {
        m_document->EndChangeGroup(0);
        UpdateDirtyRect(false);
        return placed;
    }
    // The drag of the clone ends this change group at its release.
    GestureRecord& gesture = _Gesture(input);
    // This flag stands for the group left open. The handover in _DragStep, the release,
    // _EndGesture and _ForgetGestures each check it, and whichever comes first ends the group.
    gesture.cloneDrag = true;
    gesture.grabbed = clone;
    return true;
}
