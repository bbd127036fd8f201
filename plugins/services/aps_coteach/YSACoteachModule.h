// The plug-in's module ("Collaborate Model"): loaded by the system
// program, it registers the launch command APS_COTEACH_LAUNCH and hands it
// to its launcher; it provides no service of its own.
#pragma once

#include <memory>

#include "YDKModule.h"
#include "YDKPtr.h"
#include "yce/YCEManagers.h"

class YOMCanvasViewFactory;
class YOMEditorToolsManager;
class YOMObjectFactory;
class YSACoteachLauncher;

class YSACoteachModule final : public YOSModuleImpl, public YCECommandCallback
{
public:
    explicit YSACoteachModule(YOSRoot* root);
    ~YSACoteachModule() override;

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) override;

    bool IsCommandRegistered() const { return m_bRegistered; }

protected:
    YOSBOOL CreateServices() override;

private:
    void _Release();

    YDKPtr<YOMCanvasViewFactory> m_viewFactory;
    YDKPtr<YOMObjectFactory> m_objectFactory;
    YDKPtr<YOMEditorToolsManager> m_editorTools;
    std::unique_ptr<YSACoteachLauncher> m_launcher;
    bool m_bRegistered = false;
    bool m_bMessages = false;
};
