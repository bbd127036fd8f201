// The recognizer manager: what the recognition plug-ins register, by kind and
// id, and recognition of a selection's strokes in place.
#include <algorithm>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOMServicesImpl.h"

namespace
{
// The strokes of an object: itself, or the strokes among its children and
// those of stroke collections among them.
void GatherStrokes(YOMObject* object, YOSList* out)
{
    // A stroke goes on the list and ends the walk there; its own children are not looked at.
    if (object->GetType() == YOM_OBJECT_STROKE)
    {
        out->AddTail(object);
        return;
    }
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (!object->GetChild(i, &child) || child.IsNull())
            continue;
        // The object passed in may be of any kind, but below it only stroke collections are walked
        // into. Strokes inside another kind of child, such as a group, are not gathered.
        if (child->GetType() == YOM_OBJECT_STROKE)
            out->AddTail(child);
        else if (child->GetType() == YOM_OBJECT_STROKE_COLLECTION)
            GatherStrokes(child, out);
    }
}
} // namespace

YOMRecognizerManagerImpl::~YOMRecognizerManagerImpl()
{
    // Gives back the hold AddRecognizer took on each recognizer still registered.
    for (YOMInkRecognizer* recognizer : m_recognizers)
        recognizer->Release();
    YOSSafeRelease(m_pCaster);
}

YOSBOOL YOMRecognizerManagerImpl::GetRecognizers(uint32_t kind, YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The list is made before the lock is taken, so the lock covers only the walk over the
    // recognizers.
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out))
        return 0;
    std::lock_guard<std::mutex> hold(m_recognizersLock);
    for (YOMInkRecognizer* recognizer : m_recognizers)
        if (recognizer->GetKind() == kind)
            (*out)->AddTail(recognizer);
    // No recognizer of the kind is not a failure: the caller gets 1 and an empty list.
    return 1;
}

YOSBOOL YOMRecognizerManagerImpl::AddRecognizer(YOMInkRecognizer* recognizer)
{
    if (recognizer == nullptr || recognizer->GetId() == -1)
        return 0;
    {
        // The lock's block has to end before _Cast below, which takes the same mutex; std::mutex
        // cannot be locked twice by one thread.
        std::lock_guard<std::mutex> hold(m_recognizersLock);
        const int32_t id = recognizer->GetId();
        // Ids stay unique, so GetRecognizer can stop at its first match. The test also refuses a
        // recognizer that is already registered.
        if (std::any_of(m_recognizers.begin(), m_recognizers.end(),
                        [id](YOMInkRecognizer* known) { return known->GetId() == id; }))
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"Recognizer %d refused: the id is taken", id);
            return 0;
        }
        recognizer->Retain();
        m_recognizers.push_back(recognizer);
    }
    _Cast(YOM_EVENT_RECOGNIZER_ADDED, recognizer);
    return 1;
}

YOSBOOL YOMRecognizerManagerImpl::RemoveRecognizer(YOMInkRecognizer* recognizer)
{
    {
        std::lock_guard<std::mutex> hold(m_recognizersLock);
        // The match is by pointer, not by id: another recognizer with the same id removes nothing.
        const auto found = std::find(m_recognizers.begin(), m_recognizers.end(), recognizer);
        if (recognizer == nullptr || found == m_recognizers.end())
            return 0;
        m_recognizers.erase(found);
    }
    // The registration's hold is given back only after the event, so the recognizer is still alive
    // while listeners look at it.
    _Cast(YOM_EVENT_RECOGNIZER_REMOVED, recognizer);
    recognizer->Release();
    return 1;
}

YOSBOOL YOMRecognizerManagerImpl::GetRecognizer(int32_t id, YOMInkRecognizer** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::mutex> hold(m_recognizersLock);
    for (YOMInkRecognizer* recognizer : m_recognizers)
        if (recognizer->GetId() == id)
        {
            // Retained while the lock is still held; otherwise a removal on another thread could
            // drop the last hold before the caller has its own. The caller releases it.
            recognizer->Retain();
            *out = recognizer;
            return 1;
        }
    return 0;
}

YOSBOOL YOMRecognizerManagerImpl::CanRecognize(int32_t id, YOMObject* object)
{
    YDKPtr<YOMInkRecognizer> recognizer;
    // GetRecognizer has let go of the lock by the time the recognizer is asked, so its answer may
    // take long or call back into the manager.
    return object != nullptr && GetRecognizer(id, &recognizer) && recognizer->CanRecognize(object) ? 1 : 0;
}

