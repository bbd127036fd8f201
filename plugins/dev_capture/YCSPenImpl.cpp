/*
 * Holds what pens, styluses and erasers have in common: name, flags, stored record and the
 * reference count that ties them to the pen manager. Each constructor fills its own fields and
 * then calls Initialize, which makes the event source, reads the record of a persistent pen and
 * registers the pen last. Setters swap one 32-bit word atomically and post an event on the pen's
 * source when the value differs; the manager listens there and, in the owner process, can save the
 * pen in answer. The factory passes its requests to the manager, which constructs a pen only when
 * it finds no matching one.
 */
#include "YCSPenImpl.h"

#include <cstring>
#include <cwchar>

#include "YCSDeviceRecords.h"
#include "YCSPenManagerImpl.h"
#include "YOSRegistry.h"

namespace ycspen
{
// Bits a stored style leaves as the pen was made.
constexpr uint32_t kCreatedBits = 0x01 | 0x02;
// Bits fixed when a pen is made: its record and its connection.
constexpr uint32_t kFixedBits = YCS_PEN_DIRECT | YCS_PEN_PERSISTENT;

// Copies the bit pattern instead of converting the number: 1.5f becomes 0x3FC00000, not 1. A width
// can so go through the same 32-bit exchange as a colour.
int32_t FloatBits(float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float BitsFloat(int32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Padded to eight digits, so that registry keys built from it have one fixed form: 0x2A gives
// 0x0000002A.
std::wstring Hex(uint32_t value)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08X", value);
    return text;
}

YDKRegistryKey PenFolder(const wchar_t* typeWord, const std::wstring& key, bool create)
{
    return YCSOpenGlobalFolder({L"YCS", L"Pen", typeWord, key}, create);
}

// The name and a blank before a string-table text.
std::wstring WithKind(const std::wstring& name, const wchar_t* kindKey)
{
    return name + L" " + YCSModuleText(kindKey);
}
} // namespace ycspen

std::wstring YCSStylusName(uint32_t stylusId)
{
    wchar_t key[32];
    std::swprintf(key, 32, L"STR_STYLUS_0X%08X", stylusId);
    std::wstring name = YCSModuleText(key);
    if (name.empty())
        name = ycspen::Hex(stylusId);
    return ycspen::WithKind(name, L"STR_STYLUS");
}

std::wstring YCSEraserName(float size)
{
    wchar_t key[64];
    std::swprintf(key, 64, L"STR_ERAESR_%.2f", static_cast<double>(size));
    std::wstring name = YCSModuleText(key);
    if (name.empty())
    {
        // Sizes are inches, shown in centimetres outside "en_us".
        const double shown = YCSIsUSEnglishLocale() ? size : size * 2.54;
        // A size of 0.5 without a text of its own reads 0.50 in en_us and 1.27 elsewhere.
        wchar_t text[64];
        std::swprintf(text, 64, L"%.2f", shown);
        name = text;
    }
    return ycspen::WithKind(name, L"STR_ERASER");
}

// ---- YCSPenCoreImpl

YCSPenCoreImpl::YCSPenCoreImpl(uint32_t penType, uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon)
    : m_nPenID(penId), m_nSubID(subId), m_nFlags(static_cast<int32_t>(flags)),
      m_nCreatedFlags(flags & ycspen::kCreatedBits), m_oIcon(YCSCopyOf<YOSObject>(icon)), m_nType(penType)
{
}

// The cast from void* is right only because QueryInterface stores a YCSPenCoreImpl pointer for
// this id. It adds no reference, so the caller must keep the pen alive and must not release the
// result.
YCSPenCoreImpl* YCSPenCoreImpl::FromPen(YCSPen* pen)
{
    void* core = nullptr;
    if (pen == nullptr || !pen->QueryInterface(YCS_PEN_CORE, &core))
        return nullptr;
    return static_cast<YCSPenCoreImpl*>(core);
}

// Must be called from the body of the most derived constructor: LoadRecord is virtual and reaches
// the stylus's version only then, and the values it overwrites must already be initialized.
void YCSPenCoreImpl::Initialize(YCSPen* pen, const std::wstring& name, const wchar_t* typeWord,
                                const std::wstring& keyMiddle)
{
    m_pPen = pen;
    m_name = name;
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(pen, nullptr, &m_oEventSource);
    m_pTypeWord = typeWord;
    // Pen 0x12 with sub id 1 gets 0x00000012-0x00000001 as a generic pen; for a stylus 0x802 the
    // middle part makes it 0x00000012-0x00000802-0x00000001.
    m_key = ycspen::Hex(m_nPenID) + L"-" + keyMiddle + (keyMiddle.empty() ? L"" : L"-") + ycspen::Hex(m_nSubID);
    if ((GetFlags() & YCS_PEN_PERSISTENT) != 0)
    {
        YDKRegistryKey folder = ycspen::PenFolder(m_pTypeWord, m_key, false);
        if (!folder.IsNull())
        {
            LoadRecord(folder);
            // A stored style has replaced the whole flag word, so the two creation bits are put
            // back: made with 0x01 and stored as 0x12, the pen ends with 0x11.
            const uint32_t flags = (GetFlags() & ~ycspen::kCreatedBits) | m_nCreatedFlags;
            Exchange(&m_nFlags, static_cast<int32_t>(flags));
        }
    }
    // Registration comes last because other threads can find the pen from here on; its name, key,
    // source and loaded values must be complete.
    if (g_pYCSPenManager != nullptr)
        g_pYCSPenManager->RegisterPen(this);
}

int32_t YCSPenCoreImpl::Release()
{
    const int32_t count = YCSReleaseRegistered(&m_nRefCount, [this] {
        // Read once into a local, so that the null test and the later call use the same pointer.
        YCSPenManagerImpl* manager = g_pYCSPenManager;
        if (manager == nullptr)
            return YCSLastRelease::LetGo;
        return YCSLeaveManager(this, [&] { return manager->UnregisterPen(this); });
    });
    // The count is kept in a local because no member may be touched after the delete. The virtual
    // destructor lets the core delete the whole pen.
    if (count == 0)
        delete this;
    return count;
}

// Returns the value the cell held before, which the setters compare with the new one.
int32_t YCSPenCoreImpl::Exchange(int32_t* cell, int32_t value)
{
    if (!g_oThreadExchange.IsNull())
        return g_oThreadExchange->Exchange(cell, value);
    return __atomic_exchange_n(cell, value, __ATOMIC_ACQ_REL);
}

YOSBOOL YCSPenCoreImpl::PostChange(uint32_t groupAndCode)
{
    return YCSFirePenEvent(m_oEventSource, m_pPen, groupAndCode);
}

YOSBOOL YCSPenCoreImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_name.empty())
        return 0;
    return YCSNewString(m_name.c_str(), out);
}

