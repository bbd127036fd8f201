// A module for the loader test that requires the object model's three
// services: it starts only when the root has them, and provides a probe
// service of its own for the host to ask for.
#include "ModelClientIds.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YorelCounted.h"
#include "yom/YOMObjectModel.h"

namespace
{
class Probe final : public yoreldouble::Counted<YOMTestModelClient>
{
};

class ModelClientModule final : public YOSModuleImpl
{
public:
    explicit ModelClientModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Model Client", L"Requires the object model.", nullptr, 0, 0,
                               {IID_YOMObjectFactory, IID_YOMSerializerManager, IID_YOMRecognizerManager}, {},
                               {IID_YOMTestModelClient}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        YDKPtr<YOMObjectFactory> factory;
        YDKPtr<YOMSerializerManager> serializers;
        YDKPtr<YOMRecognizerManager> recognizers;
        g_oRoot->GetInterface(IID_YOMObjectFactory, factory.Receive());
        g_oRoot->GetInterface(IID_YOMSerializerManager, serializers.Receive());
        g_oRoot->GetInterface(IID_YOMRecognizerManager, recognizers.Receive());
        if (factory.IsNull() || serializers.IsNull() || recognizers.IsNull())
            return 0;
        return RegisterService(IID_YOMTestModelClient, new Probe());
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(ModelClientModule)