YOSBOOL YOMRecognizerManagerImpl::Recognize(int32_t id, YOMObject* object, YOMObject* container,
                                            YOMDocument* document, uint32_t flags, uint32_t options)
{
    YDKPtr<YOMInkRecognizer> recognizer;
    YDKPtr<YOSList> strokes, results;
    if (object == nullptr || !GetRecognizer(id, &recognizer) || g_oObjectFactory.IsNull() ||
        !g_oObjectFactory->CreateList(&strokes))
        return 0;
    GatherStrokes(object, strokes);
    // No strokes, a recognizer that fails and a missing result list all give 0, before the
    // document is touched.
    if (strokes->IsEmpty() || !recognizer->Recognize(strokes, &results, flags, options) || results.IsNull())
        return 0;
    // Without a container, or with nothing recognized, the call still succeeds and the strokes
    // stay where they are.
    if (container == nullptr || results->IsEmpty())
        return 1;
    // The strokes give way to what was recognized, as one undo step.
    if (document != nullptr)
        document->BeginChangeGroup(0);
    YDKPtr<YOSList> removable;
    g_oObjectFactory->CreateList(&removable);
    YDKPtr<YOSEnumeration> items;
    if (!removable.IsNull() && strokes->CreateEnumeration(&items) && !items.IsNull())
        while (items->HasMore())
        {
            YOSInterface* item = nullptr; // borrowed
            YDKPtr<YOMObject> stroke;
            items->GetNext(&item);
            // Only direct children of the container are listed for removal. A stroke gathered from
            // a collection nested in it has no index there and is passed over.
            if (item != nullptr && item->QueryInterface(IID_YOMObject, stroke.Receive()) &&
                container->IndexOfChild(stroke) >= 0)
                removable->AddTail(stroke);
        }
    YOSBOOL done = 1;
    if (!removable.IsNull() && !removable->IsEmpty())
        done = container->RemoveChildren(removable, 1);
    // The results go in only if the removal went through.
    done = done && container->AddChildren(results, 1);
    // Reached whether or not the changes succeeded, so the group opened above is closed either
    // way.
    if (document != nullptr)
        document->EndChangeGroup(1);
    return done;
}

YOSBOOL YOMRecognizerManagerImpl::AddListener(YOSEventListener* listener)
{
    if (listener == nullptr || g_oEventFactory.IsNull())
        return 0;
    std::lock_guard<std::mutex> hold(m_recognizersLock);
    // The caster is made for the first listener. The lock keeps two first listeners from making
    // one each.
    if (m_pCaster == nullptr)
    {
        if (!g_oEventFactory->CreateEventCasterControl(&m_pCaster) || m_pCaster == nullptr)
            return 0;
        m_nType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
    }
    return m_pCaster->AddListener(listener);
}

YOSBOOL YOMRecognizerManagerImpl::RemoveListener(YOSEventListener* listener)
{
    std::lock_guard<std::mutex> hold(m_recognizersLock);
    return m_pCaster != nullptr && listener != nullptr && m_pCaster->RemoveListener(listener) ? 1 : 0;
}

void YOMRecognizerManagerImpl::_Cast(uint32_t what, YOMInkRecognizer* recognizer)
{
    YOSEventCasterControl* caster = nullptr;
    uint32_t type = 0;
    {
        // Caster and type are copied under the lock and the caster retained. The event then goes
        // out with the lock free, so a listener may call the manager without a deadlock.
        std::lock_guard<std::mutex> hold(m_recognizersLock);
        caster = m_pCaster;
        type = m_nType;
        if (caster != nullptr)
            caster->Retain();
    }
    if (caster == nullptr || g_oEventFactory.IsNull())
        return;
    YOS_EVENT_RECORD record{};
    record.size = sizeof(record);
    // The event number is split at its low byte: 0x0102 is passed on as 1 and 2.
    record.id = YOSMakeEventId(type, what >> 8, what & 0xFF);
    record.sender = caster;
    record.senderAccessor = &YOSEventValueAccessor;
    record.data = recognizer;
    record.dataAccessor = &YOSEventValueAccessor;
    YOSEvent* event = nullptr;
    if (g_oEventFactory->CreateEvent(&record, &event) && event != nullptr)
    {
        caster->Cast(event);
        event->Release();
    }
    caster->Release();
}
