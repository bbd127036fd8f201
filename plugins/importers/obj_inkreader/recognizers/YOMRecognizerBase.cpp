/*
 * Gives the recognizers their common parts: interface lookup, the stroke test, registration, and
 * helpers that read the input list and create the output list. A derived recognizer passes its
 * identity and the factory to the constructor and calls Objects and NewList from its own
 * Recognize.
 */
#include "YOMRecognizerBase.h"

#include "YDKGlobals.h"
#include "YOSObject.h"

namespace
{
// Searches depth first and stops at the first stroke. Containers are opened down to depth 32,
// which bounds the recursion; a stroke directly inside the last of them is still found.
bool HoldsStroke(YOMObject* object, int depth)
{
    if (object == nullptr)
        return false;
    const uint32_t type = object->GetType();
    if (type == YOM_OBJECT_STROKE)
        return true;
    if (depth > 32 || (type != YOM_OBJECT_SELECTION && type != YOM_OBJECT_GROUP &&
                       type != YOM_OBJECT_STROKE_COLLECTION))
        return false;
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child) && HoldsStroke(child, depth + 1))
            return true;
    }
    return false;
}
} // namespace

// Only the pointer to the name is kept, so the text must outlive the recognizer, as a literal
// does.
YOMRecognizerBase::YOMRecognizerBase(int32_t id, uint32_t kind, const wchar_t* name, YOMObjectFactory* factory)
    : m_pFactory(factory), m_nId(id), m_nKind(kind), m_name(name)
{
    if (m_pFactory != nullptr)
        m_pFactory->Retain();
}

YOMRecognizerBase::~YOMRecognizerBase()
{
    if (m_pFactory != nullptr)
        m_pFactory->Release();
}

YOSBOOL YOMRecognizerBase::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface) && !YOSIsEqualId(id, IID_YOMInkRecognizer))
        return 0;
    // The caller receives its own reference and has to release it.
    Retain();
    *out = static_cast<YOMInkRecognizer*>(this);
    return 1;
}

YOSBOOL YOMRecognizerBase::CanRecognize(YOMObject* object)
{
    return HoldsStroke(object, 0) ? 1 : 0;
}

YOSBOOL YOMRecognizerBase::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name, out) && *out != nullptr ? 1 : 0;
}

bool YOMRecognizerBase::Register(YOMInkRecognizerManager* manager)
{
    m_bRegistered = manager != nullptr && manager->AddRecognizer(this);
    return m_bRegistered;
}

// Acts only after a successful Register, so a refused registration or a second call removes
// nothing. The manager is not stored and must be the one given to Register.
void YOMRecognizerBase::Unregister(YOMInkRecognizerManager* manager)
{
    if (m_bRegistered && manager != nullptr)
        manager->RemoveRecognizer(this);
    m_bRegistered = false;
}

// Items that are not model objects are left out, so the result holds no nulls. A null list gives
// an empty result, and a failing GetNext ends the walk with what was gathered so far.
std::vector<YDKPtr<YOMObject>> YOMRecognizerBase::Objects(YOSList* list)
{
    std::vector<YDKPtr<YOMObject>> objects;
    YDKPtr<YOSEnumeration> each;
    if (list == nullptr || !list->CreateEnumeration(&each) || each.IsNull())
        return objects;
    while (each->HasMore())
    {
        YOSInterface* item = nullptr; // lent by the list
        if (!each->GetNext(&item))
            break;
        YDKPtr<YOMObject> object;
        if (item != nullptr && item->QueryInterface(IID_YOMObject, object.Receive()) && !object.IsNull())
            objects.push_back(object);
    }
    return objects;
}

// Null when there is no object factory or it makes no list, so callers must test the result.
YDKPtr<YOSList> YOMRecognizerBase::NewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}
