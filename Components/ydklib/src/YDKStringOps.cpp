// Taking strings apart and putting them together: extraction, search,
// editing in place and splitting.
#include <cwctype>
#include <string>

#include "YDKObject.h"
#include "YDKString.h"

namespace ydkstringops
{
// The thrown message: the text, a line feed and where the check failed.
[[noreturn]] void Throw(const YDKString& message, int line)
{
    // Throws a YDKString by value, so handlers must catch that type. The line comes from the
    // caller because __LINE__ here would name this helper; it is an int and is appended as digits.
    throw message + L"\n" + __FILE__ + " " + line;
}

// GetLeft(5) on "abc" reports: Insufficient string length for GetLeft operation. String: abc
// requested count: 5.
[[noreturn]] void ThrowShort(const wchar_t* operation, const YDKString& text, int32_t count, int line)
{
    YDKString message(L"Insufficient string length for ");
    Throw(message + operation + L" operation. String: " + text + L" requested count: " + int(count), line);
}

[[noreturn]] void ThrowMissing(const YDKString& text, const YDKString& pattern, int line)
{
    Throw(YDKString(L"String: ") + text + L" does not contain: " + pattern, line);
}

// Turns the kit's unsigned "not found" value into -1, the value callers in this class test for.
int32_t ToIndex(uint32_t position)
{
    return position == YOS_NPOS ? -1 : static_cast<int32_t>(position);
}

const wchar_t* OrEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}
} // namespace ydkstringops

YDKString YDKString::GetMid(int32_t start, int32_t count) const
{
    YDKString result;
    // Reset hands over the address of the empty result's pointer. On failure a second Reset drops
    // anything stored there, so the caller gets an empty string. Negative arguments arrive as
    // large unsigned values, -1 as 4294967295.
    if (!EnsureObject()->SubString(static_cast<uint32_t>(start), static_cast<uint32_t>(count), result.Reset()))
        result.Reset();
    return result;
}

YDKString YDKString::GetLeft(int32_t count) const
{
    // The comparison is made in 64 bits so that a large unsigned length cannot turn negative.
    // Negative counts are refused here because GetMid would pass them on as huge ones; a count
    // equal to the length is accepted.
    if (count < 0 || static_cast<int64_t>(GetLength()) < count)
        ydkstringops::ThrowShort(L"GetLeft", *this, count, __LINE__);
    return GetMid(0, count);
}

YDKString YDKString::GetRight(int32_t count) const
{
    const int64_t length = GetLength();
    if (count < 0 || length < count)
        ydkstringops::ThrowShort(L"GetRight", *this, count, __LINE__);
    // For "abcde" and a count of 2 the start is 5 - 2 = 3, which gives "de".
    return GetMid(static_cast<int32_t>(length - count), count);
}

// Gives the text before the first occurrence and throws if there is none: "key=value" with "="
// finds index 3 and yields "key".
YDKString YDKString::GetLeftFrom(const YDKString& pattern) const
{
    const int32_t i = Find(pattern.GetBuffer(), 0);
    if (i == -1)
        ydkstringops::ThrowMissing(*this, pattern, __LINE__);
    return GetLeft(i);
}

YDKString YDKString::GetRightFrom(const YDKString& pattern) const
{
    const int32_t i = Find(pattern.GetBuffer(), 0);
    if (i == -1)
        ydkstringops::ThrowMissing(*this, pattern, __LINE__);
    // The pattern itself is left out: for "key=value" and "=", 9 - (3 + 1) = 5 characters remain,
    // "value".
    return GetRight(static_cast<int32_t>(GetLength() - (i + pattern.GetLength())));
}

int32_t YDKString::Find(wchar_t ch, int32_t start) const
{
    return ydkstringops::ToIndex(EnsureObject()->FindChar(ch, static_cast<uint32_t>(start)));
}

int32_t YDKString::Find(const wchar_t* text, int32_t start) const
{
    return ydkstringops::ToIndex(EnsureObject()->Find(ydkstringops::OrEmpty(text), static_cast<uint32_t>(start)));
}

int32_t YDKString::ReverseFind(wchar_t ch, int32_t start) const
{
    return ydkstringops::ToIndex(EnsureObject()->ReverseFindChar(ch, static_cast<uint32_t>(start)));
}

int32_t YDKString::ReverseFind(const wchar_t* text, int32_t start) const
{
    return ydkstringops::ToIndex(
        EnsureObject()->ReverseFind(ydkstringops::OrEmpty(text), static_cast<uint32_t>(start)));
}

