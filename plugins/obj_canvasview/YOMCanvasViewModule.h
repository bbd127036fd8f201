// The module "Object View" of the plug-in obj_canvasview: registers the
// object view's event types, its command table and its services, and at
// service start the message manager that keeps them in step across
// processes. In the bus host (root flag bit 0) the object model is optional.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YDKModule.h"
#include "yce/YCEManagers.h"

class YOMCanvasViewModule final : public YOSModuleImpl, public YCECommandCallback
{
public:
    explicit YOMCanvasViewModule(YOSRoot* root);
    ~YOMCanvasViewModule() override;

    YOSBOOL Shutdown() override;
    // The required ids, and the activity wizard's factory: it is loaded with
    // the object view wherever it is installed, though the module starts
    // without it.
    YOSBOOL MergeInterfaces(YOSList* ids, int32_t flag) override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;
    // "YOM_CHANGE_TOOL" and "YOM_SEND_COMMAND" (exact names) go to the editor
    // tools, once the process has them; other names are ignored.
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) override;

    bool IsHost() const { return m_bHost; }
    // The command table: name to command code, in the order of insertion.
    const std::vector<std::pair<std::wstring, uint32_t>>& GetCommandTable() const { return m_commands; }
    // False for a name that is not in the table.
    bool FindCommand(const wchar_t* name, uint32_t* code) const;
    // The recovery copies' interval of the modules made after the call
    // (test programs only; the shipped program keeps ten minutes).
    static void SetRecoveryIntervalForTests(uint32_t milliseconds);

protected:
    YOSBOOL CreateServices() override;

private:
    bool _Register(const YOSIID& id, YOSInterface* service);

    bool m_bHost;
    // How many of the two command names this module holds.
    int m_nCommandsRegistered = 0;
    bool m_bWindowMessage = false;
    std::vector<std::pair<std::wstring, uint32_t>> m_commands;
    static uint32_t s_nRecoveryInterval;
};
