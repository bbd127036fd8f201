// Reading and writing lessons (".ink": a zip archive of XML and point
// entries, described in FORMAT.md). The serializer below opens the files;
// these work on a zip stream already open.
#pragma once

#include <string>
#include <vector>

#include "YOSIO.h"
#include "yom/YOMObjectModel.h"

class YOMNode;

namespace yomink
{
// Images in and out of PNG bytes. The default one goes through the
// graphics plug-in (image manager and graphics factory of the root).
class ImageCodec
{
public:
    virtual ~ImageCodec() {}
    virtual bool Encode(YGSImage* image, std::string& png) = 0;
    // Hands out a new image, whose pixels may be decoded only when first
    // needed; false when the bytes are no image.
    virtual bool Decode(const std::string& png, YGSImage** out) = 0;
};
ImageCodec& DefaultImageCodec();

// One progress event per page; false when the receiver cancelled.
class Progress
{
public:
    Progress(YOMProgressReceiver* receiver, uint32_t kind) : m_pReceiver(receiver), m_nKind(kind) {}
    bool Step(uint32_t current, uint32_t total);

private:
    YOMProgressReceiver* m_pReceiver;
    uint32_t m_nKind;
};

// What a save writes: a document's record and metadata (may be null) and
// its pages, none of them changed meanwhile.
struct SaveSource
{
    YOMNode* document = nullptr;
    std::vector<YOMNode*> pages;
};

// Answer serializer codes (YOM_SERIALIZER_...).
uint32_t WriteLesson(YOSZipFileIO* zip, const SaveSource& source, ImageCodec& codec, Progress& progress);
uint32_t ReadLesson(YOSZipFileIO* zip, ImageCodec& codec, Progress& progress, YOMDocument** out);
} // namespace yomink
