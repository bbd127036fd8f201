/*
 * Wraps the kit's YOSString object in a C++ value type that holds a single pointer. The pointer
 * may be null, which stands for an empty string, and EnsureObject creates the object when a method
 * first needs one. Narrow, 16-bit and 32-bit text goes through the system service's converters on
 * the way in, and the two buffer classes at the end convert wide text back out. The object factory
 * and the system service come from globals that must be bound before they are needed, or the
 * process aborts.
 */
#include "YDKString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "YDKGlobals.h"

namespace ydkstring
{
// Strings exist only inside a library whose kit is bound; using one earlier
// is a start-up fault that must not turn into a stray null dereference.
[[noreturn]] void Unbound(const char* service)
{
    std::fprintf(stderr, "YDKString used while the kit's %s is not bound\n", service);
    std::abort();
}

// The global is looked up on each call rather than cached. Callers need no null check, because
// Unbound does not return.
YOSObjectFactory* Factory()
{
    YOSObjectFactory* factory = g_oObjectFactory.Get();
    if (factory == nullptr)
        Unbound("object factory");
    return factory;
}

YOSSystem* System()
{
    YOSSystem* system = g_oSystem.Get();
    if (system == nullptr)
        Unbound("system service");
    return system;
}

// The caller takes over the one reference that CreateString hands out. A factory that yields no
// object is treated like an unbound one, so the result is never null.
YOSString* NewString(const wchar_t* text)
{
    YOSString* object = nullptr;
    Factory()->CreateString(text, &object);
    if (object == nullptr)
        Unbound("object factory");
    return object;
}

// The two-step conversion into wide text: measure, then convert into an
// array of that length plus one. An empty or failed conversion gives null.
template <class Convert> YOSString* NewConvertedString(Convert convert)
{
    // The array is sized from this first call, so convert must give the same length both times. A
    // length of 3 makes four elements, with the terminator at index 3.
    const uint32_t length = convert(nullptr);
    if (length == 0)
        return nullptr;
    wchar_t* buffer = new wchar_t[length + 1];
    // Terminated before and after the conversion: a converter that writes nothing leaves an empty
    // string, and one that adds no terminator is still closed.
    buffer[0] = 0;
    convert(buffer);
    buffer[length] = 0;
    YOSString* object = NewString(buffer);
    delete[] buffer;
    return object;
}

// The same measuring conversion out of wide text; never answers null.
template <class Unit, class Convert> Unit* NewUnits(const wchar_t* text, Convert convert)
{
    // Null or empty text skips both conversions and yields a one-unit array holding just the
    // terminator. The array comes from new[], so its owner must free it with delete[].
    uint32_t length = 0;
    if (text != nullptr && text[0] != 0)
        length = convert(nullptr, text);
    Unit* units = new Unit[length + 1];
    units[0] = 0;
    if (length != 0)
        convert(units, text);
    units[length] = 0;
    return units;
}

const wchar_t* OrEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}
} // namespace ydkstring

// Null text creates nothing and needs no bound factory, while an empty literal creates an object
// at once.
YDKString::YDKString(const wchar_t* text) : m_pObject(nullptr)
{
    if (text != nullptr)
        m_pObject = ydkstring::NewString(text);
}

YDKString::YDKString(const char* text) : m_pObject(nullptr)
{
    if (text == nullptr)
        return;
    YOSSystem* system = ydkstring::System();
    // Empty text measures as 0 and leaves the pointer null, which later reads as an empty string.
    m_pObject = ydkstring::NewConvertedString(
        [&](wchar_t* destination) { return system->UTF8ToWide(destination, text); });
}

YDKString::YDKString(const uint16_t* text) : m_pObject(nullptr)
{
    if (text == nullptr)
        return;
    YOSSystem* system = ydkstring::System();
    m_pObject = ydkstring::NewConvertedString(
        [&](wchar_t* destination) { return system->UTF16ToWide(destination, text, -1); });
}

YDKString::YDKString(const uint32_t* text) : m_pObject(nullptr)
{
    if (text == nullptr)
        return;
    YOSSystem* system = ydkstring::System();
    // The cast reads the 32-bit units as wide characters, so it counts on a four-byte wchar_t.
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text);
    m_pObject = ydkstring::NewConvertedString(
        [&](wchar_t* destination) { return system->CopyWide(destination, wide, -1); });
}

