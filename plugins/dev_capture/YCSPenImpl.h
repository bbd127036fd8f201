// Pens, styluses and erasers, and the pen factory.
//
// A pen registers with the pen manager when it is made. Its count changes
// atomically: pens are used from device threads, event-host threads and the
// GTK thread. When a release leaves only the system's three references (the
// manager's list entry and hold, and the subscription of the manager's
// listener to the pen's source), the pen is saved (owner process) and leaves
// the manager, exactly once.
#pragma once

#include <atomic>
#include <string>
#include <type_traits>

#include "YCSCaptureGlobals.h"
#include "YDKRegistryKey.h"

class YCSPenCoreImpl
{
public:
    YCSPenCoreImpl(uint32_t penType, uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon);
    virtual ~YCSPenCoreImpl() = default;
    YCSPenCoreImpl(const YCSPenCoreImpl&) = delete;
    YCSPenCoreImpl& operator=(const YCSPenCoreImpl&) = delete;

    // "Style"; a stylus adds "Width" and "Color".
    virtual void SaveRecord(YDKRegistryKey& folder);
    virtual void LoadRecord(YDKRegistryKey& folder);

    // The pen core of a pen of this system, or null (no reference).
    static YCSPenCoreImpl* FromPen(YCSPen* pen);

    // Names the pen, makes its source, reads its record and registers it.
    // `keyMiddle` goes between the pen id and the sub id of its key.
    void Initialize(YCSPen* pen, const std::wstring& name, const wchar_t* typeWord, const std::wstring& keyMiddle);
    // Writes the record of a persistent pen (owner process only).
    void Save();

    int32_t Retain() { return YCSIncrement(&m_nRefCount); }
    int32_t Release();
    YOSBOOL GetName(YOSString** out);
    YOSBOOL GetIcon(YOSObject** out);
    uint32_t GetPenType() const { return m_nType; }
    uint32_t GetFlags() const { return static_cast<uint32_t>(__atomic_load_n(&m_nFlags, __ATOMIC_ACQUIRE)); }
    YOSBOOL ModifyFlags(uint32_t remove, uint32_t add);
    uint32_t GetInstanceNumber() const { return m_nInstanceNumber; }
    uint32_t GetPenID() const { return m_nPenID; }
    uint32_t GetSubID() const { return m_nSubID; }
    YOSBOOL GetEventSource(YOSEventSource** out) { return YCSHandOut(m_oEventSource.Get(), out); }

    // For the manager.
    YCSPen* GetPen() const { return m_pPen; }
    YOSEventSource* GetSource() const { return m_oEventSource; }
    void SetInstanceNumber(uint32_t number) { m_nInstanceNumber = number; }
    int32_t GetReferenceCount() const { return __atomic_load_n(&m_nRefCount, __ATOMIC_ACQUIRE); }
    bool ClaimRemoval() { return YCSClaimOnce(m_bRemoved); }
    void ReturnRemoval() { m_bRemoved.store(false); }

protected:
    // Stores a 32-bit word atomically and answers whether it changed.
    static int32_t Exchange(int32_t* cell, int32_t value);
    YOSBOOL PostChange(uint32_t groupAndCode);

private:
    int32_t m_nRefCount = 1;
    const uint32_t m_nPenID;
    const uint32_t m_nSubID;
    int32_t m_nFlags;
    // Bits 0x01 and 0x02 as made: a stored style never changes them.
    const uint32_t m_nCreatedFlags;
    uint32_t m_nInstanceNumber = 0;
    YCSPen* m_pPen = nullptr;
    YDKPtr<YOSObject> m_oIcon;
    // Read by any thread, set while the pen is made.
    std::wstring m_name;
    const wchar_t* m_pTypeWord = L"";
    std::wstring m_key;
    YDKPtr<YOSEventSource> m_oEventSource;
    const uint32_t m_nType;
    std::atomic<bool> m_bRemoved{false};
};

// A pen interface answered by the core.
template <class Interface> class YCSPenBase : public Interface, public YCSPenCoreImpl
{
public:
    using YCSPenCoreImpl::YCSPenCoreImpl;

    int32_t Retain() override { return YCSPenCoreImpl::Retain(); }
    int32_t Release() override { return YCSPenCoreImpl::Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out != nullptr && YOSIsEqualId(id, YCS_PEN_CORE))
        {
            *out = static_cast<YCSPenCoreImpl*>(this);
            return 1;
        }
        if constexpr (std::is_same_v<Interface, YCSPen>)
            return YOSQueryInterfaceAs<YCSPen>(this, id, out);
        else
            return YOSQueryInterfaceAs<Interface, YCSPen>(this, id, out);
    }
    YOSBOOL GetName(YOSString** out) override { return YCSPenCoreImpl::GetName(out); }
    YOSBOOL GetIcon(YOSObject** out) override { return YCSPenCoreImpl::GetIcon(out); }
    uint32_t GetPenType() override { return YCSPenCoreImpl::GetPenType(); }
    uint32_t GetFlags() override { return YCSPenCoreImpl::GetFlags(); }
    YOSBOOL ModifyFlags(uint32_t remove, uint32_t add) override { return YCSPenCoreImpl::ModifyFlags(remove, add); }
    uint32_t GetInstanceNumber() override { return YCSPenCoreImpl::GetInstanceNumber(); }
    uint32_t GetPenID() override { return YCSPenCoreImpl::GetPenID(); }
    uint32_t GetSubID() override { return YCSPenCoreImpl::GetSubID(); }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YCSPenCoreImpl::GetEventSource(out); }
};

class YCSPenImpl final : public YCSPenBase<YCSPen>
{
public:
    YCSPenImpl(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon);
};

class YCSEraserImpl final : public YCSPenBase<YCSEraser>
{
public:
    YCSEraserImpl(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, float size);
    float GetSize() override { return m_fSize; }

private:
    const float m_fSize;
};

class YCSStylusImpl final : public YCSPenBase<YCSStylus>
{
public:
    YCSStylusImpl(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, uint32_t stylusId, uint32_t color,
                  float width);

    void SaveRecord(YDKRegistryKey& folder) override;
    void LoadRecord(YDKRegistryKey& folder) override;

    uint32_t GetStylusID() override { return m_nStylusID; }
    uint32_t GetColor() override;
    YOSBOOL SetColor(uint32_t color) override;
    uint32_t GetDefaultColor() override { return m_nDefaultColor; }
    float GetWidth() override;
    YOSBOOL SetWidth(float width) override;
    float GetDefaultWidth() override { return m_fDefaultWidth; }
    YOSBOOL RestoreDefaults() override;

private:
    // The float's bits, exchanged atomically.
    int32_t m_nWidth;
    int32_t m_nColor;
    const uint32_t m_nStylusID;
    const float m_fDefaultWidth;
    const uint32_t m_nDefaultColor;
};

// Every creation goes to the pen manager.
class YCSPenFactoryImpl final : public YCSCounted<YCSPenFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreatePen(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, YCSPen** out) override;
    YOSBOOL CreateStylus(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, uint32_t stylusId,
                         uint32_t color, float width, YCSStylus** out) override;
    YOSBOOL CreateEraser(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, float size,
                         YCSEraser** out) override;
};

// The display names of pens, from the module's string table.
std::wstring YCSStylusName(uint32_t stylusId);
std::wstring YCSEraserName(float size);
