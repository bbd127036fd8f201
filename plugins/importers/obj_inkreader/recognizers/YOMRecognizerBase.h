// What the handwriting and the shape recognizer share: the counted
// interface, their id, kind and name, which inputs they take, the walk over
// an input list, and one lock per recognizer, since an engine and its
// objects serve one call at a time.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

class YOMRecognizerBase : public YDKCounted<YOMInkRecognizer>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t GetId() override { return m_nId; }
    uint32_t GetKind() override { return m_nKind; }
    // A stroke, or a selection, group or stroke collection holding one.
    YOSBOOL CanRecognize(YOMObject* object) override;

    // The name for the log, a new core string.
    YOSBOOL GetName(YOSString** out);
    const wchar_t* GetNameText() const { return m_name; }
    // The id the manager knows the recognizer by.
    int32_t GetRegistrationId() const { return m_nId; }

    // Registers with the manager (false when it refuses) and takes it back.
    bool Register(YOMInkRecognizerManager* manager);
    void Unregister(YOMInkRecognizerManager* manager);

protected:
    YOMRecognizerBase(int32_t id, uint32_t kind, const wchar_t* name, YOMObjectFactory* factory);
    ~YOMRecognizerBase() override;

    // The objects of the list in order, each as a model object.
    static std::vector<YDKPtr<YOMObject>> Objects(YOSList* list);
    static YDKPtr<YOSList> NewList();

    YOMObjectFactory* m_pFactory; // held
    std::mutex m_recognizeLock;

private:
    int32_t m_nId;
    uint32_t m_nKind;
    const wchar_t* m_name;
    bool m_bRegistered = false;
};
