/*
 * Creates the stream kinds behind the common stream interface and hands each out through an
 * out-parameter, answering 1 on success and 0 when there is nowhere to put the result or the kind
 * is not offered. It keeps no list of what it made.
 */
#include "YOSIOFactoryImpl.h"

#include "YOSFileIOImpl.h"
#include "YOSMemoryIOImpl.h"
#include "YOSReverseByteOrderIOImpl.h"
#include "YOSTextConversion.h"
#include "YOSZipFileIOImpl.h"

YOSBOOL YOSIOFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIOFactory>(this, id, out);
}

YOSBOOL YOSIOFactoryImpl::CreateFileIO(YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSFileIOImpl();
    return 1;
}

YOSBOOL YOSIOFactoryImpl::CreatePipeIO(YOSIO** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YOSIOFactoryImpl::CreateZipFileIO(YOSZipFileIO** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSZipFileIOImpl();
    return 1;
}

YOSBOOL YOSIOFactoryImpl::CreateByteOrderIO(YOSIO* stream, int32_t byteOrder, YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (stream == nullptr)
        return 0;
    // -1 names the host's order as well: no wrapper then either.
    if (byteOrder == YOS_HOST_BYTE_ORDER || byteOrder == YOS_BYTE_ORDER_HOST)
    {
        // In the host's order the caller gets the same stream with one more reference, to be
        // released like a new object. A wrapper, by contrast, closes the stream when it is
        // destroyed, even if others still hold it.
        stream->Retain();
        *out = stream;
        return 1;
    }
    *out = new YOSReverseByteOrderIOImpl(stream);
    return 1;
}

YOSBOOL YOSIOFactoryImpl::CreateMemoryIO(YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSMemoryIOImpl();
    return 1;
}

YOSBOOL YOSIOFactoryImpl::CreateConsoleIO(YOSIO**)
{
    return 0;
}
