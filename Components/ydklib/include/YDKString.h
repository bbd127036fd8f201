// The kit's string: a one-pointer handle to a core string object (wide,
// UTF-32 text) made by the bound object factory; conversions from and to
// UTF-8 and UTF-16 go through the bound system service.
//
// A null handle is the empty string. Every operation but construction,
// destruction and Reset first gives a null handle an empty object, so even
// reading a string may allocate. Two handles never share an object: copies,
// assignments and every result returned by value hold one of their own.
// A string is used by one thread at a time (the core object's count is
// plain); hand strings over between threads, never share them.
#pragma once

#include <cstddef>
#include <cstdint>

class YOSString;
template <class T> struct YDKObjectHandler;
template <class T, class H> class YDKArray;

namespace Glib
{
class ustring;
}

class YDKString
{
public:
    YDKString() : m_pObject(nullptr) {}
    YDKString(std::nullptr_t) : m_pObject(nullptr) {}
    // Null text gives the empty string.
    YDKString(const wchar_t* text);
    // UTF-8; null, empty or ill-formed text gives the empty string.
    YDKString(const char* text);
    // Zero-terminated UTF-16 in host byte order.
    explicit YDKString(const uint16_t* text);
    explicit YDKString(const char16_t* text) : YDKString(reinterpret_cast<const uint16_t*>(text)) {}
    // Zero-terminated UTF-32 in host byte order.
    explicit YDKString(const uint32_t* text);
    explicit YDKString(const char32_t* text) : YDKString(reinterpret_cast<const uint32_t*>(text)) {}
    explicit YDKString(wchar_t ch);
    // A copy of the object's text (never the object itself); null gives the empty string.
    explicit YDKString(YOSString* object);
    YDKString(const YDKString& other);
    // Takes the other's object; the other is left empty.
    YDKString(YDKString&& other) noexcept : m_pObject(other.m_pObject) { other.m_pObject = nullptr; }
    ~YDKString();

    // Copies the characters into this string's own object.
    YDKString& operator=(const YDKString& other);
    YDKString& operator=(YDKString&& other) noexcept;

    YDKString Clone() const { return YDKString(*this); }

    // The object, made empty when the handle was null.
    YOSString* EnsureObject() const;
    // Releases the object and answers the handle's address, so that the string
    // can receive a YOSString out-parameter and own the reference handed out.
    YOSString** Reset();

    uint32_t GetLength() const;
    bool IsEmpty() const;
    // No range checks: the index lies below the length.
    wchar_t GetAt(uint32_t index) const;
    wchar_t operator[](uint32_t index) const { return GetBuffer()[index]; }
    void SetAt(uint32_t index, wchar_t ch);
    // Zero-terminated; valid until the string next changes or dies.
    const wchar_t* GetBuffer() const;
    void Clear();

