// The serializer manager and the recognizer manager.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "YOMCounted.h"
#include "yom/YOMObjectModel.h"

// The extension as the manager keys it: without a leading dot, lower case.
std::wstring YOMSerializerKey(const wchar_t* extension);

class YOMSerializerManagerImpl final : public YOMCounted<YOMSerializerManager>
{
public:
    ~YOMSerializerManagerImpl() override;

    YOSBOOL AddSerializer(YOMSerializer* serializer) override;
    YOSBOOL RemoveSerializer(const wchar_t* extension) override;
    YOSBOOL FindSerializer(const wchar_t* extension, YOMSerializer** out) override;
    YOSBOOL FindSerializerFor(const wchar_t* extension, uint32_t direction, uint32_t kinds,
                              YOMSerializer** out) override;
    YOSBOOL GetSerializers(uint32_t direction, uint32_t reserved, uint32_t kinds, YOSList** out,
                           uint32_t flags) override;

private:
    struct Entry
    {
        std::wstring key;
        YOMSerializer* serializer; // held
    };

    std::mutex m_lock;
    std::vector<Entry> m_entries;
};

// Answers YOMRecognizerManager and YOMInkRecognizerManager.
class YOMRecognizerManagerImpl final
    : public YOMCounted<YOMInkRecognizerManager, YOMRecognizerManager>
{
public:
    ~YOMRecognizerManagerImpl() override;

    using YOMRecognizerManager::GetRecognizers;
    YOSBOOL GetRecognizers(uint32_t kind, YOSList** out) override;
    YOSBOOL AddRecognizer(YOMInkRecognizer* recognizer) override;
    YOSBOOL RemoveRecognizer(YOMInkRecognizer* recognizer) override;
    YOSBOOL GetRecognizer(int32_t id, YOMInkRecognizer** out) override;
    YOSBOOL CanRecognize(int32_t id, YOMObject* object) override;
    YOSBOOL Recognize(int32_t id, YOMObject* object, YOMObject* container, YOMDocument* document, uint32_t flags,
                      uint32_t options) override;
    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;

private:
    void _Cast(uint32_t what, YOMInkRecognizer* recognizer);

    std::mutex m_recognizersLock;
    std::vector<YOMInkRecognizer*> m_recognizers; // held, in the order added
    YOSEventCasterControl* m_pCaster = nullptr;    // made with the first listener
    uint32_t m_nType = 0;
};
