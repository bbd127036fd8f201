// Animation playback of the page view: the page's transition and show
// steps, click animations and the animation timer.
//
// Playback changes only what is drawn (the model casts them as quiet
// events): nothing here opens a change group or marks the document.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMPageObjects.h"
#include "YSASinglePageWindow.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr uint32_t kAnimationInterval = 50;
// A tick closer than this to the last step waits for the next one.
constexpr uint32_t kAnimationMinStep = 49;
constexpr const wchar_t* kAnimationIndexKey = L"ANIMAITION_INDEX";
// Saved with the object but kept out of the history and the modified state.
constexpr uint32_t kAnimationIndexFlags = 3;

uint32_t AnimationNow()
{
    return g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
}

YDKPtr<YOMAnimation> AnimationOf(YOSInterface* object)
{
    return object != nullptr ? YOMAs<YOMAnimation>(object) : YDKPtr<YOMAnimation>();
}

// A 4-byte integer data object; anything else counts as 0.
int32_t AnimationInteger(YOSInterface* value)
{
    YDKPtr<YOSData> data = value != nullptr ? YOMAs<YOSData>(value) : YDKPtr<YOSData>();
    if (data.IsNull() || data->GetSize() != 4 || data->GetData() == nullptr)
        return 0;
    int32_t number = 0;
    std::memcpy(&number, data->GetData(), sizeof(number));
    return number;
}

std::vector<uint32_t> AnimationKinds(YOSCollection* kinds)
{
    std::vector<uint32_t> out;
    YDKPtr<YOSEnumeration> each;
    if (kinds == nullptr || !kinds->CreateEnumeration(&each) || each.IsNull())
        return out;
    while (each->HasMore())
    {
        YOSInterface* item = nullptr; // lent by the list
        if (!each->GetNext(&item))
            break;
        out.push_back(static_cast<uint32_t>(AnimationInteger(item)));
    }
    return out;
}
} // namespace

void YSASinglePageWindow::PlayAnimation(YOMObject* object, uint32_t kind)
{
    YDKPtr<YOMAnimation> animation = AnimationOf(object);
    if (animation.IsNull() || animation->IsRunning(kind))
        return;
    YDKPtr<YOMView> hold(this);
    const float t = static_cast<float>(AnimationNow()) / 1000.0f;
    bool started = false;
    if (kind == YOM_ANIMATION_TRANSITION)
    {
        if (animation->Start(YOM_ANIMATION_TRANSITION, t))
        {
            // The show steps wait at their start until the transition ends.
            m_bShowStepsPending = true;
            animation->Start(YOM_ANIMATION_ON_SHOW, 0.0f);
            animation->Update(YOM_ANIMATION_ON_SHOW, 0.0f, nullptr);
            animation->Reset(YOM_ANIMATION_ON_SHOW, 0);
            started = true;
        }
        else
            kind = YOM_ANIMATION_ON_SHOW;
    }
    if (!started && !animation->Start(kind, t))
        return;
    YOSRECT changed = {0, 0, 0, 0};
    animation->Update(kind, t, &changed);
    // An object that animates leaves the selection that held it.
    if (object != m_page.Get())
        for (const YDKPtr<YOMObject>& selection : std::vector<YDKPtr<YOMObject>>(m_selections))
            if (selection->IndexOfChild(object) >= 0)
            {
                AddSelectionDirtyRect(selection);
                const auto owner = m_ownerTools.find(selection->GetId());
                const uint32_t uid = owner != m_ownerTools.end() ? owner->second : m_nDefaultToolsUid;
                BeginUpdateSelection(uid);
                selection->RemoveChild(object);
                EndUpdateSelection(true, uid);
            }
    _AnimationDirty(changed, object == m_page.Get() && animation->IsRunning(YOM_ANIMATION_TRANSITION));
    UpdateDirtyRect(false);
    if (m_animationTimer.IsNull() || !m_bAnimationTimerRunning)
        _StartAnimationTimer();
}

