// A plug-in that provides the test double of every facility service, so that
// modules asking for facilities can be loaded before the real services exist.
#include "YDKModule.h"
#include "YorelFacilityDouble.h"

namespace
{
std::vector<YOSIID> AllFacilityIds()
{
    std::vector<YOSIID> ids;
    for (uint32_t bit = 0; bit < YDK_FACILITY_COUNT; ++bit)
        for (const YOSIID& id : yoreldouble::FacilityIds(bit))
            ids.push_back(id);
    return ids;
}

class FacilityDoubleModule final : public YOSModuleImpl
{
public:
    explicit FacilityDoubleModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Facility Double", L"Stands in for the graphics, window, media, help and device services.",
                               nullptr, 0, 0, {}, {}, AllFacilityIds()})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        for (const YOSIID& id : GetDefinition().provided)
            if (!RegisterService(id, yoreldouble::CreateFacilityService(id)))
                return 0;
        return 1;
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(FacilityDoubleModule)
