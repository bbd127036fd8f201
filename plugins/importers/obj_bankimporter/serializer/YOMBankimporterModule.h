// The module "bankimporter": its only service is the question-bank
// serializer, registered by the extension "zip". It needs the graphics
// facility; multimedia is taken when there is any.
#pragma once

#include "YOMSerializerModule.h"

class YOMBankimporterModule final : public YOMSerializerModule
{
public:
    explicit YOMBankimporterModule(YOSRoot* root);

protected:
    YDKPtr<YOMSerializer> MakeSerializer() override;
};