YDKString::YDKString(wchar_t ch) : m_pObject(nullptr)
{
    EnsureObject()->Assign(ch);
}

// Clones the object instead of sharing it. The caller's reference is neither taken over nor
// released.
YDKString::YDKString(YOSString* object) : m_pObject(nullptr)
{
    if (object == nullptr)
        return;
    YOSObject* copy = nullptr;
    object->Clone(&copy);
    m_pObject = static_cast<YOSString*>(copy);
}

YDKString::YDKString(const YDKString& other) : m_pObject(nullptr)
{
    YOSObject* copy = nullptr;
    // Copying a string whose pointer is null gives the source an empty object too, so even this
    // copy needs the factory.
    other.EnsureObject()->Clone(&copy);
    m_pObject = static_cast<YOSString*>(copy);
}

YDKString::~YDKString()
{
    if (m_pObject != nullptr)
        m_pObject->Release();
}

YDKString& YDKString::operator=(const YDKString& other)
{
    // Without this test Assign would be handed the buffer of the very object it is overwriting.
    if (this == &other)
        return *this;
    const wchar_t* text = other.GetBuffer();
    EnsureObject()->Assign(text);
    return *this;
}

YDKString& YDKString::operator=(YDKString&& other) noexcept
{
    if (this != &other)
    {
        // The source is left null, which is a valid empty string. The old object is released last,
        // when the member no longer points at it.
        YOSString* old = m_pObject;
        m_pObject = other.m_pObject;
        other.m_pObject = nullptr;
        if (old != nullptr)
            old->Release();
    }
    return *this;
}

// Const methods call this too, so a mere read of a null string can allocate and write the member.
YOSString* YDKString::EnsureObject() const
{
    if (m_pObject == nullptr)
    {
        YOSString* object = nullptr;
        ydkstring::Factory()->CreateEmptyString(&object);
        if (object == nullptr)
            ydkstring::Unbound("object factory");
        m_pObject = object;
    }
    return m_pObject;
}

// Gives kit calls an address to store a new object in. The old reference is dropped first, since
// the call would overwrite the pointer; whatever is stored there belongs to this string, and the
// destructor releases it.
YOSString** YDKString::Reset()
{
    if (m_pObject != nullptr)
    {
        YOSString* old = m_pObject;
        m_pObject = nullptr;
        old->Release();
    }
    return &m_pObject;
}

uint32_t YDKString::GetLength() const
{
    return EnsureObject()->GetLength();
}

bool YDKString::IsEmpty() const
{
    return EnsureObject()->IsEmpty() != 0;
}

wchar_t YDKString::GetAt(uint32_t index) const
{
    return EnsureObject()->GetAt(index);
}

void YDKString::SetAt(uint32_t index, wchar_t ch)
{
    EnsureObject()->SetAt(index, ch);
}

// The pointer belongs to the string object, so it must not be used after this string is changed or
// destroyed.
const wchar_t* YDKString::GetBuffer() const
{
    return EnsureObject()->GetBuffer();
}

void YDKString::Clear()
{
    EnsureObject()->Clear();
}

bool YDKString::operator==(const YDKString& other) const
{
    // Both sides go through EnsureObject, so a null string and an empty one compare alike.
    YOSString* self = EnsureObject();
    return self->IsEqual(other.GetBuffer()) != 0;
}

bool YDKString::operator!=(const YDKString& other) const
{
    YOSString* self = EnsureObject();
    return self->IsNotEqual(other.GetBuffer()) != 0;
}

bool YDKString::operator==(const wchar_t* text) const
{
    return EnsureObject()->IsEqual(ydkstring::OrEmpty(text)) != 0;
}

bool YDKString::operator==(const char* text) const
{
    // The narrow text is converted into a temporary string for each comparison; null text counts
    // as empty.
    const YDKString other(text);
    return *this == other;
}

bool YDKString::operator<(const YDKString& other) const
{
    YOSString* self = EnsureObject();
    return self->IsLess(other.GetBuffer()) != 0;
}

