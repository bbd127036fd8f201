// The module "nbimporter": its only service is the notebook serializer,
// registered by the extension "notebook". It needs the graphics facility;
// multimedia is taken when there is any.
#pragma once

#include "YOMSerializerModule.h"

class YOMNbimporterModule final : public YOMSerializerModule
{
public:
    explicit YOMNbimporterModule(YOSRoot* root);

protected:
    YDKPtr<YOMSerializer> MakeSerializer() override;
};
