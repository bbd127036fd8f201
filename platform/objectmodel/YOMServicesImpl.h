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
    YOSBOOL GetRecognizers(uint32_t kind, YOSList** out) override;
};
