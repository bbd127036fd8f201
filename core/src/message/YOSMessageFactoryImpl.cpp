/*
 * Creates the owner or client side of a message object and hands it out once it is attached to its
 * event host and the bus. A missing name or callback, an unknown kind or a failed Attach answers 0
 * and leaves *out null.
 */
#include "YOSMessageFactoryImpl.h"

#include "YOSMessageObjectImpl.h"

YOSBOOL YOSMessageFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMessageFactory>(this, id, out);
}

YOSBOOL YOSMessageFactoryImpl::CreateMessageObject(const wchar_t* name, int32_t kind,
                                                   YOSMessageObjectCallback* callback, const int32_t* dataKinds,
                                                   uint32_t kindCount, YOSMessageObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr || name[0] == 0 || callback == nullptr)
        return 0;
    if (kind == YOS_MSGOBJ_OWNER)
    {
        YOSMessageObjectHost* object = new YOSMessageObjectHost(name, callback, dataKinds, kindCount);
        if (!object->Attach())
        {
            object->Release();
            return 0;
        }
        // Connect needs what Attach made. It reports nothing back: an object that did not connect
        // in time is still handed out.
        object->Connect();
        *out = object;
        return 1;
    }
    if (kind == YOS_MSGOBJ_CLIENT)
    {
        YOSMessageObjectClient* object = new YOSMessageObjectClient(name, callback);
        if (!object->Attach())
        {
            object->Release();
            return 0;
        }
        object->Connect();
        *out = object;
        return 1;
    }
    return 0;
}
