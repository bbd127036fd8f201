/*
 * Builds each content model object with new and passes its first reference to the caller through
 * one shared helper. The arguments go unchecked into the constructors, and the factory itself
 * remembers nothing about what it made. Entities, attributes and values come from one class and
 * differ only in the item type chosen here.
 */
#include "YICCatalogServices.h"

#include "YDKGlobals.h"
#include "YICItemImpl.h"

namespace
{
// There is no Retain because the caller takes over the reference the object was born with. With a
// null out nobody could ever release the object, so it is released here and the call gives 0.
template <class Made, class Face> YOSBOOL HandOut(Made* made, Face** out)
{
    if (out == nullptr)
    {
        made->Release();
        return 0;
    }
    *out = made;
    return 1;
}
} // namespace

YOSBOOL YICItemFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICItemFactory>(this, id, out);
}

YOSBOOL YICItemFactoryImpl::CreateAssetData(int32_t id, uint32_t assetType, const wchar_t* dataFile,
                                            YOSInterface* owner, YICAssetData** out)
{
    return HandOut(new YICAssetDataImpl(id, assetType, dataFile, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateAssetGroup(int32_t id, YOSInterface* owner, YICAssetGroup** out)
{
    return HandOut(new YICAssetGroupImpl(id, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateFact(int32_t id, YICItem* entity, YICItem* attribute, YICItem* value,
                                       const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t negate,
                                       YOSInterface* owner, YICFact** out)
{
    return HandOut(new YICFactImpl(id, entity, attribute, value, subject, minAge, maxAge, negate, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateEntity(int32_t id, YOSInterface* owner, YICItem** out)
{
    return HandOut(new YICItemImpl(id, YIC_ITEM_ENTITY, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateAttribute(int32_t id, YOSInterface* owner, YICItem** out)
{
    return HandOut(new YICItemImpl(id, YIC_ITEM_ATTRIBUTE, owner), out);
}

YOSBOOL YICItemFactoryImpl::CreateValue(int32_t id, YOSInterface* owner, YICItem** out)
{
    return HandOut(new YICItemImpl(id, YIC_ITEM_VALUE, owner), out);
}