YOSBOOL YCSPenCoreImpl::GetIcon(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    *out = m_oIcon;
    return *out != nullptr;
}

// Refuses the whole request when it names a fixed bit in either mask. A bit in both masks ends up
// set, as the removal is applied first. A request that changes nothing succeeds without an event.
YOSBOOL YCSPenCoreImpl::ModifyFlags(uint32_t remove, uint32_t add)
{
    if (((remove | add) & ycspen::kFixedBits) != 0)
        return 0;
    int32_t old = __atomic_load_n(&m_nFlags, __ATOMIC_ACQUIRE);
    int32_t word = 0;
    // A failed exchange reloads old with the current word, so the masks are applied again and a
    // change made by another thread meanwhile is kept.
    do
    {
        word = static_cast<int32_t>((static_cast<uint32_t>(old) & ~remove) | add);
        if (word == old)
            return 1;
    } while (!__atomic_compare_exchange_n(&m_nFlags, &old, word, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE));
    PostChange(YCS_PEN_CHANGED_FLAGS);
    return 1;
}

void YCSPenCoreImpl::Save()
{
    if (!g_bYCSOwner || (GetFlags() & YCS_PEN_PERSISTENT) == 0)
        return;
    YDKRegistryKey folder = ycspen::PenFolder(m_pTypeWord, m_key, true);
    if (!folder.IsNull())
        SaveRecord(folder);
}

void YCSPenCoreImpl::SaveRecord(YDKRegistryKey& folder)
{
    folder.SetUInt(L"Style", GetFlags());
}

// Stores without posting a change, since this is the pen's starting state. A missing value leaves
// the flags as they were made.
void YCSPenCoreImpl::LoadRecord(YDKRegistryKey& folder)
{
    uint32_t style = 0;
    if (folder.GetUInt(L"Style", &style))
        Exchange(&m_nFlags, static_cast<int32_t>(style));
}

// ---- the three kinds

YCSPenImpl::YCSPenImpl(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon)
    : YCSPenBase<YCSPen>(YCS_PEN_GENERIC, penId, subId, flags, icon)
{
    Initialize(this, YCSModuleText(L"STR_PEN"), L"Generic", L"");
}

