// The records that one save (and, later, one load) of an interchange file
// passes down through the serializer and the conversions. A record belongs
// to the one thread that runs its Save, lives for that call and releases
// what it holds when it goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "YDKPtr.h"
#include "YOSIWBDocument.h"
#include "YOSIO.h"
#include "ygs/YGSGraphics.h"

class YOMObject;

// One image already in the archive: the bitmap written (a vector image's
// raster), its entry number and extension.
struct YOMIWBWrittenImage
{
    YDKPtr<YGSImage> image;
    int32_t number = 0;
    std::wstring extension;
};

struct YOM_BECTA_SAVE_CONTEXT
{
    // The archive being written.
    YDKPtr<YOSZipFileIO> archive;
    // The images written, in writing order, and their positions by the
    // digest of their pixels: equal images share one entry, and Compare runs
    // only when two digests match.
    std::vector<YOMIWBWrittenImage> images;
    std::unordered_multimap<uint64_t, size_t> imagesByDigest;
    // The media written: their source (folder, extension, file and entry)
    // to their entry number, and how many each folder holds.
    std::map<std::wstring, int32_t> media;
    std::map<std::wstring, int32_t> mediaCounts;
    // The document being built; it collects the extensions and the groups.
    YDKPtr<YOSIWBDocument> document;
    // The page every converted element goes to.
    YDKPtr<YOSSVGPage> currentPage;
    // The group whose members are being converted (not retained); none
    // outside a native group.
    YOSIWBGroup* currentGroup = nullptr;
    // The pages being saved, in order, and the position of the one being
    // converted: page links name them.
    std::vector<YOMObject*> pages;
    int32_t pageIndex = -1;
};
