/*
 * Builds JSON nodes and passes each through one helper that either stores it in the caller's
 * out-parameter or releases it. Scalars are packed into a common payload with a type tag, while
 * strings carry a text object. The serializer is different: one is made with the factory, lent to
 * callers and deleted with the factory.
 */
#include "YOSJSONFactoryImpl.h"

#include "YOSJSONNodes.h"
#include "YOSJSONSerializerImpl.h"

namespace
{
// Takes over the reference that came with the new object. The node is built before the
// out-parameter is looked at, so a null one must release it here or it would leak.
template <class T, class U> YOSBOOL YOSJSONHandOutNew(U* object, T** out)
{
    if (out == nullptr)
    {
        object->Release();
        return 0;
    }
    *out = object;
    return 1;
}

template <class T> YOSBOOL YOSJSONCreateValue(uint32_t valueType, T value, YOSJSONValue** out)
{
    return YOSJSONHandOutNew(new YOSJSONValueImpl(valueType, YOSJSONValueImpl::PayloadOf(value)), out);
}
} // namespace

YOSJSONFactoryImpl::YOSJSONFactoryImpl() : m_pSerializer(new YOSJSONSerializerImpl())
{
}

YOSJSONFactoryImpl::~YOSJSONFactoryImpl()
{
    // Deleted outright, not released, so a pointer obtained from CreateSerializer is valid only
    // while the factory lives.
    delete m_pSerializer;
}

YOSBOOL YOSJSONFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSJSONFactory>(this, id, out);
}

YOSBOOL YOSJSONFactoryImpl::CreateSerializer(YOSJSONSerializer** out)
{
    // Lends the shared serializer without adding a reference, unlike the node methods, which give
    // theirs away.
    if (out == nullptr)
        return 0;
    *out = m_pSerializer;
    return 1;
}

YOSBOOL YOSJSONFactoryImpl::CreateNull(YOSJSONValue** out)
{
    return YOSJSONHandOutNew(new YOSJSONValueImpl(YOS_JSON_NULL, 0), out);
}

YOSBOOL YOSJSONFactoryImpl::CreateBool(YOSBOOL value, YOSJSONValue** out)
{
    return YOSJSONCreateValue(YOS_JSON_BOOL, value, out);
}

YOSBOOL YOSJSONFactoryImpl::CreateInt(int32_t value, YOSJSONValue** out)
{
    return YOSJSONCreateValue(YOS_JSON_INT, value, out);
}

YOSBOOL YOSJSONFactoryImpl::CreateUInt(uint32_t value, YOSJSONValue** out)
{
    return YOSJSONCreateValue(YOS_JSON_UINT, value, out);
}

YOSBOOL YOSJSONFactoryImpl::CreateInt64(int64_t value, YOSJSONValue** out)
{
    return YOSJSONCreateValue(YOS_JSON_INT64, value, out);
}

YOSBOOL YOSJSONFactoryImpl::CreateUInt64(uint64_t value, YOSJSONValue** out)
{
    return YOSJSONCreateValue(YOS_JSON_UINT64, value, out);
}

YOSBOOL YOSJSONFactoryImpl::CreateDouble(double value, YOSJSONValue** out)
{
    return YOSJSONCreateValue(YOS_JSON_DOUBLE, value, out);
}

YOSBOOL YOSJSONFactoryImpl::CreateString(const wchar_t* text, YOSJSONValue** out)
{
    // The value takes ownership of the text object and frees it in its destructor.
    return YOSJSONHandOutNew(new YOSJSONValueImpl(YOSNodeText::FromWide(text)), out);
}

YOSBOOL YOSJSONFactoryImpl::CreateObject(YOSJSONObject** out)
{
    return YOSJSONHandOutNew(new YOSJSONObjectImpl(), out);
}

YOSBOOL YOSJSONFactoryImpl::CreateArray(YOSJSONArray** out)
{
    return YOSJSONHandOutNew(new YOSJSONArrayImpl(), out);
}
