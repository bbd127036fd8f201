// Object elements as bytes, for the object and sync-data tests.
#pragma once

#include <string>

#include <boost/make_shared.hpp>

#include "CodecTestSupport.h"
#include "YMPObjectElements.h"

namespace codectest
{
// The fields every object element begins with.
inline Bytes ObjectBytes(int16_t type, const std::string& uuid, float x, float y, float width, float height,
                         float theta)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    encoder.WriteInt16(type);
    encoder.WriteString(uuid);
    for (float value : {x, y, width, height, theta})
        encoder.WriteFloat(value);
    return StreamBytes(stream);
}

// `depth` groups, each the only child of the one around it.
inline Bytes NestedGroupBytes(int depth)
{
    const Bytes group = ObjectBytes(YMP_OBJECT_GROUP, "g", 0, 0, 1, 1, 0);
    Bytes bytes;
    bytes.reserve(static_cast<size_t>(depth) * (group.size() + 2));
    for (int level = 1; level <= depth; ++level)
    {
        bytes.insert(bytes.end(), group.begin(), group.end());
        bytes.push_back(0);
        bytes.push_back(level < depth ? 1 : 0);
    }
    return bytes;
}

inline boost::shared_ptr<YMPGroupObjectElement> NestedGroups(int depth)
{
    auto outer = boost::make_shared<YMPGroupObjectElement>("g", 0, 0, 1, 1, 0);
    auto current = outer;
    for (int level = 2; level <= depth; ++level)
    {
        auto inner = boost::make_shared<YMPGroupObjectElement>("g", 0, 0, 1, 1, 0);
        current->AddChild(inner);
        current = inner;
    }
    return outer;
}
} // namespace codectest
