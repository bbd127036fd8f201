// The document serializer "iwb" of the interchange plug-in: opens
// interchange files (a zip of "content.xml" and the pictures and media
// beside it), ours and other whiteboards', as native documents, and saves
// native documents, or lists of native pages, as such files.
//
// Load and Save may run on any thread, also on two at once, and block on
// file I/O.
// It writes a snapshot of each document (taken under the document's lock)
// into a new file beside the target that replaces it only once it is
// complete: a failure, a cancel, a crash or a kill leaves the old file as
// it was.
#pragma once

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSBECTAYorelConversionFactory.h"
#include "YOSIWBObjectFactory.h"
#include "yom/YOMObjectModel.h"

class YOMIWBSerializerImpl final : public YDKCounted<YOMSerializer>
{
public:
    // The object factory makes what is opened; without one, the root's.
    YOMIWBSerializerImpl(YOSIWBObjectFactory* factory, YOSBECTABectaConversionFactory* conversion,
                         YOMObjectFactory* objects = nullptr);

    // The interface ids of YOSInterface and YOMSerializer.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const wchar_t* GetExtension() override { return L"iwb"; }
    const wchar_t* GetDescription() override { return L"Interactive Whiteboard"; }
    uint32_t GetCapabilities() override { return YOM_SERIALIZER_READ | YOM_SERIALIZER_WRITE; }
    // Pages and documents, in both directions.
    uint32_t GetFlags(uint32_t) override { return YOM_OBJECT_PAGE | YOM_OBJECT_DOCUMENT; }
    // Appends one document (built and prepared for use) and answers 0; 1
    // without a list or for a path that does not open; 4 for a file that is
    // no interchange file; 6 when the receiver cancels. Only 0 changes the
    // list. The value and flags are not used.
    uint32_t Load(YOSList* objects, const wchar_t* path, YOSInterface* value, YOMProgressReceiver* progress,
                  uint32_t flags) override;
    // The list holds one document or pages; the first element decides.
    // 0 written; 1 for an empty list, a document without pages, pages mixed
    // with other objects, or a failed write (no file is made or changed);
    // 2 when the first element is neither a document nor a page; 6 when the
    // receiver cancels. The size and further words are not used.
    uint32_t Save(YOSList* objects, const wchar_t* path, float width, float height, YOSInterface* value,
                  YOMProgressReceiver* progress, uint32_t flags) override;

private:
    ~YOMIWBSerializerImpl() override = default;

    YDKPtr<YOSIWBObjectFactory> m_factory;
    YDKPtr<YOSBECTABectaConversionFactory> m_conversion;
    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YOSBECTAYorelConversionFactory> m_toNative;
};
