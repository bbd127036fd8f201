// What a node keeps beyond its record: animation steps and their playback,
// a page's region areas and item list, a multimedia object's media. Made on
// first use; clones copy the table parts, never playback.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "YOMNode.h"

// The folder a loaded lesson unpacked its files into, shared by the document,
// its clones and every attachment and multimedia object pointing into it:
// removed when the last holder goes.
typedef std::shared_ptr<const std::string> YOMUnpackedFolder;

struct YOMAnimationStep
{
    uint32_t kind;
    YOM_TRANSITION step;
};

// What a frame needs of a kind playing on a node: when it started and the
// step in play, while the table stands as it was when that step was found
// (when it starts and ends, when its change starts, 1 / its duration, and
// where its effect starts: offset, factors or transparency).
struct YOMRunFrame
{
    uint32_t kind;
    float start;
    bool cached;
    uint32_t effect;
    float duration;
    float begin, end, moving, inverse;
    float from[2];
    float to[2]; // YOM_EFFECT_MOVE_TO: the offset it ends at
};

// A kind playing on a node: its frame, and where the step in play lies so
// that an update goes on from that step instead of scanning the table.
struct YOMAnimationRun : YOMRunFrame
{
    uint32_t cursor;    // index in steps of the step in play
    double cursorStart; // the time into the kind at which that step starts
    // The offset from rest where the kind began (a place a YOM_EFFECT_MOVE_TO
    // left it at) and where the step at the cursor begins.
    float origin[2];
    float carried[2];
};

// An object of a page's layers that carries facets, as a page's frame reads
// it: with its one running kind and rest corners copied when it can be
// posed without the node's facets ("quick"), else idle or for the full path.
struct YOMPlayer
{
    enum Path : uint8_t
    {
        kIdle,
        kQuick,
        kFull
    };
    YOMNode* node; // not held: followed only while the page's tree stamp stands
    Path path;
    uint8_t restAlpha;
    bool inked; // YOMNode::Inked of its kind
    YOMRunFrame run;
    YOSPOINT restFirst, restSecond, restCentre;
};

// The objects a page plays, listed once instead of walking its layers and
// every object's facets each frame. Listed again whenever the tree stamp
// moves, so that an object that left the page (and may be gone) is never
// followed; the copies are redone once playback of any of them changed.
struct YOMPlayers
{
    uint64_t tree = 0;
    bool stale = true;
    std::vector<YOMPlayer> list;
};

struct YOMFacets
{
    ~YOMFacets();

    // Playback, first so that a frame reads one line: the running kinds in
    // ascending order, the rest state while the node shows another (its
    // corners and transparency at hand), and what PushState saved.
    std::vector<YOMAnimationRun> running;
    std::unique_ptr<YOMNodeState> rest;
    YOSPOINT restFirst{0.0f, 0.0f}, restSecond{0.0f, 0.0f};
    uint8_t restAlpha = 255;
    bool restPoints = false;
    std::vector<YOMNodeState> pushed;
    float progress = 1.0f;
    // Where a YOM_EFFECT_MOVE_TO left the node, as an offset from rest,
    // shown while no kind runs.
    bool held = false;
    float heldOffset[2] = {0.0f, 0.0f};
    // Posed copies of the rest points, reused by later frames while nobody
    // else holds them; the one shown and the pose it shows.
    YOMPointsPtr posedPoints[2];
    const YOSPOINT* posedShown = nullptr;
    float posedPose[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Pages: the objects of their layers that may play.
    std::unique_ptr<YOMPlayers> players;

    // Animation table.
    std::vector<YOMAnimationStep> steps;
    std::map<uint32_t, uint32_t> options;

    // Region and item list (pages).
    std::vector<YOMRegionArea*> areas; // held
    bool regionActive = true;
    std::vector<YOSObject*> items; // held

    // Media (multimedia objects).
    std::wstring mediaPath;
    std::wstring mediaEntry;
    std::wstring mediaType;
    YGSImage* preview = nullptr;       // held
    YMSMultimediaClip* clip = nullptr; // held

    // Documents and multimedia objects: the unpacked folder their files lie
    // in, if any.
    YOMUnpackedFolder unpacked;
};

YOMFacets& YOMFacetsOf(YOMNode* node);
// Null when the node has none.
inline YOMFacets* YOMFacetsIf(YOMNode* node)
{
    return node->m_pFacets;
}
void YOMDropFacets(YOMFacets* facets);
// Copies the tables and media of `from` into `to`; a playing `from` gives
// its rest state.
void YOMCopyFacets(YOMNode* from, YOMNode* to);
// Tables, regions, items and media type, for Compare.
int32_t YOMCompareFacets(YOMNode* a, YOMNode* b);
// YOMAnimation for objects and pages, YOMRegion and YOMItemList for pages.
YOSBOOL YOMQueryFacet(YOMNode* node, const YOSIID& id, void** out);
// The state a save writes: the rest state while playing.
YOMNodeState YOMRestState(YOMNode* node);
// Animation kinds that can hold steps on the node.
bool YOMAnimates(YOMNode* node);

// Region areas and attachments made by the factory and the lesson reader.
YOMRegionArea* YOMCreateRegionArea(YOSShape* shape, const wchar_t* name, const wchar_t* value, uint32_t flags);
// An attachment inside an unpacked folder holds it.
YOMAttachment* YOMCreateAttachment(const wchar_t* path, bool folder, bool temporary,
                                   YOMUnpackedFolder unpacked = YOMUnpackedFolder());
// Media of a multimedia object node (kind YOM_OBJECT_MULTIMEDIA).
void YOMSetMedia(YOMNode* node, const wchar_t* path, const wchar_t* entry, const wchar_t* type, YGSImage* preview,
                 YMSMultimediaClip* clip, YOMUnpackedFolder unpacked = YOMUnpackedFolder());
// The file and type of a clip, and its preview when `preview` is given and
// still null (kept by the clip); false for a clip without a file.
bool YOMClipMedia(YMSMultimediaClip* clip, std::wstring& path, std::wstring& type, YGSImage** preview);
// A clip of a file of that type (a copy in the cache) from the multimedia
// plug-in; null, logged, without one.
YMSMultimediaClip* YOMCreateClipOfFile(const wchar_t* path, const wchar_t* type);
// The keeper value of an unpack folder (YOMObjectFactory::CreateUnpackFolder);
// null for no folder.
YOSObject* YOMCreateUnpackKeeper(YOMUnpackedFolder folder);
// The multimedia object class (YOMNode::Create).
YOMNode* YOMCreateMultimediaNode();
