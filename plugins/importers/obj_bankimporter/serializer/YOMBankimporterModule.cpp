/*
 * Describes the importer to the host, with its resources, facilities and the interfaces it needs,
 * and makes the serializer on request. Multimedia is also flagged as optional, which fits the
 * serializer's drawn card for when there is no clip.
 */
#include "YOMBankimporterModule.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMBankimporterImpl.h"

YOMBankimporterModule::YOMBankimporterModule(YOSRoot* root)
    : YOMSerializerModule(root, {L"bankimporter",
                                 L"This module converts exam view files into question objects.",
                                 L"obj_bankimporter.yrf",
                                 0,
                                 YDK_FACILITY_GRAPHICS | YDK_FACILITY_MULTIMEDIA |
                                     (YDK_FACILITY_MULTIMEDIA << YDK_FACILITY_OPTIONAL_SHIFT),
                                 {IID_YOMSerializerManager, IID_YOMObjectFactory},
                                 {},
                                 {}})
{
}

YDKPtr<YOMSerializer> YOMBankimporterModule::MakeSerializer()
{
    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOMObjectFactory> objects;
    // A null serializer is the answer when graphics, the root or the object factory is missing.
    if (g_oGraphicsFactory.IsNull() || g_oRoot.IsNull() || !g_oRoot->GetInterface(&objects) || objects.IsNull())
        return serializer;
    serializer.Attach(new YOMBankimporterImpl(objects, g_oGraphicsFactory));
    return serializer;
}