bool YDKString::EndsWith(const YDKString& text) const
{
    const int32_t r = ReverseFind(text.GetBuffer(), -1);
    // The last occurrence must sit exactly at the end: "report.txt" with ".txt" is found at 6, and
    // 10 - 4 is 6. The test against -1 is needed because a text one character longer than this
    // string also makes the difference -1.
    return r != -1 && static_cast<int64_t>(r) == static_cast<int64_t>(GetLength()) - text.GetLength();
}

YDKString& YDKString::TrimFront()
{
    const uint32_t length = GetLength();
    uint32_t c = 0;
    // The bound is tested first, so an all-blank string stops at its length and becomes empty.
    while (c < length && std::iswspace(static_cast<wint_t>(GetAt(c))))
        ++c;
    // A string with nothing to trim keeps its object. Otherwise the object is replaced, and
    // pointers from an earlier GetBuffer are dead.
    if (c != 0)
        *this = GetMid(static_cast<int32_t>(c), static_cast<int32_t>(length - c));
    return *this;
}

YDKString& YDKString::TrimBack()
{
    uint32_t n = GetLength();
    // Testing n first keeps n - 1 from wrapping on an empty or all-blank string.
    while (n != 0 && std::iswspace(static_cast<wint_t>(GetAt(n - 1))))
        --n;
    if (n != GetLength())
        *this = GetMid(0, static_cast<int32_t>(n));
    return *this;
}

YDKString& YDKString::Reverse()
{
    YOSString* object = EnsureObject();
    const uint32_t length = object->GetLength();
    // j is one past the next character to swap. With five characters the pairs are 0 and 4, then 1
    // and 3, and the loop stops with the middle one untouched.
    for (uint32_t i = 0, j = length; i + 1 < j; ++i)
    {
        --j;
        const wchar_t ch = object->GetAt(i);
        object->SetAt(i, object->GetAt(j));
        object->SetAt(j, ch);
    }
    return *this;
}

// One pass, left to right: the replacement is never searched again, and a
// string with many occurrences costs neither stack nor a copy per piece.
YDKString& YDKString::Replace(const YDKString& from, const wchar_t* to)
{
    // An empty pattern would not move the position past a match, so the loop below could run for
    // ever.
    const uint32_t fromLength = from.GetLength();
    if (fromLength == 0)
        return *this;
    const wchar_t* pattern = from.GetBuffer();
    int32_t found = Find(pattern, 0);
    if (found == -1)
        return *this;
    const std::wstring replacement = ydkstringops::OrEmpty(to);
    // This pointer and the pattern stay usable through the loop because the object is not changed
    // until the final Assign. That also lets the pattern be this string itself.
    const wchar_t* text = GetBuffer();
    std::wstring result;
    int32_t position = 0;
    while (found != -1)
    {
        result.append(text + position, text + found);
        result += replacement;
        // Searching resumes behind the whole match, so matches do not overlap: replacing "aa" by
        // "b" in "aaa" gives "ba".
        position = found + static_cast<int32_t>(fromLength);
        found = Find(pattern, position);
    }
    result.append(text + position, text + GetLength());
    EnsureObject()->Assign(result.c_str());
    return *this;
}

YDKString& YDKString::Replace(const YDKString& from, const YDKString& to)
{
    // The replacement may be this string itself: work from a copy of its text.
    const YDKString replacement(to);
    return Replace(from, replacement.GetBuffer());
}

YDKString& YDKString::Remove(wchar_t ch)
{
    return Replace(YDKString(ch), L"");
}

YDKString& YDKString::RemoveWhiteSpace()
{
    // Removes just these four characters, wherever they stand, whereas the trimming methods use
    // the wider, locale-dependent iswspace.
    return Remove(L' ').Remove(L'\t').Remove(L'\n').Remove(L'\r');
}

// Splitting "a,,b," at the comma gives "a", "" and "b", or "a" and "b" with skipEmpty. A separator
// at the very end adds no empty token, because position then equals length. The result is false
// when no token was added, as for empty text.
bool YDKString::Tokenize(wchar_t separator, YDKArray<YDKString, YDKObjectHandler<YDKString>>& tokens,
                         bool skipEmpty) const
{
    tokens.RemoveAll();
    // The tokens may be filled from a string the array itself holds.
    const YDKString text(*this);
    const int32_t length = static_cast<int32_t>(text.GetLength());
    int32_t position = 0;
    for (int32_t found = text.Find(separator, 0); found != -1; found = text.Find(separator, position))
    {
        if (found != position || !skipEmpty)
            tokens.Add(text.GetMid(position, found - position));
        position = found + 1;
    }
    if (position < length)
        tokens.Add(text.GetMid(position));
    return !tokens.IsEmpty();
}