void YSASinglePageWindow::_AnimationDirty(const YOSRECT& changed, bool transition)
{
    // A page transition reports the whole page, but changes nothing of it
    // as the model draws it (the model leaves a transition's look to its
    // views), and what playback moves meanwhile casts its own redraw: the
    // kept image stays, and a frame is a copy of it.
    if (transition)
        AddDirtyRect(changed);
    else
        RedrawPageArea(changed);
}

void YSASinglePageWindow::_StartAnimationTimer()
{
    if (m_pEventManager == nullptr || g_oEventFactory.IsNull() || m_bDestroying)
        return;
    if (m_animationTimer.IsNull())
    {
        if (!g_oEventFactory->CreateTimerEventSource(nullptr, kAnimationInterval, 1, nullptr, &m_animationTimer) ||
            m_animationTimer.IsNull())
            return;
        // A source posts only events that name it as their sender.
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = YOSMakeEventId(YOMEventType(YOM_TYPE_OBJECT_VIEW), 2, 1);
        record.sender = static_cast<YOSEventSource*>(m_animationTimer.Get());
        record.senderAccessor = &YOSEventValueAccessor;
        YDKPtr<YOSEvent> tick;
        if (!g_oEventFactory->CreateEvent(&record, &tick) || !m_animationTimer->SetTarget(tick))
        {
            m_animationTimer.Release();
            return;
        }
        m_pEventManager->AddListener(m_animationTimer);
        m_nLastAnimationStep = AnimationNow();
    }
    // The timer runs only while there is something to show.
    if (m_bAnimationsPaused || m_pWindow == nullptr || !m_pWindow->IsVisible() || m_bAnimationTimerRunning)
        return;
    m_animationTimer->Start();
    m_bAnimationTimerRunning = true;
}

void YSASinglePageWindow::_StopAnimationTimer()
{
    if (m_animationTimer.IsNull())
        return;
    m_animationTimer->Stop();
    if (m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(m_animationTimer);
    m_animationTimer.Release();
    m_bAnimationTimerRunning = false;
}

bool YSASinglePageWindow::OnAnimationEvent(YOSEvent* event)
{
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != YOMEventType(YOM_TYPE_OBJECT_VIEW) || YOSEventGroup(id) != 2 ||
        YOSEventCode(id) != 1 || m_animationTimer.IsNull())
        return false;
    YDKPtr<YOMView> hold(this);
    if (m_pWindow == nullptr || !m_pWindow->IsVisible())
    {
        // Hidden: the next paint of the canvas starts it again.
        m_animationTimer->Stop();
        m_bAnimationTimerRunning = false;
        return true;
    }
    AnimationTick(false);
    return true;
}

void YSASinglePageWindow::AnimationTick(bool noRepaint)
{
    YDKPtr<YOMAnimation> animation = AnimationOf(m_page.Get());
    if (animation.IsNull() || !animation->IsRunning(YOM_ANIMATION_ALL))
        return;
    const uint32_t now = AnimationNow();
    if (now - m_nLastAnimationStep <= kAnimationMinStep)
        return;
    YDKPtr<YOMView> hold(this);
    m_nLastAnimationStep = now;
    YOSRECT changed = {0, 0, 0, 0};
    const bool transition = animation->IsRunning(YOM_ANIMATION_TRANSITION) != 0;
    const uint32_t state = animation->Update(YOM_ANIMATION_ALL, static_cast<float>(now) / 1000.0f, &changed);
    _AnimationDirty(changed, transition);
    if (!noRepaint)
        UpdateDirtyRect(false);
    if (state == YOM_ANIMATION_PLAYING || animation->IsRunning(YOM_ANIMATION_ALL))
        return;
    if (m_bShowStepsPending)
    {
        m_bShowStepsPending = false;
        StopPageAnimations(YOM_ANIMATION_TRANSITION, true);
        PlayAnimation(m_page.Get(), YOM_ANIMATION_ON_SHOW);
    }
    else
        StopPageAnimations(YOM_ANIMATION_ALL, false);
}

