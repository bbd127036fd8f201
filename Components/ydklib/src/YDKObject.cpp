#include "YDKObject.h"

#include <cstdio>
#include <cstdlib>
#include <typeindex>

#include "YDKGlobals.h"

namespace ydkobject
{
// Views exist only inside a library whose kit is bound; using one earlier is
// a start-up fault that must not turn into a stray null dereference.
YOSObjectFactory* Factory()
{
    YOSObjectFactory* factory = g_oObjectFactory.Get();
    if (factory == nullptr)
    {
        std::fprintf(stderr, "A kit collection was used while the kit's object factory is not bound\n");
        std::abort();
    }
    return factory;
}

// Makes a collection through the bound factory or ends the process.
template <class C> C* Make(YOSBOOL (YOSObjectFactory::*create)(C**))
{
    C* collection = nullptr;
    if (!(Factory()->*create)(&collection) || collection == nullptr)
    {
        std::fprintf(stderr, "The object factory made no collection\n");
        std::abort();
    }
    return collection;
}

bool IsEmpty(YOSCollection* collection)
{
    return collection == nullptr || collection->IsEmpty();
}
} // namespace ydkobject

YOSArray* YDKCreateCollection(YOSArray*)
{
    return ydkobject::Make(&YOSObjectFactory::CreateArray);
}

YOSList* YDKCreateCollection(YOSList*)
{
    return ydkobject::Make(&YOSObjectFactory::CreateList);
}

YOSMap* YDKCreateCollection(YOSMap*)
{
    return ydkobject::Make(&YOSObjectFactory::CreateMap);
}

int32_t YDKCompareCollections(YOSCollection* a, YOSCollection* b)
{
    if (a == nullptr || b == nullptr)
    {
        // A view without a collection is an empty one.
        const bool aEmpty = ydkobject::IsEmpty(a);
        const bool bEmpty = ydkobject::IsEmpty(b);
        return aEmpty == bEmpty ? 0 : (aEmpty ? -1 : 1);
    }
    return YDKSign(a->Compare(b));
}

bool YDKCompareBoxPrologue(YDKObjectBox* self, YOSObject* other, int32_t& result)
{
    if (other == self)
    {
        result = 0;
        return true;
    }
    if (other == nullptr)
    {
        result = 1;
        return true;
    }
    // The same order as every core value object's, so that mixed keys stay
    // consistent whichever side compares.
    const int byId = YOSCompareIds(*self->GetTypeId(), *other->GetTypeId());
    if (byId != 0)
    {
        result = YDKSign(byId);
        return true;
    }
    // Equal type ids: the other object is a box too, perhaps of another type.
    const std::type_index mine(self->GetValueType());
    const std::type_index theirs(static_cast<YDKObjectBox*>(other)->GetValueType());
    if (mine != theirs)
    {
        result = mine < theirs ? -1 : 1;
        return true;
    }
    return false;
}
