// The activity wizard's shared vocabulary: item modes, inclusion settings and
// item kinds, the reference that names one item of a bucket, and the number
// by which data-access handles know that the buckets were rebuilt.
#pragma once

#include <cstdint>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YDKString.h"

// Template intersect types: how a template combines its topics' values into
// buckets.
constexpr int32_t YIC_INTERSECT_NONE = 1;
constexpr int32_t YIC_INTERSECT_PARTIAL = 2;
constexpr int32_t YIC_INTERSECT_FULL = 3;

// Item modes: in text mode every individual item is usable, in image mode
// only those with a picture (group members always are).
constexpr int32_t YIC_ITEM_MODE_TEXT = 1;
constexpr int32_t YIC_ITEM_MODE_IMAGE = 2;

// Inclusion settings of an item; a filter of -1 takes any.
constexpr int32_t YIC_INCLUSION_INCLUDE = 1;
constexpr int32_t YIC_INCLUSION_EXCLUDE = 2;
constexpr int32_t YIC_INCLUSION_EITHER = 3;
constexpr int32_t YIC_INCLUSION_ANY = -1;

// Item kinds: one picture at most, or one member per picture.
constexpr int32_t YIC_ITEM_KIND_INDIVIDUAL = 1;
constexpr int32_t YIC_ITEM_KIND_GROUP = 2;

// The asset type of an item's pictures: primary type 1, secondary type 1,
// any tertiary type.
constexpr uint32_t YIC_ACTIVITY_PICTURE_TYPE = 0x10100;

inline bool YICIsValidItemMode(int32_t mode)
{
    return mode == YIC_ITEM_MODE_TEXT || mode == YIC_ITEM_MODE_IMAGE;
}

inline bool YICIsValidInclusion(int32_t setting)
{
    return setting == YIC_INCLUSION_INCLUDE || setting == YIC_INCLUSION_EXCLUDE || setting == YIC_INCLUSION_EITHER;
}

// Names one item of a bucket: the entity's key and the signature of the
// item's picture (empty for an item without a single picture).
struct YIC_ACTIVITY_ITEM_DTO
{
    YDKString name;
    YDKString signature;
};

inline int32_t YDKBoxCompare(const YIC_ACTIVITY_ITEM_DTO& a, const YIC_ACTIVITY_ITEM_DTO& b)
{
    if (a.name != b.name)
        return a.name < b.name ? -1 : 1;
    if (a.signature != b.signature)
        return a.signature < b.signature ? -1 : 1;
    return 0;
}

// What the steps compare items by: the picture's asset id (0 without a
// single picture) and the entity's id.
struct YIC_ACTIVITY_ITEM_IDS
{
    int32_t imageID = 0;
    int32_t entityID = 0;
};

inline bool operator==(const YIC_ACTIVITY_ITEM_IDS& a, const YIC_ACTIVITY_ITEM_IDS& b)
{
    return a.imageID == b.imageID && a.entityID == b.entityID;
}
inline bool operator!=(const YIC_ACTIVITY_ITEM_IDS& a, const YIC_ACTIVITY_ITEM_IDS& b)
{
    return !(a == b);
}

// The number of the current build of the buckets. Every data-access handle
// keeps the number it was made under and refuses to act once it differs;
// the activity data service answers it and outlives its handles' use.
class YICActivitySequenceSource
{
public:
    virtual ~YICActivitySequenceSource() {}
    virtual int32_t GetSequenceNumber() = 0;
};

// Whether a handle made under `sequence` may act: the service's number is
// still that one. Logs both numbers as an error under `unit` when not; a
// handle without a service never acts.
bool YICValidSequenceNumber(const char* unit, YICActivitySequenceSource* service, int32_t sequence);

// Log records of the wizard: flags 2, colour 0, no object, under the class
// name as source unit and the operation as function.
#define YIC_WIZARD_LOG(unit, level, ...)                                                                      \
    do                                                                                                        \
    {                                                                                                         \
        if (YOSDebug* wizardLogger_ = g_oDebug.Get())                                                         \
            wizardLogger_->LogFormat((unit), __LINE__, __FUNCTION__, (level), YOS_LOG_FLAG_SHARED, 0, nullptr, \
                                     __VA_ARGS__);                                                            \
    } while (0)

// The item's "KEY" property; empty for no item or no key.
YDKString YICItemKey(YICItem* item);
