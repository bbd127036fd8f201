#include "YOMObjectModelModule.h"

#include "YOMObjectFactoryImpl.h"
#include "YOMServicesImpl.h"
#include "ink/YOMInkFiles.h"
#include "ink/YOMInkSerializer.h"

YOMObjectModelModule::YOMObjectModelModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Object Model",
                           L"This module provides documents, pages and page objects, and the managers of their file "
                           L"formats and recognizers.",
                           nullptr,
                           0,
                           YDK_FACILITY_GRAPHICS,
                           {},
                           {},
                           {IID_YOMObjectFactory, IID_YOMSerializerManager, IID_YOMRecognizerManager,
                            IID_YOMInkRecognizerManager}})
{
}

YOSBOOL YOMObjectModelModule::CreateServices()
{
    YOMRecognizerManagerImpl* recognizers = new YOMRecognizerManagerImpl();
    recognizers->Retain();
    // Every registration takes its reference, also after one failed.
    bool ok = RegisterService(IID_YOMObjectFactory, new YOMObjectFactoryImpl());
    YOMSerializerManagerImpl* serializers = new YOMSerializerManagerImpl();
    // The native lesson format is there before any plug-in asks for it.
    YOMInkSerializer* ink = new YOMInkSerializer();
    serializers->AddSerializer(ink);
    ink->Release();
    ok = RegisterService(IID_YOMSerializerManager, serializers) && ok;
    ok = RegisterService(IID_YOMRecognizerManager, static_cast<YOMRecognizerManager*>(recognizers)) && ok;
    ok = RegisterService(IID_YOMInkRecognizerManager, static_cast<YOMInkRecognizerManager*>(recognizers)) && ok;
    // Files unpacked by lessons of programs that ended without releasing them.
    yomink::RemoveDeadFolders();
    return ok ? 1 : 0;
}
