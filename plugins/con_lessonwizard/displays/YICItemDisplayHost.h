// What the item displays ask of the step that hosts them (the refine
// step): the item mode, the pictures of buckets and inclusion settings, the
// choice pool and its buckets, and the commands the displays' menus pass
// back. The host outlives its displays; they keep it without a reference.
// GTK thread only.
#pragma once

#include <cstdint>

#include "YDKObject.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "ygs/YGSGraphics.h"

class YICActivityBucketDAO;
class YOSArray;
class YOSList;
class YWSWindow;

// One bubble of the refine step: a bucket (null for the empty entry), its
// picture, the menu command that chooses it and its name.
struct YIC_BUCKET_INFO
{
    YDKPtr<YICActivityBucketDAO> bucket;
    YDKPtr<YGSImage> bubble;
    uint16_t commandId = 0;
    YDKString name;
};

// Boxes of bubbles are equal only when they are the same record.
inline int32_t YDKBoxCompare(const YIC_BUCKET_INFO& a, const YIC_BUCKET_INFO& b)
{
    return YDKCompareAddresses(&a, &b);
}

class YICItemDisplayHost
{
public:
    // 1 text, 2 pictures.
    virtual int32_t GetItemMode() = 0;
    // The 16 x 16 badge of an inclusion setting (1 include, 2 exclude),
    // retained; false for others.
    virtual YOSBOOL GetInclusionImage(int32_t setting, YGSImage** out) = 0;
    // The bubble of a bucket's name, retained; the text of "STR_EMPTY" gives
    // the empty bubble.
    virtual YOSBOOL GetBucketImage(const YDKString& name, YGSImage** out) = 0;
    // The display's menu chose a setting (1 include, 2 exclude, 3 clear)
    // for its selection.
    virtual void SetInclusion(int32_t setting, YWSWindow* display) = 0;
    // ---- the choice pool
    // The pool in page order (YICActivityItemDAO), not retained.
    virtual YOSList* GetChoicePool() = 0;
    virtual void SetChoicePool(YOSList* pool) = 0;
    // A new array of YDKObject<YIC_BUCKET_INFO>, in menu order.
    virtual YOSBOOL GetBucketInfos(YOSArray** out) = 0;
    // The bucket of a menu command, retained; false for the empty entry.
    virtual YOSBOOL GetBucketById(uint16_t commandId, YICActivityBucketDAO** out) = 0;
    // Replaces the pool's selected places by items of the bucket, or with
    // none takes them out of the pool.
    virtual void ReplaceSelectedItems(YICActivityBucketDAO* bucket) = 0;
    // The data service's current build of the buckets.
    virtual int32_t GetSequenceNumber() = 0;

protected:
    ~YICItemDisplayHost() = default;
};
