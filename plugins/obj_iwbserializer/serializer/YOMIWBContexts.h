// The records that one save and one load of an interchange file pass down
// through the serializer and the conversions. A record belongs to the one
// thread that runs its Save or Load, lives for that call and releases what
// it holds when it goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "YDKPtr.h"
#include "YOSIWBDocument.h"
#include "YOSLeftOutParts.h"
#include "YOSIO.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

class YOMIWBPackage;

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

// What one load left out, by reason: one line says it at the end.
struct YOMIWBSkipped
{
    // Pictures, media and linked files the archive does not hold.
    int missingMedia = 0;
    // Entries past the limits, refused unread.
    int tooLarge = 0;
    // Pictures that do not decode, or that are too large to.
    int refusedImages = 0;
    // Elements the object model made nothing of.
    int unmade = 0;
    // Sounds of a process without a multimedia system.
    int silentSounds = 0;
};

struct YOM_BECTA_LOAD_CONTEXT
{
    // The file being read (not held): entries, copies, the unpack folder.
    YOMIWBPackage* package = nullptr;
    // The pictures loaded, by entry (null: refused), and the clips made, by
    // entry (possibly empty): each entry is read once per load.
    std::map<std::wstring, YDKPtr<YGSImage>> images;
    std::map<std::wstring, YDKPtr<YMSMultimediaClip>> clips;
    // The document being read.
    YDKPtr<YOSIWBDocument> document;
    // The caller's receiver (not held).
    YOMProgressReceiver* progress = nullptr;
    // What makes clips of sounds; none without a multimedia plug-in.
    YDKPtr<YMSMultimediaFactory> multimedia;
    // The view box's origin, taken off every position, and the page size.
    float originX = 0.0f;
    float originY = 0.0f;
    float pageWidth = YOM_DEFAULT_PAGE_WIDTH;
    float pageHeight = YOM_DEFAULT_PAGE_HEIGHT;
    // The native objects of group members read on the current page, by
    // element id, until their group is made; the groups (by their place in
    // the document) that were made, and those a member of which came since
    // the last group step.
    std::map<std::wstring, YDKPtr<YOMObject>> waiting;
    std::vector<bool> groupsMade;
    std::vector<size_t> touched;
    // The group each member id belongs to (the first that lists it).
    std::map<std::wstring, size_t> groupOf;
    YOMIWBSkipped skipped;
    // The file's parts left out by name, for the user (YOMFacets.h).
    YOSLeftOutParts leftOut;
};
