#include "YICCatalogModule.h"

#include "YDKFacilities.h"
#include "YICCatalogServices.h"

YICCatalogModule::YICCatalogModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Content Model", L"This module contains the Content Model.", nullptr, 0,
                           YDK_FACILITY_GRAPHICS, {}, {}, {IID_YICRepositoryManager, IID_YICItemFactory}})
{
}

YOSBOOL YICCatalogModule::CreateServices()
{
    // A failed registration fails the module, whose shutdown takes back what
    // was registered.
    return RegisterService(IID_YICRepositoryManager, static_cast<YICRepositoryManager*>(new YICRepositoryManagerImpl())) &&
           RegisterService(IID_YICItemFactory, static_cast<YICItemFactory*>(new YICItemFactoryImpl()));
}
