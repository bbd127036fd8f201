// The local repository module: registers the repository factory, adds it to
// the repository manager and makes the default repository on
// yorel/content/contentrepository.db the manager's repository. Nothing is
// opened: the file is made by the first import or query.
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"
#include "YICContentModel.h"

class YICLocalStoreModule final : public YOSModuleImpl
{
public:
    explicit YICLocalStoreModule(YOSRoot* root);

    YOSBOOL Shutdown() override;

protected:
    YOSBOOL CreateServices() override;

private:
    bool OpenDefaultRepository();

    // Registered with the root (which the kit's module keeps) and added to
    // the manager.
    YDKPtr<YICRepositoryFactory> m_oFactory;
    YDKPtr<YICRepositoryManager> m_oManager;
};