YCSEraserImpl::YCSEraserImpl(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, float size)
    : YCSPenBase<YCSEraser>(YCS_PEN_ERASER, penId, subId, flags, icon), m_fSize(size)
{
    // The size's own bits: sizes that differ in the last bit are two erasers.
    Initialize(this, YCSEraserName(size), L"Eraser", ycspen::Hex(static_cast<uint32_t>(ycspen::FloatBits(size))));
}

// The width and colour passed in serve twice: as current values, which a stored record may
// replace, and as defaults, which stay as given for RestoreDefaults.
YCSStylusImpl::YCSStylusImpl(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, uint32_t stylusId,
                             uint32_t color, float width)
    : YCSPenBase<YCSStylus>(YCS_PEN_STYLUS, penId, subId, flags, icon), m_nWidth(ycspen::FloatBits(width)),
      m_nColor(static_cast<int32_t>(color)), m_nStylusID(stylusId), m_fDefaultWidth(width), m_nDefaultColor(color)
{
    Initialize(this, YCSStylusName(stylusId), L"Stylus", ycspen::Hex(stylusId));
}

void YCSStylusImpl::SaveRecord(YDKRegistryKey& folder)
{
    folder.SetFloat(L"Width", GetWidth());
    folder.SetUInt(L"Color", GetColor());
    YCSPenCoreImpl::SaveRecord(folder);
}

void YCSStylusImpl::LoadRecord(YDKRegistryKey& folder)
{
    float width = 0;
    // Each value is read on its own: a record with only a colour keeps the width given to the
    // constructor.
    if (folder.GetFloat(L"Width", &width))
        Exchange(&m_nWidth, ycspen::FloatBits(width));
    uint32_t color = 0;
    if (folder.GetUInt(L"Color", &color))
        Exchange(&m_nColor, static_cast<int32_t>(color));
    YCSPenCoreImpl::LoadRecord(folder);
}

uint32_t YCSStylusImpl::GetColor()
{
    return static_cast<uint32_t>(__atomic_load_n(&m_nColor, __ATOMIC_ACQUIRE));
}

YOSBOOL YCSStylusImpl::SetColor(uint32_t color)
{
    // Comparing with the value actually replaced means that, of two threads setting the same new
    // colour, only the first posts the event.
    if (Exchange(&m_nColor, static_cast<int32_t>(color)) != static_cast<int32_t>(color))
        PostChange(YCS_PEN_CHANGED_COLOR);
    return 1;
}

float YCSStylusImpl::GetWidth()
{
    return ycspen::BitsFloat(__atomic_load_n(&m_nWidth, __ATOMIC_ACQUIRE));
}

// The new bits are stored even when no event follows: going from 0.0 to -0.0 changes the word, but
// the two compare equal.
YOSBOOL YCSStylusImpl::SetWidth(float width)
{
    // Compared as floats: a NaN differs from everything, itself included.
    if (ycspen::BitsFloat(Exchange(&m_nWidth, ycspen::FloatBits(width))) != width)
        PostChange(YCS_PEN_CHANGED_WIDTH);
    return 1;
}

// Two separate exchanges with up to two events, so another thread can briefly see the default
// colour with the old width.
YOSBOOL YCSStylusImpl::RestoreDefaults()
{
    if (!SetColor(GetDefaultColor()))
        return 0;
    return SetWidth(GetDefaultWidth());
}

// ---- YCSPenFactoryImpl

YOSBOOL YCSPenFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCSPenFactory>(this, id, out);
}

// May hand out a pen that already exists; flags and icon then have no effect. Without a manager
// the result is null and 0.
YOSBOOL YCSPenFactoryImpl::CreatePen(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, YCSPen** out)
{
    if (out == nullptr)
        return 0;
    *out = g_pYCSPenManager != nullptr ? g_pYCSPenManager->MakePen(penId, subId, flags, icon) : nullptr;
    return *out != nullptr;
}

// For a stylus already listed, the colour and width given here are ignored too; it keeps its
// current ones.
YOSBOOL YCSPenFactoryImpl::CreateStylus(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon,
                                        uint32_t stylusId, uint32_t color, float width, YCSStylus** out)
{
    if (out == nullptr)
        return 0;
    *out = g_pYCSPenManager != nullptr
               ? g_pYCSPenManager->MakeStylus(penId, subId, flags, icon, stylusId, color, width)
               : nullptr;
    return *out != nullptr;
}

YOSBOOL YCSPenFactoryImpl::CreateEraser(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, float size,
                                        YCSEraser** out)
{
    if (out == nullptr)
        return 0;
    *out = g_pYCSPenManager != nullptr ? g_pYCSPenManager->MakeEraser(penId, subId, flags, icon, size) : nullptr;
    return *out != nullptr;
}
