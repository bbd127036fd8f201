/*
 * Holds the plug-in's shared state and small helpers. The tables and the Pango type are filled in
 * once by their build and register calls, which have to run before the values are used; the image
 * manager and the event type are plain atomics with a setter and a getter. The text helpers check
 * for Unicode before they convert, and the event and log calls do nothing when their service is
 * absent.
 */
#include "YGSGraphicsCommon.h"

#include <pango/pango.h>

#include "YDKPlatform.h"

#include <cstdarg>
#include <cwchar>
#include <mutex>

uint8_t YGSPremultiplyTable[256][256];
uint8_t YGSUnpremultiplyTable[256][256];
int YGSParAttributeType = 0;

namespace
{
std::atomic<YGSImageManagerImpl*> g_imageManager{nullptr};
std::atomic<uint32_t> g_graphicsEventType{0};
std::once_flag g_tablesBuilt;
std::once_flag g_parRegistered;
} // namespace

void YGSBuildPremultiplyTables()
{
    std::call_once(g_tablesBuilt, [] {
        for (int a = 0; a < 256; ++a)
        {
            for (int c = 0; c < 256; ++c)
            {
                // Integer division drops the fraction, so a round trip can lose a step: alpha 128
                // and colour 200 give 100 here, and 100 comes back as 199.
                YGSPremultiplyTable[a][c] = static_cast<uint8_t>(a * c / 255);
                // A colour above its alpha cannot come from a premultiplied
                // pixel; clamping keeps it bright instead of wrapping round.
                const int straight = a == 0 ? 0 : c * 255 / a;
                YGSUnpremultiplyTable[a][c] = static_cast<uint8_t>(straight > 255 ? 255 : straight);
            }
        }
    });
}

void YGSRegisterParAttributeType()
{
    std::call_once(g_parRegistered, [] { YGSParAttributeType = pango_attr_type_register("par"); });
}

YGSImageManagerImpl* YGSGetImageManager()
{
    return g_imageManager.load();
}

void YGSSetImageManager(YGSImageManagerImpl* manager)
{
    g_imageManager.store(manager);
}

uint32_t YGSGetGraphicsEventType()
{
    return g_graphicsEventType.load();
}

void YGSSetGraphicsEventType(uint32_t number)
{
    g_graphicsEventType.store(number);
}

YOSBOOL YGSPostGraphicsEvent(YOSEventCasterControl* caster, const void* data, bool flag)
{
    if (caster == nullptr || g_oEventFactory.IsNull())
        return 0;
    YOS_EVENT_RECORD record{};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(YGSGetGraphicsEventType(), 0, flag ? 0 : 1);
    record.sender = nullptr;
    record.senderAccessor = YOSEventValueAccessor;
    record.data = const_cast<void*>(data);
    record.dataAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateEvent(&record, &event) || event.IsNull())
        return 0;
    return caster->Cast(event);
}

void YGSLogError(const char* source, const char* function, const wchar_t* format, ...)
{
    YOSDebug* logger = g_oDebug.Get();
    if (logger == nullptr)
        return;
    wchar_t text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vswprintf(text, sizeof(text) / sizeof(text[0]), format, arguments);
    va_end(arguments);
    // The finished text goes in as an argument, not as the format, so a percent sign in it is not
    // read again as a conversion.
    logger->LogFormat(source, 0, function, YOS_LOG_ERROR, YOS_LOG_FLAG_SHARED, 0, nullptr, L"%ls", text);
}

bool YGSIsUnicode(const wchar_t* text)
{
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p)
    {
        // Where wchar_t is signed, the cast turns a negative value into a huge one, which the
        // range test refuses; 0xD83D is refused as a surrogate, 0x1F600 passes.
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

bool YGSWideToUTF8(const wchar_t* text, std::string* out)
{
    out->clear();
    if (!YGSIsUnicode(text))
        return false;
    if (text != nullptr)
        *out = YGSWideRangeToUTF8(text, text + std::wcslen(text));
    return true;
}

// The service takes a terminated string, hence the copy of the range; the first call, with a null
// buffer, gives the size and the second fills it.
std::string YGSWideRangeToUTF8(const wchar_t* begin, const wchar_t* end)
{
    const std::wstring piece(begin, end);
    YOSSystem* system = g_oSystem.Get();
    if (system == nullptr)
        return YDKToUTF8(piece.c_str());
    std::string bytes(system->WideToUTF8(nullptr, piece.c_str()), '\0');
    system->WideToUTF8(&bytes[0], piece.c_str());
    return bytes;
}
