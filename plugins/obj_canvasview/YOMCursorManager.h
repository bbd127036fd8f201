// The cursor pictures of the object view's windows by number (1-22 from the
// module's image table, 23 a blank 16 x 16) with their hot spots, each read
// on its first use. Made once per process by the module; used on the UI
// thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <utility>

#include "YDKCounted.h"
#include "YOSInterface.h"

class YGSImage;

class YOMCursorManager : public YDKCounted<YOSInterface>
{
public:
    YOMCursorManager();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // The image of the number, kept by the manager (not retained for the
    // caller), or null; only with an image is its hot spot written.
    YGSImage* GetCursor(uint32_t number, float* hotSpot);

private:
    ~YOMCursorManager();

    std::map<uint32_t, YGSImage*> m_images;                 // retained; may be null; filled as asked
    std::map<uint32_t, std::pair<float, float>> m_hotSpots;
};
