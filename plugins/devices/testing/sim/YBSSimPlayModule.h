// A plug-in's module run beside a play of its own (a simulated bus and the
// FIFO a test plays on it through): the play is made from a folder of the
// installation before the module's services, and ends after the module's
// Shutdown, once what ran on it (streams, threads) has ended.
#pragma once

#include <memory>
#include <string>

#include "YDKPlatform.h"

class YOSRoot;

namespace ybstest
{
template <class Module, class Play> class SimPlayModule : public Module
{
public:
    // `folder` is relative to the installation, with its final "/".
    SimPlayModule(YOSRoot* root, const char* folder) : Module(root), m_folder(folder) {}
    ~SimPlayModule() override { m_play.reset(); }

    YOSBOOL Shutdown() override
    {
        const YOSBOOL done = Module::Shutdown();
        m_play.reset();
        return done;
    }

protected:
    YOSBOOL CreateServices() override
    {
        if (!m_play)
        {
            char installation[4096] = {};
            YDKGetApplicationDirectory(installation, sizeof(installation));
            m_play = std::make_unique<Play>(std::string(installation) + m_folder);
        }
        return Module::CreateServices();
    }

private:
    const char* const m_folder;
    std::unique_ptr<Play> m_play;
};
} // namespace ybstest
