// List counts and element lists as every message writes and reads them.
#pragma once

#include <cstddef>

#include <boost/make_shared.hpp>

#include "YMPBinaryEncoder.h"
#include "YMPLog.h"

// Writes the count of a list in one byte or two; a list longer than `limit`
// fails, so that a count never disagrees with the items that follow.
inline bool YMPWriteCount(YMPBinaryEncoder& encoder, size_t count, size_t limit, int width)
{
    if (count > limit)
    {
        YMPLog("Write", "List too long");
        return false;
    }
    if (width == 1)
        return encoder.WriteInt8(static_cast<char>(count)) != 0;
    return encoder.WriteInt16(static_cast<int16_t>(count)) != 0;
}

// A signed 16-bit count; below 1 it means no items. False when it cannot be
// read or when that many items of at least `itemBytes` bytes are not there.
inline bool YMPReadCount16(YMPBinaryEncoder& encoder, int& count, size_t itemBytes)
{
    int16_t value = 0;
    if (encoder.ReadInt16(value) == 0)
        return false;
    count = value > 0 ? value : 0;
    return encoder.CheckCount(count, itemBytes);
}

// Each element by its own Write; an empty pointer fails.
template <class List> bool YMPWriteElements(YMPBinaryEncoder& encoder, const List& list)
{
    for (const auto& element : list)
    {
        if (!element || !element->Write(encoder))
            return false;
    }
    return true;
}

// `count` new elements, each appended once it has read completely; the first
// that fails ends the read. The count has been checked against the bytes
// left, so the room made for it is bounded by the message.
template <class Element, class List> bool YMPReadElements(YMPBinaryEncoder& encoder, int count, List& list)
{
    if (count > 0)
        list.reserve(list.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        boost::shared_ptr<Element> element = boost::make_shared<Element>();
        if (!element->Read(encoder))
            return false;
        list.push_back(element);
    }
    return true;
}

// Minimum wire sizes, for the count checks: a string is at least its length
// field and a NUL.
constexpr size_t YMP_MIN_STRING_BYTES = 3;