void YSASinglePageWindow::StopPageAnimations(uint32_t mask, bool reset)
{
    if ((mask & YOM_ANIMATION_TRANSITION) != 0)
        m_bShowStepsPending = false;
    YDKPtr<YOMAnimation> animation = AnimationOf(m_page.Get());
    if (!animation.IsNull() && animation->IsRunning(mask))
    {
        if (reset)
        {
            animation->Reset(mask, 1);
            // Objects jump back to rest wherever they were.
            Invalidate();
        }
        else
            animation->Stop(mask);
    }
    if (animation.IsNull() || !animation->IsRunning(YOM_ANIMATION_ALL))
        _StopAnimationTimer();
}

void YSASinglePageWindow::PauseAnimations()
{
    if (m_bAnimationsPaused)
        return;
    m_bAnimationsPaused = true;
    if (!m_animationTimer.IsNull())
        m_animationTimer->Stop();
    m_bAnimationTimerRunning = false;
}

void YSASinglePageWindow::ResumeAnimations()
{
    if (!m_bAnimationsPaused)
        return;
    m_bAnimationsPaused = false;
    if (!m_animationTimer.IsNull())
        _StartAnimationTimer();
}

bool YSASinglePageWindow::IsAnimationRunningOn(YOMObject* object)
{
    if (m_bShowStepsPending)
        return true;
    YDKPtr<YOMAnimation> animation = AnimationOf(object);
    return !animation.IsNull() && animation->IsRunning(YOM_ANIMATION_ALL);
}

void YSASinglePageWindow::PlayNextClickAnimation(YOMObject* object, YOSCollection* kinds)
{
    if (object == nullptr)
        return;
    YDKPtr<YOMView> hold(this);
    const std::vector<uint32_t> list = AnimationKinds(kinds);
    int32_t index = 0;
    YDKPtr<YOSObject> stored;
    if (object->GetMetadata(kAnimationIndexKey, &stored) && !stored.IsNull())
    {
        index = AnimationInteger(stored);
        if (index >= 0 && static_cast<size_t>(index) < list.size())
        {
            YDKPtr<YOMAnimation> animation = AnimationOf(object);
            const uint32_t kind = list[static_cast<size_t>(index)];
            if (kind != 0 && !animation.IsNull() && animation->IsRunning(kind))
            {
                // A click during a step ends it where it stands.
                animation->Stop(kind);
                return;
            }
        }
        ++index;
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            index = 0;
    }
    YDKPtr<YOSData> value;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateData(&index, sizeof(index), 0, &value) &&
        !value.IsNull())
        object->SetMetadata(kAnimationIndexKey, value, kAnimationIndexFlags);
    if (static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)] != 0)
        PlayAnimation(object, list[static_cast<size_t>(index)]);
}

void YSASinglePageWindow::ApplyRemoteAnimation(YOMObject* remote, uint32_t kind)
{
    if (remote == nullptr || m_document.IsNull() || m_page.IsNull())
        return;
    // Only the four kinds, each a step table the object has.
    if (kind != YOM_ANIMATION_TRANSITION && kind != YOM_ANIMATION_ON_SHOW && kind != YOM_ANIMATION_ON_CLICK &&
        kind != YOM_ANIMATION_ON_CLICK_2)
        return;
    YDKPtr<YOSString> text;
    if (!remote->GetIdText(&text) || text.IsNull())
        return;
    const uint32_t id = m_document->FindObjectByIdText(text->GetBuffer());
    YDKPtr<YOMObject> local;
    if (id == 0)
        return;
    if (id == m_page->GetId())
        local = m_page;
    else if (!m_page->FindChild(id, &local) || local.IsNull())
        return;
    YDKPtr<YOMAnimation> animation = AnimationOf(local);
    if (animation.IsNull() || animation->GetCount(kind) == 0)
        return;
    PlayAnimation(local, kind);
}
