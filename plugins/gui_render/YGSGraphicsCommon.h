// What the graphics plug-in's classes share: the module-wide state, the
// premultiplication tables, the graphics event and the error log.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "YDKGlobals.h"
#include "ygs/YGSGraphics.h"

class YGSImageManagerImpl;

// [alpha][colour]: floor(a * c / 255), and floor(c * 255 / a) clamped to 255
// (row 0 all zero). Built once per process by YGSBuildPremultiplyTables.
extern uint8_t YGSPremultiplyTable[256][256];
extern uint8_t YGSUnpremultiplyTable[256][256];
void YGSBuildPremultiplyTables();

// The Pango attribute type "par" of paragraph markup, registered once per
// process when the module object is made.
extern int YGSParAttributeType;
void YGSRegisterParAttributeType();

// The module's image manager while the module is initialised, else null;
// not retained.
YGSImageManagerImpl* YGSGetImageManager();
void YGSSetImageManager(YGSImageManagerImpl* manager);

// The process's number of YGS_EVENT_TYPE_GRAPHICS (0 before the module
// registered it).
uint32_t YGSGetGraphicsEventType();
void YGSSetGraphicsEventType(uint32_t number);

// Casts one graphics event (group 0, code 0 when flag is true, else 1)
// carrying the data; answers the caster's result.
YOSBOOL YGSPostGraphicsEvent(YOSEventCasterControl* caster, const void* data, bool flag);

// Errors of the plug-in: level 2, shared, colour 0, under the source and
// function names given.
void YGSLogError(const char* source, const char* function, const wchar_t* format, ...);

// False when the text holds a surrogate or a value above U+10FFFF, which no
// Unicode text does; null is the empty text.
bool YGSIsUnicode(const wchar_t* text);
// Wide text as UTF-8 through the system service; false (and nothing) when
// it is not Unicode.
bool YGSWideToUTF8(const wchar_t* text, std::string* out);
// The same for the characters [begin, end) of a text already checked.
std::string YGSWideRangeToUTF8(const wchar_t* begin, const wchar_t* end);

// Widths, areas and matrix entries within this of zero count as zero.
constexpr double YGS_ZERO = 0.0001;
inline bool YGSIsZero(double value)
{
    return value > -YGS_ZERO && value < YGS_ZERO;
}

// The reference count every object of the plug-in keeps.
class YGSRefCount
{
public:
    int32_t Increment() { return ++m_value; }
    int32_t Decrement() { return --m_value; }

private:
    std::atomic<int32_t> m_value{1};
};

#define YGS_IMPLEMENT_REFCOUNT()                                                                   \
    int32_t Retain() override { return m_refCount.Increment(); }                                   \
    int32_t Release() override                                                                     \
    {                                                                                              \
        const int32_t count = m_refCount.Decrement();                                              \
        if (count == 0)                                                                            \
            delete this;                                                                           \
        return count;                                                                              \
    }
