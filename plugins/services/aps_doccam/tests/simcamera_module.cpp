// dcm_simcamera: simulated document cameras for tests that run real
// programs. A test installation stages this plug-in beside aps_doccam; its
// backend service, which the camera manager asks the root for first, serves
// the cameras of the installation's folder "simcameras/" (their files,
// FIFOs and records as YDCSimCameraFolder.h says).
#include "YDCCameraBackend.h"
#include "YDCSimCameraFolder.h"
#include "YDKCounted.h"
#include "YDKModule.h"
#include "YDKPlatform.h"

namespace
{
class YDCSimCameraBackend final : public YDKCounted<YDCCameraBackend>
{
public:
    explicit YDCSimCameraBackend(std::string folder) : m_folder(std::move(folder)) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YDCCameraBackend>(static_cast<YDCCameraBackend*>(this), id, out);
    }
    YDCVideoNode* GetVideoNode() override { return &m_node; }
    YDCNodeWatcher* CreateNodeWatcher() override { return YDCCreateSimCameraWatcher(m_folder).release(); }

private:
    const std::string m_folder;
    YDCSimCameraNode m_node;
};

class YDCSimCameraModule final : public YOSModuleImpl
{
public:
    explicit YDCSimCameraModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Simulated Document Cameras", L"This module simulates document cameras for tests.",
                               nullptr, YDK_MODULE_FLAG_SETUP, 0, {}, {}, {IID_YDCCameraBackend}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        char installation[4096] = {};
        YDKGetApplicationDirectory(installation, sizeof(installation));
        return RegisterService(IID_YDCCameraBackend,
                               static_cast<YDCCameraBackend*>(new YDCSimCameraBackend(std::string(installation) +
                                                                                      "simcameras/")));
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(YDCSimCameraModule)
