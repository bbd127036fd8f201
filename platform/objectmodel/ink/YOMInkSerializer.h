// The native lesson serializer "ink". Load and Save may run on any thread;
// both block on file I/O. A save snapshots the document under its lock and
// writes without it, into a temporary file renamed over the old one: a
// crash, a full disk or a kill leaves the old lesson or the new one.
#pragma once

#include "YOMCounted.h"
#include "YOMInkLesson.h"
#include "yom/YOMObjectModel.h"

class YOMInkSerializer final : public YOMCounted<YOMSerializer>
{
public:
    // Images go through the codec (the graphics plug-in's by default).
    explicit YOMInkSerializer(yomink::ImageCodec* codec = nullptr);

    const wchar_t* GetExtension() override { return L"ink"; }
    const wchar_t* GetDescription() override { return L"Lesson"; }
    uint32_t GetCapabilities() override { return YOM_SERIALIZER_READ | YOM_SERIALIZER_WRITE; }
    uint32_t GetFlags(uint32_t) override { return YOM_OBJECT_PAGE | YOM_OBJECT_DOCUMENT; }
    uint32_t Load(YOSList* objects, const wchar_t* path, YOSInterface* value, YOMProgressReceiver* progress,
                  uint32_t flags) override;
    uint32_t Save(YOSList* objects, const wchar_t* path, float width, float height, YOSInterface* value,
                  YOMProgressReceiver* progress, uint32_t flags) override;

private:
    yomink::ImageCodec& m_codec;
};