    // Case-sensitive, ordered by code-unit value, a proper prefix first.
    bool operator==(const YDKString& other) const;
    bool operator!=(const YDKString& other) const;
    bool operator==(const wchar_t* text) const;
    bool operator!=(const wchar_t* text) const { return !(*this == text); }
    // UTF-8; null compares as the empty string.
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const YDKString& other) const;
    bool operator>(const YDKString& other) const;
    bool operator<=(const YDKString& other) const;
    bool operator>=(const YDKString& other) const;

    // Case through towupper/towlower of the current locale.
    void MakeUpperCase();
    void MakeLowerCase();
    YDKString GetUpperCase() const;
    YDKString GetLowerCase() const;

    // Wide printf format (%ls wide text, %hs narrow text). The result replaces
    // the text when it fits in 4095 characters; otherwise the old text stays.
    void Format(const wchar_t* format, ...);

    // ---- Extraction, search, editing and splitting (YDKStringOps.cpp)
    // Positions and counts are in characters; searches answer -1 when nothing
    // is found. An extraction that cannot be satisfied throws a YDKString
    // holding the message, a line feed and where the check failed; the string
    // itself stays as it was. Patterns given as wide or UTF-8 text become
    // temporary strings.

    // At most count characters from start on; a negative count takes the
    // rest. start lies within the length.
    YDKString GetMid(int32_t start, int32_t count = -1) const;
    // The first (last) count characters; throws when count is negative or
    // above the length.
    YDKString GetLeft(int32_t count) const;
    YDKString GetRight(int32_t count) const;
    // The text before (after) the first occurrence of pattern; throws when
    // the string does not contain it.
    YDKString GetLeftFrom(const YDKString& pattern) const;
    YDKString GetLeftFrom(wchar_t pattern) const { return GetLeftFrom(YDKString(pattern)); }
    YDKString GetRightFrom(const YDKString& pattern) const;
    YDKString GetRightFrom(wchar_t pattern) const { return GetRightFrom(YDKString(pattern)); }

    // First occurrence at or after start; an empty text is found at start.
    int32_t Find(wchar_t ch, int32_t start = 0) const;
    int32_t Find(const wchar_t* text, int32_t start = 0) const;
    int32_t Find(const YDKString& text, int32_t start = 0) const { return Find(text.GetBuffer(), start); }
    // Last occurrence beginning at or before start; -1 searches from the end.
    int32_t ReverseFind(wchar_t ch, int32_t start = -1) const;
    int32_t ReverseFind(const wchar_t* text, int32_t start = -1) const;
    int32_t ReverseFind(const YDKString& text, int32_t start = -1) const
    {
        return ReverseFind(text.GetBuffer(), start);
    }
    bool Contains(wchar_t ch) const { return Find(ch, 0) != -1; }
    bool Contains(const YDKString& text) const { return Find(text.GetBuffer(), 0) != -1; }
    bool StartsWith(const YDKString& text) const { return Find(text.GetBuffer(), 0) == 0; }
    bool EndsWith(const YDKString& text) const;

    // In place; each answers this string so that calls chain.
    // Trimming removes what iswspace calls space.
    YDKString& TrimFront();
    YDKString& TrimBack();
    YDKString& Trim() { return TrimFront().TrimBack(); }
    YDKString& Reverse();
    // Every occurrence, left to right without overlap; the replacement is
    // not searched again. An empty from changes nothing.
    YDKString& Replace(const YDKString& from, const YDKString& to);
    YDKString& Replace(const YDKString& from, const wchar_t* to);
    YDKString& Remove(wchar_t ch);
    // Blank, tab, line feed and carriage return only.
    YDKString& RemoveWhiteSpace();

    // Empties tokens (making its array when it has none) and fills it with
    // the pieces between separators, skipping empty ones when asked; an empty
    // last piece is never added. True when at least one piece was added.
    bool Tokenize(wchar_t separator, YDKArray<YDKString, YDKObjectHandler<YDKString>>& tokens,
                  bool skipEmpty) const;

    // The object itself, null for a null handle: for comparing handles only.
    const YOSString* GetObjectHandle() const { return m_pObject; }

private:
    mutable YOSString* m_pObject;
};

// Each answers a new string; the left operand is unchanged.
YDKString operator+(const YDKString& left, const YDKString& right);
YDKString operator+(const YDKString& left, const wchar_t* right);
YDKString operator+(const YDKString& left, const char* right);
YDKString operator+(const YDKString& left, wchar_t right);
// "%d"
YDKString operator+(const YDKString& left, int right);
// "%.20g": twenty significant digits, 0.1 appends 0.10000000000000000555.
YDKString operator+(const YDKString& left, double right);

inline bool operator==(const wchar_t* left, const YDKString& right)
{
    return right == left;
}
inline bool operator!=(const wchar_t* left, const YDKString& right)
{
    return right != left;
}

// A temporary zero-terminated UTF-8 copy of wide text. Never null: null,
// empty or unconvertible text (a value above U+10FFFF) gives "".
class YDKUTF8Buffer
{
public:
    explicit YDKUTF8Buffer(const wchar_t* text);
    explicit YDKUTF8Buffer(const YDKString& text) : YDKUTF8Buffer(text.GetBuffer()) {}
    ~YDKUTF8Buffer() { delete[] m_pBytes; }
    YDKUTF8Buffer(const YDKUTF8Buffer&) = delete;
    YDKUTF8Buffer& operator=(const YDKUTF8Buffer&) = delete;

    const char* GetBuffer() const { return m_pBytes; }
    operator const char*() const { return m_pBytes; }

private:
    char* m_pBytes;
};

// A temporary zero-terminated UTF-16 copy (host byte order) of wide text;
// never null, as above.
class YDKUTF16Buffer
{
public:
    explicit YDKUTF16Buffer(const wchar_t* text);
    explicit YDKUTF16Buffer(const YDKString& text) : YDKUTF16Buffer(text.GetBuffer()) {}
    ~YDKUTF16Buffer() { delete[] m_pUnits; }
    YDKUTF16Buffer(const YDKUTF16Buffer&) = delete;
    YDKUTF16Buffer& operator=(const YDKUTF16Buffer&) = delete;

    const uint16_t* GetBuffer() const { return m_pUnits; }
    operator const uint16_t*() const { return m_pUnits; }

private:
    uint16_t* m_pUnits;
};

// Wide text into a ustring; null text leaves the target unchanged.
void YDKToUString(const wchar_t* text, Glib::ustring& target);
// A ustring's text into a core string object.
void YDKFromUString(const Glib::ustring& source, YOSString* target);
