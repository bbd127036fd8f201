// A module for the loader test that requires the object model's three
// services: it starts only when the root has them, and provides a probe
// service of its own for the host to ask for.
#include <atomic>

#include "ModelClientIds.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "yom/YOMObjectModel.h"

namespace
{
class Probe final : public YOMTestModelClient
{
public:
    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMTestModelClient>(this, id, out);
    }

private:
    std::atomic<int32_t> m_nRefCount{1};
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
