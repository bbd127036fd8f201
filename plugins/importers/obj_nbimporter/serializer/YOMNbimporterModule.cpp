/*
 * Describes the module to its base class, then builds the notebook serializer on request from the
 * global graphics factory and the object factory that the global root hands out.
 */
#include "YOMNbimporterModule.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMNbimporterImpl.h"

YOMNbimporterModule::YOMNbimporterModule(YOSRoot* root)
    : YOMSerializerModule(root, {L"nbimporter",
                                 L"This module opens smart notebook files.",
                                 nullptr,
                                 0,
                                 YDK_FACILITY_GRAPHICS | YDK_FACILITY_MULTIMEDIA |
                                     (YDK_FACILITY_MULTIMEDIA << YDK_FACILITY_OPTIONAL_SHIFT),
                                 {IID_YOMSerializerManager, IID_YOMObjectFactory},
                                 {},
                                 {}})
{
}

YDKPtr<YOMSerializer> YOMNbimporterModule::MakeSerializer()
{
    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOMObjectFactory> objects;
    // A missing factory or root gives a null serializer; the root is tested before it is asked for
    // the interface.
    if (g_oGraphicsFactory.IsNull() || g_oRoot.IsNull() || !g_oRoot->GetInterface(&objects) || objects.IsNull())
        return serializer;
    serializer.Attach(new YOMNbimporterImpl(objects, g_oGraphicsFactory));
    return serializer;
}