bool YDKString::operator>(const YDKString& other) const
{
    YOSString* self = EnsureObject();
    return self->IsGreater(other.GetBuffer()) != 0;
}

bool YDKString::operator<=(const YDKString& other) const
{
    YOSString* self = EnsureObject();
    return self->IsLessOrEqual(other.GetBuffer()) != 0;
}

bool YDKString::operator>=(const YDKString& other) const
{
    YOSString* self = EnsureObject();
    return self->IsGreaterOrEqual(other.GetBuffer()) != 0;
}

void YDKString::MakeUpperCase()
{
    YOSString* object = EnsureObject();
    const uint32_t length = object->GetLength();
    // The mapping is one character to one, so the length read beforehand stays right. Which
    // letters change depends on the C locale in force.
    for (uint32_t i = 0; i < length; ++i)
        object->SetAt(i, static_cast<wchar_t>(std::towupper(static_cast<wint_t>(object->GetAt(i)))));
}

void YDKString::MakeLowerCase()
{
    YOSString* object = EnsureObject();
    const uint32_t length = object->GetLength();
    for (uint32_t i = 0; i < length; ++i)
        object->SetAt(i, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(object->GetAt(i)))));
}

YDKString YDKString::GetUpperCase() const
{
    YDKString copy(*this);
    copy.MakeUpperCase();
    return copy;
}

YDKString YDKString::GetLowerCase() const
{
    YDKString copy(*this);
    copy.MakeLowerCase();
    return copy;
}

void YDKString::Format(const wchar_t* format, ...)
{
    YOSString* object = EnsureObject();
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    // The first attempt uses up args, so the second needs a copy taken before it.
    va_list retry;
    va_copy(retry, args);
    wchar_t small[1024];
    // vswprintf reports a result that does not fit as negative, without the size needed, so a
    // larger fixed buffer is tried. A text of 2000 characters takes the second; past 4095
    // characters the old text stays.
    if (std::vswprintf(small, 1024, format, args) >= 0)
    {
        // Formatting ends in a local buffer before the object changes, so an argument may point
        // into this string's own text.
        object->Assign(small);
    }
    else
    {
        wchar_t large[4096];
        if (std::vswprintf(large, 4096, format, retry) >= 0)
            object->Assign(large);
    }
    va_end(retry);
    va_end(args);
}

YDKString operator+(const YDKString& left, const YDKString& right)
{
    // The result starts as a clone of left, so neither operand changes and both may be the same
    // string.
    YDKString result(left);
    result.EnsureObject()->Append(right.GetBuffer());
    return result;
}

YDKString operator+(const YDKString& left, const wchar_t* right)
{
    YDKString result(left);
    result.EnsureObject()->Append(ydkstring::OrEmpty(right));
    return result;
}

YDKString operator+(const YDKString& left, const char* right)
{
    return left + YDKString(right);
}

YDKString operator+(const YDKString& left, wchar_t right)
{
    return left + YDKString(right);
}

YDKString operator+(const YDKString& left, int right)
{
    // The longest int, -2147483648, takes 11 characters and a terminator.
    wchar_t number[32];
    std::swprintf(number, 32, L"%d", right);
    return left + YDKString(number);
}

YDKString operator+(const YDKString& left, double right)
{
    wchar_t number[64];
    // Up to 20 significant digits show the stored binary value: 0.5 stays 0.5, but 0.1 becomes
    // 0.10000000000000000555.
    std::swprintf(number, 64, L"%.20g", right);
    return left + YDKString(number);
}

YDKUTF8Buffer::YDKUTF8Buffer(const wchar_t* text)
    : m_pBytes(ydkstring::NewUnits<char>(text, [](char* destination, const wchar_t* source) {
          // Runs only for non-empty text, so an empty buffer can be made before the system service
          // is bound.
          return ydkstring::System()->WideToUTF8(destination, source);
      }))
{
}

YDKUTF16Buffer::YDKUTF16Buffer(const wchar_t* text)
    : m_pUnits(ydkstring::NewUnits<uint16_t>(text, [](uint16_t* destination, const wchar_t* source) {
          return ydkstring::System()->WideToUTF16(destination, source, -1);
      }))
{
}
