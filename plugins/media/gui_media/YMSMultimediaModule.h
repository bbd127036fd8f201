// The module "Multimedia": makes the audio player, the multimedia factory
// and the multimedia manager, registers them with the root and the factory
// as the builder of "AUDIOTABLE", and takes them down again at shutdown.
#pragma once

#include <vector>

#include "YDKModule.h"

class YMSMultimediaModule final : public YOSModuleImpl
{
public:
    explicit YMSMultimediaModule(YOSRoot* root);

    // Also the clean-up of a failed Initialize: releases only what exists
    // and unregisters only what this module registered.
    YOSBOOL Shutdown() override;

protected:
    YOSBOOL CreateServices() override;

private:
    std::vector<YOSIID> m_registered;
    bool m_bPropertyFactory = false;
};
